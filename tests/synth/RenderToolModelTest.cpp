// The command-line renderer, run as a separate program on a MIDI file, must write exactly the
// samples of the independent single-precision model.

#include "synth/TovraKoltAudioProcessor.h"
#include "tests/synth/RendererRun.h"
#include "tests/synth/SynthModelDriver.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <iomanip>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace tovrakolt
{
namespace
{
using test::Scenario;

// At the MIDI file's default 120 beats per minute, 960 ticks per quarter note make one tick
// 1/1920 s: 25 samples at 48 kHz, and 128 ticks are 2940 samples at 44.1 kHz.
constexpr int ticksPerQuarterNote = 960;
constexpr double ticksPerSecond = 1920.0;
// Goes to the renderer as --tail and into the expected length below. At both sample rates used
// here it is a whole number of samples, 12000 at 48 kHz and 11025 at 44.1 kHz, so the cast to int
// there drops nothing.
constexpr double tailSeconds = 0.25;

// Event times must lie on whole MIDI ticks, which means multiples of 25 samples at 48 kHz and of
// 735 at 44.1 kHz, where 1920 / 44100 reduces to 32 / 735. The latest event must stand last,
// because the expected length is taken from it. Names must be unique and free of spaces and
// dashes, since they become test names.
std::vector<Scenario> toolCases()
{
    using test::off;
    using test::on;

    std::vector<Scenario> cases;
    {
        Scenario s;
        s.name = "DefaultPatchChordAt48kHz";
        s.sampleRate = 48000.0;
        s.blockSize = 512;
        s.events = { on (0, 60), on (2500, 64, 80), on (5000, 67, 120), off (30000, 60), off (30000, 64), off (35000, 67) };
        cases.push_back (s);
    }
    {
        Scenario s;
        s.name = "ShapedPatchWithGlideAt44100Hz";
        s.sampleRate = 44100.0;
        s.blockSize = 300;
        // A choice parameter is given as the index of its item, a numeric one in plain units.
        s.settings = { { "o1_wave_a", 2.0f }, { "o1_wave_b", 3.0f }, { "o1_oct_b", 3.0f }, { "o2_wave_a", 1.0f },
                       { "fm", 2.5f }, { "f_type", 3.0f }, { "f_cut", 900.0f }, { "f_res", 0.6f }, { "r_type", 0.0f },
                       { "glide", 0.08f }, { "spread", 1.0f }, { "h_wet", 1.0f }, { "h_time", 20.0f }, { "h_rate", 2.0f },
                       { "a_rel", 0.2f }, { "a_vel", 1.0f } };
        s.events = { on (2940, 45, 127), off (23520, 45), on (29400, 52, 64), off (41160, 52) };
        cases.push_back (s);
    }
    {
        // A legato line bent, pressed and given vibrato from a MIDI file; events 735 samples (32 ticks) apart.
        Scenario s;
        s.name = "LegatoLineWithWheelsAndPressureAt44100Hz";
        s.sampleRate = 44100.0;
        s.blockSize = 256;
        s.settings = { { "voice_mode", 2.0f }, { "glide", 0.04f }, { "o1_wave_a", 2.0f }, { "lfo_shape", 1.0f },
                       { "lfo_rate", 5.5f }, { "lfo_cutoff", 0.5f }, { "wheel_vib", 1.0f }, { "press_cut", 2.0f },
                       { "f_vel", 0.7f }, { "bend_range", 7.0f } };
        s.events = { on (0, 50, 110), test::modWheel (4410, 90), on (8820, 57, 60), test::channelPressure (11025, 100),
                     test::bend (13230, 2000), off (17640, 50), test::bend (22050, 8192), off (26460, 57), on (30870, 53, 127),
                     test::aftertouch (33075, 53, 127), off (39690, 53) };
        cases.push_back (s);
    }
    return cases;
}


// Returns void because the ASSERT macros leave a function with a bare return.
void writeMidiFile (const Scenario& scenario, const juce::File& file)
{
    juce::MidiMessageSequence track;
    for (const auto& event : scenario.events)
    {
        const double ticks = event.sample * ticksPerSecond / scenario.sampleRate;
        // A MIDI file stores whole ticks, so an event between two ticks would reach the renderer
        // at another sample than the model. Sample 2940 at 44.1 kHz passes: 2940 * 1920 / 44100 is
        // 128.
        ASSERT_EQ (ticks, std::floor (ticks)) << "event at sample " << event.sample << " is not on a MIDI tick";
        track.addEvent (event.toMidi(), ticks);
    }
    track.updateMatchedPairs();

    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (ticksPerQuarterNote);
    midi.addTrack (track);
    // The stream closes when the function returns, so the file is complete before the renderer
    // starts.
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (midi.writeTo (out));
}

// --set arguments as a user would type them: choices by their item text, numbers with enough
// digits to come back as the same float.
juce::StringArray settingArguments (const Scenario& scenario, juce::AudioProcessorValueTreeState& parameters)
{
    juce::StringArray arguments;
    for (const auto& [id, value] : scenario.settings)
    {
        juce::String text;
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameters.getParameter (id)))
        {
            // The value is the item's index: voice_mode 2.0f, for instance, becomes the text
            // "Legato".
            text = choice->choices[static_cast<int> (value)];
        }
        else
        {
            std::ostringstream digits;
            // Nine significant digits identify a float uniquely: 0.6f is written as 0.600000024,
            // which parses back to the same bits.
            digits << std::setprecision (9) << value;
            text = digits.str();
        }
        // Flag and assignment are separate array elements, so an item text with a space in it
        // stays one argument.
        arguments.add ("--set");
        arguments.add (juce::String (id) + "=" + text);
    }
    return arguments;
}

class RenderToolMatchesModel : public ::testing::TestWithParam<Scenario>
{
};

TEST_P (RenderToolMatchesModel, wavFileHoldsTheModelsSamples)
{
    // A copy, because the length is filled in once the WAV file has been checked.
    Scenario scenario = GetParam();
    // Declared before the reader, so the reader is destroyed first and has let go of the WAV file
    // when the folder is deleted.
    test::ScratchFolder scratch;
    const auto midiFile = scratch.folder.getChildFile ("notes.mid");
    const auto wavFile = scratch.folder.getChildFile ("out.wav");
    writeMidiFile (scenario, midiFile);

    // Renders nothing itself: it supplies the parameter types that settingArguments needs and the
    // patch handed to the model.
    TovraKoltAudioProcessor probe;
    for (const auto& [id, value] : scenario.settings)
        test::setParameter (probe.parameters, id, value);

    juce::StringArray command { TOVRAKOLT_SYNTH_RENDERER,
                                "--sample-rate", juce::String (static_cast<int> (scenario.sampleRate)),
                                "--block-size", juce::String (scenario.blockSize),
                                "--tail", juce::String (tailSeconds) };
    command.addArray (settingArguments (scenario, probe.parameters));
    command.add (midiFile.getFullPathName());
    command.add (wavFile.getFullPathName());

    ASSERT_TRUE (test::runsSuccessfully (command, 120000));

    const auto reader = test::openWavFile (wavFile);
    ASSERT_NE (reader, nullptr);
    // Integer samples would be rounded, and an exact comparison with the model needs the floats as
    // rendered.
    EXPECT_TRUE (reader->usesFloatingPointData);
    EXPECT_EQ (reader->bitsPerSample, 32u);
    EXPECT_EQ (reader->sampleRate, scenario.sampleRate);
    ASSERT_EQ (reader->numChannels, 2u);

    // The rendering runs to the last MIDI event plus the tail.
    const int expectedLength = scenario.events.back().sample + static_cast<int> (tailSeconds * scenario.sampleRate);
    // For the first case 35000 + 12000 = 47000 samples. A wrong length ends the test here, so the
    // read and the comparison below cover the whole file.
    ASSERT_EQ (reader->lengthInSamples, expectedLength);

    juce::AudioBuffer<float> written (2, expectedLength);
    ASSERT_TRUE (reader->read (&written, 0, expectedLength, 0, true, true));

    scenario.numSamples = expectedLength;
    const test::Rendering model = test::renderModel (scenario, probe.parameters);
    // Guards against agreement on silence: two all-zero renderings would match too.
    EXPECT_GT (test::peakOf (model), 1.0e-3);
    for (int c = 0; c < 2; ++c)
    {
        SCOPED_TRACE ("channel " + std::to_string (c));
        const std::vector<float> channel (written.getReadPointer (c), written.getReadPointer (c) + expectedLength);
        const auto mismatch = test::firstMismatch (channel, model[static_cast<std::size_t> (c)]);
        EXPECT_EQ (mismatch.count, 0u)
            << "first difference at sample " << mismatch.index << ": renderer " << mismatch.actual
            << ", model " << mismatch.expected << "; largest difference " << mismatch.largest;
    }
}

INSTANTIATE_TEST_SUITE_P (Cases, RenderToolMatchesModel, ::testing::ValuesIn (toolCases()),
                          [] (const ::testing::TestParamInfo<Scenario>& instance) { return std::string (instance.param.name); });
} // namespace
} // namespace tovrakolt
