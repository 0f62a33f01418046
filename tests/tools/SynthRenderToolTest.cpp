/*
 * Runs the renderer as a child process on songs, states and tunings laid out in a scratch folder,
 * then judges it by exit code, stderr and the WAV it leaves. Sound is checked by pitch, peak and
 * brightness, or by comparing two renderings sample by sample or byte by byte. Other tests cover
 * refused input, stopping by signal, and outputs that are links, FIFOs, devices or standard
 * output. GoogleTest builds the fixture anew for each test, so the tests share no files and can
 * reuse names such as out.wav. States mostly come from TovraKoltAudioProcessor itself, so their
 * format is the real one.
 */
#include "app/ParameterIds.h"
#include "synth/TovraKoltAudioProcessor.h"
#include "synth/TuningFromFiles.h"
#include "tests/helpers/Signals.h"
#include "tests/tools/RenderToolRunner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>
#include <vector>

// End to end: the real tovrakolt-render executable on real MIDI, state and WAV files.
namespace tovrakolt::test
{
namespace
{
// Passed to posix_spawn, which does not search PATH: the macro has to give a path, not a bare
// command name.
const juce::String renderer = TOVRAKOLT_RENDER_PATH;

// Every oscillator plays the note itself as a sine, and nothing after them colours or spreads it.
const juce::StringArray plainSine {
    "--set", "o1_oct_a=0", "--set", "o1_oct_b=0", "--set", "o2_oct_a=0", "--set", "o2_oct_b=0",
    "--set", "o1_detune=0", "--set", "f_type=LP12", "--set", "f_cut=20000", "--set", "f_res=0",
    "--set", "f_depth=0", "--set", "drive=0", "--set", "h_wet=0", "--set", "spread=0", "--set", "a_rel=0.01",
};

// Takes `first` by value, so a constant such as plainSine is not changed. The order is kept: what
// stands on the right comes later on the command line.
juce::StringArray operator+ (juce::StringArray first, const juce::StringArray& second)
{
    first.addArray (second);
    return first;
}

// One note of the given length in quarter notes at 120 bpm (480 ticks per quarter), starting at 0.
juce::MidiMessageSequence singleNote (int noteNumber, double quarters)
{
    juce::MidiMessageSequence track;
    // 500000 microseconds per quarter note are 120 bpm, so `quarters` = 2.0 ends at tick 960,
    // which is 1.0 s. The note-off is the last event and, with the tail, sets the length of the
    // rendering.
    track.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0.0);
    track.addEvent (juce::MidiMessage::noteOn (1, noteNumber, 0.8f), 0.0);
    track.addEvent (juce::MidiMessage::noteOff (1, noteNumber), quarters * 480.0);
    return track;
}

// Serves both as an offset and as a count of samples; a time between two samples is cut to the
// earlier one.
std::size_t at (double seconds, double sampleRate) { return static_cast<std::size_t> (seconds * sampleRate); }

// Largest absolute sample over all channels from `fromSeconds` up to, but not including,
// `toSeconds`. The range has to lie inside the audio: 0.5 to 0.52 s at 48000 Hz reads samples
// 24000 to 24959.
double peakBetween (const juce::AudioBuffer<float>& audio, double fromSeconds, double toSeconds, double sampleRate)
{
    const auto from = static_cast<int> (at (fromSeconds, sampleRate));
    const auto to = static_cast<int> (at (toSeconds, sampleRate));
    double result = 0.0;
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        result = std::max (result, static_cast<double> (audio.getMagnitude (channel, from, to - from)));
    return result;
}

class SynthRenderToolTest : public ::testing::Test
{
protected:
    // Declared before the folder, so JUCE is set up first and shut down last. Several tests also
    // create a TovraKoltAudioProcessor in this process.
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    ScratchFolder folder;
};

TEST_F (SynthRenderToolTest, RendersA4At440HzTimedByTheTempoMapThenTailOfSilence)
{
    // 120 bpm for two quarters, then 60 bpm: the note plays from 0.5 s to 2.0 s, not to 1.5 s.
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0.0);
    track.addEvent (juce::MidiMessage::tempoMetaEvent (1000000), 960.0);
    track.addEvent (juce::MidiMessage::noteOn (1, 69, 1.0f), 480.0);
    // Tick 960, where the tempo changes, comes at 1.0 s. The 480 ticks after it are one quarter at
    // 60 bpm, so tick 1440 falls at 2.0 s.
    track.addEvent (juce::MidiMessage::noteOff (1, 69), 1440.0);
    writeMidi (folder / "a4.mid", track);

    const auto run = runRenderTool (renderer, plainSine + juce::StringArray { "--tail", "1", (folder / "a4.mid").getFullPathName(),
                                                                              (folder / "a4.wav").getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.errorOutput;
    EXPECT_EQ (run.errorOutput, "");

    const auto wav = readWav (folder / "a4.wav");
    constexpr double rate = 48000.0;
    // Neither --sample-rate nor --bits was given, so these lines pin the tool's defaults: 48000 Hz
    // and 32-bit float.
    EXPECT_EQ (wav.sampleRate, rate);
    EXPECT_EQ (wav.bitsPerSample, 32u);
    EXPECT_TRUE (wav.isFloatingPoint);
    ASSERT_EQ (wav.audio.getNumChannels(), 2);
    ASSERT_EQ (wav.audio.getNumSamples(), 3 * 48000); // last event at 2.0 s, plus 1 s of tail

    // Compared with exactly 0.0: even faint noise before the note would fail.
    EXPECT_EQ (peakBetween (wav.audio, 0.0, 0.5, rate), 0.0) << "nothing before the note-on";
    // 20 ms hold almost nine periods of 440 Hz, so a crest falls inside the window, while a note
    // starting at 0.52 s or later leaves it empty.
    EXPECT_GT (peakBetween (wav.audio, 0.5, 0.52, rate), 0.05) << "the note starts at 0.5 s";
    EXPECT_GT (peakBetween (wav.audio, 1.95, 2.0, rate), 0.05) << "the note still sounds just before 2.0 s";
    // Begins 0.2 s after the note-off, which leaves the release time to fade, and runs to sample
    // 144000, the very end of the audio.
    EXPECT_LT (peakBetween (wav.audio, 2.2, 3.0, rate), 1.0e-4) << "silence after the release";

    for (int channel = 0; channel < 2; ++channel)
    {
        // Measures from 0.8 to 1.8 s, well inside the note and across the tempo change at 1.0 s,
        // which must not move the pitch. The tolerance of 0.5 Hz is about 2 cents.
        const auto* samples = wav.audio.getReadPointer (channel) + at (0.8, rate);
        EXPECT_NEAR (estimatePitch (samples, at (1.0, rate), rate), 440.0, 0.5) << "channel " << channel;
    }
}

TEST_F (SynthRenderToolTest, WritesSixteenAndTwentyFourBitIntegerAndThirtyTwoBitFloat)
{
    writeMidi (folder / "note.mid", singleNote (60, 0.5));
    const auto renderWithBits = [this] (int bits)
    {
        // The pointer from toRawUTF8 belongs to a temporary string, which lives until the end of
        // this statement; that is long enough for operator/ to build the path.
        const auto output = folder / (juce::String (bits) + ".wav").toRawUTF8();
        const auto run = runRenderTool (renderer, { "--sample-rate", "44100", "--tail", "0.25", "--bits", juce::String (bits),
                                                    (folder / "note.mid").getFullPathName(), output.getFullPathName() });
        // EXPECT and not ASSERT: GoogleTest's fatal assertions return without a value, which a
        // lambda returning WavContents does not allow.
        EXPECT_EQ (run.exitCode, 0) << run.errorOutput;
        return readWav (output);
    };

    const auto reference = renderWithBits (32);
    EXPECT_TRUE (reference.isFloatingPoint);
    EXPECT_EQ (reference.bitsPerSample, 32u);
    EXPECT_EQ (reference.sampleRate, 44100.0);
    ASSERT_EQ (reference.audio.getNumSamples(), 22050); // 0.25 s of note and 0.25 s of tail
    // Guards the comparisons below, which two silent files would also pass.
    ASSERT_GT (reference.audio.getMagnitude (0, reference.audio.getNumSamples()), 0.05f);

    for (const int bits : { 16, 24 })
    {
        SCOPED_TRACE (bits);
        const auto wav = renderWithBits (bits);
        EXPECT_FALSE (wav.isFloatingPoint);
        EXPECT_EQ (wav.bitsPerSample, static_cast<unsigned int> (bits));
        EXPECT_EQ (wav.sampleRate, 44100.0);
        ASSERT_EQ (wav.audio.getNumChannels(), 2);
        ASSERT_EQ (wav.audio.getNumSamples(), reference.audio.getNumSamples());

        // One step of the integer format, with full scale at 1.0: 1/32768 for 16 bits and
        // 1/8388608 for 24. That leaves room for rounding or truncating a sample, but not for an
        // error of two steps.
        const auto step = 1.0f / static_cast<float> (1 << (bits - 1));
        // The files come from separate runs, so this also relies on the renderer giving the same
        // sound each time.
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < wav.audio.getNumSamples(); ++i)
                ASSERT_NEAR (wav.audio.getSample (channel, i), reference.audio.getSample (channel, i), step) << "sample " << i;
    }
}

TEST_F (SynthRenderToolTest, SavedStateChangesTheSoundAndLaterSettingsOverrideIt)
{
    {
        TovraKoltAudioProcessor processor;
        for (const auto& [id, value] : { std::pair { ids::filterType, 4.0f /* HP */ }, std::pair { ids::filterResonance, 0.0f } })
        {
            // Hosts set parameters on a scale from 0 to 1, so the plain value, such as index 4 of
            // the filter types, is converted first.
            auto* parameter = processor.parameters.getParameter (id);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        }
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        ASSERT_TRUE ((folder / "hp.state").replaceWithData (block.getData(), block.getSize()));
    }
    // Key 57 is A3, 220 Hz, and two quarters at 120 bpm last 1 s.
    writeMidi (folder / "note.mid", singleNote (57, 2.0));

    // Saws, so that the filter has harmonics to keep or remove.
    const juce::StringArray saws { "--set", "o1_wave_a=saw", "--set", "o1_wave_b=saw", "--set", "o2_wave_a=saw",
                                   "--set", "o2_wave_b=saw", "--set", "f_depth=0" };
    // Renders the note with the saws and the given options, and measures the left channel. The
    // same out.wav is written again on each call, so the value has to be taken before the next
    // one.
    const auto brightnessOf = [&] (const juce::StringArray& options)
    {
        const auto output = folder / "out.wav";
        const auto run = runRenderTool (renderer, saws + options + juce::StringArray { (folder / "note.mid").getFullPathName(),
                                                                                       output.getFullPathName() });
        EXPECT_EQ (run.exitCode, 0) << run.errorOutput;
        const auto wav = readWav (output);
        // The second argument is a length: the span runs from 0.2 to 0.9 s, inside the note of 1
        // s.
        return brightness (wav.audio.getReadPointer (0) + at (0.2, 48000.0), at (0.7, 48000.0));
    };

    // The filter type stays at its default here. f_res=0 equals the resonance saved in hp.state,
    // so the third run, which sets the type back to LP24+, can be expected to match this one.
    const auto lowPass = brightnessOf ({ "--set", "f_res=0" });
    const auto withState = brightnessOf ({ "--state", (folder / "hp.state").getFullPathName() });
    const auto stateThenLowPass = brightnessOf ({ "--state", (folder / "hp.state").getFullPathName(), "--set", "f_type=LP24+" });

    // Relative to the low-pass run, so the check does not depend on the scale of brightness().
    EXPECT_GT (withState, 4.0 * lowPass) << "the high-pass of the saved state lets the upper harmonics through";
    // The saws stand before --state on the command line, yet they too have to survive it for this
    // to match: settings win over the state wherever they are placed.
    EXPECT_NEAR (stateThenLowPass, lowPass, 0.02 * lowPass) << "--set is applied after the state";
}

//==============================================================================
TEST_F (SynthRenderToolTest, BadInputIsOneLineOnStderrAndLeavesTheOutputAsItWas)
{
    // The input files are made before expectEachRefused is called, because it takes its listing of
    // the folder at the start.
    writeMidi (folder / "song.mid", singleNote (60, 1.0));
    ASSERT_TRUE ((folder / "text.mid").replaceWithText ("C4 E4 G4\n"));
    juce::StringPairArray effectValues;
    // An ordinary value, so what is wrong with this state is its root name, which is not the
    // "TovraKolt" the renderer wants.
    effectValues.set (ids::filterType, "4");
    writeStateBlock (folder / "effect.state", "TovraKoltFX", effectValues);

    // 0x0fffffff ticks, the longest delta time there is: 77 hours.
    const unsigned char hugeDelta[] = { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 1, 0xe0, 'M', 'T', 'r', 'k', 0, 0, 0, 11,
                                        0xff, 0xff, 0xff, 0x7f, 0x90, 60, 100, 0, 0xff, 0x2f, 0 };
    ASSERT_TRUE ((folder / "forever.mid").replaceWithData (hugeDelta, sizeof (hugeDelta)));
    // A note-on's data bytes with no status byte before them.
    const unsigned char noStatus[] = { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 1, 0xe0, 'M', 'T', 'r', 'k', 0, 0, 0, 7,
                                       0, 60, 100, 0, 0xff, 0x2f, 0 };
    ASSERT_TRUE ((folder / "damaged.mid").replaceWithData (noStatus, sizeof (noStatus)));

    // The longest delta is 268,435,455 ticks; at 480 per quarter and 0.5 s per quarter that is
    // 279,620 s, or 77 h 40 min, beyond even the day (86400 s) that --max-length grants. /dev/zero
    // has no end, so the tool must give up by itself once the limit is passed; if it read on,
    // waitForTool would kill it and the exit code would be 137. The texts are parts of messages,
    // so rewording one in the tool means changing it here.
    expectEachRefused (renderer, folder, {
        { "missing input", { "@missing.mid", "@out.wav" }, "cannot open" },
        { "input is not MIDI", { "@text.mid", "@out.wav" }, "is not a standard MIDI file" },
        { "one huge delta time", { "--max-length", "86400", "@forever.mid", "@out.wav" }, "forever.mid lasts 77:40:" },
        { "unknown ID", { "--set", "cutoff=100", "@song.mid", "@out.wav" }, "unknown parameter ID \"cutoff\"; valid IDs: o1_wave_a, o1_oct_a", 2 },
        { "value out of range", { "--set", "f_cut=30000", "@song.mid", "@out.wav" }, "f_cut: 30000 is outside its range 20 .. 20000", 2 },
        { "no such octave", { "--set", "o1_oct_a=+3", "@song.mid", "@out.wav" }, "o1_oct_a: \"+3\" is not one of -2, -1, 0, +1, +2", 2 },
        { "no such filter type", { "--set", "f_type=maybe", "@song.mid", "@out.wav" }, "f_type: \"maybe\"", 2 },
        { "setting without a value", { "--set", "f_cut", "@song.mid", "@out.wav" }, "--set needs ID=VALUE", 2 },
        { "bad bit depth", { "--bits", "20", "@song.mid", "@out.wav" }, "--bits must be 16, 24 or 32", 2 },
        { "bad tail", { "--tail", "long", "@song.mid", "@out.wav" }, "--tail needs a number", 2 },
        { "unknown option", { "--frobnicate", "@song.mid", "@out.wav" }, "unknown option --frobnicate", 2 },
        { "option without value", { "@song.mid", "@out.wav", "--block-size" }, "--block-size needs a value", 2 },
        { "missing output name", { "@song.mid" }, "expected IN.mid and OUT.wav", 2 },
        { "state of the effect", { "--state", "@effect.state", "@song.mid", "@out.wav" }, "not of \"TovraKolt\"" },
        { "state is MIDI", { "--state", "@song.mid", "@song.mid", "@out.wav" }, "is not a saved state or preset" },
        { "missing state", { "--state", "@missing.state", "@song.mid", "@out.wav" }, "cannot open state file" },
        { "damaged MIDI", { "@damaged.mid", "@out.wav" }, "damaged.mid is not a standard MIDI file: track 1, byte 23: a data byte with no status byte before it" },
        { "endless state", { "--state", "/dev/zero", "@song.mid", "@out.wav" }, "/dev/zero holds more than 1024 KB, too much for a saved state" },
        { "output folder missing", { "@song.mid", "@nowhere/out.wav" }, "does not exist" },
    });
}

//==============================================================================
const juce::File tuningFixtures (TOVRAKOLT_TUNING_FIXTURES);

juce::String tuningFixture (const char* name) { return tuningFixtures.getChildFile (name).getFullPathName(); }

TEST_F (SynthRenderToolTest, ScaleAndKeymapTuneTheNotesAndWinOverTheTuningOfTheState)
{
    {
        TovraKoltAudioProcessor processor;
        // std::nullopt stands for no keyboard map. The result is a variant, and std::get in the
        // next line throws if it holds something other than a tuning.
        const auto justScale = readTuningFiles (tuningFixtures.getChildFile ("just-major.scl"), std::nullopt);
        // An empty result means the tuning was taken; a value would be the complaint.
        ASSERT_FALSE (processor.loadTuning (std::get<TovraKoltAudioProcessor::NamedTuning> (justScale)).has_value());
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        ASSERT_TRUE ((folder / "just.state").replaceWithData (state.getData(), state.getSize()));
    }

    // Middle C lies nine equal semitones below A4: 440 * 2^(-9/12) = 261.63 Hz.
    const auto middleC = 440.0 * std::pow (2.0, -0.75);
    // Without a map, neighbouring keys take neighbouring degrees from key 60 up. Key 64 is thus
    // the fourth degree: 3/2 in the just scale (392.4 Hz), but four of nineteen steps in 19-equal
    // (302.7 Hz). The last row therefore tells which tuning won, and its --scale stands before
    // --state, so a state that simply came later would show. With the white-key map, C is 264 Hz,
    // which puts a just A (5/3) at 440.
    const struct
    {
        const char* what;
        juce::StringArray options;
        int key;
        double expectedHz; // 0: silent
    } cases[] = {
        { "nineteen equal steps", { "--scale", tuningFixture ("19-equal.scl") }, 61, middleC * std::pow (2.0, 1.0 / 19.0) },
        { "a just scale on the white keys", { "--scale", tuningFixture ("just-major.scl"), "--keymap", tuningFixture ("white-keys.kbm") },
          60, 264.0 },
        { "a key the map leaves out", { "--scale", tuningFixture ("12-equal.scl"), "--keymap", tuningFixture ("a432-no-c-sharp.kbm") },
          61, 0.0 },
        { "the tuning of the state", { "--state", (folder / "just.state").getFullPathName() }, 64, middleC * 3.0 / 2.0 },
        { "the command line over the state", { "--scale", tuningFixture ("19-equal.scl"), "--state", (folder / "just.state").getFullPathName() },
          64, middleC * std::pow (2.0, 4.0 / 19.0) },
    };

    constexpr double rate = 48000.0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        writeMidi (folder / "note.mid", singleNote (c.key, 1.0));
        // plainSine leaves a single sine, which gives the pitch estimate one clear period to find.
        const auto run = runRenderTool (renderer, plainSine + c.options
                                                      + juce::StringArray { (folder / "note.mid").getFullPathName(),
                                                                            (folder / "out.wav").getFullPathName() });
        // Fatal on purpose: after a failed run, out.wav could still be the one of the case before.
        ASSERT_EQ (run.exitCode, 0) << run.errorOutput;
        const auto wav = readWav (folder / "out.wav");
        // Zero is a marker from the table and not a computed value, so the exact comparison holds.
        if (c.expectedHz == 0.0)
        {
            EXPECT_EQ (wav.audio.getMagnitude (0, wav.audio.getNumSamples()), 0.0f);
            continue;
        }
        // Reads from 0.1 to 0.45 s of a note that lasts 0.5 s, clear of its start and its release.
        const auto hz = estimatePitch (wav.audio.getReadPointer (0) + at (0.1, rate), at (0.35, rate), rate);
        // The distance in cents, so the tolerance is the same at any pitch: 0.1 cent is about
        // 0.025 Hz at 440 Hz.
        EXPECT_NEAR (1200.0 * std::log2 (hz / c.expectedHz), 0.0, 0.1) << hz << " Hz";
    }
}

TEST_F (SynthRenderToolTest, AMalformedTuningFileIsRefusedNamingItsFileAndLine)
{
    writeMidi (folder / "song.mid", singleNote (60, 1.0));
    // Copied because "@name" is looked up in the scratch folder.
    for (const char* name : { "zero-ratio.scl", "just-major.scl", "a432-no-c-sharp.kbm" })
        ASSERT_TRUE (tuningFixtures.getChildFile (name).copyFileTo (folder / name));

    // just-major.scl and the map are both accepted in other pairings; here the map expects twelve
    // degrees and the scale has seven, so the complaint can arise only once both are read. The
    // last row is a wrong command line, exit code 2, since no scale is given for the map.
    expectEachRefused (renderer, folder, {
        { "a zero ratio", { "--scale", "@zero-ratio.scl", "@song.mid", "@out.wav" },
          "zero-ratio.scl, line 7: the ratio \"0/2\" is zero; a pitch ratio must be above 0" },
        { "a map for a longer scale", { "--scale", "@just-major.scl", "--keymap", "@a432-no-c-sharp.kbm", "@song.mid", "@out.wav" },
          "a432-no-c-sharp.kbm, line 14: the octave degree 12 lies past the scale, whose last degree is 7" },
        { "a MIDI file for a scale", { "--scale", "@song.mid", "@song.mid", "@out.wav" }, "song.mid: not a text file" },
        { "a missing scale", { "--scale", "@missing.scl", "@song.mid", "@out.wav" }, "missing.scl: no such file" },
        { "a map without a scale", { "--keymap", "@a432-no-c-sharp.kbm", "@song.mid", "@out.wav" }, "--keymap maps the keys of a scale", 2 },
    });
}

TEST_F (SynthRenderToolTest, StoppedOrKilledRenderLeavesNoFileBehindKeepsTheEarlierOutputAndExitsWith128PlusTheSignal)
{
    // Ten minutes in one-sample blocks: long enough to be stopped halfway.
    writeMidi (folder / "long.mid", singleNote (57, 1200.0));

    // SIGKILL cannot be handled: nothing is said, and the rendering must vanish with the process.
    for (const auto& [signal, exitCode] : { std::pair { SIGHUP, 129 }, std::pair { SIGINT, 130 }, std::pair { SIGTERM, 143 }, std::pair { SIGKILL, 137 } })
    {
        SCOPED_TRACE (exitCode);
        // Written anew for each signal, so one round cannot pass on what another left.
        ASSERT_TRUE ((folder / "out.wav").replaceWithText ("an earlier rendering"));
        // Taken with the earlier out.wav in place; the listing afterwards must be the same, with
        // nothing added or lost.
        const auto filesBefore = folder.fileNames();

        // Stopped as soon as the rendering is being written.
        bool outputUntouchedWhileRunning = false;
        bool rendering = false;
        // 600 s at 8000 Hz in blocks of one sample make 4.8 million blocks, so the signal arrives
        // long before the end.
        const auto run = runRenderToolAndStop (renderer, { "--sample-rate", "8000", "--block-size", "1", "--bits", "16",
                                                           (folder / "long.mid").getFullPathName(), (folder / "out.wav").getFullPathName() },
                                               [&] (pid_t tool)
                                               {
                                                   // Assigned on each poll, so the value that stays is
                                                   // from the last one, when the rendering was already
                                                   // seen and the signal not yet sent.
                                                   outputUntouchedWhileRunning = (folder / "out.wav").loadFileAsString() == "an earlier rendering";
                                                   // An assignment, not a comparison: the answer also
                                                   // has to reach the check below, because the wait
                                                   // ends after 20 s even if the file was never seen.
                                                   return rendering = writesAnUnnamedFileIn (tool, folder.get());
                                               },
                                               signal);

        EXPECT_TRUE (rendering) << "the rendering was not seen within 20 s";
        // waitForTool gives 143 both for a tool that exits with that code and for one that SIGTERM
        // ends outright. The message checked below tells the two apart.
        EXPECT_EQ (run.exitCode, exitCode);
        if (signal == SIGKILL)
        {
            EXPECT_EQ (run.errorOutput, "");
        }
        else
        {
            EXPECT_TRUE (isOneLine (run.errorOutput)) << run.errorOutput;
            EXPECT_NE (run.errorOutput.find ("stopped; no output written"), std::string::npos) << run.errorOutput;
        }
        EXPECT_TRUE (outputUntouchedWhileRunning);
        // A file without a name disappears when its last descriptor closes, so even SIGKILL leaves
        // nothing to clean up.
        EXPECT_EQ (folder.fileNames(), filesBefore);
        EXPECT_EQ ((folder / "out.wav").loadFileAsString(), "an earlier rendering");
    }
}

//==============================================================================
juce::MemoryBlock bytesOf (const juce::File& file)
{
    // A missing file gives an empty block, which cannot equal real content.
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

// Raw bytes of a one-track MIDI file at 480 ticks per quarter note and 120 bpm, from its events
// (delta times included); an end-of-track event is added.
void writeMidiBytes (const juce::File& file, std::vector<juce::uint8> events)
{
    // Added before the track length is taken from the size of the vector, because that length
    // counts these four bytes too.
    events.insert (events.end(), { 0x00, 0xff, 0x2f, 0x00 });
    juce::MemoryOutputStream bytes;
    bytes.write ("MThd", 4);
    // The header's length, 6, is a 32-bit field; the three values it covers take 16 bits each,
    // which makes those 6 bytes. No tempo event is written, so the default of 120 bpm holds.
    for (const int value : { 6, 0, 1, 480 })
        value == 6 ? bytes.writeIntBigEndian (value) : bytes.writeShortBigEndian (static_cast<short> (value));
    bytes.write ("MTrk", 4);
    bytes.writeIntBigEndian (static_cast<int> (events.size()));
    bytes.write (events.data(), events.size());
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getDataSize()));
}

TEST_F (SynthRenderToolTest, SystemExclusiveSplitIntoPacketsLeavesTheSongItsLengthAndTheNoteItsEnd)
{
    // Half a second of A3, with a system-exclusive message sent in two packets while it plays.
    writeMidiBytes (folder / "split.mid", { 0x00, 0x90, 57, 100,
                                           0x00, 0xf0, 0x03, 0x43, 0x12, 0x00,
                                           0x0a, 0xf7, 0x02, 0x00, 0xf7,
                                           0x83, 0x56, 0x80, 57, 0x00 });
    const auto run = runRenderTool (renderer, plainSine + juce::StringArray { "--sample-rate", "48000", "--tail", "0.5",
                                                                              (folder / "split.mid").getFullPathName(),
                                                                              (folder / "out.wav").getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.errorOutput;

    const auto output = readWav (folder / "out.wav");
    // Half a second of song and half a second of tail. If the packets were misread, the events
    // after them would shift and the length with them.
    ASSERT_EQ (output.audio.getNumSamples(), 48000);
    EXPECT_GT (peakBetween (output.audio, 0.1, 0.4, 48000.0), 0.05) << "the note sounds";
    // Starts 0.2 s after the note-off. A note-off lost in the packets would leave the note
    // sounding here.
    EXPECT_LT (peakBetween (output.audio, 0.7, 1.0, 48000.0), 1.0e-4) << "and ends with its note-off";
}

TEST_F (SynthRenderToolTest, AStormOfNotesAtOneTickIsRenderedAndAStopIsHonouredAtOnce)
{
    // 400,000 note-ons at the first tick, then a note of ten minutes: rendered in one-sample blocks,
    // long enough to be stopped once the storm is past.
    std::vector<juce::uint8> events;
    // The keys run from 36 to 95 and start over, so each is struck more than 6,600 times, with no
    // note-off in between.
    for (int i = 0; i < 400000; ++i)
        events.insert (events.end(), { 0x00, 0x90, static_cast<juce::uint8> (36 + i % 60), 100 });
    events.insert (events.end(), { 0x00, 0x90, 57, 100, 0xa3, 0x94, 0x00, 0x80, 57, 0x00 });
    writeMidiBytes (folder / "storm.mid", events);

    // Taken once storm.mid is written, so that the song itself is part of the listing.
    const auto filesBefore = folder.fileNames();
    bool rendering = false;
    // The unnamed file is the sign that the song has been read and the rendering has begun; the
    // signal is held back until then.
    const auto run = runRenderToolAndStop (renderer, { "--sample-rate", "8000", "--block-size", "1",
                                                       (folder / "storm.mid").getFullPathName(), (folder / "out.wav").getFullPathName() },
                                           [&] (pid_t tool) { return rendering = writesAnUnnamedFileIn (tool, folder.get()); },
                                           SIGTERM);
    EXPECT_TRUE (rendering) << "the storm was not read within 20 s";
    // A tool still busy with the storm 10 s after the signal would be killed, and the code would
    // be 137.
    EXPECT_EQ (run.exitCode, 143) << run.errorOutput;
    EXPECT_NE (run.errorOutput.find ("stopped; no output written"), std::string::npos) << run.errorOutput;
    EXPECT_EQ (folder.fileNames(), filesBefore);
}

TEST_F (SynthRenderToolTest, StateFromAPipeIsReadAndAFifoWithoutWriterCanBeStopped)
{
    writeMidi (folder / "song.mid", singleNote (60, 1.0));
    juce::StringPairArray highPass;
    highPass.set (ids::filterType, "4");
    writeStateBlock (folder / "hp.state", "TovraKolt", highPass);
    // The rendering from the ordinary file is the reference for the pipe. Both runs use the same
    // song and default settings, so only the way the state arrives differs.
    const auto fromFile = runRenderTool (renderer, { "--state", (folder / "hp.state").getFullPathName(),
                                                     (folder / "song.mid").getFullPathName(), (folder / "file.wav").getFullPathName() });
    ASSERT_EQ (fromFile.exitCode, 0) << fromFile.errorOutput;

    // As a shell's <(cat hp.state) hands it over: a pipe, named /dev/fd/N in the tool.
    juce::MemoryBlock state;
    ASSERT_TRUE ((folder / "hp.state").loadFileAsData (state));
    int ends[2];
    ASSERT_EQ (pipe (ends), 0);
    // Keeps the write end out of child processes: a tool that inherited it would hold its own pipe
    // open and never see the end of the state.
    fcntl (ends[1], F_SETFD, FD_CLOEXEC);
    // The whole state is written before anyone reads, so it has to fit in the pipe's buffer; a
    // larger one would block here.
    ASSERT_EQ (write (ends[1], state.getData(), state.getSize()), static_cast<ssize_t> (state.getSize()));
    // Closed before the tool starts, so that the tool finds the end of the data after the last
    // byte.
    close (ends[1]);
    // The read end has no close-on-exec flag, so the child inherits it under the same number and
    // can open it as /dev/fd/N.
    const auto fromPipe = runRenderTool (renderer, { "--state", "/dev/fd/" + juce::String (ends[0]),
                                                     (folder / "song.mid").getFullPathName(), (folder / "pipe.wav").getFullPathName() });
    close (ends[0]);
    ASSERT_EQ (fromPipe.exitCode, 0) << fromPipe.errorOutput;
    EXPECT_EQ (bytesOf (folder / "pipe.wav"), bytesOf (folder / "file.wav"));

    // A FIFO nobody writes to: the tool waits for a writer until Ctrl-C.
    const auto fifo = folder / "state.fifo";
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto started = juce::Time::getMillisecondCounterHiRes();
    // No rendering appears while the state is still awaited, so writesAnUnnamedFileIn would be no
    // help. Instead the tool gets 500 ms to reach the FIFO.
    const auto stopped = runRenderToolAndStop (renderer, { "--state", fifo.getFullPathName(), (folder / "song.mid").getFullPathName(),
                                                           (folder / "out.wav").getFullPathName() },
                                               [&] (pid_t) { return juce::Time::getMillisecondCounterHiRes() - started > 500.0; }, SIGINT);
    // 128 + 2 for SIGINT. A tool that stayed blocked in the FIFO would be killed after 10 s and
    // give 137.
    EXPECT_EQ (stopped.exitCode, 130) << stopped.errorOutput;
    EXPECT_NE (stopped.errorOutput.find ("stopped; no output written"), std::string::npos) << stopped.errorOutput;
    EXPECT_FALSE ((folder / "out.wav").exists());
}


TEST_F (SynthRenderToolTest, OutputThatIsAnInputUnderAnyNameIsRefusedAndLeftIntact)
{
    writeMidi (folder / "song.mid", singleNote (60, 1.0));
    // Kept from before the runs, to show that no refused run touches the inputs.
    const auto song = bytesOf (folder / "song.mid");
    {
        TovraKoltAudioProcessor processor;
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        ASSERT_TRUE ((folder / "sound.state").replaceWithData (state.getData(), state.getSize()));
    }
    const auto state = bytesOf (folder / "sound.state");
    // The path "sub/../song.mid" resolves only if `sub` exists.
    ASSERT_TRUE ((folder / "sub").createDirectory());
    // The argument is the link to create: link.wav points to song.mid.
    ASSERT_TRUE ((folder / "song.mid").createSymbolicLink (folder / "link.wav", true));
    // A hard link is a second name of equal standing: neither comparing paths nor following links
    // reveals it, only the identity of the file itself.
    ASSERT_EQ (link ((folder / "song.mid").getFullPathName().toRawUTF8(), (folder / "hard.wav").getFullPathName().toRawUTF8()), 0);

    const auto path = [this] (const char* name) { return (folder / name).getFullPathName(); };
    // The scale and map rows pass a state and a song where tuning files belong. They still expect
    // the "same file" message, so the tool has to compare the files before it looks into them.
    // expectEachRefused does not fit here, as the outputs are the inputs themselves and not
    // out.wav.
    const struct
    {
        const char* what;
        juce::StringArray arguments;
        const char* mentions;
    } cases[] = {
        { "the same name", { path ("song.mid"), path ("song.mid") }, "is the same file as IN" },
        { "another spelling", { path ("song.mid"), path ("sub") + "/../song.mid" }, "is the same file as IN" },
        { "a symbolic link to IN", { path ("song.mid"), path ("link.wav") }, "is the same file as IN" },
        { "a hard link to IN", { path ("song.mid"), path ("hard.wav") }, "is the same file as IN" },
        { "the state file", { "--state", path ("sound.state"), path ("song.mid"), path ("sound.state") }, "is the same file as --state" },
        { "the scale", { "--scale", path ("sound.state"), path ("song.mid"), path ("sound.state") }, "is the same file as --scale" },
        { "the keyboard map", { "--scale", path ("song.mid"), "--keymap", path ("sound.state"), path ("song.mid"), path ("sound.state") },
          "is the same file as --keymap" },
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE (row.what);
        const auto run = runRenderTool (renderer, row.arguments);
        EXPECT_EQ (run.exitCode, 2);
        EXPECT_TRUE (isOneLine (run.errorOutput)) << run.errorOutput;
        EXPECT_NE (run.errorOutput.find (row.mentions), std::string::npos) << run.errorOutput;
        EXPECT_EQ (bytesOf (folder / "song.mid"), song);
        EXPECT_EQ (bytesOf (folder / "sound.state"), state);
        // Writing a new file over the name would have turned the link into a regular file.
        EXPECT_TRUE ((folder / "link.wav").isSymbolicLink());
    }
}

TEST_F (SynthRenderToolTest, OutputThroughASymbolicLinkReplacesTheTargetAndKeepsTheLink)
{
    writeMidi (folder / "song.mid", singleNote (60, 0.25));
    ASSERT_TRUE ((folder / "target.wav").replaceWithText ("an earlier rendering"));
    // link.wav points to target.wav, whose text stands for an earlier rendering.
    ASSERT_TRUE ((folder / "target.wav").createSymbolicLink (folder / "link.wav", true));

    const auto run = runRenderTool (renderer, { "--tail", "0", (folder / "song.mid").getFullPathName(), (folder / "link.wav").getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.errorOutput;
    // Renaming a finished file onto the given path would replace the link and leave the old text
    // in the target; this check and the next rule that out.
    EXPECT_TRUE ((folder / "link.wav").isSymbolicLink());
    // A quarter of a quarter note is 120 ticks, 0.125 s; at 48000 Hz without a tail that makes
    // 6000 samples.
    EXPECT_EQ (readWav (folder / "target.wav").audio.getNumSamples(), 6000);
}

// The same rendering written to a regular file, for comparison.
class SynthStreamOutputTest : public SynthRenderToolTest
{
protected:
    // Runs before each test of this class. A fatal failure here skips the test body, so the tests
    // can rely on `reference`.
    void SetUp() override
    {
        writeMidi (folder / "song.mid", singleNote (62, 0.5));
        const auto run = runRenderTool (renderer, withFiles ((folder / "song.mid").getFullPathName(), (folder / "reference.wav").getFullPathName()));
        ASSERT_EQ (run.exitCode, 0) << run.errorOutput;
        reference = bytesOf (folder / "reference.wav");
        // 0.75 s at 22050 Hz, two channels of 3 bytes, come to about 99,000 bytes; the bound
        // merely rules out an empty or header-only file.
        ASSERT_GT (reference.getSize(), 10000u);
    }

    // One set of options for the reference and the stream runs. Their bytes are compared, so a
    // change of rate, depth or tail has to reach both.
    static juce::StringArray withFiles (const juce::String& in, const juce::String& out)
    {
        return { "--sample-rate", "22050", "--bits", "24", "--tail", "0.5", in, out };
    }

    juce::MemoryBlock reference;
};

TEST_F (SynthStreamOutputTest, ExistingFifoIsWrittenIntoNotReplaced)
{
    const auto fifo = folder / "out.fifo";
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    juce::MemoryBlock received;
    // Opening a FIFO for writing waits for a reader, and its buffer is small, so someone has to
    // read while the tool runs.
    std::thread reader ([&]
    {
        juce::FileInputStream stream (fifo);
        stream.readIntoMemoryBlock (received);
    });
    const auto run = runRenderTool (renderer, withFiles ((folder / "song.mid").getFullPathName(), fifo.getFullPathName()));
    // `received` belongs to the thread until here. The reading ends when the tool closes its end
    // of the FIFO.
    reader.join();

    ASSERT_EQ (run.exitCode, 0) << run.errorOutput;
    struct stat status {};
    ASSERT_EQ (stat (fifo.getFullPathName().toRawUTF8(), &status), 0);
    // stat sees what now stands under the name: a file renamed over it would be a regular one.
    EXPECT_TRUE (S_ISFIFO (status.st_mode)) << "the FIFO was replaced";
    // A FIFO cannot be rewound, so the WAV header has to carry the final sizes from the start for
    // the bytes to match.
    EXPECT_EQ (received, reference) << "the WAV read from the FIFO is the one written to a file";
}

TEST_F (SynthStreamOutputTest, DeviceIsWrittenIntoNotReplaced)
{
    // A null device of our own, so that a fault cannot replace the system's /dev/null.
    if (geteuid() != 0)
        GTEST_SKIP() << "making a device node needs root";
    const auto device = folder / "null";
    // Major 1, minor 3 is the null device on Linux, so what the tool writes is discarded.
    ASSERT_EQ (mknod (device.getFullPathName().toRawUTF8(), S_IFCHR | 0666, makedev (1, 3)), 0);

    const auto run = runRenderTool (renderer, withFiles ((folder / "song.mid").getFullPathName(), device.getFullPathName()));
    ASSERT_EQ (run.exitCode, 0) << run.errorOutput;
    struct stat status {};
    ASSERT_EQ (stat (device.getFullPathName().toRawUTF8(), &status), 0);
    EXPECT_TRUE (S_ISCHR (status.st_mode)) << "the device node was replaced";
    // Shows that it is still the same kind of device, not just some character device.
    EXPECT_EQ (status.st_rdev, makedev (1, 3));
}

TEST_F (SynthStreamOutputTest, DashReadsStandardInputAndWritesStandardOutput)
{
    const auto piped = folder / "piped.wav";
    // The dashes are for the tool; the braces tell spawnTool to connect its standard input to
    // song.mid and its standard output to piped.wav.
    const auto run = runRenderTool (renderer, withFiles ("-", "-"), { folder / "song.mid", piped });
    ASSERT_EQ (run.exitCode, 0) << run.errorOutput;
    // With the WAV on standard output, a successful run still says nothing on stderr.
    EXPECT_EQ (run.errorOutput, "");
    EXPECT_EQ (bytesOf (piped), reference);
}

TEST_F (SynthRenderToolTest, Utf8FileNamesWorkInArgumentsMessagesAndOutputNames)
{
    // The final "e" is written as \x65, because a plain one after \xa9 would be read as a further
    // hex digit of the same escape.
    const auto input = folder.get().getChildFile (juce::CharPointer_UTF8 ("entr\xc3\xa9\x65.mid"));
    const auto output = folder.get().getChildFile (juce::CharPointer_UTF8 ("sortie \xe8\xbe\x93\xe5\x87\xba.wav"));
    writeMidi (input, singleNote (60, 0.25));

    const auto run = runRenderTool (renderer, { "--tail", "0", input.getFullPathName(), output.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.errorOutput;
    EXPECT_EQ (readWav (output).audio.getNumSamples(), 6000);
    // Looks the name up in the directory itself, so a file written under a differently encoded
    // name would not pass.
    EXPECT_TRUE (folder.fileNames().contains (output.getFileName())) << folder.fileNames().joinIntoString (", ");

    const auto missing = folder.get().getChildFile (juce::CharPointer_UTF8 ("manqu\xc3\xa9\x65.mid"));
    const auto failed = runRenderTool (renderer, { missing.getFullPathName(), output.getFullPathName() });
    EXPECT_EQ (failed.exitCode, 1);
    // The message has to hold the path byte for byte, with its UTF-8 neither escaped nor replaced.
    EXPECT_NE (failed.errorOutput.find (missing.getFullPathName().toStdString()), std::string::npos) << failed.errorOutput;
}

TEST_F (SynthRenderToolTest, VersionIsPrintedWithTheToolsName)
{
    // The empty first entry is juce::File(), which spawnTool turns into /dev/null; standard output
    // goes to version.txt.
    const auto run = runRenderTool (renderer, { "--version" }, { {}, folder / "version.txt" });
    EXPECT_EQ (run.exitCode, 0);
    // Asks for at least one character on each side of a dot, as in "tovrakolt-render 1.2", and for
    // the line break at the end, so a new version number needs no change here.
    EXPECT_TRUE ((folder / "version.txt").loadFileAsString().matchesWildcard ("tovrakolt-render ?*.?*\n", false))
        << (folder / "version.txt").loadFileAsString();
}

TEST_F (SynthRenderToolTest, StateHoldingNonFiniteValuesSoundsLikeTheSettingsItCouldNotChange)
{
    writeMidi (folder / "song.mid", singleNote (57, 1.0));
    const auto renderWith = [this] (const juce::StringArray& options)
    {
        const auto run = runRenderTool (renderer, options + juce::StringArray { "--tail", "0.5", (folder / "song.mid").getFullPathName(),
                                                                                (folder / "out.wav").getFullPathName() });
        EXPECT_EQ (run.exitCode, 0) << run.errorOutput;
        return readWav (folder / "out.wav").audio;
    };

    juce::StringPairArray nanValues, infValues;
    {
        // Asked for its list of parameters, so that a newly added one is covered without a change
        // here.
        TovraKoltAudioProcessor processor;
        for (auto* parameter : processor.getParameters())
        {
            const auto id = dynamic_cast<juce::RangedAudioParameter*> (parameter)->paramID;
            nanValues.set (id, "nan");
            // Both signs in one state: IDs beginning with "f_" get minus infinity, the others plus
            // infinity.
            infValues.set (id, id.startsWith ("f_") ? "-inf" : "inf");
        }
    }
    writeStateBlock (folder / "nan.state", "TovraKolt", nanValues);
    writeStateBlock (folder / "inf.state", "TovraKolt", infValues);

    // No state at all: the defaults are what the NaN state must leave in place.
    const auto plain = renderWith ({});
    const auto withNan = renderWith ({ "--state", (folder / "nan.state").getFullPathName() });
    const auto withInf = renderWith ({ "--state", (folder / "inf.state").getFullPathName() });

    ASSERT_EQ (withNan.getNumSamples(), plain.getNumSamples());
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < plain.getNumSamples(); ++i)
        {
            ASSERT_EQ (withNan.getSample (channel, i), plain.getSample (channel, i)) << "sample " << i;
            // Unlike NaN, infinity is not required to leave the setting alone, so the sound may
            // differ; it just has to stay finite.
            ASSERT_TRUE (std::isfinite (withInf.getSample (channel, i))) << "sample " << i;
        }
    // Two silent renderings would also be equal, so the plain one has to be heard.
    EXPECT_GT (plain.getMagnitude (0, plain.getNumSamples()), 0.05f);
}

TEST_F (SynthRenderToolTest, HelpExplainsHowOctaveValuesAreRead)
{
    juce::ChildProcess process;
    ASSERT_TRUE (process.start (juce::StringArray { renderer, "--help" }, juce::ChildProcess::wantStdOut));
    // Reads until the tool closes its output, so the wait that follows is short and serves to get
    // the exit code.
    const auto help = process.readAllProcessOutput();
    process.waitForProcessToFinish (10000);
    EXPECT_EQ (process.getExitCode(), 0u);
    // The items are -2, -1, 0, +1 and +2. A value is first matched against their texts: "0" is the
    // item at index 2. "1" matches none, since the item is spelled "+1", and so counts as index 1,
    // which is "-1". The text is searched with its line break, so wrapping the help differently
    // fails here.
    EXPECT_TRUE (help.contains ("o1_oct_a=0 is the item\n\"0\" (index 2), o1_oct_a=1 is index 1, the item \"-1\"")) << help;
    EXPECT_TRUE (help.contains ("f_cut      Filter Cutoff: 20 .. 20000, default 250")) << help;
    EXPECT_TRUE (help.contains ("--scale FILE.scl   play in the tuning of a Scala scale")) << help;
}
//==============================================================================
// A controller at the start of the MIDI file and --map give the parameter the value the controller
// stands for, as --set would: the renders are the same sample for sample.
struct MappedController
{
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    int controller, value;
    const char* id;
    juce::String setting; // the same value as --set takes it
};

// GoogleTest finds this through the namespace of the type and prints the name on a failure;
// without it the bytes of the struct would be shown.
void PrintTo (const MappedController& c, std::ostream* out) { *out << c.name; }

// Nine significant digits bring a float back exactly, so --set gets the same value that the
// controller stands for: 64 / 127 becomes 0.503937 and three more digits.
juce::String plainNumber (float value) { return juce::String::formatted ("%.9g", static_cast<double> (value)); }

// 127 is the top of the travel, so it has to reach the top of the range whatever the curve
// between: 20000 for f_cut and the last item, "+2", for the octave.
const MappedController synthControllers[] = {
    { "NumberHalfway", 20, 64, "osc_mix", plainNumber (64.0f / 127.0f) },
    { "SkewedNumberAtTheTop", 21, 127, "f_cut", "20000" },
    { "ChoiceByShareOfTheTravel", 74, 80, "f_type", "BP" },
    { "OctaveAtTheTop", 30, 127, "o1_oct_a", "+2" },
};

// Adds the parameter to the ordinary fixture, so the folder and the JUCE set-up come with it.
class SynthMappedControllerTest : public SynthRenderToolTest,
                                  public ::testing::WithParamInterface<MappedController>
{
};

TEST_P (SynthMappedControllerTest, MapRendersAsSetOfTheControllersValue)
{
    const auto& c = GetParam();
    auto track = singleNote (57, 2.0);
    // Sent on channel 3 while the note plays on channel 1, so the mapping must not depend on the
    // channel. addEvent puts it after the note-on of the same tick; it still has to count from the
    // first sample, as --set does.
    track.addEvent (juce::MidiMessage::controllerEvent (3, c.controller, c.value), 0.0);
    track.updateMatchedPairs();
    writeMidi (folder / "played.mid", track);

    // The two oscillators get different waves, so a change in their mix can be heard, and their
    // harmonics give the filter something to act on.
    const juce::StringArray saws { "--set", "o1_wave_a=saw", "--set", "o2_wave_a=square", "--set", "f_depth=0" };
    const auto render = [&] (const juce::StringArray& options, const char* name)
    {
        const auto output = folder / name;
        const auto run = runRenderTool (renderer, saws + options + juce::StringArray { (folder / "played.mid").getFullPathName(),
                                                                                       output.getFullPathName() });
        EXPECT_EQ (run.exitCode, 0) << run.errorOutput;
        return readWav (output).audio;
    };

    const auto mapped = render ({ "--map", juce::String (c.controller) + "=" + c.id }, "mapped.wav");
    const auto set = render ({ "--set", juce::String (c.id) + "=" + c.setting }, "set.wav");
    // The same song with the controller in it but nothing mapped: what is left is the sound the
    // mapping has to change.
    const auto unmapped = render ({}, "unmapped.wav");

    ASSERT_EQ (mapped.getNumSamples(), set.getNumSamples());
    ASSERT_GT (mapped.getNumSamples(), 0);
    // Counted instead of asserted per sample, so a failure reports one number for the whole
    // rendering.
    int differences = 0, changes = 0;
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < mapped.getNumSamples(); ++i)
        {
            differences += mapped.getSample (channel, i) != set.getSample (channel, i) ? 1 : 0;
            changes += mapped.getSample (channel, i) != unmapped.getSample (channel, i) ? 1 : 0;
        }
    EXPECT_EQ (differences, 0);
    // Without this, a controller value that happened to equal the default would pass even if --map
    // did nothing.
    EXPECT_GT (changes, 0) << "the controller made no difference to the sound";
}

// Names each instance after its row, so a failure ends in "/OctaveAtTheTop" and not in an index.
INSTANTIATE_TEST_SUITE_P (NumbersAndChoices, SynthMappedControllerTest, ::testing::ValuesIn (synthControllers),
                          [] (const auto& instance) { return std::string (instance.param.name); });

TEST_F (SynthRenderToolTest, MappingsOfAStateApplyAndBadMappingsAreWrongCommandLines)
{
    {
        TovraKoltAudioProcessor processor;
        // The mapping is made in the processor and reaches the tool only through the saved state;
        // no --map is given below.
        processor.getPlayerTools().midiLearn.map (21, ids::filterCutoff);
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        ASSERT_TRUE ((folder / "learned.state").replaceWithData (block.getData(), block.getSize()));
    }
    auto track = singleNote (57, 1.0);
    // Value 0 is the bottom of the travel, and f_cut runs from 20 to 20000, so the state's mapping
    // has to sound like --set f_cut=20.
    track.addEvent (juce::MidiMessage::controllerEvent (1, 21, 0), 0.0);
    track.updateMatchedPairs();
    writeMidi (folder / "played.mid", track);

    const auto render = [&] (const juce::StringArray& options, const char* name)
    {
        const auto output = folder / name;
        const auto run = runRenderTool (renderer, options + juce::StringArray { (folder / "played.mid").getFullPathName(),
                                                                                output.getFullPathName() });
        EXPECT_EQ (run.exitCode, 0) << run.errorOutput;
        return readWav (output).audio;
    };
    const auto fromState = render ({ "--state", (folder / "learned.state").getFullPathName() }, "state.wav");
    // The controller is in this song too, but without the state it is not mapped and leaves f_cut
    // alone.
    const auto set = render ({ "--set", "f_cut=20" }, "set.wav");
    ASSERT_EQ (fromState.getNumSamples(), set.getNumSamples());
    for (int i = 0; i < set.getNumSamples(); ++i)
        ASSERT_EQ (fromState.getSample (0, i), set.getSample (0, i)) << "sample " << i;

    // The renderings above went to state.wav and set.wav because out.wav must not exist when this
    // starts. 128 is the first number past the range, and "-1=f_cut" has to be taken as the value
    // of --map even though it begins with a dash.
    expectEachRefused (renderer, folder, {
        { "controller above 127", { "--map", "128=f_cut", "@played.mid", "@out.wav" }, "from 0 to 127, got \"128\"", 2 },
        { "negative controller", { "--map", "-1=f_cut", "@played.mid", "@out.wav" }, "from 0 to 127, got \"-1\"", 2 },
        { "controller not a number", { "--map", "mod=f_cut", "@played.mid", "@out.wav" }, "from 0 to 127, got \"mod\"", 2 },
        { "unknown ID", { "--map", "74=cutoff", "@played.mid", "@out.wav" }, "unknown parameter ID \"cutoff\"; valid IDs: o1_wave_a", 2 },
        { "no ID", { "--map", "74", "@played.mid", "@out.wav" }, "--map needs CC=ID", 2 },
    });
}

} // namespace
} // namespace tovrakolt::test
