/*
 * Makes drum bursts, steady noise, tones, MIDI notes and state files in a scratch folder, runs the
 * effect renderer on them as a child process and judges it by exit code, error text and the audio
 * or bytes it wrote. The simple cases go through the fixture's render(), which demands a silent
 * success; those that expect a warning or a refusal call the runner directly. The stream fixture
 * adds a FIFO fed by a background thread, so that input can arrive late, stop early or run on too
 * long. Many checks compare two renders sample for sample, so they rely on the renderer giving
 * equal output for equal input.
 */
#include "tests/helpers/Signals.h"
#include "tests/tools/RenderToolRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// End to end: the real tovrakoltfx-render executable on real WAV, MIDI and state files.
namespace tovrakolt::test
{
namespace
{
const juce::String renderer = TOVRAKOLTFX_RENDER_PATH;
constexpr double rate = 44100.0; // not the renderers' default rate: the input's own rate must be kept

// Rounds instead of truncating, because a product such as 0.15 * 44100 may land just below its
// whole number and would lose a sample. Buffer lengths, note positions and expected sample counts
// go through here, so they agree exactly: at (0.5) is 22050.
int at (double seconds) { return static_cast<int> (std::lround (seconds * rate)); }

// Takes the first list by value, so the shared constant lists stay as they are. Order is kept,
// which matters when an option is given twice: a test appends env_on=off to a list that already
// holds env_on=on and counts on the later one.
juce::StringArray operator+ (juce::StringArray first, const juce::StringArray& second)
{
    first.addArray (second);
    return first;
}

// A low filter that a full envelope opens by three octaves, with a short decay to nothing.
const juce::StringArray closedFilterWithFastEnvelope {
    "--set", "f_cut=150", "--set", "f_res=0", "--set", "f_type=LP24", "--set", "env_on=on",
    "--set", "env_atk=0.001", "--set", "env_dcy=0.08", "--set", "env_sus=0", "--set", "env_rel=0.05",
    "--set", "env_amt=1",
};

// Each burst lasts 0.15 s, so 0.35 s of silence lies between hits and the last one ends at 1.9 s,
// inside the 2 s buffer. A later time or a longer burst would write past the end.
const double hitTimes[] = { 0.25, 0.75, 1.25, 1.75 };

// Decaying noise bursts, like a drum hit every half second; 2 s long.
juce::AudioBuffer<float> drumHits (int numChannels)
{
    juce::AudioBuffer<float> audio (numChannels, at (2.0));
    audio.clear();
    const auto noise = whiteNoise (static_cast<std::size_t> (at (0.15)), 7u, 0.8f);
    // Every hit and every channel gets the same samples, which the mono against stereo comparison
    // needs. The level falls by a factor of e every 30 ms, so at the burst's end, five such spans
    // on, it is down to about 0.7 % and stops without an audible step.
    for (const auto hit : hitTimes)
        for (int i = 0; i < static_cast<int> (noise.size()); ++i)
            for (int channel = 0; channel < numChannels; ++channel)
                audio.setSample (channel, at (hit) + i, noise[static_cast<std::size_t> (i)] * std::exp (-static_cast<float> (i) / (0.03f * static_cast<float> (rate))));
    return audio;
}

// Looks at the first channel only. The stretch must lie inside the buffer, as nothing here checks
// it. Its length is the difference of two rounded positions, so neighbouring stretches meet
// without a gap or an overlap.
double brightnessBetween (const juce::AudioBuffer<float>& audio, double fromSeconds, double toSeconds)
{
    return brightness (audio.getReadPointer (0) + at (fromSeconds), static_cast<std::size_t> (at (toSeconds) - at (fromSeconds)));
}

// GoogleTest builds a new fixture for each test, so each one works with its own folder object and
// its own set of files.
class EffectRenderToolTest : public ::testing::Test
{
protected:
    ScratchFolder folder;

    // Each call overwrites the same out.wav, so the audio is read into memory before returning and
    // a test can hold several renders at once. The checks are EXPECT because GoogleTest's ASSERT
    // macros cannot be used in a function that returns a value. Any text on standard error fails
    // the test, so runs that should warn cannot use this.
    WavContents render (const juce::StringArray& options, const char* input)
    {
        const auto output = folder / "out.wav";
        const auto run = runRenderTool (renderer, options + juce::StringArray { (folder / input).getFullPathName(),
                                                                                output.getFullPathName() });
        EXPECT_EQ (run.exitCode, 0) << run.errorOutput;
        EXPECT_EQ (run.errorOutput, "");
        return readWav (output);
    }
};

TEST_F (EffectRenderToolTest, AutoModeOpensTheFilterOnEveryHit)
{
    writeWav (folder / "drums.wav", drumHits (2), rate, 24);

    // A 20 ms follower fall lets the gate close in the gaps, so that every hit triggers anew.
    const auto options = closedFilterWithFastEnvelope + juce::StringArray { "--tail", "0.5", "--set", "env_rtg=20" };
    const auto opened = render (options, "drums.wav");
    // The same options but for the envelope, so a difference in brightness can only come from the
    // envelope's movement of the filter.
    const auto closed = render (options + juce::StringArray { "--set", "env_on=off" }, "drums.wav");

    EXPECT_EQ (opened.sampleRate, rate);
    EXPECT_EQ (opened.audio.getNumChannels(), 2);
    EXPECT_EQ (opened.audio.getNumSamples(), at (2.5)); // the input and the tail

    for (const auto hit : hitTimes)
    {
        SCOPED_TRACE (hit);
        // 30 ms is well inside the 80 ms decay, so the filter is still open during the
        // measurement. A longer stretch would average in the part where it has closed again.
        const auto withEnvelope = brightnessBetween (opened.audio, hit, hit + 0.03);
        const auto without = brightnessBetween (closed.audio, hit, hit + 0.03);
        EXPECT_GT (withEnvelope, 2.0 * without);
    }
}

TEST_F (EffectRenderToolTest, MidiModeOpensTheFilterAtEachNoteAsDeepAsItsVelocity)
{
    // Steady noise, so any change of brightness comes from the envelope alone.
    const auto noise = whiteNoise (static_cast<std::size_t> (at (2.0)), 3u, 0.3f);
    juce::AudioBuffer<float> steady (2, at (2.0));
    for (int channel = 0; channel < 2; ++channel)
        steady.copyFrom (channel, 0, noise.data(), at (2.0));
    writeWav (folder / "noise.wav", steady, rate);

    // 120 bpm, 480 ticks per quarter: a loud note at 0.5 s and a soft one at 1.4 s, 0.1 s each.
    juce::MidiMessageSequence notes;
    // The tempo is in microseconds per quarter note: 500000 makes 480 ticks last 0.5 s. Tick 576
    // is therefore 0.6 s and tick 1344 is 1344 / 480 * 0.5 = 1.4 s, the times used in the checks
    // below.
    notes.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0.0);
    notes.addEvent (juce::MidiMessage::noteOn (1, 60, static_cast<juce::uint8> (127)), 480.0);
    notes.addEvent (juce::MidiMessage::noteOff (1, 60), 576.0);
    notes.addEvent (juce::MidiMessage::noteOn (1, 64, static_cast<juce::uint8> (40)), 1344.0);
    notes.addEvent (juce::MidiMessage::noteOff (1, 64), 1440.0);
    writeMidi (folder / "notes.mid", notes);

    const auto options = closedFilterWithFastEnvelope + juce::StringArray { "--set", "env_midi=on", "--tail", "0" };
    const auto followed = render (options + juce::StringArray { "--midi", (folder / "notes.mid").getFullPathName() }, "noise.wav");
    // Without a MIDI file no note triggers the envelope, so this is the sound of the filter at
    // rest and the baseline for the comparisons below.
    const auto unplayed = render (options, "noise.wav");
    ASSERT_EQ (followed.audio.getNumSamples(), at (2.0));
    ASSERT_EQ (unplayed.audio.getNumSamples(), at (2.0));

    // Nothing changes before the first note-on, and the change starts on its sample.
    int firstDifference = -1;
    // Stops at the first sample that differs. If the renders are identical the result stays -1 and
    // the check below fails, so an envelope that never opens cannot pass.
    for (int i = 0; i < followed.audio.getNumSamples() && firstDifference < 0; ++i)
        if (followed.audio.getSample (0, i) != unplayed.audio.getSample (0, i))
            firstDifference = i;
    EXPECT_EQ (firstDifference, at (0.5));

    // Dividing by the same stretch of the unplayed render cancels the noise's own variation from
    // one stretch to the next, which leaves the envelope's effect alone.
    const auto loud = brightnessBetween (followed.audio, 0.5, 0.53) / brightnessBetween (unplayed.audio, 0.5, 0.53);
    const auto soft = brightnessBetween (followed.audio, 1.4, 1.43) / brightnessBetween (unplayed.audio, 1.4, 1.43);
    // Begins 0.5 s after the first note-off at 0.6 s, long after the 80 ms decay and 50 ms release
    // are over, and ends before the second note at 1.4 s.
    const auto between = brightnessBetween (followed.audio, 1.1, 1.35) / brightnessBetween (unplayed.audio, 1.1, 1.35);
    EXPECT_GT (loud, 2.0);
    EXPECT_GT (soft, 1.2);
    EXPECT_LT (soft, 0.8 * loud);
    EXPECT_NEAR (between, 1.0, 0.02) << "the filter closes again after each note";
}

// The synced LFO follows --tempo, and the song starts with the input: a square wave one cycle per
// quarter note opens the filter on every beat from the first sample on.
TEST_F (EffectRenderToolTest, TheSyncedLfoPlaysInTheGivenTempoFromTheInputsStart)
{
    // The tone lies above the 1 kHz cutoff set below, so the filter holds it down at rest and its
    // level shows when the LFO opens the filter.
    const auto tone = sine (2000.0f, static_cast<float> (rate), static_cast<std::size_t> (at (4.0)), 0.5f);
    juce::AudioBuffer<float> steady (2, at (4.0));
    for (int channel = 0; channel < 2; ++channel)
        steady.copyFrom (channel, 0, tone.data(), at (4.0));
    writeWav (folder / "tone.wav", steady, rate);

    const juce::StringArray synced { "--tail", "0", "--set", "f_cut=1000", "--set", "f_res=0", "--set", "lfo_shape=square",
                                     "--set", "lfo_sync=on", "--set", "lfo_div=1/4", "--set", "lfo_depth=2" };
    for (const auto tempo : { 120.0, 90.0, 172.0 })
    {
        SCOPED_TRACE (tempo);
        // At 120 bpm the option is left out, so that pass also checks the default tempo. At 172
        // bpm a beat is about 15383.7 samples, which covers beats that do not fall on whole
        // samples.
        const auto options = tempo == 120.0 ? synced : synced + juce::StringArray { "--tempo", juce::String (tempo) };
        const auto out = render (options, "tone.wav");
        std::vector<float> left (out.audio.getReadPointer (0), out.audio.getReadPointer (0) + out.audio.getNumSamples());

        constexpr std::size_t frame = 22; // half a millisecond
        const auto levels = frameLevels (left, frame);
        const auto highest = *std::max_element (levels.begin(), levels.end());
        const auto rises = risingCrossings (levels, 0.5 * highest, 0.1 * highest);
        const double beat = 60.0 / tempo;
        // At 120 bpm 4 s hold 8 beats and at least 6 rises are wanted; the slack of two is for
        // beats at the edges, such as the one at time zero, which has nothing quieter before it.
        // This check also keeps the loop below from passing on an empty list.
        EXPECT_GE ((double) rises.size(), 4.0 / beat - 2.0);
        for (const auto rise : rises)
        {
            // On a beat counted from the input's start, after it by no more than the filter takes to open.
            const double time = rise * frame / rate;
            // The signed distance to the nearest beat: with a beat of 0.5 s, a rise at 1.001 s
            // gives 1.001 - 2 * 0.5 = +0.001 s, and one at 0.999 s gives -0.001 s.
            const double sinceBeat = time - std::round (time / beat) * beat;
            // A frame of 22 samples lasts 0.499 ms, so the tolerance before the beat is just over
            // one step of the measured levels.
            EXPECT_GT (sinceBeat, -0.0006) << "a rise at " << time << " s";
            EXPECT_LT (sinceBeat, 0.003) << "a rise at " << time << " s";
        }
    }
}

TEST_F (EffectRenderToolTest, MonoInputIsFedToBothChannelsLikeTheSameSignalInStereo)
{
    writeWav (folder / "mono.wav", drumHits (1), rate);
    writeWav (folder / "stereo.wav", drumHits (2), rate);
    const juce::StringArray options { "--set", "h_wet=0.5", "--set", "env_on=on", "--tail", "0.25" };

    const auto fromMono = render (options, "mono.wav");
    const auto fromStereo = render (options, "stereo.wav");

    ASSERT_EQ (fromMono.audio.getNumChannels(), 2);
    ASSERT_EQ (fromMono.audio.getNumSamples(), at (2.25));
    ASSERT_EQ (fromStereo.audio.getNumSamples(), at (2.25));
    // Two silent renders would also be equal, so this makes sure that there is sound to compare.
    EXPECT_GT (fromMono.audio.getMagnitude (0, 0, at (2.0)), 0.05f);
    // ASSERT ends the test at the first mismatch; EXPECT could print a failure for each of nearly
    // 200000 samples.
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < fromMono.audio.getNumSamples(); ++i)
            ASSERT_EQ (fromMono.audio.getSample (channel, i), fromStereo.audio.getSample (channel, i))
                << "channel " << channel << ", sample " << i;
}

TEST_F (EffectRenderToolTest, WavHoldingLessThanItsHeaderSaysIsRenderedAsFarAsItGoesWithAWarning)
{
    writeWav (folder / "honest.wav", drumHits (2), rate, 16);
    juce::MemoryBlock bytes;
    ASSERT_TRUE ((folder / "honest.wav").loadFileAsData (bytes));

    // The same file with its data size set to almost 4 GB.
    auto* data = static_cast<char*> (bytes.getData());
    const auto dataChunk = static_cast<size_t> (std::search (data, data + bytes.getSize(), "data", "data" + 4) - data);
    ASSERT_LT (dataChunk, bytes.getSize());
    // The size field follows the four-byte tag, lowest byte first. The bytes f0 ff ff ff read as
    // 4294967280, and at 4 bytes per 16-bit stereo frame that is 1073741820 frames, the number the
    // warning below must name.
    for (int i = 0; i < 4; ++i)
        data[dataChunk + 4 + static_cast<size_t> (i)] = static_cast<char> (i == 0 ? 0xf0 : 0xff);
    ASSERT_TRUE ((folder / "claims4gb.wav").replaceWithData (bytes.getData(), bytes.getSize()));

    const juce::StringArray options { "--set", "h_wet=0.5", "--tail", "0.25" };
    const auto honest = render (options, "honest.wav");
    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto run = runRenderTool (renderer, options + juce::StringArray { (folder / "claims4gb.wav").getFullPathName(),
                                                                            (folder / "out.wav").getFullPathName() });
    // The promised frames would be more than six hours of audio, so a tool that rendered them all
    // as silence would be caught by its running time.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 20000.0);

    ASSERT_EQ (run.exitCode, 0) << run.errorOutput;
    EXPECT_TRUE (isOneLine (run.errorOutput)) << run.errorOutput;
    EXPECT_NE (run.errorOutput.find ("warning: " + (folder / "claims4gb.wav").getFullPathName().toStdString()
                                     + ": the header promises 1073741820 sample frames but the file holds only "
                                     + std::to_string (at (2.0))),
               std::string::npos)
        << run.errorOutput;

    const auto truncated = readWav (folder / "out.wav");
    ASSERT_EQ (truncated.audio.getNumSamples(), at (2.25));
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < truncated.audio.getNumSamples(); ++i)
            ASSERT_EQ (truncated.audio.getSample (channel, i), honest.audio.getSample (channel, i)) << i;
}

TEST_F (EffectRenderToolTest, RunsInAPipeFromStandardInputToStandardOutput)
{
    writeWav (folder / "in.wav", drumHits (1), rate, 24);
    const juce::StringArray options { "--set", "h_wet=0.5", "--set", "env_on=on", "--tail", "0.1", "--bits", "16" };
    // Only the file it leaves is of interest: out.wav is the reference for the piped run.
    render (options, "in.wav");
    juce::MemoryBlock reference;
    ASSERT_TRUE ((folder / "out.wav").loadFileAsData (reference));

    const auto run = runRenderTool (renderer, options + juce::StringArray { "-", "-" }, { folder / "in.wav", folder / "piped.wav" });
    ASSERT_EQ (run.exitCode, 0) << run.errorOutput;
    EXPECT_EQ (run.errorOutput, "");
    juce::MemoryBlock piped;
    ASSERT_TRUE ((folder / "piped.wav").loadFileAsData (piped));
    // Compares whole files, so the header must match as well as the samples.
    EXPECT_EQ (piped, reference);
}

//==============================================================================
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

// Where a WAV file's data chunk begins (its "data" tag).
std::size_t dataChunkOf (const juce::MemoryBlock& wav)
{
    const auto* bytes = static_cast<const char*> (wav.getData());
    return static_cast<std::size_t> (std::search (bytes, bytes + wav.getSize(), "data", "data" + 4) - bytes);
}

// The WAV bytes with the RIFF size and the data chunk's size field set.
juce::MemoryBlock withSizes (juce::MemoryBlock wav, juce::uint32 riffSize, juce::uint32 dataSize)
{
    // Writes the lowest byte first, as WAV requires, whatever the byte order of the machine. It
    // changes this function's own copy, so one input can be given several different sizes.
    const auto put = [&] (std::size_t at, juce::uint32 value)
    {
        for (std::size_t i = 0; i < 4; ++i)
            wav[at + i] = static_cast<char> ((value >> (8 * i)) & 0xffu);
    };
    put (4, riffSize);
    put (dataChunkOf (wav) + 4, dataSize);
    return wav;
}

// Feeds bytes into a FIFO as a live source does: the first `initialBytes`, then, once
// `keepGoing()` holds (or after 20 s), the rest.
class FifoWriter
{
public:
    // The thread starts during construction and captures its arguments by copy, so the caller's
    // block need not outlive it. What keepGoing itself refers to must, and it is called on this
    // thread. initialBytes must not exceed the size of bytes, or the unsigned remainder wraps
    // round to a huge count.
    FifoWriter (const juce::File& fifo, const juce::MemoryBlock& bytes, std::size_t initialBytes, std::function<bool()> keepGoing)
        : thread ([=]
                  {
                      // A reader that stops early makes the writes fail; that must not end the tests.
                      sigset_t brokenPipe;
                      // The signal mask belongs to the thread, so the rest of the test program
                      // keeps its own handling. With SIGPIPE blocked, a write without a reader
                      // returns an error instead of ending the process, and writeAll stops there.
                      sigemptyset (&brokenPipe);
                      sigaddset (&brokenPipe, SIGPIPE);
                      pthread_sigmask (SIG_BLOCK, &brokenPipe, nullptr);

                      // Opening a FIFO for writing blocks until somebody opens it for reading, so
                      // this has to happen on its own thread while the test starts the tool.
                      const int descriptor = ::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY);
                      if (descriptor < 0)
                          return;
                      const auto* data = static_cast<const char*> (bytes.getData());
                      writeAll (descriptor, data, initialBytes);
                      // Asks before each wait, so a condition that already holds costs no delay.
                      // After 2000 waits of 10 ms the rest is sent anyway, which lets the tool
                      // finish and the test fail on its checks instead of hanging.
                      for (int waited = 0; waited < 20000 && ! keepGoing(); waited += 10)
                          juce::Thread::sleep (10);
                      writeAll (descriptor, data + initialBytes, bytes.getSize() - initialBytes);
                      ::close (descriptor);
                  })
    {
    }

    // Waits for the thread to end. After that the test can read what keepGoing wrote without
    // further locking.
    ~FifoWriter() { thread.join(); }

private:
    static void writeAll (int descriptor, const char* data, std::size_t size)
    {
        // A pipe may accept fewer bytes than offered, so the loop goes on from where the last
        // write stopped. An error, such as a reader that has gone, gives up the rest quietly.
        while (size > 0)
        {
            const auto written = ::write (descriptor, data, size);
            if (written <= 0)
                return;
            data += written;
            size -= static_cast<std::size_t> (written);
        }
    }

    std::thread thread;
};

class EffectStreamTest : public EffectRenderToolTest
{
protected:
    void SetUp() override
    {
        writeWav (folder / "in.wav", drumHits (2), rate, 16);
        // Goes to its own file through standard output, so out.wav does not exist when a test
        // starts; the refusal test relies on that when it compares the folder's file names.
        const auto reference = runRenderTool (renderer, options + juce::StringArray { (folder / "in.wav").getFullPathName(), "-" },
                                              { {}, folder / "reference.wav" });
        ASSERT_EQ (reference.exitCode, 0) << reference.errorOutput;
        inputBytes = bytesOf (folder / "in.wav");
        ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    }

    // Renders what the writer feeds into the FIFO.
    ToolRun renderFifo (const juce::MemoryBlock& bytes, std::size_t initialBytes, const juce::String& output,
                        const juce::StringArray& extraOptions = {}, std::function<bool()> keepGoing = [] { return true; })
    {
        const StandardStreams streams { {}, output == "-" ? folder / "streamed.wav" : juce::File() };
        // Must exist before the tool runs, since the tool waits for a writer on the FIFO. It is
        // destroyed after the run has returned, so the writer has ended before the caller looks at
        // the result.
        const FifoWriter writer (fifo, bytes, initialBytes, std::move (keepGoing));
        return runRenderTool (renderer, options + extraOptions + juce::StringArray { fifo.getFullPathName(), output }, streams);
    }

    const juce::StringArray options { "--set", "h_wet=0.5", "--set", "env_on=on", "--tail", "0.25", "--bits", "16" };
    const juce::File fifo = folder / "in.fifo";
    juce::MemoryBlock inputBytes;
};

TEST_F (EffectStreamTest, AStreamOfOpenLengthIsRenderedAsItArrives)
{
    // Half of the audio, then the rest only once rendered audio has come out.
    const auto open = withSizes (inputBytes, 0xffffffffu, 0xffffffffu);
    // Set on the writer's thread and read only after renderFifo has returned, when that thread has
    // been joined.
    bool outputBeforeTheEnd = false;
    // 16-bit stereo takes 176400 bytes per second, so 20000 bytes are about 0.11 s: more than a
    // header, and well below the second of audio that the first half of the input holds.
    const auto run = renderFifo (open, open.getSize() / 2, "-", {}, [&]
                                 { return outputBeforeTheEnd = (folder / "streamed.wav").getSize() > 20000; });
    ASSERT_EQ (run.exitCode, 0) << run.errorOutput;
    EXPECT_EQ (run.errorOutput, "");
    EXPECT_TRUE (outputBeforeTheEnd) << "nothing came out while the input was open";

    // The same as from the file, but for the sizes, which say "until the end".
    const auto reference = bytesOf (folder / "reference.wav");
    EXPECT_EQ (bytesOf (folder / "streamed.wav"), withSizes (reference, 0xffffffffu, 0xffffffffu));
}

TEST_F (EffectStreamTest, AStreamEndingBeforeItsHeaderSaysIsFilledWithSilenceOrCutAndSaidSo)
{
    const auto reference = readWav (folder / "reference.wav");
    // Keeps everything up to the data tag, the 8 bytes of tag and size, and 44100 frames of 4
    // bytes. The header is untouched and still promises 2 s.
    const auto firstSecond = juce::MemoryBlock (inputBytes.getData(), dataChunkOf (inputBytes) + 8 + static_cast<std::size_t> (at (1.0)) * 4);

    // Into a stream whose header promised the length already: the rest is silence.
    const auto filled = renderFifo (firstSecond, firstSecond.getSize(), "-");
    ASSERT_EQ (filled.exitCode, 0) << filled.errorOutput;
    EXPECT_TRUE (isOneLine (filled.errorOutput)) << filled.errorOutput;
    EXPECT_NE (filled.errorOutput.find ("in.fifo ended after 44100 of the 88200 sample frames its header promises; the rest was rendered as silence"),
               std::string::npos) << filled.errorOutput;
    const auto streamed = readWav (folder / "streamed.wav");
    ASSERT_EQ (streamed.audio.getNumSamples(), at (2.25));
    // Only the first second can match, since the reference goes on with the hits at 1.25 s and
    // 1.75 s.
    for (int i = 0; i < at (1.0); ++i)
        ASSERT_EQ (streamed.audio.getSample (0, i), reference.audio.getSample (0, i)) << i;
    // Starts half a second after the input ended, which leaves time for the sound still in the
    // effect to run out; from there to the end of the tail the output must be exactly zero.
    EXPECT_EQ (streamed.audio.getMagnitude (at (1.5), at (0.75)), 0.0f);

    // Into a file: what there was, and the tail.
    const auto cut = renderFifo (firstSecond, firstSecond.getSize(), (folder / "out.wav").getFullPathName());
    ASSERT_EQ (cut.exitCode, 0) << cut.errorOutput;
    EXPECT_NE (cut.errorOutput.find ("in.fifo ended after 44100 of the 88200 sample frames its header promises; rendered those"),
               std::string::npos) << cut.errorOutput;
    // 1 s of input and 0.25 s of tail, where the stream above keeps the 2.25 s its header had
    // announced.
    EXPECT_EQ (readWav (folder / "out.wav").audio.getNumSamples(), at (1.25));
}

TEST_F (EffectStreamTest, AStreamGoingOnPastTheLengthLimitIsRefusedAndLeavesNoOutput)
{
    const auto filesBefore = folder.fileNames();
    // With open sizes the header gives no length to refuse, so the tool can notice the limit only
    // while reading: the input holds 2 s and 1 s is allowed.
    const auto run = renderFifo (withSizes (inputBytes, 0xffffffffu, 0xffffffffu), inputBytes.getSize(),
                                 (folder / "out.wav").getFullPathName(), { "--max-length", "1" });
    EXPECT_EQ (run.exitCode, 1);
    EXPECT_TRUE (isOneLine (run.errorOutput)) << run.errorOutput;
    EXPECT_NE (run.errorOutput.find ("in.fifo holds more audio than the longest rendering allowed"), std::string::npos) << run.errorOutput;
    // Comparing the whole list of names also catches a temporary file left behind, not just
    // out.wav.
    EXPECT_EQ (folder.fileNames(), filesBefore);
}

TEST_F (EffectRenderToolTest, EndlessStandardInputThatIsNoWavIsRefusedAtItsFirstBytes)
{
    const auto filesBefore = folder.fileNames();
    // This input never ends, so a tool that read it all before looking at the header would not
    // return.
    const auto run = runRenderTool (renderer, { "-", (folder / "out.wav").getFullPathName() }, { juce::File ("/dev/zero"), {} });
    EXPECT_EQ (run.exitCode, 1);
    EXPECT_EQ (run.errorOutput, "tovrakoltfx-render: standard input is not a WAV file (it does not begin with a RIFF WAVE header)\n");
    EXPECT_EQ (folder.fileNames(), filesBefore);
}

TEST_F (EffectRenderToolTest, AReaderOfTheOutputThatGoesAwayEndsTheToolWithExitCode3)
{
    writeWav (folder / "in.wav", drumHits (2), rate);
    int ends[2];
    ASSERT_EQ (pipe (ends), 0);
    close (ends[0]); // nobody will read
    // Standard output is the pipe's write end here, passed as a descriptor instead of a file. With
    // no reader left, the tool's writes to it fail.
    const auto run = runRenderTool (renderer, { (folder / "in.wav").getFullPathName(), "-" }, { {}, {}, ends[1] });
    close (ends[1]);
    EXPECT_EQ (run.exitCode, 3);
    EXPECT_EQ (run.errorOutput, "tovrakoltfx-render: the reader of standard output went away before the end (broken pipe)\n");
}

TEST_F (EffectRenderToolTest, BadInputIsOneLineOnStderrAndLeavesTheOutputAsItWas)
{
    writeWav (folder / "in.wav", drumHits (2), rate);
    juce::MidiMessageSequence notes;
    notes.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0.0);
    writeMidi (folder / "notes.mid", notes);
    juce::AudioBuffer<float> fourChannels (4, 100);
    fourChannels.clear();
    writeWav (folder / "quad.wav", fourChannels, rate);
    juce::StringPairArray synthValues;
    synthValues.set ("f_type", "4");
    writeStateBlock (folder / "synth.state", "TovraKolt", synthValues);
    {
        // The header of a 64-bit float WAV file with a little data.
        juce::MemoryOutputStream bytes;
        bytes.write ("RIFF", 4);
        // The RIFF size counts what follows it: 4 bytes of WAVE, 24 of format chunk with its
        // header, 8 of data chunk header and 64 of data.
        bytes.writeInt (4 + 24 + 8 + 64);
        bytes.write ("WAVEfmt ", 8);
        // Pairs of 16-bit fields share one little-endian integer, the first in the low half:
        // format 3 (floating point) with 2 channels, and 16 bytes per frame with 64 bits per
        // sample. The first value is the format chunk's length, and 44100 * 16 is the bytes per
        // second.
        for (const int value : { 16, 3 | (2 << 16), 44100, 44100 * 16, 16 | (64 << 16) })
            bytes.writeInt (value);
        bytes.write ("data", 4);
        bytes.writeInt (64);
        bytes.writeRepeatedByte (0, 64);
        ASSERT_TRUE ((folder / "double.wav").replaceWithData (bytes.getData(), bytes.getDataSize()));
    }

    expectEachRefused (renderer, folder, {
        { "missing input", { "@missing.wav", "@out.wav" }, "cannot open" },
        { "input is not a WAV file", { "@notes.mid", "@out.wav" }, "notes.mid is a MIDI file, not a WAV file" },
        { "too many channels", { "@quad.wav", "@out.wav" }, "has 4 channels" },
        { "--midi is not MIDI", { "--midi", "@in.wav", "@in.wav", "@out.wav" }, "is not a standard MIDI file" },
        { "missing --midi file", { "--midi", "@missing.mid", "@in.wav", "@out.wav" }, "cannot open" },
        { "output is the --midi file", { "--midi", "@notes.mid", "@in.wav", "@notes.mid" }, "is the same file as --midi", 2 },
        { "state of the synthesizer", { "--state", "@synth.state", "@in.wav", "@out.wav" }, "not of \"TovraKoltFX\"" },
        { "unknown ID", { "--set", "o1_wave_a=saw", "@in.wav", "@out.wav" }, "valid IDs: drive, f_cut, f_res", 2 },
        { "not on or off", { "--set", "env_on=yes", "@in.wav", "@out.wav" }, "env_on: \"yes\" is not on, off", 2 },
        { "value out of range", { "--set", "env_rtg=1", "@in.wav", "@out.wav" }, "env_rtg: 1 is outside its range 5 .. 500", 2 },
        { "no sample rate option", { "--sample-rate", "48000", "@in.wav", "@out.wav" }, "unknown option --sample-rate", 2 },
        { "64-bit float input", { "@double.wav", "@out.wav" }, "64-bit float WAV is not supported" },
        { "input too long", { "--max-length", "1", "@in.wav", "@out.wav" }, "lasts 2 s; with the tail of 2 s that is more than" },
    });
}
//==============================================================================
// A controller at the start of the --midi file and --map give the parameter the value the controller
// stands for, as --set would: the renders are the same sample for sample.
struct MappedController
{
    // Becomes the end of the test's name, so it must be unique in the table and hold only letters,
    // digits or underscores.
    const char* name;
    int controller, value;
    const char* id;
    juce::String setting; // the same value as --set takes it
};

// GoogleTest finds this by argument type and prints the case's name in its messages instead of the
// bytes of the struct.
void PrintTo (const MappedController& c, std::ostream* out) { *out << c.name; }

// Nine significant digits carry a float through text unchanged, so --set receives the very value
// of 100 / 127. For the switch, 64 is the lowest controller value in the upper half: 64 / 127 is
// about 0.504.
const MappedController effectControllers[] = {
    { "Number", 12, 100, "drive", juce::String::formatted ("%.9g", static_cast<double> (100.0f / 127.0f)) },
    { "Choice", 13, 60, "f_type", "LP24+" },
    { "Switch", 14, 64, "env_on", "on" },
};

class EffectMappedControllerTest : public EffectRenderToolTest,
                                   public ::testing::WithParamInterface<MappedController>
{
};

TEST_P (EffectMappedControllerTest, MapRendersAsSetOfTheControllersValue)
{
    const auto& c = GetParam();
    writeWav (folder / "drums.wav", drumHits (2), rate, 24);
    juce::MidiMessageSequence controllers;
    controllers.addEvent (juce::MidiMessage::controllerEvent (9, c.controller, c.value), 0.0);
    writeMidi (folder / "controllers.mid", controllers);

    // The MIDI file is given to all three renders, so they differ only in --map or --set and not
    // in whether MIDI is present.
    const juce::StringArray common { "--tail", "0.2", "--set", "f_res=0.6", "--midi", (folder / "controllers.mid").getFullPathName() };
    const auto mapped = render (common + juce::StringArray { "--map", juce::String (c.controller) + "=" + c.id }, "drums.wav");
    const auto set = render (common + juce::StringArray { "--set", juce::String (c.id) + "=" + c.setting }, "drums.wav");
    // Shows that the setting is audible at all. Without it, a mapping and a --set that both did
    // nothing would count as equal.
    const auto unmapped = render (common, "drums.wav");

    ASSERT_EQ (mapped.audio.getNumSamples(), set.audio.getNumSamples());
    ASSERT_GT (mapped.audio.getNumSamples(), 0);
    int differences = 0, changes = 0;
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < mapped.audio.getNumSamples(); ++i)
        {
            // Counts the mismatches instead of stopping at the first, so a failure tells how much
            // of the render is affected.
            differences += mapped.audio.getSample (channel, i) != set.audio.getSample (channel, i) ? 1 : 0;
            changes += mapped.audio.getSample (channel, i) != unmapped.audio.getSample (channel, i) ? 1 : 0;
        }
    EXPECT_EQ (differences, 0);
    EXPECT_GT (changes, 0) << "the controller made no difference to the sound";
}

INSTANTIATE_TEST_SUITE_P (NumberChoiceAndSwitch, EffectMappedControllerTest, ::testing::ValuesIn (effectControllers),
                          [] (const auto& instance) { return std::string (instance.param.name); });

} // namespace
} // namespace tovrakolt::test
