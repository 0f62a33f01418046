/*
 * Builds a set of short playing scenarios and renders them through a reference synth model, with
 * helpers to compare two renderings. A scenario holds its parameter settings, timed events and
 * mid-run changes; each event can be turned into a JUCE MIDI message or into the model's own
 * event, so one list can drive two engines. For each block, the render loop applies the parameter
 * changes, then any new sample rate, then collects the block's events and reads the settings
 * afresh from the parameter tree. That tree is shared state: the caller must have put the
 * scenario's initial settings into it, and the changes stay in it afterwards.
 */
#include "tests/synth/SynthModelDriver.h"

#include <algorithm>
#include <cmath>

namespace tovrakolt::test
{
namespace
{
// Choice indices as the parameters hold them.
constexpr float sine = 0.0f, tri = 1.0f, saw = 2.0f, square = 3.0f, noise = 4.0f;
// These indices are the octave shift plus two: one down is 1, one up is 3 and two up is 4. A
// setting must hold the index, not the shift itself.
constexpr float octaveDown1 = 1.0f, octaveUp1 = 3.0f, octaveUp2 = 4.0f;
constexpr float lp12 = 0.0f, lp24 = 1.0f, lp24Plus = 2.0f, bandPass = 3.0f, highPass = 4.0f;
constexpr float quadratic = 0.0f;
constexpr float mono = 1.0f, legato = 2.0f;


// Common base for the filter cases: one saw note that starts inside the second block (sample 300
// is position 44 of the block from 256) and is released halfway, so the second half shows the
// release. The result is a plain value, and callers may append settings to it before adding it to
// the list.
Scenario filterTypeScenario (const char* name, float type, float cutoff)
{
    Scenario s;
    s.name = name;
    s.blockSize = 256;
    s.numSamples = 30000;
    s.settings = { { "f_type", type }, { "f_cut", cutoff }, { "f_res", 0.7f }, { "o1_wave_a", saw }, { "a_rel", 0.1f } };
    s.events = { on (300, 48), off (15000, 48) };
    return s;
}
} // namespace

// Each scenario sets only what it needs, and every other field keeps the default of Scenario.
// Settings and changes are raw parameter values, so a choice is given by its index as a float.
// Events are listed in order of time, and renderModel hands them on in list order without sorting,
// so new scenarios should keep to this.
std::vector<Scenario> modelScenarios()
{
    std::vector<Scenario> list;

    {
        Scenario s;
        s.name = "DefaultPatchA4OnAndOff";
        s.numSamples = 66150;
        // Note 69 is A4, 440 Hz. With no settings given, this case runs on whatever the parameter
        // tree already holds.
        s.events = { on (100, 69), off (22050, 69) };
        list.push_back (s);
    }

    list.push_back (filterTypeScenario ("LowPass12", lp12, 600.0f));
    list.push_back (filterTypeScenario ("LowPass24", lp24, 600.0f));
    list.push_back (filterTypeScenario ("LowPass24Saturated", lp24Plus, 600.0f));
    list.push_back (filterTypeScenario ("BandPass", bandPass, 1200.0f));
    list.push_back (filterTypeScenario ("HighPass", highPass, 2000.0f));
    {
        Scenario s = filterTypeScenario ("QuadraticResonanceLowPass12", lp12, 900.0f);
        s.settings.push_back ({ "r_type", quadratic });
        s.settings.push_back ({ "a_att", 0.3f });
        list.push_back (s);
    }
    {
        Scenario s = filterTypeScenario ("QuadraticResonanceHighPass", highPass, 300.0f);
        s.settings.push_back ({ "r_type", quadratic });
        list.push_back (s);
    }

    {
        Scenario s;
        s.name = "StrongFmWithSawAndSquare";
        // The length is not a multiple of this block size: 78 blocks of 333 make 25974 samples, so
        // the last block has only 26.
        s.blockSize = 333;
        s.numSamples = 26000;
        s.settings = { { "o1_wave_a", saw }, { "o1_wave_b", square }, { "o1_morph", 0.3f },
                       { "o2_wave_a", square }, { "o2_wave_b", saw }, { "o2_morph", 0.6f }, { "o2_detune", -7.0f },
                       { "fm", 4.5f }, { "osc_mix", 0.9f }, { "f_cut", 3000.0f }, { "a_rel", 0.05f } };
        s.events = { on (0, 45, 90), off (12000, 45) };
        list.push_back (s);
    }
    {
        Scenario s;
        s.name = "PartialFmFadesOsc2";
        s.numSamples = 12000;
        s.settings = { { "o1_wave_a", tri }, { "o1_wave_b", saw }, { "o2_wave_a", saw }, { "o2_oct_a", octaveUp1 },
                       { "fm", 0.4f }, { "osc_mix", 0.7f }, { "f_cut", 5000.0f }, { "f_res", 0.2f } };
        // There is no note-off, so the whole render is the sounding note and no release stage
        // hides the balance of the oscillators.
        s.events = { on (64, 57) };
        list.push_back (s);
    }

    {
        // The first note glides from 440 Hz; the second reuses voice 0 and glides from the first note.
        Scenario s;
        s.name = "GlideFrom440AndBetweenNotesOnOneVoice";
        s.numSamples = 26000;
        s.settings = { { "glide", 0.05f }, { "o1_wave_a", saw }, { "a_rel", 0.01f }, { "f_cut", 2500.0f } };
        // The 8000 samples between the first release and the second note give the short release
        // time to finish, so the voice is free to be used again. Bringing the notes closer
        // together could move the second one to another voice and change what is tested.
        s.events = { on (0, 45), off (5000, 45), on (13000, 64), off (20000, 64) };
        list.push_back (s);
    }

    {
        // Voices 0 and 1 lean to opposite sides; the widener then runs at its widest.
        Scenario s;
        s.name = "FullSpreadTwoNotesTogether";
        s.numSamples = 24000;
        s.settings = { { "spread", 1.0f }, { "o1_wave_a", saw }, { "a_rel", 0.05f } };
        // Both notes start on the same sample but differ in pitch and velocity, so the two sides
        // carry different signals and swapped channels would show up as a mismatch.
        s.events = { on (200, 60, 110), on (200, 67, 70), off (12000, 60), off (12000, 67) };
        list.push_back (s);
    }

    {
        Scenario s;
        s.name = "NegativeFilterDepthStartsClosedInDecay";
        s.numSamples = 30000;
        s.settings = { { "f_depth", -0.8f }, { "f_cut", 5000.0f }, { "f_dec", 0.2f }, { "f_sus", 0.3f },
                       { "f_fade", 0.1f }, { "o1_wave_a", saw }, { "a_rel", 0.05f } };
        s.events = { on (0, 52), off (20000, 52) };
        list.push_back (s);
    }

    {
        // Two first-time noise notes start together; a later note reuses voice 0, whose noise runs on.
        Scenario s;
        s.name = "NoiseRunsOnAcrossNotes";
        s.blockSize = 480;
        s.numSamples = 24000;
        s.settings = { { "o1_wave_a", noise }, { "o1_wave_b", noise }, { "o2_wave_a", noise },
                       { "f_type", highPass }, { "f_cut", 800.0f }, { "a_rel", 0.02f }, { "spread", 0.0f } };
        s.events = { on (300, 60), on (300, 72), off (6000, 60), off (6000, 72), on (15000, 65), off (20000, 65) };
        list.push_back (s);
    }

    {
        Scenario s;
        s.name = "ChorusFullyWet";
        s.numSamples = 30000;
        s.settings = { { "h_wet", 1.0f }, { "h_time", 12.0f }, { "h_rate", 3.0f }, { "o1_wave_a", saw } };
        s.events = { on (0, 55), off (15000, 55) };
        list.push_back (s);
    }
    {
        Scenario s;
        s.name = "ChorusAndWidenerBypassed";
        s.numSamples = 12000;
        // The spread is asked for as a tiny value, not as zero, to exercise the low end of the
        // setting. An exact zero is used by the noise case and by the case that changes parameters
        // between blocks.
        s.settings = { { "h_wet", 0.0f }, { "spread", 0.001f } };
        s.events = { on (0, 62), on (0, 69) };
        list.push_back (s);
    }

    {
        Scenario s;
        s.name = "At48kHzWithTriangleFadesAndVelocity";
        s.sampleRate = 48000.0;
        s.blockSize = 480;
        s.numSamples = 72000;
        s.settings = { { "o1_wave_a", tri }, { "o1_wave_b", square }, { "o1_detune", -100.0f }, { "o1_oct_b", octaveUp2 },
                       { "o2_wave_a", tri }, { "osc_mix", 0.5f }, { "a_att", 0.02f }, { "a_fade", 0.0f },
                       { "f_fade", 1.0f }, { "f_res", 0.5f }, { "f_depth", 1.0f }, { "f_cut", 3000.0f },
                       { "a_vel", 1.0f }, { "drive", 1.0f }, { "h_rate", 1.0f } };
        // The releases fall exactly on a block boundary: 125 blocks of 480 are 60000 samples, so
        // both note-offs arrive at position 0 of their block. The very different velocities matter
        // because a_vel is at 1.
        s.events = { on (0, 81, 40), on (0, 57, 127), off (60000, 81), off (60000, 57) };
        list.push_back (s);
    }
    {
        // "+2" octaves of a high note is above Nyquist at 44.1 kHz: that sub-oscillator falls silent.
        Scenario s;
        s.name = "SubOscillatorAboveNyquistIsSilent";
        s.numSamples = 8000;
        s.settings = { { "o1_oct_b", octaveUp2 }, { "o1_wave_b", saw }, { "o1_morph", 0.5f }, { "f_cut", 20000.0f },
                       { "f_type", lp24 } };
        s.events = { on (0, 110) };
        list.push_back (s);
    }

    {
        Scenario s;
        s.name = "MonoBufferTakesLeftShareOnly";
        // With one channel, renderModel allocates one vector and passes one pointer, so the model
        // has no right channel to write to.
        s.numChannels = 1;
        s.numSamples = 20000;
        s.settings = { { "spread", 1.0f }, { "h_wet", 0.8f } };
        s.events = { on (0, 64), on (0, 71), off (10000, 64), off (10000, 71) };
        list.push_back (s);
    }

    {
        // Events less than 32 samples after a split are taken early, at the start of that sub-block;
        // releases end in the middle of sub-blocks; pitch wheel and controllers only split the render.
        Scenario s;
        s.name = "CloseEventsOddBlocksAndShortRelease";
        s.blockSize = 100;
        s.numSamples = 9000;
        s.settings = { { "a_rel", 0.001f }, { "a_att", 0.001f }, { "a_dec", 0.001f }, { "a_sus", 0.0f },
                       { "a_fade", 0.9f }, { "f_att", 0.001f }, { "o1_wave_a", square }, { "a_vel", 0.7f } };
        // The first two events are 15 samples apart and those at 420 and 433 are 13 apart, both
        // under the limit of 32. The events at 700 and 2000 fall on the first sample of a block of
        // 100. Note 60 is released at 170 and played again at 433 with a very low velocity.
        s.events = { on (10, 60, 20), on (25, 64, 64), on (150, 67, 127), off (170, 60), off (420, 64),
                     on (433, 60, 5), bend (700, 12000), modWheel (777, 90), bend (790, 1000),
                     off (2000, 67), off (2020, 60) };
        list.push_back (s);
    }

    {
        // Parameters are read per block; LP12 leaves the last two ladder stages for LP24 to resume.
        Scenario s;
        s.name = "ParameterChangesBetweenBlocks";
        s.blockSize = 256;
        s.numSamples = 12800;
        s.settings = { { "f_type", lp24 }, { "o1_wave_a", saw } };
        s.events = { on (0, 50) };
        // The first number is a block index, so with blocks of 256 the cutoff changes at sample
        // 2560. LP12 is active for blocks 15 to 19, samples 3840 to 5119, before LP24 takes over
        // again. The chorus is dry from block 40 and comes back at block 45, while the note is
        // still held.
        s.changes = { { 10, "f_cut", 1200.0f }, { 15, "f_type", lp12 }, { 20, "f_type", lp24 },
                      { 25, "o1_wave_a", square }, { 30, "a_vol", 0.3f }, { 35, "spread", 0.0f },
                      { 40, "h_wet", 0.0f }, { 45, "h_wet", 0.5f } };
        list.push_back (s);
    }

    {
        // A new rate takes effect in every voice and clears the chorus; the notes before it have ended.
        Scenario s;
        s.name = "PreparedAgainAtANewRate";
        s.numSamples = 20000;
        s.settings = { { "a_rel", 0.02f }, { "h_wet", 0.7f }, { "o1_wave_a", saw } };
        s.events = { on (0, 60), off (3000, 60), on (7000, 67), off (12000, 67) };
        // This is a block index and the scenario uses the default block size, so the sample it
        // stands for depends on that default. It has to land after the first note has died away
        // and before the note at 7000.
        s.reprepareAtBlock = 10;
        s.reprepareSampleRate = 48000.0;
        list.push_back (s);
    }

    {
        // A note still held (rising on its fade) when the rate changes is stopped without a tail and falls
        // silent at once; the next note plays normally.
        Scenario s;
        s.name = "HeldNoteFallsSilentWhenPreparedAtANewRate";
        s.numSamples = 20000;
        // The long release would make a tail plain to hear if the held voices were merely
        // released, and the dry chorus setting keeps delayed sound from covering the silence that
        // is expected.
        s.settings = { { "a_fade", 1.0f }, { "a_rel", 2.0f }, { "h_wet", 0.0f }, { "o1_wave_a", saw } };
        s.events = { on (0, 60), on (0, 64), on (7000, 67), off (12000, 67) };
        s.reprepareAtBlock = 10;
        s.reprepareSampleRate = 48000.0;
        list.push_back (s);
    }

    {
        // Bends of each channel move only that channel's notes, over the glide; a reset centres them.
        Scenario s;
        s.name = "PitchWheelOfEachChannelOnTopOfGlide";
        s.blockSize = 200;
        s.numSamples = 24000;
        s.settings = { { "bend_range", 7.0f }, { "glide", 0.03f }, { "o1_wave_a", saw }, { "f_cut", 3000.0f },
                       { "a_rel", 0.05f } };
        // Wheel values run from 0 to 16383 with 8192 as the centre. Channel 2 is bent fully down
        // before its note 60 starts, so that note begins under a bend already in force. The reset
        // at 15000 is sent on channel 2 only, so it must leave the bend of 10000 on channel 1 as
        // it is.
        s.events = { on (0, 48), on (0, 55, 90, 2), bend (2000, 0, 2), bend (2100, 10000), on (6000, 60, 70, 2),
                     bend (9000, 16383, 2), resetControllers (15000, 2), off (20000, 48), off (20000, 55, 2),
                     off (20000, 60, 2) };
        list.push_back (s);
    }
    {
        Scenario s;
        s.name = "ModWheelAddsVibratoToTheLfos";
        s.blockSize = 128;
        s.numSamples = 30000;
        s.settings = { { "lfo_shape", 1.0f }, { "lfo_rate", 6.5f }, { "lfo_pitch", 0.3f }, { "wheel_vib", 1.5f },
                       { "o1_wave_a", saw }, { "a_rel", 0.05f } };
        // The LFO already moves the pitch through lfo_pitch before the wheel is touched. The wheel
        // then adds to that at 40 and at 127, and its return to 0 must bring back the first depth
        // and not stop the vibrato.
        s.events = { on (0, 57), on (4000, 64), modWheel (6000, 40), modWheel (12000, 127), modWheel (18000, 0),
                     off (26000, 57), off (26000, 64) };
        list.push_back (s);
    }

    // Every LFO shape moving pitch, cutoff and both morphs at once (OSC2's morph is pushed past its
    // top), at rates up to the fastest; notes start at different times, so their LFOs differ.
    const struct
    {
        const char* name;
        // The shape is the choice index, 0 for sine up to 4 for random, kept as a float because it
        // goes straight into the settings as a raw value.
        float shape, rate;
    } shapes[] = {
        { "SineLfoOnPitchCutoffAndMorph", 0.0f, 3.3f },   { "TriangleLfoOnPitchCutoffAndMorph", 1.0f, 11.0f },
        { "SawLfoOnPitchCutoffAndMorph", 2.0f, 0.7f },    { "SquareLfoOnPitchCutoffAndMorph", 3.0f, 20.0f },
        { "RandomLfoOnPitchCutoffAndMorph", 4.0f, 17.0f },
    };
    for (const auto& shape : shapes)
    {
        Scenario s;
        s.name = shape.name;
        s.sampleRate = 48000.0;
        s.blockSize = 300;
        s.numSamples = 36000;
        // The morph limits are reached on purpose: OSC2 rests at 0.9, and a full swing of 0.45
        // asks for 1.35, above the top of 1.
        s.settings = { { "lfo_shape", shape.shape }, { "lfo_rate", shape.rate }, { "lfo_pitch", 0.7f },
                       { "lfo_cutoff", 1.5f }, { "lfo_morph", 0.45f }, { "o1_wave_a", saw }, { "o1_wave_b", sine },
                       { "o1_oct_b", octaveUp1 }, { "o1_morph", 0.2f }, { "o2_wave_a", square }, { "o2_wave_b", tri },
                       { "o2_morph", 0.9f }, { "fm", 0.3f }, { "f_type", lp24 }, { "f_cut", 900.0f }, { "a_rel", 0.05f } };
        s.events = { on (0, 50), on (1000, 57), on (2500, 62, 60), off (15000, 57), on (18000, 57, 120),
                     off (30000, 50), off (30000, 57), off (30000, 62) };
        list.push_back (s);
    }
    for (const auto& [name, type] : { std::pair { "CutoffLfoOnTheBandPass", bandPass }, std::pair { "CutoffLfoOnTheHighPass", highPass } })
    {
        // The state-variable filter's coefficient from its series, up to 0.49 of the rate and down low.
        Scenario s;
        s.name = name;
        s.sampleRate = 48000.0;
        s.numSamples = 30000;
        // At 48 kHz, 0.49 of the rate is 23520 Hz. The cutoff rests at 5000 Hz, so the LFO depth
        // has to be large for the sweep to reach that bound.
        s.settings = { { "f_type", type }, { "f_cut", 5000.0f }, { "lfo_cutoff", 3.0f }, { "lfo_rate", 2.5f },
                       { "lfo_shape", 1.0f }, { "o1_wave_a", saw }, { "f_res", 0.6f }, { "a_rel", 0.05f } };
        s.events = { on (0, 48), on (7000, 60), off (25000, 48), off (25000, 60) };
        list.push_back (s);
    }
    {
        // A morph LFO over sines at morph 0 and 1: half of each cycle clamps a sine's weight to zero.
        Scenario s;
        s.name = "MorphLfoClampsSinesAtBothEnds";
        s.numSamples = 20000;
        // The resting morphs sit on the limits, so the swing of 0.6 leaves the range on opposite
        // sides: 0 - 0.6 gives -0.6 for OSC1, and 1 + 0.6 gives 1.6 for OSC2.
        s.settings = { { "lfo_morph", 0.6f }, { "lfo_rate", 9.0f }, { "o1_morph", 0.0f }, { "o1_oct_b", octaveUp1 },
                       { "o2_morph", 1.0f }, { "o2_oct_a", octaveDown1 }, { "osc_mix", 0.5f }, { "a_rel", 0.05f } };
        s.events = { on (0, 60), on (3000, 67), off (16000, 60), off (16000, 67) };
        list.push_back (s);
    }
    {
        // Channel pressure on every note of its channel, a note's own aftertouch on that note alone,
        // and velocity scaling the filter envelope (upwards on channel 1, downwards after the change).
        Scenario s;
        s.name = "PressureAndVelocityOpenTheFilter";
        s.blockSize = 256;
        s.numSamples = 30000;
        s.settings = { { "press_cut", 2.5f }, { "f_vel", 0.8f }, { "f_depth", 0.7f }, { "f_cut", 400.0f },
                       { "o1_wave_a", saw }, { "a_rel", 0.05f } };
        s.events = { on (0, 45, 20), on (0, 52, 90), on (500, 59, 127, 3), channelPressure (3000, 64),
                     aftertouch (6000, 52, 127), channelPressure (9000, 127, 3), channelPressure (12000, 0),
                     off (14000, 45), on (15500, 47, 50), off (27000, 47), off (27000, 52), off (27000, 59, 3) };
        // Block 58 starts at sample 14848, after the release of note 45 and before note 47 at
        // 15500. Notes 52 and 59 are held across the change, so it is heard both on sounding notes
        // and on a new one.
        s.changes = { { 58, "f_depth", -0.6f } };
        list.push_back (s);
    }
    {
        // The newest key sounds; releasing it returns to the newest key still held, gliding; a release
        // of a key that does not sound changes nothing; the voice sits in the centre at full spread.
        Scenario s;
        s.name = "MonoLastNotePriorityAndReturn";
        s.numSamples = 40000;
        s.settings = { { "voice_mode", mono }, { "glide", 0.02f }, { "spread", 1.0f }, { "lfo_pitch", 0.2f },
                       { "o1_wave_a", saw }, { "a_dec", 0.1f }, { "a_sus", 0.4f }, { "a_rel", 0.1f } };
        // Trace: 48, 52 and 55 are stacked up; releasing 52 at 9000 is silent because 55 sounds;
        // releasing 55 at 12000 returns to 48, the only key left. Note 60 repeats the return with
        // a single step. Releasing 48 at 23000 lets the voice go, and 50 follows just 1000 samples
        // later.
        s.events = { on (0, 48), on (3000, 52, 70), on (6000, 55, 110), off (9000, 52), off (12000, 55),
                     on (16000, 60, 40), off (20000, 60), off (23000, 48), on (24000, 50), off (32000, 50) };
        list.push_back (s);
    }
    {
        // Overlapping notes glide without a new attack; a note after every key was released attacks.
        Scenario s;
        s.name = "LegatoRetriggersOnlyAfterAllKeysAreUp";
        s.numSamples = 40000;
        s.settings = { { "voice_mode", legato }, { "glide", 0.05f }, { "lfo_shape", 4.0f }, { "lfo_cutoff", 1.0f },
                       { "lfo_rate", 4.0f }, { "o1_wave_a", saw }, { "a_att", 0.05f }, { "a_dec", 0.1f },
                       { "a_sus", 0.3f }, { "a_rel", 0.08f }, { "f_depth", -0.5f } };
        // From 0 to 14000 at least one key is down, so 57 and 52 must not attack again. The
        // note-off at 14000 lifts the last key, and 48 at 17000 is therefore the one later note
        // that attacks.
        s.events = { on (0, 45), on (4000, 57, 127), off (6000, 45), on (8000, 52, 30), off (9000, 57), off (14000, 52),
                     on (17000, 48), off (30000, 48) };
        list.push_back (s);
    }
    {
        // Changing the mode mid-phrase: a held chord plays on while a line starts, and the line's voice
        // carries on as an ordinary voice once the mode is Poly again.
        Scenario s;
        s.name = "VoiceModeChangesWhileNotesSound";
        s.blockSize = 500;
        s.numSamples = 30000;
        s.settings = { { "o1_wave_a", saw }, { "a_rel", 0.05f }, { "spread", 0.8f } };
        s.events = { on (0, 48), on (0, 55), on (5200, 60), on (7700, 64), off (9000, 48), off (12600, 60),
                     on (15000, 67), off (20000, 55), off (20000, 64), off (25000, 67) };
        // Blocks of 500 put the switch to mono at sample 5000, just before note 60 at 5200, and
        // the switch back at 12000, just before that note's release at 12600.
        s.changes = { { 10, "voice_mode", mono }, { 24, "voice_mode", 0.0f } };
        list.push_back (s);
    }

    return list;
}

// Builds the message without a time stamp, so the caller must place it at the event's sample. The
// number fields are shared between kinds: noteNumber carries the wheel position, the controller
// value or the channel pressure, and for aftertouch velocity carries the pressure. Controller 1 is
// the modulation wheel and 121 is Reset All Controllers in the MIDI standard.
juce::MidiMessage TimedEvent::toMidi() const
{
    switch (kind)
    {
        case Kind::noteOn: return juce::MidiMessage::noteOn (channel, noteNumber, static_cast<juce::uint8> (velocity));
        case Kind::noteOff: return juce::MidiMessage::noteOff (channel, noteNumber);
        case Kind::pitchWheel: return juce::MidiMessage::pitchWheel (channel, noteNumber);
        case Kind::modWheel: return juce::MidiMessage::controllerEvent (channel, 1, noteNumber);
        case Kind::channelPressure: return juce::MidiMessage::channelPressureChange (channel, noteNumber);
        case Kind::aftertouch: return juce::MidiMessage::aftertouchChange (channel, noteNumber, velocity);
        case Kind::resetControllers: return juce::MidiMessage::controllerEvent (channel, 121, 0);
    }
    return {};
}

// Counterpart of toMidi for the model; the two switches must stay in step, or the two sides would
// be given different music. Controller events put the controller number third and its value
// fourth, so the mod wheel's value moves from noteNumber to the fourth place.
reference::NoteEvent TimedEvent::toModel (int blockStart) const
{
    using Model = reference::NoteEvent::Kind;
    // The model counts from the start of the block: an event at sample 420 in a block from 400
    // gets position 20. blockStart must be that of the block containing the event, or the position
    // falls outside it.
    const int position = sample - blockStart;
    switch (kind)
    {
        case Kind::noteOn: return { position, Model::noteOn, noteNumber, velocity, channel };
        case Kind::noteOff: return { position, Model::noteOff, noteNumber, 0, channel };
        case Kind::pitchWheel: return { position, Model::pitchWheel, noteNumber, 0, channel };
        case Kind::modWheel: return { position, Model::controller, 1, noteNumber, channel };
        case Kind::channelPressure: return { position, Model::channelPressure, noteNumber, 0, channel };
        case Kind::aftertouch: return { position, Model::aftertouch, noteNumber, velocity, channel };
        case Kind::resetControllers: return { position, Model::controller, 121, 0, channel };
    }
    return {};
}

// Takes a value in the parameter's own units and converts it to the 0 to 1 range that JUCE
// expects; in an evenly spaced choice of five, index 3 becomes 0.75. The id must exist in the
// tree, as the pointer is used straight after the debug assertion. JUCE passes the new value on to
// the tree's raw value during the call, so readSettings can see it at once.
void setParameter (juce::AudioProcessorValueTreeState& parameters, const char* id, float rawValue)
{
    auto* parameter = parameters.getParameter (id);
    jassert (parameter != nullptr);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (rawValue));
}

// Takes a snapshot of the tree in raw units, with choices cut to whole indices. The fields are
// copied by hand, so a new parameter needs its own line here; without one the model would keep the
// default of Settings whatever the tree says. Each id must exist, since the looked-up pointer is
// read directly.
reference::Settings readSettings (juce::AudioProcessorValueTreeState& parameters)
{
    const auto value = [&parameters] (const char* id) { return parameters.getRawParameterValue (id)->load(); };
    const auto index = [&value] (const char* id) { return static_cast<int> (value (id)); };

    reference::Settings s;
    s.o1_wave_a = index ("o1_wave_a");
    s.o1_oct_a = index ("o1_oct_a");
    s.o1_wave_b = index ("o1_wave_b");
    s.o1_oct_b = index ("o1_oct_b");
    s.o1_morph = value ("o1_morph");
    s.o1_detune = value ("o1_detune");
    s.o2_wave_a = index ("o2_wave_a");
    s.o2_oct_a = index ("o2_oct_a");
    s.o2_wave_b = index ("o2_wave_b");
    s.o2_oct_b = index ("o2_oct_b");
    s.o2_morph = value ("o2_morph");
    s.o2_detune = value ("o2_detune");
    s.osc_mix = value ("osc_mix");
    s.drive = value ("drive");
    s.fm = value ("fm");
    s.spread = value ("spread");
    s.f_cut = value ("f_cut");
    s.f_res = value ("f_res");
    s.f_type = index ("f_type");
    s.f_att = value ("f_att");
    s.f_dec = value ("f_dec");
    s.f_sus = value ("f_sus");
    s.f_rel = value ("f_rel");
    s.f_fade = value ("f_fade");
    s.f_depth = value ("f_depth");
    s.a_vol = value ("a_vol");
    s.a_vel = value ("a_vel");
    s.a_att = value ("a_att");
    s.a_dec = value ("a_dec");
    s.a_sus = value ("a_sus");
    s.a_rel = value ("a_rel");
    s.a_fade = value ("a_fade");
    s.h_wet = value ("h_wet");
    s.h_time = value ("h_time");
    s.h_rate = value ("h_rate");
    s.glide = value ("glide");
    s.r_type = index ("r_type");
    s.bend_range = value ("bend_range");
    s.voice_mode = index ("voice_mode");
    s.lfo_shape = index ("lfo_shape");
    s.lfo_rate = value ("lfo_rate");
    s.lfo_pitch = value ("lfo_pitch");
    s.lfo_cutoff = value ("lfo_cutoff");
    s.lfo_morph = value ("lfo_morph");
    s.wheel_vib = value ("wheel_vib");
    s.press_cut = value ("press_cut");
    s.f_vel = value ("f_vel");
    return s;
}

// Renders the scenario from a freshly prepared synth, so no sound carries over from an earlier
// call. It does not apply scenario.settings. Since scenario.changes are written into the tree and
// not undone, the initial settings must be put back before the same tree is used for another run.
Rendering renderModel (const Scenario& scenario, juce::AudioProcessorValueTreeState& parameters)
{
    reference::Synth synth;
    synth.prepare (scenario.sampleRate);

    Rendering out (static_cast<std::size_t> (scenario.numChannels),
                   std::vector<float> (static_cast<std::size_t> (scenario.numSamples)));

    for (int block = 0, start = 0; start < scenario.numSamples; ++block, start += scenario.blockSize)
    {
        // Changes come before the settings are read below, so they already count for the block
        // they name. Several changes for one block are applied in list order.
        for (const auto& change : scenario.changes)
            if (change.block == block)
                setParameter (parameters, change.id, change.value);
        if (block == scenario.reprepareAtBlock)
            synth.prepare (scenario.reprepareSampleRate);

        // The last block is cut to what remains, which keeps the channel pointers within the
        // buffers when the length is not a multiple of the block size.
        const int length = std::min (scenario.blockSize, scenario.numSamples - start);
        std::vector<reference::NoteEvent> events;
        for (const auto& event : scenario.events)
        {
            // The start is included and the end is not, so an event on a boundary goes to the
            // later block and is delivered once. An event at or after numSamples is never
            // delivered.
            if (event.sample >= start && event.sample < start + length)
                events.push_back (event.toModel (start));
        }

        std::vector<float*> channels;
        for (auto& channel : out)
            channels.push_back (channel.data() + start);
        // The pointers lead into the output at this block's offset, so the model works in place
        // and nothing is copied afterwards.
        synth.processBlock (channels.data(), scenario.numChannels, length, events, readSettings (parameters));
    }
    return out;
}

// Compares exactly, with no tolerance, and leaves it to the caller to judge the count and the
// largest difference. A NaN never equals anything, so it counts as a mismatch even against another
// NaN, but it does not raise the largest difference.
Mismatch firstMismatch (const std::vector<float>& actual, const std::vector<float>& expected)
{
    Mismatch m;
    const std::size_t common = std::min (actual.size(), expected.size());
    for (std::size_t i = 0; i < common; ++i)
    {
        if (actual[i] == expected[i])
            continue;
        // The count is tested before it goes up, so only the first difference stores its index and
        // values.
        if (m.count++ == 0)
        {
            m.index = i;
            m.actual = actual[i];
            m.expected = expected[i];
        }
        m.largest = std::max (m.largest, std::abs (actual[i] - expected[i]));
    }
    // Surplus samples of the longer vector each count as a mismatch. With 100 samples against 90
    // that agree, the count is 10 although no index or values were stored.
    m.count += std::max (actual.size(), expected.size()) - common;
    return m;
}

// The largest absolute sample over all channels, or 0 for an empty rendering. A NaN sample is
// passed over, because std::max keeps its first argument when the comparison fails.
double peakOf (const Rendering& rendering)
{
    double peak = 0.0;
    for (const auto& channel : rendering)
        for (float x : channel)
            peak = std::max (peak, static_cast<double> (std::abs (x)));
    return peak;
}
} // namespace tovrakolt::test
