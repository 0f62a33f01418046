/*
 * Plays notes through the synth processor and measures the samples that come out: pitch, level,
 * release, stealing, glide, panning, chorus and rate changes. A typical test sets parameters by
 * id, renders a list of note events, then checks a slice of the left or right channel that skips
 * the onset. The processor keeps its parameters and voices from one render to the next, so tests
 * that compare two renders, or depend on what a voice played before, call restart() in between.
 * The last test leaves the processor out and drives two synthesisers directly.
 */
#include "app/ParameterIds.h"
#include "dsp/FastTanh.h"
#include "synth/TovraKoltAudioProcessor.h"
#include "synth/TovraVoice.h"
#include "tests/helpers/RealTimeAudit.h"
#include "tests/helpers/Signals.h"
#include "tests/synth/SynthPlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tovrakolt
{
namespace
{
// Shared with the fixture so that sample positions and rendered audio refer to the same rate.
// Several expectations write 48000 out, such as the chorus delays and the 4800-sample release, so
// they hold only while this rate is 48 kHz.
constexpr double sampleRate = test::PlayedSynth::sampleRate;
constexpr int blockSize = test::PlayedSynth::blockSize;

using test::NoteEvent;
using test::Rendered;
using SynthProcessor = test::PlayedSynth;
} // namespace

// Octave shifts multiply the frequency by powers of two and the detune by 2^(cents / 1200). Rows
// run without a restart, so each one sets all four parameters and ends its note before the next
// begins.
TEST_F (SynthProcessor, noteSoundsAtItsPitchWithOctaveAndDetune)
{
    struct Case
    {
        int note;
        float octaveA, octaveB; // choice indices; 2 is no shift
        float morph;            // 1 plays the detuned B sub-oscillator alone
        // Reaches sub-oscillator B only, so it matters in the rows where morph is 1.
        float detuneCents;
        double expectedHz;
    };
    // Choice index minus 2 gives the octave shift: note 81 is 880 Hz, and index 0 takes it down
    // two octaves to 220 Hz. In the row with B at index 1 and -100 cents, 440 Hz is halved to 220
    // and then multiplied by 2^(-1/12), giving 207.65 Hz. The last row shifts A up but plays B
    // alone, so the shift must not be heard.
    const Case cases[] = {
        { 69, 2, 2, 0.0f, 0.0f, 440.0 },
        { 60, 2, 2, 0.0f, 0.0f, 261.6256 },
        { 69, 3, 2, 0.0f, 0.0f, 880.0 },
        { 81, 0, 2, 0.0f, 0.0f, 220.0 },
        { 60, 4, 2, 0.0f, 0.0f, 1046.502 },
        { 69, 2, 2, 1.0f, 100.0f, 466.1638 },
        { 69, 2, 1, 1.0f, -100.0f, 207.6523 },
        { 69, 3, 2, 1.0f, 0.0f, 440.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "note " << c.note << " octaves " << c.octaveA << "/" << c.octaveB
                                         << " morph " << c.morph << " detune " << c.detuneCents);
        set (ids::o1OctA, c.octaveA);
        set (ids::o1OctB, c.octaveB);
        set (ids::o1Morph, c.morph);
        set (ids::o1Detune, c.detuneCents);
        const auto out = render (16384, { { 0, c.note, 1.0f } });
        // Lets go of the key, so that the next row is not measured with this note still held
        // beneath it.
        render (4800, { { 0, c.note, 0.0f } });

        // Starts 4096 samples in, about 85 ms, so that the attack affects neither the pitch nor
        // the peak.
        const auto steady = out.slice (out.left, 4096, 8192);
        // 0.2 % is about 3.5 cents, far less than the 100-cent detune steps in the table.
        EXPECT_NEAR (pitchOf (steady), c.expectedHz, c.expectedHz * 0.002);
        // Volume 1, halved by the voice, after the drive stage's saturator (which acts even at drive 0).
        EXPECT_NEAR (test::peak (steady), 0.5f * fastTanh (1.0f), 0.015);
    }
}

// Looks at the release from both sides: the level has to fall gradually and then reach exact zero,
// and the voice has to become available again.
TEST_F (SynthProcessor, noteOffReleasesToSilenceAndFreesTheVoice)
{
    set (ids::ampRelease, 0.1f);
    const int noteOff = 9600;
    const auto out = render (48000, { { 0, 69, 1.0f }, { noteOff, 69, 0.0f } });

    // The windows are the last 50 ms before the note-off, then 10 to 30 ms and 70 to 90 ms after
    // it. With a 100 ms release, a straight ramp would average about 0.8 and 0.2 of the held level
    // there, so the limits of 0.6 and 0.4 leave room for a curved one.
    const auto held = out.slice (out.left, noteOff - 2400, 2400);
    const auto earlyRelease = out.slice (out.left, noteOff + 480, 960);
    const auto lateRelease = out.slice (out.left, noteOff + 3360, 960);
    EXPECT_GT (test::rms (earlyRelease), 0.6 * test::rms (held));
    EXPECT_LT (test::rms (lateRelease), 0.4 * test::rms (held));
    // Rules out a voice that was cut off before its release had run its course.
    EXPECT_GT (test::rms (lateRelease), 0.0);

    // A full release of 0.1 s at 48 kHz is 4800 samples; from full level it ends within that.
    EXPECT_TRUE (allZero (out.slice (out.left, noteOff + 4810, 48000 - noteOff - 4810)));
    // The window opens 10 samples after the longest possible release and runs to the end of the
    // render.
    EXPECT_TRUE (allZero (out.slice (out.right, noteOff + 4810, 48000 - noteOff - 4810)));
    // Silence alone would not show this: a voice could go on rendering zeros and stay taken. The
    // single note played on voice 0, so that is the entry of the bank to ask about.
    EXPECT_EQ (activeVoices(), 0);
    EXPECT_FALSE (bank().isSounding (0));
}

// Sixteen notes four semitones apart, 40 to 100, take up every voice. Note 104 then has to replace
// exactly one of them, and the test accepts whichever voice is chosen.
TEST_F (SynthProcessor, seventeenthNoteStealsAVoice)
{
    std::vector<NoteEvent> events;
    for (int k = 0; k < 16; ++k)
        events.push_back ({ 0, 40 + 4 * k, 1.0f });
    const int newNote = 40 + 4 * 16;
    // Sample 4800 lies just past the end of the first render, so that render plays sixteen notes
    // only. The second render gets the same list, strikes the sixteen again and this time reaches
    // the new note.
    events.push_back ({ 4800, newNote, 1.0f });

    const auto before = render (4800, events);
    ASSERT_EQ (activeVoices(), 16);
    const auto after = render (16384 + 4800, events);

    EXPECT_EQ (activeVoices(), 16);
    EXPECT_TRUE (isPlaying (newNote));
    // Finds the stolen note by elimination, since the choice of victim is not fixed here.
    std::vector<int> stolen;
    for (int k = 0; k < 16; ++k)
        if (! isPlaying (40 + 4 * k))
            stolen.push_back (40 + 4 * k);
    ASSERT_EQ (stolen.size(), 1u);

    // Both windows stop or start at sample 4800 of their render, the moment of the steal, so
    // neither mixes the two situations.
    const auto heardBefore = before.slice (before.left, 0, 4800);
    const auto heardAfter = after.slice (after.left, 4800, 16384);
    // Amplitude is measured at one note's frequency, which picks a single voice out of the chord.
    // A full-velocity voice peaks near 0.38, so above 0.25 means it sounds and below 0.02 means it
    // does not. The new note must go from absent to present and the stolen one the other way.
    EXPECT_LT (amplitudeOf (heardBefore, noteHz (newNote)), 0.02);
    EXPECT_GT (amplitudeOf (heardAfter, noteHz (newNote)), 0.25);
    EXPECT_GT (amplitudeOf (heardBefore, noteHz (stolen[0])), 0.25);
    EXPECT_LT (amplitudeOf (heardAfter, noteHz (stolen[0])), 0.02);
}

// A voice that has not played yet glides from 440 Hz, which the first two rows approach from
// either side. At or below a glide of 0.001 the voice must start on the note's own pitch.
TEST_F (SynthProcessor, glideStartsFromTheVoicesLastPitchOnlyWhenAboveItsThreshold)
{
    struct Case
    {
        float glide;
        int note;
        double earlyLowHz, earlyHighHz; // pitch over the first 20 ms
    };
    // With a glide of 0.5 s, the first 21 ms cover only about 4 % of the way: from 440 towards 880
    // Hz that is some 18 Hz, well inside 440 to 470. Without glide, note 81 has to lie within 4 Hz
    // of 880 from the start.
    const Case cases[] = {
        { 0.5f, 81, 440.0, 470.0 },   // first note ever glides up from 440 Hz
        { 0.5f, 57, 410.0, 440.0 },   // or down
        { 0.0f, 81, 876.0, 884.0 },   // no glide: on pitch at once
        { 0.001f, 81, 876.0, 884.0 }, // at the threshold: still no glide
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "glide " << c.glide << " note " << c.note);
        // Without this the voice would glide from the previous row's note instead of from 440 Hz.
        restart();
        // The threshold row depends on the exact float 0.001; a value rounded even slightly
        // upwards would count as glide.
        setExactly (ids::glide, c.glide);

        juce::AudioBuffer<float> buffer (2, 1024);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, c.note, 1.0f), 0);
        synth->processBlock (buffer, midi);
        // Copied out because the buffer is resized and overwritten further down.
        const std::vector<float> early (buffer.getReadPointer (0), buffer.getReadPointer (0) + 1024);
        const double earlyHz = pitchOf (early, 100.0);
        EXPECT_GE (earlyHz, c.earlyLowHz);
        EXPECT_LE (earlyHz, c.earlyHighHz);

        // Eight time constants later the glide has arrived.
        juce::MidiBuffer none;
        buffer.setSize (2, 4800);
        // 40 blocks of 4800 samples are 4 s, eight times the longest glide of 0.5 s. About e^-8,
        // or 0.03 %, of the distance is then left, well within the 0.2 % tolerance. The buffer
        // ends up holding the last block only, and that is the one measured.
        for (int block = 0; block < 40; ++block)
            synth->processBlock (buffer, none);
        const std::vector<float> late (buffer.getReadPointer (0), buffer.getReadPointer (0) + 4800);
        EXPECT_NEAR (pitchOf (late, 100.0), noteHz (c.note), noteHz (c.note) * 0.002);
    }
}

TEST_F (SynthProcessor, spreadPansEvenVoicesRightAndOddVoicesLeft)
{
    // Two notes on two voices: voice 0 plays A4, voice 1 plays E5.
    const int evenNote = 69, oddNote = 76;
    for (const float spread : { 0.25f, 0.6f, 1.0f })
    {
        SCOPED_TRACE (testing::Message() << "spread " << spread);
        // The expected pan depends on the voice number, so each round needs the notes to land on
        // voices 0 and 1 again; the two assertions after the render confirm it.
        restart();
        set (ids::spread, spread);
        const auto out = render (16384, { { 0, evenNote, 1.0f }, { 0, oddNote, 1.0f } });
        ASSERT_EQ (voice (0).getCurrentlyPlayingNote(), evenNote);
        ASSERT_EQ (voice (1).getCurrentlyPlayingNote(), oddNote);

        // Constant-power pan by 0.4 of the range, then the widener's side gain.
        const float width = spread * 1.5f + 1.0f;
        // Gives the right to left level ratio for one voice. At spread 1 the pan is 0.4 and width
        // 2.5: the gains are 0.548 and 0.837, mid is 0.692 and side -0.361, so right over left is
        // 1.053 / 0.331, about 3.18. Panning alone would give 1.53. A mirrored pan gives the
        // reciprocal.
        const auto expectedRightOverLeft = [width] (float pan)
        {
            const double gainLeft = std::sqrt ((1.0 - pan) * 0.5), gainRight = std::sqrt ((1.0 + pan) * 0.5);
            const double mid = (gainLeft + gainRight) * 0.5, side = (gainLeft - gainRight) * 0.5 * width;
            return (mid - side) / (mid + side);
        };

        const auto left = out.slice (out.left, 4096, 8192);
        const auto right = out.slice (out.right, 4096, 8192);
        // The two notes overlap in both channels, so each is measured at its own frequency.
        // Dividing right by left cancels the note's level and leaves only panning and widening.
        const double evenRatio = amplitudeOf (right, noteHz (evenNote)) / amplitudeOf (left, noteHz (evenNote));
        const double oddRatio = amplitudeOf (right, noteHz (oddNote)) / amplitudeOf (left, noteHz (oddNote));
        EXPECT_GT (evenRatio, 1.0);
        EXPECT_LT (oddRatio, 1.0);
        EXPECT_NEAR (evenRatio, expectedRightOverLeft (spread * 0.4f), 0.01);
        EXPECT_NEAR (oddRatio, expectedRightOverLeft (-spread * 0.4f), 0.01);
    }
}

// The threshold itself still counts as no spread, so the samples have to be identical, not merely
// close.
TEST_F (SynthProcessor, spreadAtItsThresholdLeavesLevelsExactlyAsWithoutSpread)
{
    const std::vector<NoteEvent> notes { { 0, 69, 1.0f }, { 0, 76, 1.0f } };
    const auto unspread = render (4096, notes);

    // An exact comparison needs both renders to start from the same voice state, oscillator phases
    // included.
    restart();
    // Set exactly, since a value rounded up past 0.001 would turn panning on.
    setExactly (ids::spread, 0.001f);
    const auto atThreshold = render (4096, notes);
    EXPECT_EQ (atThreshold.left, unspread.left);
    EXPECT_EQ (atThreshold.right, unspread.right);

    // Just above it every voice already loses its 3 dB of constant-power panning.
    restart();
    set (ids::spread, 0.0011f);
    const auto above = render (4096, notes);
    // At spread 0.0011 the pan is only 0.00044, so both gains are practically sqrt(0.5), or -3.01
    // dB. Without spread a voice reaches both channels unattenuated, hence the step in level at
    // the threshold.
    EXPECT_NEAR (test::toDecibels (test::rms (above.left) / test::rms (unspread.left)), -3.01, 0.05);
    EXPECT_NEAR (test::toDecibels (test::rms (above.right) / test::rms (unspread.right)), -3.01, 0.05);
}

TEST_F (SynthProcessor, monoBufferGetsOnlyTheLeftShareWithoutChorusOrWidener)
{
    // Reference: the bare voice, with spread and chorus off.
    const auto bare = render (8192, { { 0, 69, 1.0f } });

    restart();
    set (ids::spread, 0.8f);
    set (ids::chorusWet, 0.7f);
    set (ids::chorusTime, 10.0f);
    // The last argument asks for one channel, where neither the chorus nor the widener may touch
    // the signal although both are turned up.
    const auto mono = render (8192, { { 0, 69, 1.0f } }, 1);

    // Voice 0 has pan 0.32, so the left gain is sqrt(0.34), about 0.583. The arithmetic stays in
    // float because the samples are compared for equality, and double precision could round
    // differently.
    const float pan = (0.8f * 1.0f) * 0.4f;
    const float gainLeft = std::sqrt ((1.0f - pan) * 0.5f);
    ASSERT_EQ (mono.left.size(), bare.left.size());
    for (std::size_t i = 0; i < bare.left.size(); ++i)
        ASSERT_EQ (mono.left[i], bare.left[i] * gainLeft) << "sample " << i;

    // The bypassed chorus still follows its settings.
    EXPECT_EQ (synth->chorus.wet, 0.7f);
    // 10 ms at 48 kHz is 480 samples. The settings are kept up to date during bypass so that the
    // chorus does not come in with an outdated delay.
    EXPECT_FLOAT_EQ (synth->chorus.delaySamples, 10.0f * 0.001f * 48000.0f);
}

// Below the wet threshold the chorus must leave the samples bit for bit as they were, while its
// delay still follows the parameter: 5 ms is 240 samples.
TEST_F (SynthProcessor, chorusRunsOnStereoOutputAboveItsWetThreshold)
{
    const std::vector<NoteEvent> note { { 0, 69, 1.0f } };
    const auto dry = render (8192, note);

    restart();
    set (ids::chorusWet, 0.00009f);
    set (ids::chorusTime, 5.0f);
    const auto belowThreshold = render (8192, note);
    EXPECT_EQ (belowThreshold.left, dry.left);
    EXPECT_FLOAT_EQ (synth->chorus.delaySamples, 5.0f * 0.001f * 48000.0f);

    restart();
    set (ids::chorusWet, 0.5f);
    const auto wet = render (8192, note);
    EXPECT_NE (wet.left, dry.left);
    EXPECT_NE (wet.left, wet.right); // the two sweeps run a quarter cycle apart
}

TEST_F (SynthProcessor, widenerLeavesIdenticalChannelsUnchanged)
{
    // The same note on two MIDI channels starts voices 0 and 1 in step; their mirrored pans sum to L = R.
    const std::vector<NoteEvent> pair { { 0, 69, 1.0f, 1 }, { 0, 69, 1.0f, 2 } };
    const auto centred = render (4096, pair);

    for (const float spread : { 0.3f, 1.0f })
    {
        SCOPED_TRACE (testing::Message() << "spread " << spread);
        restart();
        set (ids::spread, spread);
        const auto out = render (4096, pair);
        // Equal channels have no side signal, so the widener has nothing to amplify, whatever its
        // width.
        ASSERT_EQ (out.left, out.right);

        // Each channel holds out * (gainLeft + gainRight) instead of 2 * out: only the voices' panning acts.
        const float pan = spread * 0.4f;
        // The final half is there because the centred render already holds both voices at full
        // level. At spread 1 the factor is (0.548 + 0.837) / 2, about 0.692.
        const double panGain = (std::sqrt ((1.0 - pan) * 0.5) + std::sqrt ((1.0 + pan) * 0.5)) * 0.5;
        for (std::size_t i = 0; i < out.left.size(); ++i)
            ASSERT_NEAR (out.left[i], centred.left[i] * panGain, 1.0e-6) << "sample " << i;
    }
}

// The gain is amount * velocity + (1 - amount). Amount 0.4 at velocity 64 gives 0.4 * 0.504 + 0.6,
// about 0.80. The level can follow this straight line only if velocity acts after the saturator,
// which would otherwise bend it.
TEST_F (SynthProcessor, velocityScalesTheLevelByItsAmount)
{
    struct Case
    {
        float amount;
        int velocity7Bit;
    };
    const Case cases[] = { { 0.0f, 32 }, { 1.0f, 32 }, { 1.0f, 100 }, { 0.4f, 64 } };

    // At velocity 1 the formula gives 1 for any amount, so this one render serves as reference for
    // all the rows.
    const auto full = render (8192, { { 0, 69, 1.0f } });
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "amount " << c.amount << " velocity " << c.velocity7Bit);
        restart();
        set (ids::ampVelocity, c.amount);
        // n / 127 falls exactly on a 7-bit MIDI step, so passing through a MIDI message does not
        // alter the velocity.
        const auto out = render (8192, { { 0, 69, static_cast<float> (c.velocity7Bit) / 127.0f } });
        const double velocity = c.velocity7Bit / 127.0;
        EXPECT_NEAR (test::rms (out.left) / test::rms (full.left), c.amount * velocity + (1.0 - c.amount), 1.0e-4);
    }
}

// Settings have to reach the bank even when a block has no samples to render, so the test sets the
// whole table first and then processes one empty block.
TEST_F (SynthProcessor, zeroLengthBlockStillHandsEverySettingToTheVoices)
{
    struct Case
    {
        const char* id;
        float value;
        float expected; // what the settings field should hold (choices are mapped)
        // Reads one field as a float, so that enums, integers and floats can share a table.
        std::function<float (const SynthSettings&)> field;
    };
    const auto shape = [] (WaveShape s) { return static_cast<float> (static_cast<int> (s)); };
    // Octave choices arrive as index minus 2, so 0 becomes -2 and 4 becomes 2, and waves arrive as
    // enum values. The values of the float rows all differ, so a field filled from the wrong float
    // parameter is noticed.
    const Case cases[] = {
        { ids::o1WaveA, 4.0f, shape (WaveShape::Noise), [shape] (const SynthSettings& v) { return shape (v.o1_wave_a); } },
        { ids::o1WaveB, 1.0f, shape (WaveShape::Tri), [shape] (const SynthSettings& v) { return shape (v.o1_wave_b); } },
        { ids::o2WaveA, 3.0f, shape (WaveShape::Square), [shape] (const SynthSettings& v) { return shape (v.o2_wave_a); } },
        { ids::o2WaveB, 2.0f, shape (WaveShape::Saw), [shape] (const SynthSettings& v) { return shape (v.o2_wave_b); } },
        { ids::o1OctA, 0.0f, -2.0f, [] (const SynthSettings& v) { return static_cast<float> (v.o1_oct_a); } },
        { ids::o1OctB, 4.0f, 2.0f, [] (const SynthSettings& v) { return static_cast<float> (v.o1_oct_b); } },
        { ids::o2OctA, 3.0f, 1.0f, [] (const SynthSettings& v) { return static_cast<float> (v.o2_oct_a); } },
        { ids::o2OctB, 1.0f, -1.0f, [] (const SynthSettings& v) { return static_cast<float> (v.o2_oct_b); } },
        { ids::filterType, 3.0f, 3.0f, [] (const SynthSettings& v) { return static_cast<float> (v.f_type); } },
        { ids::resonanceCurve, 0.0f, 0.0f, [] (const SynthSettings& v) { return static_cast<float> (v.r_type); } },
        { ids::o1Morph, 0.25f, 0.25f, [] (const SynthSettings& v) { return v.o1_morph; } },
        { ids::o2Morph, 0.75f, 0.75f, [] (const SynthSettings& v) { return v.o2_morph; } },
        { ids::o1Detune, -30.0f, -30.0f, [] (const SynthSettings& v) { return v.o1_detune; } },
        { ids::o2Detune, 45.0f, 45.0f, [] (const SynthSettings& v) { return v.o2_detune; } },
        { ids::oscMix, 0.9f, 0.9f, [] (const SynthSettings& v) { return v.osc_mix; } },
        { ids::drive, 0.1f, 0.1f, [] (const SynthSettings& v) { return v.drive; } },
        { ids::fm, 3.0f, 3.0f, [] (const SynthSettings& v) { return v.fm; } },
        { ids::spread, 0.2f, 0.2f, [] (const SynthSettings& v) { return v.spread; } },
        { ids::glide, 1.5f, 1.5f, [] (const SynthSettings& v) { return v.glide; } },
        { ids::filterCutoff, 5000.0f, 5000.0f, [] (const SynthSettings& v) { return v.f_cut; } },
        { ids::filterResonance, 0.45f, 0.45f, [] (const SynthSettings& v) { return v.f_res; } },
        { ids::filterDepth, -0.7f, -0.7f, [] (const SynthSettings& v) { return v.f_depth; } },
        { ids::filterAttack, 1.2f, 1.2f, [] (const SynthSettings& v) { return v.f_att; } },
        { ids::filterDecay, 2.2f, 2.2f, [] (const SynthSettings& v) { return v.f_dec; } },
        { ids::filterSustain, 0.15f, 0.15f, [] (const SynthSettings& v) { return v.f_sus; } },
        { ids::filterRelease, 3.3f, 3.3f, [] (const SynthSettings& v) { return v.f_rel; } },
        { ids::filterFade, 0.05f, 0.05f, [] (const SynthSettings& v) { return v.f_fade; } },
        { ids::ampAttack, 0.7f, 0.7f, [] (const SynthSettings& v) { return v.a_att; } },
        { ids::ampDecay, 4.4f, 4.4f, [] (const SynthSettings& v) { return v.a_dec; } },
        { ids::ampSustain, 0.35f, 0.35f, [] (const SynthSettings& v) { return v.a_sus; } },
        { ids::ampRelease, 5.5f, 5.5f, [] (const SynthSettings& v) { return v.a_rel; } },
        { ids::ampFade, 0.95f, 0.95f, [] (const SynthSettings& v) { return v.a_fade; } },
        { ids::ampVolume, 0.33f, 0.33f, [] (const SynthSettings& v) { return v.a_vol; } },
        { ids::ampVelocity, 0.66f, 0.66f, [] (const SynthSettings& v) { return v.a_vel; } },
    };
    // Notices a row that gets lost; a new row needs this number raised with it.
    ASSERT_EQ (std::size (cases), 34u);

    for (const auto& c : cases)
        set (c.id, c.value);

    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    synth->processBlock (empty, midi);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        // Choices arrive mapped; floats exactly as the parameter holds them (a skewed range may round the
        // value that was set by a hair).
        const bool isChoice = std::string (c.id).find ("wave") != std::string::npos
                              || std::string (c.id).find ("oct") != std::string::npos
                              || c.id == ids::filterType || c.id == ids::resonanceCurve;
        if (! isChoice)
        {
            // Checks that the parameter took the value at all, since the comparison below uses
            // what the parameter holds. The tolerance grows with the value: 0.5 for a cutoff of
            // 5000.
            ASSERT_NEAR (raw (c.id), c.value, 1.0e-4f * std::max (1.0f, std::abs (c.value)));
        }
        const float expected = isChoice ? c.expected : raw (c.id);
        EXPECT_EQ (c.field (bank().getSettings()), expected);
    }
    EXPECT_EQ (activeVoices(), 0);
}

TEST_F (SynthProcessor, preparingAtAnotherRateMovesVoicesAndChorusToIt)
{
    // Leaves a note held, so that the rate change meets a running voice.
    render (4800, { { 0, 69, 1.0f } });
    ASSERT_EQ (activeVoices(), 1);

    synth->prepareToPlay (44100.0, blockSize);

    // The framework's voices, the bank and the chorus each hold a sample rate of their own, and
    // one left behind would be out of tune or delayed wrongly.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (voice (i).getSampleRate(), 44100.0) << "voice " << i;
    EXPECT_EQ (bank().getSampleRate(), 44100.0f);
    EXPECT_EQ (synth->chorus.sampleRate, 44100.0f);

    // The held note was stopped by the rate change; a new one plays at its pitch at the new rate.
    // The chorus is bypassed (its sweep would bend the pitch) but takes its delay at the new rate.
    set (ids::chorusTime, 20.0f);
    const auto out = render (8192, { { 0, 57, 1.0f } });
    // 20 ms is 882 samples at 44.1 kHz; the old rate would give 960.
    EXPECT_FLOAT_EQ (synth->chorus.delaySamples, 20.0f * 0.001f * 44100.0f);
    EXPECT_EQ (activeVoices(), 1);
    // The rate is passed in here, as this render is no longer at the fixture's. A voice still
    // counting at 48 kHz would be heard at about 202 Hz instead of 220.
    EXPECT_NEAR (test::estimatePitch (out.left.data() + 2048, 4096, 44100.0, 50.0, 5000.0), 220.0, 0.5);
}

TEST_F (SynthProcessor, hardStopSilencesHeldNotesAtOnce)
{
    struct Case
    {
        const char* name;
        std::function<void (TovraKoltAudioProcessor&)> stop;
    };
    // Channel 0 addresses all MIDI channels, and false asks for no tail, so the long release must
    // be skipped.
    const Case cases[] = {
        { "sample-rate change", [] (TovraKoltAudioProcessor& p) { p.prepareToPlay (44100.0, blockSize); } },
        { "all notes off", [] (TovraKoltAudioProcessor& p) { p.synthesiser.allNotesOff (0, false); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        restart();
        // A long release and a rising fade, so a voice left running would be loud.
        set (ids::ampRelease, 5.0f);
        set (ids::ampFade, 1.0f);
        const auto held = render (4800, { { 0, 60, 1.0f }, { 0, 64, 1.0f }, { 0, 67, 1.0f } });
        // Makes sure there is something to silence; otherwise the zero checks below would pass for
        // nothing.
        ASSERT_GT (test::rms (held.left), 0.1);
        ASSERT_EQ (activeVoices(), 3);

        c.stop (*synth);

        EXPECT_EQ (activeVoices(), 0);
        for (int i = 0; i < 16; ++i)
        {
            EXPECT_FALSE (bank().isSounding (i));
        }
        // No events are sent, so any sample other than zero would come from a voice that kept
        // running.
        const auto after = render (4096);
        EXPECT_TRUE (allZero (after.left));
        EXPECT_TRUE (allZero (after.right));
    }
}

TEST_F (SynthProcessor, blocksWithNotesStealingAndTheOutputStageDoNotAllocate)
{
    set (ids::spread, 0.7f);
    set (ids::chorusWet, 0.5f);
    // Allocated before the audit begins, like the MIDI buffer inside the loop, so that only the
    // processor's own work is counted.
    juce::AudioBuffer<float> buffer (2, blockSize);

    // Seventeen notes start (the last one steals), the same notes are struck again, then they end.
    for (int block = 0; block < 3; ++block)
    {
        SCOPED_TRACE (block);
        juce::MidiBuffer midi;
        // Block 0 starts notes 40 to 56 and block 1 starts 41 to 57, so sixteen are struck again
        // while the voices are busy. The events lie 16 samples apart, which puts most of them in
        // the middle of the block.
        for (int k = 0; k < 17; ++k)
            midi.addEvent (block == 2 ? juce::MidiMessage::noteOff (1, 40 + k) : juce::MidiMessage::noteOn (1, 40 + k + block, 0.8f),
                           k * 16);

        // Starts after the events are added, because filling a MIDI buffer allocates. finish()
        // ends the count before the expectations that follow.
        test::RealTimeAudit audit;
        synth->processBlock (buffer, midi);
        EXPECT_EQ (audit.finish().allocations, 0);
        // Shows that the audited block really rendered sound and did not avoid allocating by doing
        // nothing.
        EXPECT_GT (test::rms (buffer.getReadPointer (0), static_cast<std::size_t> (blockSize)), 0.0);
    }
}
} // namespace tovrakolt

namespace tovrakolt
{
namespace
{
// Each voice can also be rendered on its own through the framework's voice interface. Voice after
// voice in order, that must add up to exactly what the synthesiser renders for all of them at once,
// and a voice must free itself when its note has ended.
TEST (TovraVoiceOnItsOwn, voicesRenderedOneByOneAddUpToTheWholeSynthesiserExactly)
{
    // Bright waves, FM and spread make the voices differ in both channels, so a mix-up between
    // them shows. The release of 10 ms is short enough to end within the two blocks after the
    // notes are let go.
    SynthSettings settings;
    settings.o1_wave_a = WaveShape::Saw;
    settings.o2_wave_b = WaveShape::Square;
    settings.o2_morph = 0.5f;
    settings.fm = 0.8f;
    settings.spread = 0.7f;
    settings.a_rel = 0.01f;

    TovraSynthesiser together, oneByOne;
    // Both synthesisers get the same calls in the same order, so equal voice numbers play equal
    // notes from equal states.
    for (auto* synth : { &together, &oneByOne })
    {
        synth->setCurrentPlaybackSampleRate (sampleRate);
        synth->getBank().prepare (static_cast<float> (sampleRate));
        synth->getBank().setSettings (settings);
        for (int note : { 48, 55, 60, 64, 67, 71, 74, 79, 84 }) // nine voices: both groups of lanes
            synth->noteOn (1, note, 0.7f);
    }

    juce::AudioBuffer<float> expected (2, blockSize), actual (2, blockSize);
    // Guards against two silent renders agreeing with each other.
    float loudest = 0.0f;
    for (int block = 0; block < 4; ++block)
    {
        SCOPED_TRACE (block);
        // True asks for a tail, so blocks 2 and 3 compare the releases and the moment each voice
        // frees itself.
        if (block == 2)
            for (auto* synth : { &together, &oneByOne })
                synth->allNotesOff (1, true);

        // Rendering adds to what the buffer holds, so the previous block has to be wiped first.
        expected.clear();
        actual.clear();
        juce::MidiBuffer none;
        together.renderNextBlock (expected, none, 0, blockSize);
        loudest = std::max (loudest, expected.getMagnitude (0, blockSize));
        // Float addition depends on its order, so the voices must be added from 0 upwards for the
        // sums to match exactly.
        for (int i = 0; i < oneByOne.getNumVoices(); ++i)
            oneByOne.getVoice (i)->renderNextBlock (actual, 0, blockSize);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_EQ (actual.getSample (c, i), expected.getSample (c, i)) << "channel " << c << ", sample " << i;
        for (int i = 0; i < together.getNumVoices(); ++i)
            EXPECT_EQ (oneByOne.getVoice (i)->isVoiceActive(), together.getVoice (i)->isVoiceActive()) << "voice " << i;
    }
    EXPECT_GT (loudest, 0.1f);
    for (int i = 0; i < oneByOne.getNumVoices(); ++i)
        EXPECT_FALSE (oneByOne.getVoice (i)->isVoiceActive()) << "voice " << i << " did not free itself";
}
} // namespace
} // namespace tovrakolt
