/*
 * Checks that the effect's renders stay bit-identical by running the separate render program on a
 * synthesised stereo piece and a synthesised MIDI file. The suite writes both inputs once into a
 * shared scratch folder. Each parameterised test then turns its option list into command-line
 * arguments, renders to its own WAV, reads that back and hashes the samples twice, once as a whole
 * and once per quarter second. The whole hash decides whether the sound is unchanged, while the
 * quarter-second digests locate the first difference. The inputs are part of the reference, so a
 * change to the piece, the notes or the order of noise draws invalidates the stored digests. A
 * second, independent suite checks the hash itself.
 */
#include "tests/helpers/Sha256.h"
#include "tests/tools/RenderToolRunner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

// The effect's output must not change by one bit when its engine is reworked for speed. A generated
// piece runs through the real tovrakoltfx-render with varied settings; each render is compared with
// the SHA-256 of the samples made by the engine before any rework, and per quarter second with a
// short digest, so that a failure tells where the sound first changed.
namespace tovrakolt::test
{
namespace
{
const juce::String renderer = TOVRAKOLTFX_RENDER_PATH;
constexpr int rate = 48000;
// 12000 frames, a quarter second at 48 kHz. The stored chunk digests depend on this length and on
// chunkDigestLength.
constexpr int chunkFrames = rate / 4;
constexpr std::size_t chunkDigestLength = 8;

// Rounds rather than truncates, because a product such as that of 3.5 + 0.1 * burst can land just
// below a whole frame and would then start one frame early.
int at (double seconds) { return static_cast<int> (std::lround (seconds * rate)); }

// Deterministic noise in -1 .. 1 without library calls.
struct Noise
{
    std::uint32_t state;
    float next()
    {
        // Relies on unsigned arithmetic wrapping modulo 2^32, so a given seed produces the same
        // sequence on every platform.
        state = state * 1664525u + 1013904223u;
        // Keeps the top 24 bits, which a float holds exactly. Dividing by 2^23 gives 0 up to just
        // under 2, so the result runs from -1 inclusive to just below 1; a state of 0x80000000
        // gives 0.
        return static_cast<float> (state >> 8) / 8388608.0f - 1.0f;
    }
};

// 6.5 s that exercise every part of the effect: a sine pair, silence for the level follower to fall,
// drum-like hits, noise bursts from below the follower's threshold to above full scale, a loud chord
// that saturates the drive, and noise hovering around the threshold.
juce::AudioBuffer<float> variedPiece()
{
    juce::AudioBuffer<float> audio (2, at (6.5));
    // JUCE does not zero a newly allocated buffer, and everything below adds to what is there, so
    // without this the piece would hold arbitrary samples.
    audio.clear();
    const auto add = [&audio] (int channel, int frame, float value) { audio.addSample (channel, frame, value); };
    const auto phaseOf = [] (double hz, int frame) { return 6.283185307179586 * hz * frame / rate; };

    for (int i = 0; i < at (1.0); ++i)
    {
        // Rises linearly over 2400 frames, so frame 1200 has a gain of 0.5, and then stays at 1.
        const auto fadeIn = std::min (1.0f, static_cast<float> (i) / static_cast<float> (at (0.05)));
        // The two channels carry different pitches, so a render that swapped or mixed them would
        // not match.
        add (0, i, 0.5f * fadeIn * static_cast<float> (std::sin (phaseOf (220.0, i))));
        add (1, i, 0.5f * fadeIn * static_cast<float> (std::sin (phaseOf (330.0, i))));
    }

    // One generator serves the hits, the bursts and the closing noise. An additional or missing
    // draw anywhere shifts all the noise that follows it.
    Noise noise { 12345u };
    for (int hit = 0; hit < 8; ++hit)
    {
        // Hits start every 0.25 s from 1.5 s to 3.25 s and last 0.2 s each, so they never overlap
        // and the last one ends at 3.45 s, before the bursts begin.
        const int start = at (1.5 + 0.25 * hit);
        const float gain = 0.3f + 0.1f * static_cast<float> (hit);
        for (int i = 0; i < at (0.2); ++i)
        {
            // The time constant is 960 frames. By the end of the 9600-frame hit the gain has
            // fallen to e^-10, about 0.00005, so cutting it off there leaves no audible step.
            const float decay = std::exp (-static_cast<float> (i) / (0.02f * rate));
            // The frequency passed in glides from 100 Hz towards 60 Hz and is about 74.7 Hz after
            // 2000 frames.
            const float thump = static_cast<float> (std::sin (phaseOf (60.0 + 40.0 * std::exp (-i / 2000.0), i)));
            // Left draws its noise before right, in separate statements. This fixes the order of
            // the draws and gives the channels independent noise.
            add (0, start + i, gain * decay * (0.6f * noise.next() + 0.5f * thump));
            add (1, start + i, gain * decay * (0.4f * noise.next() + 0.7f * thump));
        }
    }

    const float burstLevels[] = { 0.0005f, 0.002f, 0.05f, 0.3f, 1.0f, 1.4f, 0.01f, 0.7f, 2.0f, 0.1f };
    for (int burst = 0; burst < 10; ++burst)
    {
        // Each burst fills the first 50 ms of a 100 ms slot, leaving 50 ms of silence before the
        // next level.
        const int start = at (3.5 + 0.1 * burst);
        for (int i = 0; i < at (0.05); ++i)
            for (int channel = 0; channel < 2; ++channel)
                add (channel, start + i, burstLevels[burst] * noise.next());
    }

    for (int i = at (4.5); i < at (5.5); ++i)
    {
        // Swings between 0.5 and 1.5 three times a second. With the three sines of the chord, the
        // left channel is bounded by 0.6 * 1.5 * 3 = 2.7, well beyond full scale.
        const auto swell = static_cast<float> (1.0 + 0.5 * std::sin (phaseOf (3.0, i)));
        const auto chord = std::sin (phaseOf (110.0, i)) + std::sin (phaseOf (138.6, i)) + std::sin (phaseOf (164.8, i));
        add (0, i, 0.6f * swell * static_cast<float> (chord));
        add (1, i, 0.6f * swell * static_cast<float> (chord + std::sin (phaseOf (55.0, i))));
    }

    // Stops at 6.0 s, so the last half second of the piece stays silent.
    for (int i = at (5.5); i < at (6.0); ++i)
        for (int channel = 0; channel < 2; ++channel)
            add (channel, i, 0.0016f * noise.next());
    return audio;
}

// Notes for the MIDI-triggered renders: loud, soft and faintest velocities, overlapping notes, a
// note-off with no open gate, a note-on of velocity 0, a burst of notes within one block, and a
// controller that must be ignored. 120 bpm, 480 ticks per quarter: one tick is 1/960 s.
juce::MidiMessageSequence variedNotes()
{
    juce::MidiMessageSequence notes;
    notes.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0.0);
    // At two quarters per second, 480 ticks each, 0.2 s becomes tick 192.
    const auto tick = [] (double seconds) { return seconds * 960.0; };
    const auto note = [&] (double on, double off, int key, int velocity)
    {
        notes.addEvent (juce::MidiMessage::noteOn (1, key, static_cast<juce::uint8> (velocity)), tick (on));
        notes.addEvent (juce::MidiMessage::noteOff (1, key), tick (off));
    };
    notes.addEvent (juce::MidiMessage::noteOff (2, 40), tick (0.1));
    note (0.2, 0.6, 60, 127);
    // Key 64 below starts and ends while this one is still held, so a note-off arrives with
    // another note still down.
    note (0.9, 1.6, 62, 64);
    note (1.2, 1.4, 64, 100);
    note (1.8, 1.81, 65, 1);
    notes.addEvent (juce::MidiMessage::controllerEvent (1, 74, 99), tick (2.0));
    // Six note-ons 2 ms apart span 480 frames from frame 120000. Counting blocks from frame 0,
    // they share one block of 4096 (118784 to 122879) but spread over several blocks of 100.
    // Velocities climb from 7 to 107, and all six keys are released together at 2.9 s.
    for (int i = 0; i < 6; ++i)
        note (2.5 + 0.002 * i, 2.9, 70 + i, 20 * i + 7);
    notes.addEvent (juce::MidiMessage::noteOn (3, 50, static_cast<juce::uint8> (90)), tick (3.3));
    // By the MIDI convention a note-on with velocity 0 means a note-off, so this ends the note
    // started at 3.3 s.
    notes.addEvent (juce::MidiMessage::noteOn (3, 50, static_cast<juce::uint8> (0)), tick (3.7));
    note (4.6, 5.8, 48, 110);
    // Falls in the silent end of the piece, so this note acts while no new input sounds.
    note (6.1, 6.2, 72, 50);
    // Links each note-on to its note-off, so it has to run after all events have been added.
    notes.updateMatchedPairs();
    return notes;
}

// One render and its expected result. The name also becomes the output file's name and the test's
// name, so it must be unique and consist of letters, digits and underscores.
struct GoldenRender
{
    const char* name;
    std::vector<const char*> options; // "@notes.mid" names the generated MIDI file
    const char* sha256;               // of the interleaved little-endian float samples
    const char* chunkDigests;         // first hex digits of each quarter second's SHA-256
};

// GoogleTest prints parameters through this operator; without it a failure would show the struct
// as raw bytes.
std::ostream& operator<< (std::ostream& out, const GoldenRender& render) { return out << render.name; }

struct Fingerprint
{
    std::string whole;
    std::vector<std::string> chunks;
};

void addFrame (Sha256& hash, const juce::AudioBuffer<float>& audio, int frame)
{
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
    {
        std::uint32_t bits = 0;
        const float sample = audio.getSample (channel, frame);
        // Copies the bit pattern rather than comparing values, so even 0.0 and -0.0 hash
        // differently.
        std::memcpy (&bits, &sample, sizeof (bits));
        // Shifting puts the lowest byte first whatever the host's byte order: 1.0f, which is
        // 0x3f800000, is hashed as 00 00 80 3f.
        const std::uint8_t bytes[4] = { static_cast<std::uint8_t> (bits), static_cast<std::uint8_t> (bits >> 8),
                                        static_cast<std::uint8_t> (bits >> 16), static_cast<std::uint8_t> (bits >> 24) };
        hash.add (bytes, sizeof (bytes));
    }
}

// Feeds each frame to both hashes in one pass. The final chunk may be shorter: 6.7 s of audio
// gives 27 digests, the last covering only 0.2 s.
Fingerprint fingerprintOf (const juce::AudioBuffer<float>& audio)
{
    Fingerprint fingerprint;
    Sha256 whole;
    for (int start = 0; start < audio.getNumSamples(); start += chunkFrames)
    {
        Sha256 chunk;
        for (int frame = start; frame < std::min (start + chunkFrames, audio.getNumSamples()); ++frame)
        {
            addFrame (whole, audio, frame);
            addFrame (chunk, audio, frame);
        }
        fingerprint.chunks.push_back (chunk.finishHex().substr (0, chunkDigestLength));
    }
    fingerprint.whole = whole.finishHex();
    return fingerprint;
}

// Splits on whitespace. The digest tables are adjacent string literals that the language joins, so
// each row but the last must end in a space or two digests would merge into one.
std::vector<std::string> splitDigests (const std::string& text)
{
    std::vector<std::string> digests;
    std::istringstream stream (text);
    for (std::string digest; stream >> digest;)
        digests.push_back (digest);
    return digests;
}

class EffectGoldenRenderTest : public ::testing::TestWithParam<GoldenRender>
{
protected:
    // GoogleTest calls this once before the suite's first test, so all renders read the same two
    // input files.
    static void SetUpTestSuite()
    {
        folder = new ScratchFolder;
        writeWav (*folder / "piece.wav", variedPiece(), rate);
        writeMidi (*folder / "notes.mid", variedNotes());
    }

    static void TearDownTestSuite()
    {
        delete folder;
        folder = nullptr;
    }

    // Static because the suite-level set-up and tear-down are static, and a pointer so that the
    // folder is created when the suite starts rather than during program start-up.
    static ScratchFolder* folder;
};

ScratchFolder* EffectGoldenRenderTest::folder = nullptr;

TEST_P (EffectGoldenRenderTest, OutputIsBitIdenticalToTheReference)
{
    const auto& golden = GetParam();
    juce::StringArray arguments;
    // Strips the "@" and replaces the option with the full path inside the scratch folder, which
    // is not known when the parameter table is built.
    for (const juce::String option : golden.options)
        arguments.add (option.startsWith ("@") ? (*folder / option.substring (1).toRawUTF8()).getFullPathName() : option);
    const auto output = *folder / (juce::String (golden.name) + ".wav").toRawUTF8();
    // The input and output paths go last, after all options, input first.
    arguments.addArray ({ (*folder / "piece.wav").getFullPathName(), output.getFullPathName() });

    const auto run = runRenderTool (renderer, arguments);
    // Asserts rather than expects, since without a successful run there is no output worth
    // reading.
    ASSERT_EQ (run.exitCode, 0) << run.errorOutput;
    const auto rendered = readWav (output);
    // The reference hashes cover float bit patterns, so a file of integer samples could not be
    // compared meaningfully.
    ASSERT_TRUE (rendered.isFloatingPoint);
    ASSERT_EQ (rendered.audio.getNumChannels(), 2);

    const auto actual = fingerprintOf (rendered.audio);
    // Joins the digests with single spaces, the format splitDigests reads, so the failure message
    // shows them in the form of the table.
    std::string actualChunks;
    for (const auto& chunk : actual.chunks)
        actualChunks += (actualChunks.empty() ? "" : " ") + chunk;

    const auto expectedChunks = splitDigests (golden.chunkDigests);
    // Counts the leading digests that agree. If the first 14 match, the message names chunk 14 and
    // 3.5 s, where the noise bursts begin. If all shared chunks match, it ends at the shorter
    // list's length, which also keeps the indexing in range.
    std::size_t firstChanged = 0;
    while (firstChanged < std::min (expectedChunks.size(), actual.chunks.size())
           && expectedChunks[firstChanged] == actual.chunks[firstChanged])
        ++firstChanged;

    // The full hash is the real verdict, because a chunk digest keeps only 32 bits and could in
    // principle agree for different samples.
    EXPECT_EQ (actual.whole, golden.sha256)
        << "first changed quarter second: " << firstChanged << " (from " << 0.25 * static_cast<double> (firstChanged)
        << " s)\nactual chunk digests: \"" << actualChunks << "\"";
    EXPECT_EQ (actual.chunks.size(), expectedChunks.size());
}

const char* const midiNotes = "@notes.mid";

// Block sizes from 1 to 4096 frames are part of the settings, and sizes such as 37 and 333 do not
// divide a quarter second, so block edges fall inside the chunks. Where a tail is given it adds to
// the 6.5 s piece: 0.5 s makes 7.0 s and therefore 28 digests.
INSTANTIATE_TEST_SUITE_P (Renders, EffectGoldenRenderTest, ::testing::Values (
    GoldenRender { "defaults", { "--tail", "0.5" }, "fd899313bd091f64b3a922b801f9bf938769ddad8486368e2b88827ad8783b2e",
                   "0629c40c ae07f2cd bb2f13fc ae07f2cd 5da42228 f4dbb8e7 788e94d8 2d96be9d c6ff56a0 "
                   "6d547499 916d8bad d32b6ded ab93f105 6aec3a8e fb445127 127e0ec5 b9f65656 16da943e "
                   "28049d14 4d1ccced fd03d8a6 7346c704 af76c3c0 1841ce7e 3a93643a 3828502c 3828502c "
                   "3828502c" },
    GoldenRender { "auto_lp12_quadratic_chorus",
                   { "--set", "env_on=on", "--set", "f_type=LP12", "--set", "r_type=Quadratic", "--set", "f_res=0.85",
                     "--set", "f_cut=400", "--set", "env_amt=1", "--set", "env_atk=0.005", "--set", "env_dcy=0.1",
                     "--set", "env_sus=0.3", "--set", "env_rel=0.2", "--set", "env_rtg=30", "--set", "drive=0.4",
                     "--set", "h_wet=0.5", "--set", "h_time=8", "--set", "h_rate=2", "--tail", "0.5" },
                   "35129b5fb4c7cd2ae427ec70b9277e6c93bf7cc107c3aee69b2f5fa5eecfe1c1",
                   "f525be85 9cc186f1 e512d4c2 e13b205e 284cda64 7494c775 58b7c8e2 5ec0bc04 296912ca "
                   "df81df4f 6432a80c 5aeec727 e82e5bef a224646c 9735ad7c db1f5905 1e84f47f 6e29ad43 "
                   "d3be8600 e6623981 b30db2a9 dc78c984 5e1d5e5d 3bd8c5d3 6563b533 55873fec 55873fec "
                   "55873fec" },
    GoldenRender { "midi_bp_chorus_odd_blocks",
                   { "--midi", midiNotes, "--set", "env_midi=on", "--set", "env_on=on", "--set", "f_type=BP",
                     "--set", "f_cut=1200", "--set", "f_res=0.7", "--set", "env_amt=-0.8", "--set", "h_wet=1",
                     "--set", "h_time=30", "--set", "h_rate=0.3", "--block-size", "100" },
                   "ca0eae5375c119e1f6827a5f75d764a71c9af3d10535d6c79ae086d64a8d7ebc",
                   "96acd1db 00203b25 7206f49c 500afcda f3b32852 55873fec 6bc65611 040f9041 a6699c8f "
                   "57d65495 1c922a39 29291638 7d7e39ed 0731abac 6ed932aa 4c2563b3 be55742c 68a9a906 "
                   "2cece318 67e0ab91 aa2f6921 5bb16dd2 68f4f5eb 9b1d644a 121084bd 55873fec 55873fec "
                   "55873fec 55873fec 55873fec 55873fec 55873fec 55873fec 55873fec" },
    GoldenRender { "auto_hp_full_resonance_shortest_times",
                   { "--set", "env_on=on", "--set", "f_type=HP", "--set", "f_res=1", "--set", "f_cut=3000",
                     "--set", "env_amt=0.6", "--set", "env_atk=0.001", "--set", "env_dcy=0.001", "--set", "env_rel=0.001",
                     "--set", "env_sus=0.8", "--set", "drive=1", "--set", "h_wet=0.3", "--set", "h_time=1",
                     "--block-size", "37", "--tail", "0.2" },
                   "d248e11c5d83803f29c05564b71cb4a35480037510f320b67ed59f62693312dd",
                   "6cc3ab99 ebde70c6 c5f048ec 2b232f27 4db83c47 6bf293e0 646e012c f7c4090b 82967473 "
                   "7caeb07b 5b178047 511b0414 37eb8f7c 26e423e9 51293d8f c3811436 ead8c063 bbd363f5 "
                   "17451748 98af83ba 29ee4a9a 47e06c99 13d1fd92 4ae2c88f 485ee30f f5356a83 d4f6dfba" },
    GoldenRender { "midi_lp24plus_driven_chorus_just_bypassed",
                   { "--midi", midiNotes, "--set", "env_midi=on", "--set", "env_on=on", "--set", "f_type=LP24+",
                     "--set", "f_cut=150", "--set", "f_res=0.95", "--set", "env_amt=1", "--set", "drive=0.8",
                     "--set", "env_rtg=500", "--set", "h_wet=0.00009", "--block-size", "4096" },
                   "c50ab7fc1ee7b4564da1e8959574883ea780c15e4add81a7d8307810460ab3ba",
                   "56e3422b d5e191ae 59d94d6a bba67601 f1f5c9bd a7cd9325 6b6425c5 7e25a258 27637fc7 "
                   "fe7898ba 92ca546d b1c607b6 4f424ecd 5777c116 b6657286 75033bef 306964d3 99c09ce3 "
                   "4c489b9a d44441a0 6efd58eb d0cfc515 d2195d6c a7c2fe05 1a7f8d3e f74b9269 96318d93 "
                   "557def04 24a45200 b046e23c b5595c92 5fbd36d0 5d3a6378 bccf5b22" },
    GoldenRender { "midi_envelope_off_above_nyquist_chorus_extremes",
                   { "--midi", midiNotes, "--set", "env_midi=on", "--set", "f_cut=20000", "--set", "f_res=0.5",
                     "--set", "h_wet=0.6", "--set", "h_time=50", "--set", "h_rate=10", "--block-size", "1" },
                   "fc0177cc48dae5cfd8ade24cbfd7d2475de1c252f4871f0c1e679677dec41b93",
                   "4a34e83b c2e73e09 e4342447 1654c3f0 1a9a4953 55873fec 04b2411b 871b3808 8aff650e "
                   "69e8f1e8 8c4187ee d27e6004 38eeb430 b1312489 82f26eab 8219346e 03b58fd6 8cb47d77 "
                   "72df6d32 3cd35f7b 6f2e2808 6104331a d5f26e14 20e7e0eb 305e405c 55873fec 55873fec "
                   "55873fec 55873fec 55873fec 55873fec 55873fec 55873fec 55873fec" },
    GoldenRender { "auto_lp24_closing_below_the_floor",
                   { "--set", "env_on=on", "--set", "f_cut=25", "--set", "env_amt=-1", "--set", "f_res=0.6",
                     "--set", "env_rtg=5", "--set", "env_sus=1", "--set", "r_type=Quadratic", "--block-size", "333" },
                   "9d045d878d9148e62359be009df48df573a0ddfe7728f8162746df9abb9cceee",
                   "8d5363b0 4f96ad8a cdbbc676 f03fa069 f506abf2 fc122ff0 12fa14c3 a696d239 4d2cb4a8 "
                   "7b9c2018 167d536d 21afb757 bab49996 ce670fdd c072a87a 3a381133 e9ca58c1 c711af39 "
                   "f1e3dcca a2d5651f 37ef1e74 e3ff2029 f89a1c89 7f22f6e3 3a027934 ebac7fc2 f4dc41ea "
                   "880050d6 93a41aaa 92c48d65 b6ed0855 065a9a50 fd34300d 0d7cd879" }),
    [] (const ::testing::TestParamInfo<GoldenRender>& instance) { return std::string (instance.param.name); });

struct KnownDigest
{
    std::string message;
    const char* sha256;
};

// Prints the length instead of the text, which keeps the 1000-character message out of the test
// output.
std::ostream& operator<< (std::ostream& out, const KnownDigest& digest) { return out << digest.message.size() << " bytes"; }

class Sha256Test : public ::testing::TestWithParam<KnownDigest>
{
};

// The fingerprints above are only as good as the hash, so it is checked against published digests,
// including a message that spans several blocks and is added in uneven pieces.
TEST_P (Sha256Test, MatchesThePublishedDigest)
{
    Sha256 hash;
    const auto& message = GetParam().message;
    // SHA-256 works on 64-byte blocks, so the second piece, bytes 37 to 73, already straddles a
    // block edge. The 1000-byte message takes 27 full pieces and one of a single byte; for the
    // empty message the loop does not run and the hash is finished without any input.
    for (std::size_t start = 0; start < message.size(); start += 37)
        hash.add (message.data() + start, std::min<std::size_t> (37, message.size() - start));
    EXPECT_EQ (hash.finishHex(), GetParam().sha256);
}

// The three lengths cover a hash with no data, one that fits a single block, and one that fills 16
// blocks once padded.
INSTANTIATE_TEST_SUITE_P (Vectors, Sha256Test, ::testing::Values (
    KnownDigest { "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855" },
    KnownDigest { "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad" },
    KnownDigest { std::string (1000, 'a'), "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3" }));
} // namespace
} // namespace tovrakolt::test
