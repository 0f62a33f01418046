// Both processors in a host whose transport starts, stops and jumps: whatever ran before, a song
// played from a position sounds exactly as the render of the whole song does from there, while a
// stopped transport leaves everything running as it does without a host.
#include "app/ParameterIds.h"
#include "fx/TovraKoltFXAudioProcessor.h"
#include "synth/TovraKoltAudioProcessor.h"
#include "tests/helpers/ProcessorBlocks.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>

namespace tovrakolt
{
namespace
{
using test::MovingPlayHead;
using test::Stereo;
using test::TimedMessage;

constexpr double sampleRate = 48000.0;
constexpr double tempo = 120.0;
constexpr int renderBlock = 512;

int at (double seconds) { return (int) (seconds * sampleRate); }

void setPlainValues (juce::AudioProcessor& processor, const std::map<juce::String, float>& values)
{
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (const auto found = values.find (ranged->getParameterID()); found != values.end())
                ranged->setValueNotifyingHost (ranged->convertTo0to1 (found->second));
}

// What a program plays in a song: audio for the effect, notes for the synthesizer.
struct Performance
{
    Stereo audio;
    std::vector<TimedMessage> notes;
};

struct ProgramInSong
{
    const char* name;
    std::function<std::unique_ptr<juce::AudioProcessor>()> create; // prepared, with the sound under test
    // A phrase starting at the given sample, silent before it and for a second and a half after it,
    // by which time everything it set ringing has died away.
    std::function<Performance (int startSample)> phrase;
};

void PrintTo (const ProgramInSong& program, std::ostream* out) { *out << program.name; }

template <typename Processor>
std::unique_ptr<juce::AudioProcessor> prepared (const std::map<juce::String, float>& values)
{
    auto processor = std::make_unique<Processor>();
    setPlainValues (*processor, values);
    processor->setRateAndBufferSizeDetails (sampleRate, renderBlock);
    processor->prepareToPlay (sampleRate, renderBlock);
    return processor;
}

// Audio with a tone and noise, the same on both channels but for the noise's sign.
Performance effectPhrase (int startSample)
{
    Performance performance;
    const auto length = (size_t) (startSample + at (2.0));
    performance.audio.left.assign (length, 0.0f);
    performance.audio.right.assign (length, 0.0f);
    const auto tone = test::sine (220.0f, (float) sampleRate, (size_t) at (0.5), 0.4f);
    const auto noise = test::whiteNoise ((size_t) at (0.5), 77u, 0.3f);
    for (size_t i = 0; i < tone.size(); ++i)
    {
        performance.audio.left[(size_t) startSample + i] = tone[i] + noise[i];
        performance.audio.right[(size_t) startSample + i] = tone[i] - noise[i];
    }
    return performance;
}

// Every part that runs by itself in use: the chorus' sweep and the LFO, free or synced.
const ProgramInSong effect {
    "effect",
    []
    {
        return prepared<TovraKoltFXAudioProcessor> ({ { ids::drive, 0.3f }, { ids::filterCutoff, 1500.0f },
                                                      { ids::chorusWet, 0.6f }, { ids::chorusTime, 12.0f },
                                                      { ids::chorusRate, 2.3f }, { ids::lfoRate, 3.3f },
                                                      { ids::lfoDepth, 1.5f } });
    },
    effectPhrase
};

const ProgramInSong effectSynced {
    "effectWithSyncedLfo",
    []
    {
        return prepared<TovraKoltFXAudioProcessor> ({ { ids::filterCutoff, 900.0f }, { ids::filterType, 3.0f },
                                                      { ids::chorusWet, 0.3f }, { ids::lfoSync, 1.0f },
                                                      { ids::lfoDivision, 8.0f }, { ids::lfoShape, 4.0f },
                                                      { ids::lfoDepth, 2.0f } });
    },
    effectPhrase
};

// Noise and glide carry over from note to note, the chorus sweeps by itself.
const ProgramInSong synth {
    "synthesizer",
    []
    {
        return prepared<TovraKoltAudioProcessor> ({ { ids::o1WaveA, 4.0f }, { ids::o1WaveB, 2.0f }, { ids::o1Morph, 0.5f },
                                                    { ids::glide, 0.05f }, { ids::ampRelease, 0.2f },
                                                    { ids::chorusWet, 0.5f }, { ids::chorusRate, 1.3f } });
    },
    [] (int startSample)
    {
        Performance performance;
        const auto note = [&] (double on, double off, int key)
        {
            performance.notes.push_back ({ startSample + at (on), juce::MidiMessage::noteOn (1, key, (juce::uint8) 100) });
            performance.notes.push_back ({ startSample + at (off), juce::MidiMessage::noteOff (1, key) });
        };
        note (0.0, 0.2, 60);
        note (0.1, 0.4, 64);
        note (0.3, 0.45, 67);
        return performance;
    }
};

// Something else played while the transport stood still, and its time to die away.
Performance audition (const ProgramInSong& program)
{
    auto played = program.phrase (at (1.0));
    for (auto& timed : played.notes)
    {
        const int key = timed.message.getNoteNumber() + 7;
        timed.message = timed.message.isNoteOn() ? juce::MidiMessage::noteOn (1, key, (juce::uint8) 90)
                                                 : juce::MidiMessage::noteOff (1, key);
    }
    for (auto* channel : { &played.audio.left, &played.audio.right })
        std::reverse (channel->begin(), channel->end());
    return played;
}

// The song rendered as the render tools do: a fresh processor, played from the song's start.
Stereo renderedFromStart (const ProgramInSong& program, const Performance& song, int numSamples)
{
    const auto processor = program.create();
    MovingPlayHead playHead (sampleRate, tempo);
    playHead.play (0);
    return test::runBlocks (*processor, &playHead, &song.audio, 0, song.notes, numSamples, renderBlock);
}

// The performance's notes from the given sample on, counted from there.
std::vector<TimedMessage> notesFrom (const Performance& performance, int from)
{
    std::vector<TimedMessage> later;
    for (const auto& timed : performance.notes)
        if (timed.sample >= from)
            later.push_back ({ timed.sample - from, timed.message });
    return later;
}

void expectSameSound (const Stereo& actual, const Stereo& expected, size_t from = 0)
{
    ASSERT_LE (actual.left.size() + from, expected.left.size());
    EXPECT_GT (test::peak (actual.left) + test::peak (actual.right), 0.01) << "the comparison needs sound";
    for (size_t i = 0; i < actual.left.size(); ++i)
        if (actual.left[i] != expected.left[from + i] || actual.right[i] != expected.right[from + i])
            FAIL() << "differs first at sample " << i << ": " << actual.left[i] << ", " << actual.right[i] << " instead of "
                   << expected.left[from + i] << ", " << expected.right[from + i];
}

class SongPosition : public ::testing::TestWithParam<ProgramInSong>
{
protected:
    juce::ScopedJuceInitialiser_GUI juce;
};

TEST_P (SongPosition, playingFromTheStartAfterAuditioningSoundsLikeAFreshRender)
{
    const auto song = GetParam().phrase (at (0.05));
    const int length = at (1.5);
    const auto expected = renderedFromStart (GetParam(), song, length);

    const auto processor = GetParam().create();
    MovingPlayHead playHead (sampleRate, tempo);
    const auto before = audition (GetParam());
    test::runBlocks (*processor, &playHead, &before.audio, 0, before.notes, at (3.5), 300);

    playHead.play (0);
    expectSameSound (test::runBlocks (*processor, &playHead, &song.audio, 0, song.notes, length, 128), expected);
}

TEST_P (SongPosition, playingFromLaterInTheSongSoundsLikeTheRenderFromThere)
{
    for (const auto seconds : { 0.7, 12.3456 })
    {
        SCOPED_TRACE (seconds);
        const int from = at (seconds);
        const auto song = GetParam().phrase (from + at (0.02));
        const int length = from + at (1.0);
        const auto expected = renderedFromStart (GetParam(), song, length);

        const auto processor = GetParam().create();
        MovingPlayHead playHead (sampleRate, tempo);
        playHead.play (from);
        const auto played = test::runBlocks (*processor, &playHead, &song.audio, from, notesFrom (song, from), length - from, 480);
        expectSameSound (played, expected, (size_t) from);
    }
}

TEST_P (SongPosition, aJumpBackWhilePlayingSoundsLikeTheStartAgain)
{
    const auto song = GetParam().phrase (at (0.05));
    const int loop = at (1.6);
    const auto processor = GetParam().create();
    MovingPlayHead playHead (sampleRate, tempo);
    playHead.play (0);
    const auto firstPass = test::runBlocks (*processor, &playHead, &song.audio, 0, song.notes, loop, 256);
    playHead.play (0);
    expectSameSound (test::runBlocks (*processor, &playHead, &song.audio, 0, song.notes, loop, 256), firstPass);
}

// While the transport stands still the host may report any position: nothing restarts, and the
// sound is the one the processor makes without a host.
TEST_P (SongPosition, aStoppedTransportLeavesEverythingRunningFree)
{
    const auto song = GetParam().phrase (at (0.05));
    const int length = at (1.5);
    const auto withoutHost = GetParam().create();
    const auto expected = test::runBlocks (*withoutHost, nullptr, &song.audio, 0, song.notes, length, 256);

    const auto processor = GetParam().create();
    MovingPlayHead playHead (sampleRate, tempo);
    playHead.play (at (3.0));
    playHead.stop();
    const auto first = test::runBlocks (*processor, &playHead, &song.audio, 0, song.notes, at (0.4), 256);
    playHead.play (0);
    playHead.stop();
    auto rest = test::runBlocks (*processor, &playHead, &song.audio, at (0.4), notesFrom (song, at (0.4)), length - at (0.4), 256);
    Stereo whole = first;
    whole.left.insert (whole.left.end(), rest.left.begin(), rest.left.end());
    whole.right.insert (whole.right.end(), rest.right.begin(), rest.right.end());
    expectSameSound (whole, expected);
}

INSTANTIATE_TEST_SUITE_P (BothPrograms, SongPosition, ::testing::Values (effect, effectSynced, synth),
                          [] (const auto& instance) { return std::string (instance.param.name); });
} // namespace
} // namespace tovrakolt
