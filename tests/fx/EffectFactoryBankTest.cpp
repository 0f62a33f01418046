// The effect's factory bank as a musician meets it: every sound, run over drums, a bass line and a held
// chord at 120 bpm, plays cleanly (finite, never above full scale on full-scale music, audible), is a
// sound of its own, and does what its name says.
#include "app/ParameterIds.h"
#include "fx/FactoryBank.h"
#include "fx/TovraKoltFXAudioProcessor.h"
#include "tests/helpers/ProcessorBlocks.h"

#include "tests/helpers/SoundFingerprint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <set>
#include <string>
#include <vector>

namespace tovrakolt
{
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double tempo = 120.0;

using test::Stereo;
using test::TimedMessage;

std::size_t at (double seconds) { return static_cast<std::size_t> (seconds * sampleRate); }

juce::MemoryBlock embeddedBlock (int program)
{
    return { effectFactorySounds[program].stateBlock, effectFactorySounds[program].size };
}

int programNamed (const char* name)
{
    for (int program = 0; program < numEffectFactorySounds; ++program)
        if (juce::String (effectFactorySounds[program].name) == name)
            return program;
    return -1;
}

// The program, with a parameter changed if asked, run over the music by a host playing the song from
// its start at 120 bpm.
struct Change
{
    const char* id = nullptr;
    float value = 0.0f;
};

Stereo play (int program, const Stereo& music, const std::vector<TimedMessage>& notes = {}, Change change = {})
{
    TovraKoltFXAudioProcessor processor;
    processor.setCurrentProgram (program);
    if (change.id != nullptr)
    {
        auto* parameter = processor.parameters.getParameter (change.id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (change.value));
    }
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    test::MovingPlayHead playHead (sampleRate, tempo);
    playHead.play (0);
    return test::runBlocks (processor, &playHead, &music, 0, notes, (int) music.left.size(), blockSize);
}

const Stereo& drums()
{
    static const auto music = test::drumLoop (sampleRate, 8.0, tempo);
    return music;
}

const Stereo& bass()
{
    static const auto music = test::bassLine (sampleRate, 8.0, tempo);
    return music;
}

const Stereo& chord()
{
    static const auto music = test::sustainedChord (sampleRate, 8.0);
    return music;
}

struct Piece
{
    const char* name;
    const Stereo& (*music)();
};

const Piece pieces[] = { { "drums", drums }, { "bass", bass }, { "chord", chord } };

std::vector<float> mid (const Stereo& sound)
{
    std::vector<float> m (sound.left.size());
    for (std::size_t i = 0; i < m.size(); ++i)
        m[i] = 0.5f * (sound.left[i] + sound.right[i]);
    return m;
}

// Side over mid: 0 for a centred sound, growing with the stereo width.
double width (const Stereo& sound)
{
    double m = 0.0, s = 0.0;
    for (std::size_t i = 0; i < sound.left.size(); ++i)
    {
        m += 0.25 * std::pow ((double) sound.left[i] + sound.right[i], 2.0);
        s += 0.25 * std::pow ((double) sound.left[i] - sound.right[i], 2.0);
    }
    return std::sqrt (s / std::max (m, 1.0e-20));
}

// The level in dB of consecutive frames: on held music it follows the filter's cutoff.
std::vector<double> levelTrack (const std::vector<float>& samples, double frameSeconds)
{
    auto track = test::frameLevels (samples, at (frameSeconds));
    for (auto& level : track)
        level = test::toDecibels (level);
    return track;
}

// The spectral centroid in frames of 2048 samples, one every hop samples: it follows a low-pass's cutoff.
std::vector<double> centroidTrack (const std::vector<float>& samples, std::size_t hop)
{
    std::vector<double> track;
    for (std::size_t start = 0; start + 2048 <= samples.size(); start += hop)
        track.push_back (test::spectralCentroid (samples.data() + start, 2048, sampleRate));
    return track;
}

// The spectral centroid over the 10 ms from the given time.
double centroidAround (const std::vector<float>& samples, double seconds)
{
    return test::spectralCentroid (samples.data() + at (seconds), 512, sampleRate);
}

// How often a track repeats, from its autocorrelation over the lags from 0.6 to 1.5 times the period
// it should have (after the first second, when everything has settled); a track repeating at another
// period has its highest correlation at an end of that span.
double periodOf (const std::vector<double>& track, double frameSeconds, double expectedSeconds)
{
    std::vector<double> settled (track.begin() + (std::ptrdiff_t) (1.0 / frameSeconds), track.end());
    const double mean = std::accumulate (settled.begin(), settled.end(), 0.0) / (double) settled.size();
    for (auto& value : settled)
        value -= mean;
    const auto correlation = [&settled] (std::size_t lag)
    {
        double sum = 0.0;
        for (std::size_t i = 0; i + lag < settled.size(); ++i)
            sum += settled[i] * settled[i + lag];
        return sum / (double) (settled.size() - lag);
    };
    const auto first = (std::size_t) (0.6 * expectedSeconds / frameSeconds), last = (std::size_t) (1.5 * expectedSeconds / frameSeconds);
    std::size_t best = first;
    for (auto lag = first; lag <= last; ++lag)
        if (correlation (lag) > correlation (best))
            best = lag;
    const double left = correlation (best - 1), centre = correlation (best), right = correlation (best + 1);
    const double offset = 0.5 * (left - right) / (left - 2.0 * centre + right);
    return ((double) best + offset) * frameSeconds;
}

// How often a track rises through the middle of its range (after the first second): the period of a
// sweep slow enough that the chord's own slow beating could pull a correlation towards itself.
double periodOfRises (const std::vector<double>& track, double frameSeconds)
{
    const std::vector<double> settled (track.begin() + (std::ptrdiff_t) (1.0 / frameSeconds), track.end());
    const auto [low, high] = std::minmax_element (settled.begin(), settled.end());
    const auto rises = test::risingCrossings (settled, 0.5 * (*low + *high), *low + 0.2 * (*high - *low));
    if (rises.size() < 2)
        return 0.0;
    return (rises.back() - rises.front()) / (double) (rises.size() - 1) * frameSeconds;
}

double crestFactorDb (const std::vector<float>& samples)
{
    return test::toDecibels (test::peak (samples) / test::rms (samples));
}

double powerDb (const std::vector<float>& samples, double fromSeconds, double toSeconds, double aboveHz)
{
    const std::vector<float> stretch (samples.begin() + (std::ptrdiff_t) at (fromSeconds), samples.begin() + (std::ptrdiff_t) at (toSeconds));
    const double share = test::powerShareBetween (stretch, sampleRate, aboveHz, sampleRate / 2.0);
    return 10.0 * std::log10 (std::max (share * test::rms (stretch) * test::rms (stretch), 1.0e-30));
}

std::string testName (int program)
{
    std::string name;
    for (auto c : juce::String (effectFactorySounds[program].name).toStdString())
        if (std::isalnum ((unsigned char) c))
            name += c;
    return name;
}

//==============================================================================
class EffectBankSound : public ::testing::TestWithParam<int>
{
protected:
    juce::ScopedJuceInitialiser_GUI juce;
};

TEST_P (EffectBankSound, isStoredExactlyAsSaveWritesIt)
{
    TovraKoltFXAudioProcessor processor;
    const auto block = embeddedBlock (GetParam());
    processor.setStateInformation (block.getData(), (int) block.getSize());
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    EXPECT_EQ (saved, block) << "saving the loaded sound gives other bytes";
}

TEST_P (EffectBankSound, playsFiniteNeverAboveFullScaleAndAudibly)
{
    for (const auto& piece : pieces)
    {
        SCOPED_TRACE (piece.name);
        const auto sound = play (GetParam(), piece.music());
        for (const auto* channel : { &sound.left, &sound.right })
        {
            EXPECT_TRUE (std::all_of (channel->begin(), channel->end(), [] (float x) { return std::isfinite (x); }));
            EXPECT_LE (test::peak (*channel), 1.0);
        }
        // -50 dBFS over the whole piece, as quiet as a gate closed for want of MIDI notes may be.
        EXPECT_GT (test::rms (mid (sound)), 0.0032);
    }
}

INSTANTIATE_TEST_SUITE_P (Bank, EffectBankSound, ::testing::Range (0, numEffectFactorySounds),
                          [] (const auto& instance) { return testName (instance.param); });

//==============================================================================
// What a listener tells effects apart by on the same music: the loudness and brightness contours
// and the stereo width.
test::SoundFingerprint fingerprintOf (int program)
{
    test::SoundFingerprint print;
    for (const auto& piece : pieces)
    {
        const auto sound = play (program, piece.music());
        const auto m = mid (sound);
        const auto frame = at (0.125);
        for (std::size_t start = 0; start + frame <= at (4.0); start += frame)
        {
            print.levelDb.push_back (std::max (test::toDecibels (test::rms (m.data() + start, frame)), -80.0));
            print.brightness.push_back (test::brightness (m.data() + start, frame));
        }
        print.width.push_back (width (sound));
    }
    return print;
}

TEST (EffectFactoryBank, everySoundIsDistinguishableFromEveryOther)
{
    juce::ScopedJuceInitialiser_GUI juce;
    test::expectEverySoundDistinguishable (numEffectFactorySounds, fingerprintOf, [] (int sound) { return std::string (effectFactorySounds[sound].name); });
}

TEST (EffectFactoryBank, startsWithInitWhichIsTheDefaultSound)
{
    juce::ScopedJuceInitialiser_GUI juce;
    TovraKoltFXAudioProcessor fresh;
    ASSERT_GE (numEffectFactorySounds, 13);
    EXPECT_STREQ (effectFactorySounds[0].name, "Init");
    EXPECT_STREQ (effectFactorySounds[0].category, "");
    juce::MemoryBlock defaults;
    fresh.getStateInformation (defaults);
    EXPECT_EQ (embeddedBlock (0), defaults);
}

TEST (EffectFactoryBank, namesAreUniqueAndEachCategoryIsOneRunOfTheMusiciansCategories)
{
    const std::set<std::string> categories { "Envelope", "Sweep", "Tone", "Space" };
    std::set<std::string> names, finishedCategories;
    std::string previous;
    for (int program = 1; program < numEffectFactorySounds; ++program)
    {
        const std::string name = effectFactorySounds[program].name, category = effectFactorySounds[program].category;
        SCOPED_TRACE (name);
        EXPECT_TRUE (names.insert (name).second) << "the name is used twice";
        EXPECT_EQ (categories.count (category), 1u) << category;
        if (category != previous)
        {
            EXPECT_TRUE (finishedCategories.insert (previous).second) << "category " << category << " appears in two places";
            previous = category;
        }
    }
    finishedCategories.insert (previous);
    for (const auto& category : categories)
        EXPECT_EQ (finishedCategories.count (category), 1u) << category;
}

//==============================================================================
// The power above 1 kHz over the 10 ms from the given time, in dB.
double highBandDb (const std::vector<float>& samples, double seconds)
{
    const auto power = test::powerSpectrum (samples.data() + at (seconds), 512);
    double above = 0.0;
    for (std::size_t k = (std::size_t) (1000.0 * 512.0 / sampleRate); k < power.size(); ++k)
        above += power[k];
    return 10.0 * std::log10 (std::max (above, 1.0e-30));
}

// An envelope the input triggers, heard against the same drums through the filter at rest: every hit
// (an eighth note apart) opens the filter, raising the power above 1 kHz over the hit's first 10 ms
// by the given amount, and the filter is back at rest once the hit has died away. Where the drums
// are silent, a tone at -70 dBFS (too quiet to trigger anything) shows where the cutoff is.
void expectEveryHitOpensTheFilter (int program, double brighterByDb)
{
    const auto opened = mid (play (program, drums()));
    const auto atRest = mid (play (program, drums(), {}, { ids::envelopeOn, 0.0f }));
    for (double hit = 1.0; hit < 7.5; hit += 0.25)
    {
        SCOPED_TRACE ("hit at " + std::to_string (hit) + " s");
        EXPECT_GT (highBandDb (opened, hit), highBandDb (atRest, hit) + brighterByDb);
    }

    auto probed = drums();
    const auto probe = test::sine (2000.0f, (float) sampleRate, probed.left.size(), 0.0003f);
    for (std::size_t i = 0; i < probe.size(); ++i)
    {
        probed.left[i] += probe[i];
        probed.right[i] += probe[i];
    }
    const auto openedProbe = mid (play (program, probed));
    const auto atRestProbe = mid (play (program, probed, {}, { ids::envelopeOn, 0.0f }));
    for (double hit = 1.0; hit < 7.5; hit += 0.25)
    {
        SCOPED_TRACE ("hit at " + std::to_string (hit) + " s");
        const auto level = [&] (const std::vector<float>& sound)
        {
            return test::amplitudeAt (sound.data() + at (hit + 0.2), at (0.04), 2000.0, sampleRate);
        };
        EXPECT_NEAR (test::toDecibels (level (openedProbe)), test::toDecibels (level (atRestProbe)), 3.0);
    }
}

// Each sound does what its name says, measured on the sound it makes.
struct NamedSound
{
    const char* name;
    std::function<void (int program)> check;
};

void PrintTo (const NamedSound& sound, std::ostream* out) { *out << sound.name; }

// The kicks of the drum loop fall on every beat, at 0.5 s intervals.
const NamedSound namedSounds[] = {
    { "Auto-Wah", [] (int program)
      {
          expectEveryHitOpensTheFilter (program, 6.0);
          // The spectral centroid moves with the hits: over each hit's first 10 ms it lies well above
          // where the same hit puts it through the filter at rest.
          const auto wah = mid (play (program, drums()));
          const auto atRest = mid (play (program, drums(), {}, { ids::envelopeOn, 0.0f }));
          for (double hit = 1.0; hit < 7.5; hit += 0.25)
              EXPECT_GT (centroidAround (wah, hit), 1.4 * centroidAround (atRest, hit)) << "hit at " << hit << " s";
      } },
    { "Drum Snap", [] (int program) { expectEveryHitOpensTheFilter (program, 12.0); } },
    { "MIDI Gate", [] (int program)
      {
          // The held chord stays dull until a note is played, opens while it is held, and loud audio
          // alone never opens it.
          const std::vector<TimedMessage> notes { { (int) at (3.0), juce::MidiMessage::noteOn (1, 60, (juce::uint8) 110) },
                                                  { (int) at (5.0), juce::MidiMessage::noteOff (1, 60) } };
          const auto played = mid (play (program, chord(), notes));
          const auto unplayed = mid (play (program, chord()));
          EXPECT_GT (powerDb (played, 3.3, 4.9, 800.0), powerDb (played, 1.0, 2.9, 800.0) + 20.0);
          EXPECT_NEAR (powerDb (unplayed, 3.3, 4.9, 800.0), powerDb (unplayed, 1.0, 2.9, 800.0), 2.0);
      } },
    { "Slow Sweep", [] (int program)
      {
          // One slow rise and fall of the cutoff every ten seconds.
          const auto longChord = test::sustainedChord (sampleRate, 32.0);
          EXPECT_NEAR (periodOf (levelTrack (mid (play (program, longChord)), 0.05), 0.05, 10.0), 10.0, 0.3);
      } },
    { "Quarter Wobble", [] (int program)
      {
          // The cutoff moves once every beat.
          EXPECT_NEAR (periodOf (levelTrack (mid (play (program, chord())), 0.005), 0.005, 0.5), 0.5, 0.01);
      } },
    { "Triplet Chop", [] (int program)
      {
          // The filter opens and shuts once every eighth-note triplet.
          EXPECT_NEAR (periodOf (levelTrack (mid (play (program, chord())), 0.002), 0.002, 1.0 / 6.0), 1.0 / 6.0, 0.004);
      } },
    { "Falling Saw", [] (int program)
      {
          // Every half note the cutoff jumps up and falls for the rest of it: the sound's centre of
          // mass repeats every second and falls most of the time (a wave that rose and fell alike
          // would fall half the time).
          const auto sound = mid (play (program, chord()));
          EXPECT_NEAR (periodOf (levelTrack (sound, 0.01), 0.01, 1.0), 1.0, 0.02);
          const auto track = centroidTrack (sound, 480);
          int falling = 0, steps = 0;
          for (std::size_t i = 100; i + 1 < track.size(); ++i, ++steps)
              falling += track[i + 1] < track[i] ? 1 : 0;
          EXPECT_GT (falling, steps * 2 / 3);
      } },
    { "Random Steps", [] (int program)
      {
          // A new cutoff every sixteenth note, held through it: the brightness changes between the
          // sixteenths far more than within them.
          const auto sound = mid (play (program, chord()));
          const auto sixteenth = at (0.125);
          std::vector<double> stepMeans;
          double within = 0.0;
          for (std::size_t start = at (1.0); start + sixteenth <= sound.size(); start += sixteenth)
          {
              std::vector<double> parts;
              for (std::size_t part = start + 1536; part + 2048 <= start + sixteenth; part += 512)
                  parts.push_back (test::spectralCentroid (sound.data() + part - 1536, 2048, sampleRate));
              const double mean = std::accumulate (parts.begin(), parts.end(), 0.0) / (double) parts.size();
              for (const auto part : parts)
                  within += (part - mean) * (part - mean) / (double) parts.size();
              stepMeans.push_back (mean);
          }
          within = std::sqrt (within / (double) stepMeans.size());
          const double overall = std::accumulate (stepMeans.begin(), stepMeans.end(), 0.0) / (double) stepMeans.size();
          double between = 0.0;
          for (const auto mean : stepMeans)
              between += (mean - overall) * (mean - overall) / (double) stepMeans.size();
          EXPECT_GT (std::sqrt (between), 4.0 * within);
      } },
    { "Bass Drive", [] (int program)
      {
          // The bass keeps its low end, loses its buzz above 2 kHz and is squashed by the drive.
          const auto& input = bass().left;
          const auto sound = mid (play (program, bass()));
          EXPECT_NEAR (test::toDecibels (test::rms (sound)), test::toDecibels (test::rms (input)), 6.0);
          EXPECT_LT (test::powerShareBetween (sound, sampleRate, 2000.0, 24000.0),
                     0.1 * test::powerShareBetween (input, sampleRate, 2000.0, 24000.0));
          EXPECT_LT (crestFactorDb (sound), crestFactorDb (input) - 1.5);
      } },
    { "Parallel Crunch", [] (int program)
      {
          // Half the clean drums, half driven ones: the hits keep their shape and are fattened.
          const auto& input = drums().left;
          const auto sound = mid (play (program, drums()));
          double product = 0.0, inputPower = 0.0, soundPower = 0.0;
          for (std::size_t i = 0; i < sound.size(); ++i)
          {
              product += (double) input[i] * sound[i];
              inputPower += (double) input[i] * input[i];
              soundPower += (double) sound[i] * sound[i];
          }
          EXPECT_GT (product / std::sqrt (inputPower * soundPower), 0.8) << "the dry drums are there";
          EXPECT_LT (crestFactorDb (sound), crestFactorDb (input) - 1.5) << "and driven ones with them";
      } },
    { "Telephone", [] (int program)
      {
          // Little below 300 Hz and above 3.4 kHz on every piece of music: the power outside that
          // band falls against the power inside it by 8 dB or more, and what is left outside is
          // at most a fifth of the bass and a twentieth of the chord. The drums put 98% of their
          // power into the kick below 300 Hz; of what comes out of them, over 40% lies in the band.
          const struct
          {
              const Piece& piece;
              double shareInside;
          } rows[] = { { pieces[0], 0.4 }, { pieces[1], 0.8 }, { pieces[2], 0.95 } };
          const auto ratioDb = [] (double inside) { return 10.0 * std::log10 (inside / (1.0 - inside)); };
          for (const auto& row : rows)
          {
              SCOPED_TRACE (row.piece.name);
              const auto input = test::powerShareBetween (row.piece.music().left, sampleRate, 300.0, 3400.0);
              const auto output = test::powerShareBetween (mid (play (program, row.piece.music())), sampleRate, 300.0, 3400.0);
              EXPECT_GT (output, row.shareInside);
              EXPECT_GT (ratioDb (output), ratioDb (input) + 8.0);
          }
      } },
    { "Lo-Fi Radio", [] (int program)
      {
          // A narrow, crunchy band in the upper middle.
          const auto sound = mid (play (program, chord()));
          const auto centre = test::spectralCentroid (sound.data() + at (2.0), 16384, sampleRate);
          EXPECT_GT (centre, 1200.0);
          EXPECT_LT (centre, 3500.0);
          EXPECT_GT (test::powerShareBetween (sound, sampleRate, 500.0, 6000.0), 0.85);
          EXPECT_LT (crestFactorDb (sound), crestFactorDb (chord().left));
      } },
    { "Chorus Widener", [] (int program)
      {
          // Centred music comes out wide, with its tone kept.
          for (const auto& piece : pieces)
          {
              SCOPED_TRACE (piece.name);
              const auto sound = play (program, piece.music());
              EXPECT_GT (width (sound), 0.25);
              const auto m = mid (sound);
              EXPECT_NEAR (std::log (test::brightness (m.data(), m.size()) / test::brightness (piece.music().left.data(), m.size())),
                           0.0, std::log (1.3));
          }
      } },
    { "Wide Sweep", [] (int program)
      {
          // Wide from its chorus, with a sweep every four seconds under it (measured without the
          // chorus, whose own slow sweep moves the level a little too).
          const auto longChord = test::sustainedChord (sampleRate, 24.0);
          EXPECT_GT (width (play (program, longChord)), 0.15);
          const auto sweep = mid (play (program, longChord, {}, { ids::chorusWet, 0.0f }));
          EXPECT_NEAR (periodOfRises (centroidTrack (sweep, at (0.05)), 0.05), 4.0, 0.15);
      } },
};

class EffectSoundDoesWhatItsNameSays : public ::testing::TestWithParam<NamedSound>
{
protected:
    juce::ScopedJuceInitialiser_GUI juce;
};

TEST_P (EffectSoundDoesWhatItsNameSays, measuredOnItsMusic)
{
    const auto program = programNamed (GetParam().name);
    ASSERT_GE (program, 0) << "no sound of that name in the bank";
    GetParam().check (program);
}

INSTANTIATE_TEST_SUITE_P (Bank, EffectSoundDoesWhatItsNameSays, ::testing::ValuesIn (namedSounds),
                          [] (const auto& instance)
                          {
                              std::string name;
                              for (const auto c : std::string (instance.param.name))
                                  if (std::isalnum ((unsigned char) c))
                                      name += c;
                              return name;
                          });

TEST (EffectFactoryBank, everySoundButInitIsCheckedForWhatItsNameSays)
{
    std::set<std::string> checked;
    for (const auto& sound : namedSounds)
        checked.insert (sound.name);
    for (int program = 1; program < numEffectFactorySounds; ++program)
        EXPECT_EQ (checked.count (effectFactorySounds[program].name), 1u) << effectFactorySounds[program].name;
}
} // namespace
} // namespace tovrakolt
