// The renderer's output for a busy piece under several patches, rates and block sizes must not change
// by a single bit. The fingerprints in golden/SynthRender.golden were taken from the engine before
// its voices were restructured for speed; every later change is held to them.
//
// To take new fingerprints (only for a deliberate change of the sound), run
//     TOVRAKOLT_WRITE_SYNTH_GOLDEN=1 build/tests/synth/tovrakolt_synth_golden_tests
// which rewrites the file in the source tree and skips the comparison.

#include "tests/helpers/Sha256.h"
#include "tests/synth/RendererRun.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <ostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace tovrakolt
{
namespace
{
constexpr int ticksPerQuarterNote = 960; // at the file's default 120 bpm: 1920 ticks per second
constexpr double ticksPerSecond = 1920.0;
constexpr int chunkSeconds = 1;          // a mismatch is located to the chunk of this length

struct GoldenCase
{
    const char* name;
    int sampleRate;
    int blockSize;
    std::vector<const char*> settings; // --set arguments
};

// Keeps test names readable in failure reports instead of a byte dump.
void PrintTo (const GoldenCase& golden, std::ostream* os) { *os << golden.name; }

// Between them the cases play every wave shape on both oscillators, every filter type and both
// resonance curves, FM, glide, detune and octaves, negative filter depth, fades, drive, spread, the
// chorus on and off, at four rates and block sizes from 1 sample to more than the whole piece's
// busiest second.
std::vector<GoldenCase> goldenCases()
{
    return {
        { "DefaultPatch", 48000, 512, {} },
        { "SawSquareFmLowPass12Quadratic", 44100, 256,
          { "o1_wave_a=Saw", "o1_wave_b=Square", "o1_morph=0.4", "o2_wave_a=Tri", "o2_wave_b=Saw", "o2_morph=0.7",
            "fm=3", "f_type=LP12", "r_type=Quadratic", "f_res=0.8", "f_cut=700", "spread=1", "h_wet=0.5",
            "h_time=12", "h_rate=2.5", "a_rel=0.3" } },
        { "TriangleNoiseLowPass24GlideOneSampleBlocks", 48000, 1,
          { "o1_wave_a=Tri", "o1_wave_b=Noise", "o1_morph=0.3", "o2_wave_a=Noise", "o2_wave_b=Tri", "o2_oct_b=+2",
            "f_type=LP24", "glide=0.12", "f_fade=0", "a_fade=1", "a_vel=1", "drive=1", "spread=0.3" } },
        { "BandPassDetunedOctavesAt96kHz", 96000, 333,
          { "o1_wave_a=Square", "o1_oct_a=-2", "o1_wave_b=Saw", "o1_oct_b=+2", "o1_detune=-100", "o1_morph=0.5",
            "o2_wave_a=Sine", "o2_oct_a=+1", "o2_wave_b=Square", "o2_detune=37", "o2_morph=0.25", "osc_mix=0.6",
            "f_type=BP", "f_cut=1500", "f_res=0.6", "f_depth=0.9", "h_wet=1", "h_time=50", "h_rate=10" } },
        { "HighPassNegativeDepthOddBlocks", 44100, 17,
          { "o1_wave_a=Saw", "o2_wave_a=Square", "fm=0.6", "f_type=HP", "f_cut=3000", "f_depth=-0.8",
            "f_dec=0.2", "f_sus=0.3", "f_fade=0.1", "r_type=Quadratic", "a_att=0.001", "a_dec=0.05", "a_sus=0",
            "a_fade=0.9", "a_rel=0.001", "glide=0.02" } },
        { "SaturatedLowPassSinesWithFmAt32kHz", 32000, 64,
          { "fm=10", "o2_oct_a=+2", "f_type=LP24+", "f_cut=20000", "f_res=1", "f_depth=-1", "a_vol=1",
            "a_vel=0", "spread=0.001", "h_wet=0.0001" } },
        { "DryLowPass24LongBlocks", 48000, 4096,
          { "o1_wave_a=Saw", "o1_wave_b=Tri", "o1_morph=1", "o2_wave_a=Noise", "osc_mix=0.2", "drive=0",
            "f_type=LP24", "f_cut=20", "f_depth=1", "f_att=2", "f_sus=1", "spread=0", "h_wet=0", "a_rel=4" } },
    };
}

// A deterministic pseudo-random sequence, so the piece is the same on every machine and compiler.
struct PieceRandom
{
    std::uint32_t state = 12345u;

    int next (int lowest, int highest)
    {
        state = state * 1664525u + 1013904223u;
        return lowest + static_cast<int> ((state >> 8) % static_cast<std::uint32_t> (highest - lowest + 1));
    }
};

// About eleven seconds: a cluster of 24 overlapping notes (more than the 16 voices, so voices are
// stolen, many of them in the middle of a block), a run of short and long notes of every velocity
// over the whole keyboard, retriggered notes, note-offs of notes that never sounded, and a held bass
// note under all of it. A centred pitch wheel and a mod wheel at zero split the render as any message
// does and must change nothing else.
juce::MidiMessageSequence busyPiece()
{
    juce::MidiMessageSequence track;
    PieceRandom random;
    const auto note = [&track] (double startSeconds, double lengthSeconds, int number, int velocity)
    {
        track.addEvent (juce::MidiMessage::noteOn (1, number, static_cast<juce::uint8> (velocity)),
                        std::round (startSeconds * ticksPerSecond));
        track.addEvent (juce::MidiMessage::noteOff (1, number), std::round ((startSeconds + lengthSeconds) * ticksPerSecond));
    };

    note (0.0, 9.0, 28, 100);
    for (int i = 0; i < 24; ++i)
        note (0.05 + 0.031 * i, 1.2 + 0.05 * random.next (0, 20), 40 + 2 * i, random.next (1, 127));
    for (int i = 0; i < 150; ++i)
        note (2.5 + random.next (0, 9000) / 1920.0, random.next (2, 1500) / 1920.0, random.next (0, 127),
              random.next (1, 127));
    for (int i = 0; i < 6; ++i)
        note (5.0 + 0.05 * i, 0.5, 64, 30 + 15 * i);
    track.addEvent (juce::MidiMessage::noteOff (1, 100), 4000.0);
    track.addEvent (juce::MidiMessage::pitchWheel (1, 8192), 3500.0);
    track.addEvent (juce::MidiMessage::controllerEvent (1, 1, 0), 7001.0);
    note (9.5, 0.7, 127, 127);
    note (9.6, 0.6, 0, 64);

    track.sort();
    track.updateMatchedPairs();
    return track;
}

void writeMidiFile (const juce::File& file)
{
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (ticksPerQuarterNote);
    midi.addTrack (busyPiece());
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (midi.writeTo (out));
}

struct Fingerprint
{
    std::string whole;               // SHA-256 of every sample, left and right interleaved, as float32
    std::vector<std::string> chunks; // the first 16 hex digits of each chunk's SHA-256
};

Fingerprint fingerprintOf (const juce::AudioBuffer<float>& audio, int sampleRate)
{
    Fingerprint print;
    test::Sha256 whole;
    const int chunkLength = sampleRate * chunkSeconds;
    for (int start = 0; start < audio.getNumSamples(); start += chunkLength)
    {
        test::Sha256 chunk;
        for (int i = start; i < std::min (start + chunkLength, audio.getNumSamples()); ++i)
        {
            const float frame[2] = { audio.getSample (0, i), audio.getSample (1, i) };
            whole.add (frame, sizeof (frame));
            chunk.add (frame, sizeof (frame));
        }
        print.chunks.push_back (chunk.finishHex().substr (0, 16));
    }
    print.whole = whole.finishHex();
    return print;
}

const juce::File goldenFile { TOVRAKOLT_SYNTH_GOLDEN_FILE };

// One line per case: name, whole-render digest, chunk digests.
std::map<std::string, Fingerprint> readGoldenFile()
{
    std::map<std::string, Fingerprint> prints;
    std::ifstream in (goldenFile.getFullPathName().toStdString());
    std::string line;
    while (std::getline (in, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields (line);
        std::string name;
        Fingerprint print;
        fields >> name >> print.whole;
        for (std::string chunk; fields >> chunk;)
            print.chunks.push_back (chunk);
        prints[name] = print;
    }
    return prints;
}

void storeInGoldenFile (const std::string& name, const Fingerprint& print)
{
    auto prints = readGoldenFile();
    prints[name] = print;
    std::ofstream out (goldenFile.getFullPathName().toStdString());
    out << "# tovrakolt-render fingerprints: case, SHA-256 of the float32 samples (L, R interleaved),\n"
        << "# then the first 16 hex digits of each " << chunkSeconds << "-second chunk's SHA-256.\n";
    for (const auto& [caseName, casePrint] : prints)
    {
        out << caseName << ' ' << casePrint.whole;
        for (const auto& chunk : casePrint.chunks)
            out << ' ' << chunk;
        out << '\n';
    }
}


class SynthGoldenRender : public ::testing::TestWithParam<GoldenCase>
{
};

TEST_P (SynthGoldenRender, rendersExactlyTheRecordedSamples)
{
    const GoldenCase& golden = GetParam();
    test::ScratchFolder scratch;
    const auto midiFile = scratch.folder.getChildFile ("piece.mid");
    const auto wavFile = scratch.folder.getChildFile ("out.wav");
    writeMidiFile (midiFile);

    juce::StringArray command { TOVRAKOLT_SYNTH_RENDERER, "--sample-rate", juce::String (golden.sampleRate),
                                "--block-size", juce::String (golden.blockSize), "--tail", "1" };
    for (const char* setting : golden.settings)
        command.addArray ({ "--set", setting });
    command.addArray ({ midiFile.getFullPathName(), wavFile.getFullPathName() });

    ASSERT_TRUE (test::runsSuccessfully (command, 300000));

    const auto reader = test::openWavFile (wavFile);
    ASSERT_NE (reader, nullptr);
    ASSERT_TRUE (reader->usesFloatingPointData);
    ASSERT_EQ (reader->numChannels, 2u);
    const auto length = static_cast<int> (reader->lengthInSamples);
    juce::AudioBuffer<float> audio (2, length);
    ASSERT_TRUE (reader->read (&audio, 0, length, 0, true, true));
    EXPECT_GT (audio.getMagnitude (0, length), 1.0e-3f) << "a silent render would prove nothing";

    const Fingerprint print = fingerprintOf (audio, golden.sampleRate);
    if (std::getenv ("TOVRAKOLT_WRITE_SYNTH_GOLDEN") != nullptr)
    {
        storeInGoldenFile (golden.name, print);
        GTEST_SKIP() << "fingerprints written to " << goldenFile.getFullPathName();
    }

    const auto prints = readGoldenFile();
    const auto recorded = prints.find (golden.name);
    ASSERT_NE (recorded, prints.end()) << "no fingerprint for " << golden.name << " in " << goldenFile.getFullPathName();
    ASSERT_EQ (print.chunks.size(), recorded->second.chunks.size()) << "the render's length changed";
    for (std::size_t i = 0; i < print.chunks.size(); ++i)
        ASSERT_EQ (print.chunks[i], recorded->second.chunks[i])
            << "the output first differs in the chunk from " << i * chunkSeconds << " s (sample "
            << i * static_cast<std::size_t> (golden.sampleRate * chunkSeconds) << ")";
    EXPECT_EQ (print.whole, recorded->second.whole);
}

INSTANTIATE_TEST_SUITE_P (Cases, SynthGoldenRender, ::testing::ValuesIn (goldenCases()),
                          [] (const ::testing::TestParamInfo<GoldenCase>& instance) { return std::string (instance.param.name); });
} // namespace
} // namespace tovrakolt
