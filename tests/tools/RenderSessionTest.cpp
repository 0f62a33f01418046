/*
 * Exercises the parts a command-line renderer is built from: reading parameter values, saved
 * states, command lines and MIDI files, and running a processor block by block into a WAV. The
 * refusal tests are tables of rows, where errorOf turns a thrown RenderError into text that is
 * searched for a telling phrase, so changing the wording of an error can break a row here. Tests
 * that need a processor use a small probe whose output can be worked out by hand. Tests that need
 * files write them into a folder owned by the fixture, which is built anew for each test, so tests
 * can run in any order. The two rendering tests share renderProbe, which finishes the WAV before
 * reading it back for sample-exact comparison.
 */
#include "app/StateBlock.h"
#include "tools/CommandLine.h"
#include "tools/MidiInput.h"
#include "tools/ParameterValues.h"
#include "tools/RenderError.h"
#include "tools/RenderLoop.h"
#include "tools/StateFile.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

namespace tovrakolt::render
{
namespace
{
// A stand-in processor with one parameter of every kind the renderers handle. Its sound is easy to
// check: input times "gain", plus the velocity of every note-on as a one-sample click on both channels.
class ProbeProcessor : public juce::AudioProcessor
{
public:
    // stateType becomes the root name of the saved state, which is how the state tests make a file
    // that belongs to another program. Without an input the processor has only a stereo output
    // bus, like an instrument.
    explicit ProbeProcessor (const juce::String& stateType = "ProbeState", bool hasInput = true)
        : AudioProcessor (hasInput ? BusesProperties()
                                         .withInput ("Input", juce::AudioChannelSet::stereo())
                                         .withOutput ("Output", juce::AudioChannelSet::stereo())
                                   : BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo())),
          parameters (*this, nullptr, juce::Identifier (stateType), createLayout())
    {
    }

    // The order of the add calls matters: the test for unknown settings expects the ids to be
    // listed in exactly this order. The defaults matter too, because several tests detect a
    // change, or the lack of one, by comparing with them.
    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
    {
        using namespace juce;
        AudioProcessorValueTreeState::ParameterLayout layout;
        layout.add (std::make_unique<AudioParameterFloat> (ParameterID { "gain", 0 }, "Gain", NormalisableRange<float> (0.0f, 1.0f), 1.0f));
        // An interval of 0 leaves the range continuous. The skew of 0.28 makes the conversion
        // between real and normalised values a power curve, so a value that makes the round trip
        // can come back slightly off.
        layout.add (std::make_unique<AudioParameterFloat> (ParameterID { "cut", 0 }, "Cutoff",
                                                           NormalisableRange<float> (20.0f, 20000.0f, 0.0f, 0.28f), 250.0f));
        layout.add (std::make_unique<AudioParameterFloat> (ParameterID { "att", 0 }, "Attack",
                                                           NormalisableRange<float> (0.001f, 10.0f, 0.0f, 0.4f), 0.01f));
        // These items look like numbers on purpose: "0" is the text of index 2 but also a valid
        // index, so the parser has to rank one reading above the other. The default, index 1, is
        // the item "-1".
        layout.add (std::make_unique<AudioParameterChoice> (ParameterID { "oct", 0 }, "Octave",
                                                            StringArray { "-2", "-1", "0", "+1", "+2" }, 1));
        // The default is index 2, "LP24+". One item is the beginning of another, so a match on
        // part of the text would pick the wrong one.
        layout.add (std::make_unique<AudioParameterChoice> (ParameterID { "type", 0 }, "Type",
                                                            StringArray { "LP12", "LP24", "LP24+", "BP", "HP" }, 2));
        layout.add (std::make_unique<AudioParameterBool> (ParameterID { "on", 0 }, "On", false));
        layout.add (std::make_unique<AudioParameterInt> (ParameterID { "steps", 0 }, "Steps", 1, 8, 4));
        return layout;
    }

    // Gives real units for numbers, the item index for a choice and 0 or 1 for a switch. The id
    // must be one from createLayout, because JUCE returns a null pointer for an unknown id and it
    // is dereferenced here.
    float raw (const char* id) const { return parameters.getRawParameterValue (id)->load(); }

    // Nothing needs preparing; the arguments are kept so that a test can see what the render loop
    // announced.
    void prepareToPlay (double sampleRate, int maximumBlockSize) override
    {
        preparedRate = sampleRate;
        preparedBlockSize = maximumBlockSize;
    }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        // Remembers the longest block seen, so a test can check that the loop stays within the
        // size it announced.
        largestBlock = std::max (largestBlock, buffer.getNumSamples());
        // The gain comes before the clicks, so they keep the full velocity whatever the gain is.
        // The buffer is not cleared here: with no input, silence between the clicks depends on the
        // caller handing over a silent buffer.
        buffer.applyGain (raw ("gain"));
        // samplePosition is used as an index into this block, so the caller has to pass positions
        // relative to the block's start, from 0 to its length minus 1. An event at sample 100 of a
        // rendering in blocks of 100 must arrive as 0.
        for (const auto event : midi)
            if (event.getMessage().isNoteOn())
                for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                    buffer.addSample (channel, event.samplePosition, event.getMessage().getFloatVelocity());
    }

    // Both directions use the functions from app/StateBlock.h, so the state files written by these
    // tests have the form that those functions produce, not one made up for the probe.
    void getStateInformation (juce::MemoryBlock& destination) override { writeStateBlock (parameters, destination); }
    void setStateInformation (const void* data, int size) override { readStateBlock (parameters, data, size, {}); }

    const juce::String getName() const override { return "Probe"; }
    void releaseResources() override {}
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    juce::AudioProcessorValueTreeState parameters;
    // The zeros mean that the processor was never prepared or run, which no real rendering would
    // leave behind.
    double preparedRate = 0.0;
    int preparedBlockSize = 0;
    int largestBlock = 0;
};

// Member order matters. The JUCE runtime comes first, so it exists before anything that may need
// the message thread and is destroyed last; folder is initialised from folderName and has to
// follow it.
class RenderSessionTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    // Only supplies an unused name in the temporary directory. It creates nothing by itself, so
    // SetUp makes a directory of that name.
    juce::TemporaryFile folderName;
    juce::File folder = folderName.getFile();

    // A failed assertion here makes GoogleTest skip the test body, so no test runs without its
    // folder.
    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    // Runs while the members are still alive. The deletion has to be recursive, because the tests
    // leave files inside.
    void TearDown() override { folder.deleteRecursively(); }

    // Saves the processor's present state under the given name in the test folder, replacing a
    // file of that name. The check is an EXPECT because ASSERT macros cannot be used in a function
    // that returns a value.
    juce::File writeStateOf (ProbeProcessor& processor, const char* name)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (file.replaceWithData (block.getData(), block.getSize()));
        return file;
    }
};

// The error text of a call, or nothing if it succeeded.
template <typename Call>
std::optional<std::string> errorOf (Call&& call)
{
    // Only RenderError and types derived from it count as a refusal. Any other exception passes
    // through and fails the test, so a crash of another kind is not mistaken for a proper error
    // message. The command line tests depend on UsageError being caught here as well.
    try
    {
        call();
    }
    catch (const RenderError& error)
    {
        // The text is copied because what() points into the exception, which is gone once the
        // handler ends.
        return std::string (error.what());
    }
    return std::nullopt;
}

// Wraps a real file as the command line parser would: not a standard stream, and shown in messages
// by its full path.
FileArgument fileArgument (const juce::File& file) { return { file, false, file.getFullPathName() }; }

// The last field is the function that applies a tuning. Leaving it empty, as in this tool and the
// next, is what makes --scale an unknown option and keeps it out of the help.
const ToolInfo midiTool { "probe-render", "renders a probe", InputKind::midiFile, {}, {} };
const ToolInfo audioTool { "probefx-render", "renders a probe effect", InputKind::audioFile, {}, {} };
// A tool that plays in tunings; parsing never loads one.
const ToolInfo tunedTool { "tuned-render", "renders a tuned probe", InputKind::midiFile, {},
                           [] (juce::AudioProcessor&, const juce::File&, const std::optional<juce::File>&) {} };

//==============================================================================
struct ValueCase
{
    // The id of the parameter in the probe's layout; a refusal must also mention it.
    const char* id;
    const char* text;
    // The raw value, so a choice is given by its index: "HP" is 4.0.
    std::optional<float> expected; // nothing: must be refused
    // Looked at only in rows without an expected value, so accepted rows leave it out.
    const char* errorMentions = "";
};

TEST_F (RenderSessionTest, ValuesAreReadAsRealUnitsChoiceTextOrIndexAndOnOffWords)
{
    // Several rows mark a border. Both ends of a range are allowed, so 20 and 20000 pass while
    // 19.99 and 20000.5 do not. "0x20" would be 32, well within range, if hexadecimal were
    // understood. "1e40" does not fit a float, yet must be reported as out of range and not as
    // unreadable. "Lp24+" must match the whole item regardless of case, not stop at "LP24". "2.5"
    // steps are refused, not rounded.
    const ValueCase cases[] = {
        { "cut", "440", 440.0f },
        { "cut", " 1000.5 ", 1000.5f },
        { "cut", "20", 20.0f },
        { "cut", "20000", 20000.0f },
        { "cut", "2e3", 2000.0f },
        { "cut", "19.99", std::nullopt, "20 .. 20000" },
        { "cut", "20000.5", std::nullopt, "20 .. 20000" },
        { "cut", "440Hz", std::nullopt, "not a number" },
        { "cut", "", std::nullopt, "not a number" },
        { "cut", "inf", std::nullopt, "not a number" },
        { "cut", "0x20", std::nullopt, "not a number" },
        { "cut", "1e40", std::nullopt, "20 .. 20000" },
        { "att", "0.001", 0.001f },
        { "att", "0.0009", std::nullopt, "0.001 .. 10" },
        { "gain", "-0", 0.0f },
        { "type", "HP", 4.0f },
        { "type", "hp", 4.0f },
        { "type", "Lp24+", 2.0f },
        { "type", "0", 0.0f },
        { "type", "4", 4.0f },
        { "type", "5", std::nullopt, "LP12, LP24, LP24+, BP, HP or an index 0..4" },
        { "type", "-1", std::nullopt, "index 0..4" },
        { "type", "1.5", std::nullopt, "index 0..4" },
        { "type", "LP36", std::nullopt, "index 0..4" },
        // Item text wins over an index: "0" and "+1" are items, "1" is only an index.
        { "oct", "0", 2.0f },
        { "oct", "1", 1.0f },
        { "oct", "+1", 3.0f },
        { "oct", "-2", 0.0f },
        { "oct", "+2", 4.0f },
        { "oct", "4", 4.0f },
        { "oct", "-3", std::nullopt, "-2, -1, 0, +1, +2" },
        { "oct", "+3", std::nullopt, "-2, -1, 0, +1, +2" },
        { "on", "on", 1.0f },
        { "on", "TRUE", 1.0f },
        { "on", "1", 1.0f },
        { "on", "Off", 0.0f },
        { "on", "false", 0.0f },
        { "on", "0", 0.0f },
        { "on", "yes", std::nullopt, "on, off, true, false, 1 or 0" },
        { "steps", "3", 3.0f },
        { "steps", "2.5", std::nullopt, "whole number" },
        { "steps", "9", std::nullopt, "1 .. 8" },
    };

    // One processor serves all rows, since plainValueFromText gets the parameter as const and only
    // returns a value.
    ProbeProcessor processor;
    for (const auto& row : cases)
    {
        SCOPED_TRACE (std::string (row.id) + "=" + row.text);
        const auto* parameter = findParameter (processor, row.id);
        ASSERT_NE (parameter, nullptr);

        std::optional<float> value;
        // If the call throws, value stays empty; the ASSERT below ends the test before an empty
        // value could be dereferenced.
        const auto error = errorOf ([&] { value = plainValueFromText (*parameter, row.text); });
        if (row.expected)
        {
            ASSERT_FALSE (error.has_value()) << *error;
            // The comparison is exact, as no normalised value is involved yet. For "-0" it still
            // holds, because negative zero equals 0.0f.
            EXPECT_EQ (*value, *row.expected);
        }
        else
        {
            ASSERT_TRUE (error.has_value());
            // A user may give many settings at once, so the message has to say which parameter is
            // wrong as well as why.
            EXPECT_NE (error->find (row.id), std::string::npos) << *error;
            EXPECT_NE (error->find (row.errorMentions), std::string::npos) << *error;
        }
    }
}

TEST_F (RenderSessionTest, SettingAParameterChangesItsRawValue)
{
    // Each setting differs from its default (type 2, oct 1, on 0, cut 250), so a call that did
    // nothing would be noticed. "bp" and "+1" both happen to be index 3 of their lists.
    ProbeProcessor processor;
    applySetting (processor, "type=bp");
    applySetting (processor, "oct=+1");
    applySetting (processor, "on=true");
    applySetting (processor, "cut=1000");

    EXPECT_EQ (processor.raw ("type"), 3.0f);
    EXPECT_EQ (processor.raw ("oct"), 3.0f);
    EXPECT_EQ (processor.raw ("on"), 1.0f);
    // The cutoff passes through the skewed normalised range and may lose a little precision, hence
    // the tolerance.
    EXPECT_NEAR (processor.raw ("cut"), 1000.0f, 0.01f);
}

TEST_F (RenderSessionTest, UnknownOrMalformedSettingIsRefusedAndListsTheValidIds)
{
    ProbeProcessor processor;
    const auto cutoffBefore = processor.raw ("cut");
    // "cutoff" resembles both the id "cut" and the name "Cutoff", so this also shows that neither
    // a longer id nor the display name is accepted.
    const auto unknown = errorOf ([&] { applySetting (processor, "cutoff=100"); });
    ASSERT_TRUE (unknown.has_value());
    EXPECT_NE (unknown->find ("\"cutoff\""), std::string::npos) << *unknown;
    EXPECT_NE (unknown->find ("gain, cut, att, oct, type, on, steps"), std::string::npos) << *unknown;

    // In turn: no equals sign, an empty id, and nothing at all. None of them is a setting with a
    // bad value, so the message explains the ID=VALUE form.
    for (const auto* malformed : { "cut", "=100", "" })
    {
        SCOPED_TRACE (malformed);
        const auto error = errorOf ([&] { applySetting (processor, malformed); });
        ASSERT_TRUE (error.has_value());
        EXPECT_NE (error->find ("ID=VALUE"), std::string::npos) << *error;
    }
    EXPECT_EQ (processor.raw ("cut"), cutoffBefore);
}

//==============================================================================
TEST_F (RenderSessionTest, OwnStateFileIsApplied)
{
    ProbeProcessor saved;
    // Both values differ from the defaults of a new processor, so they can only come from the
    // file. 0.25 is exact in a float and the gain range is linear, which allows the exact
    // comparison below.
    applySetting (saved, "type=HP");
    applySetting (saved, "gain=0.25");
    const auto file = writeStateOf (saved, "own.state");

    ProbeProcessor loaded;
    loadStateFile (loaded, file);
    EXPECT_EQ (loaded.raw ("type"), 4.0f);
    EXPECT_EQ (loaded.raw ("gain"), 0.25f);
}

TEST_F (RenderSessionTest, StateWhoseRootDiffersOnlyInLetterCaseIsAccepted)
{
    // The two processors differ only in the root name of their states. Since "on" defaults to 0,
    // the final check shows that the state was really applied and not just quietly skipped.
    ProbeProcessor saved ("probestate");
    applySetting (saved, "on=1");
    const auto file = writeStateOf (saved, "lower.state");

    ProbeProcessor loaded ("ProbeState");
    ASSERT_FALSE (errorOf ([&] { loadStateFile (loaded, file); }).has_value());
    EXPECT_EQ (loaded.raw ("on"), 1.0f);
}

TEST_F (RenderSessionTest, ForeignOrBrokenStateFileIsAnErrorAndChangesNothing)
{
    // The file holds type 4 while a new processor has 2, so applying it in spite of the foreign
    // root would show.
    ProbeProcessor other ("OtherProgram");
    applySetting (other, "type=HP");
    const auto foreign = writeStateOf (other, "foreign.state");

    // Plain XML with the right root is still refused, because it lacks the binary header around
    // the text.
    const auto text = folder.getChildFile ("text.state");
    ASSERT_TRUE (text.replaceWithText ("<?xml version=\"1.0\"?><ProbeState/>"));

    juce::MemoryBlock ownBlock;
    ProbeProcessor own;
    own.getStateInformation (ownBlock);
    const auto truncated = folder.getChildFile ("truncated.state");
    // In the layout built by hand below, 8 bytes are just the marker and the length, so nothing of
    // the XML would be left.
    ASSERT_TRUE (truncated.replaceWithData (ownBlock.getData(), 8));

    // Well-formed XML around a malformed UTF-8 sequence, which JUCE alone would read as "4".
    const auto notUtf8 = folder.getChildFile ("not-utf8.state");
    // 0xe1 opens a three-byte UTF-8 sequence, but the two bytes after it are ordinary letters. A
    // reader that let this through would set type to 4, which differs from the default of 2.
    const std::string notUtf8Text = "<ProbeState><PARAM id=\"type\" value=\"4\xe1\x41\x41\"/></ProbeState>";
    juce::MemoryOutputStream notUtf8Block;
    // The container JUCE uses for XML in binary form: a four-byte marker, the text length as a
    // little-endian integer, the text and a closing zero. The length leaves out the header and the
    // zero. These parts must be right, so that the bad text is the only reason for a refusal.
    notUtf8Block.write ("VC2!", 4);
    notUtf8Block.writeInt (static_cast<int> (notUtf8Text.size()));
    notUtf8Block.write (notUtf8Text.data(), notUtf8Text.size());
    notUtf8Block.writeByte (0);
    ASSERT_TRUE (notUtf8.replaceWithData (notUtf8Block.getData(), notUtf8Block.getDataSize()));

    const struct
    {
        juce::File file;
        const char* mentions;
    } cases[] = {
        { foreign, "\"OtherProgram\", not of \"ProbeState\"" },
        { text, "not a saved state" },
        { truncated, "not a saved state" },
        { notUtf8, "not a saved state" },
        { folder.getChildFile ("missing.state"), "cannot open" },
        { folder, "cannot open" },
    };

    // The last two rows have no readable file behind them, one being absent and the other a
    // directory. They must give an error about opening, not about the content.
    for (const auto& row : cases)
    {
        SCOPED_TRACE (row.file.getFileName().toStdString());
        // A new processor for each row keeps a state that was wrongly applied from affecting the
        // next one.
        ProbeProcessor processor;
        const auto error = errorOf ([&] { loadStateFile (processor, row.file); });
        ASSERT_TRUE (error.has_value());
        EXPECT_NE (error->find (row.mentions), std::string::npos) << *error;
        // 2 is the default type, so a load that fails must not have touched the parameters first.
        EXPECT_EQ (processor.raw ("type"), 2.0f);
    }
}

//==============================================================================
TEST_F (RenderSessionTest, CommandLineIsReadWithDefaultsAndBothOptionForms)
{
    // Relative names are resolved against the working directory, so the parsed files are absolute.
    const auto defaults = parseArguments ({ "in.mid", "out.wav" }, midiTool);
    EXPECT_EQ (defaults.sampleRate, 48000.0);
    EXPECT_EQ (defaults.blockSize, 512);
    EXPECT_EQ (defaults.length.tailSeconds, 2.0);
    EXPECT_EQ (defaults.length.maxSeconds, 3600.0);
    EXPECT_EQ (defaults.bitsPerSample, 32);
    EXPECT_FALSE (defaults.stateFile.has_value());
    EXPECT_EQ (defaults.input.file, juce::File::getCurrentWorkingDirectory().getChildFile ("in.mid"));
    EXPECT_FALSE (defaults.input.standardStream);
    EXPECT_EQ (defaults.output.file, juce::File::getCurrentWorkingDirectory().getChildFile ("out.wav"));

    // Mixes "--name value" with "--name=value". Only the first equals sign separates the name:
    // "--set=oct=-1" gives the setting "oct=-1". --set may be repeated and its order is kept,
    // while the settings are not yet checked against any parameter.
    const auto options = parseArguments ({ "--set", "cut=100", "--sample-rate=44100", "--block-size", "64", "--tail", "0",
                                           "--bits=24", "--set=oct=-1", "--state", "/tmp/x.state", "--max-length", "7200",
                                           "/a/in.mid", "/b/out.wav" },
                                         midiTool);
    EXPECT_EQ (options.settings, juce::StringArray ({ "cut=100", "oct=-1" }));
    EXPECT_EQ (options.sampleRate, 44100.0);
    EXPECT_EQ (options.blockSize, 64);
    // A tail of 0 is a real choice and must not fall back to the default of 2.
    EXPECT_EQ (options.length.tailSeconds, 0.0);
    EXPECT_EQ (options.length.maxSeconds, 7200.0);
    EXPECT_EQ (options.bitsPerSample, 24);
    // An empty optional never equals a file, so this also checks that the option was seen.
    EXPECT_EQ (options.stateFile, juce::File ("/tmp/x.state"));
    EXPECT_EQ (options.input.file, juce::File ("/a/in.mid"));
    EXPECT_EQ (options.output.file, juce::File ("/b/out.wav"));
    EXPECT_EQ (options.output.name, "/b/out.wav");

    // The keymap comes before the scale it depends on, so that dependency can be judged only after
    // all arguments are read.
    const auto tuned = parseArguments ({ "--keymap=/t/a.kbm", "--scale", "/t/a.scl", "/a/in.mid", "/b/out.wav" }, tunedTool);
    EXPECT_EQ (tuned.scale, juce::File ("/t/a.scl"));
    EXPECT_EQ (tuned.keymap, juce::File ("/t/a.kbm"));

    // --midi and --tempo belong to tools that read audio; the tables below show that a MIDI tool
    // refuses them.
    const auto effect = parseArguments ({ "--midi", "/a/notes.mid", "/a/in.wav", "/b/out.wav" }, audioTool);
    EXPECT_EQ (effect.midiNotes, juce::File ("/a/notes.mid"));
    EXPECT_EQ (effect.input.file, juce::File ("/a/in.wav"));
    EXPECT_EQ (effect.tempo, 120.0);
    EXPECT_EQ (parseArguments ({ "--tempo", "92.5", "/a/in.wav", "/b/out.wav" }, audioTool).tempo, 92.5);

    // "-" is standard input or output; after "--" a name that starts with a dash is a file.
    const auto piped = parseArguments ({ "-", "-" }, audioTool);
    EXPECT_TRUE (piped.input.standardStream);
    EXPECT_EQ (piped.input.name, "standard input");
    EXPECT_TRUE (piped.output.standardStream);
    EXPECT_EQ (piped.output.name, "standard output");
    const auto dashed = parseArguments ({ "--", "-in.mid", "-" }, midiTool);
    EXPECT_EQ (dashed.input.file, juce::File::getCurrentWorkingDirectory().getChildFile ("-in.mid"));

    // Accented and non-Latin names arrive as UTF-8 and stay intact.
    const char* utf8Arguments[] = { "tool", "--state", "r\xc3\xa9glage.state", "entr\xc3\xa9\x65.mid", "\xe8\xbe\x93\xe5\x87\xba.wav" };
    // The count of 5 includes the program name, which is dropped before parsing.
    const auto accented = parseArguments (argumentsFromCommandLine (5, utf8Arguments), midiTool);
    EXPECT_EQ (accented.stateFile->getFileName(), juce::String (juce::CharPointer_UTF8 ("r\xc3\xa9glage.state")));
    // The letter after the accent is written as \x65 because a plain e would be taken as one more
    // digit of the hexadecimal escape.
    EXPECT_EQ (accented.input.file.getFileName(), juce::String (juce::CharPointer_UTF8 ("entr\xc3\xa9\x65.mid")));
    // Counts characters, not bytes: two characters of three bytes each plus ".wav" make 6, where
    // the bytes would be 10.
    EXPECT_EQ (accented.output.file.getFileName().length(), 6);

    // Bytes that are not UTF-8 (a Latin-1 name, a cut sequence) cannot be named to the file system
    // through JUCE's strings, so they are refused.
    for (const char* notUtf8 : { "entr\xe9\x65.mid", "\xe8\xbe" })
    {
        // The program name is argument 0, so the bad name is argument 2, the number expected in
        // the message. In the first name 0xe9 announces a three-byte sequence that does not
        // follow; the second stops after two bytes of three.
        const char* arguments[] = { "tool", "in.mid", notUtf8 };
        // Caught by hand because the exact type matters here, and errorOf would accept any
        // RenderError.
        try
        {
            argumentsFromCommandLine (3, arguments);
            ADD_FAILURE() << "accepted " << notUtf8;
        }
        catch (const UsageError& error)
        {
            EXPECT_NE (std::string (error.what()).find ("argument 2 is not UTF-8"), std::string::npos) << error.what();
        }
    }

    // Both requests stand alone: the usual demand for two file names must not apply to them.
    EXPECT_TRUE (parseArguments ({ "--help" }, midiTool).helpRequested);
    EXPECT_TRUE (parseArguments ({ "--version" }, midiTool).versionRequested);
}

TEST_F (RenderSessionTest, MalformedCommandLinesAreRefusedWithOneLineSayingWhy)
{
    const struct
    {
        juce::StringArray arguments;
        // Which options exist depends on the tool, so the same option can be fine for one and
        // unknown to another.
        const ToolInfo* tool;
        const char* mentions;
    } cases[] = {
        { { "in.mid" }, &midiTool, "expected IN.mid and OUT.wav, got 1 file name" },
        { { "a.mid", "b.wav", "c.wav" }, &midiTool, "got 3 file names" },
        { { "in.wav" }, &audioTool, "expected IN.wav and OUT.wav" },
        { { "--tail" }, &midiTool, "--tail needs a value" },
        { { "--tail", "abc", "a", "b" }, &midiTool, "--tail needs a number" },
        { { "--tail", "-1", "a", "b" }, &midiTool, "--tail must be between 0 and 3600" },
        { { "--sample-rate", "0", "a", "b" }, &midiTool, "--sample-rate must be between 8000 and 384000" },
        { { "--block-size", "0", "a", "b" }, &midiTool, "--block-size must be between 1 and 65536" },
        { { "--block-size", "12.5", "a", "b" }, &midiTool, "--block-size needs a whole number" },
        { { "--bits", "20", "a", "b" }, &midiTool, "--bits must be 16, 24 or 32" },
        { { "--bits=", "a", "b" }, &midiTool, "--bits must be 16, 24 or 32" },
        { { "--state=", "a", "b" }, &midiTool, "--state needs a file name" },
        { { "--frobnicate", "a", "b" }, &midiTool, "unknown option --frobnicate" },
        { { "--midi", "x.mid", "a", "b" }, &midiTool, "unknown option --midi" },
        { { "--sample-rate", "44100", "a", "b" }, &audioTool, "unknown option --sample-rate" },
        { { "", "b" }, &midiTool, "empty file name" },
        { { "--max-length", "0.5", "a", "b" }, &midiTool, "--max-length must be between 1 and 86400" },
        { { "--max-length", "1e9", "a", "b" }, &midiTool, "--max-length must be between 1 and 86400" },
        { { "--state", "-", "a", "b" }, &midiTool, "only IN and OUT can be -" },
        { { "--midi=-", "a", "b" }, &audioTool, "only IN and OUT can be -" },
        { { "--tempo", "19.9", "a", "b" }, &audioTool, "--tempo must be between 20 and 300" },
        { { "--tempo=301", "a", "b" }, &audioTool, "--tempo must be between 20 and 300" },
        { { "--tempo", "fast", "a", "b" }, &audioTool, "--tempo needs a number" },
        { { "--tempo", "120", "a", "b" }, &midiTool, "unknown option --tempo" },
        { { "--scale", "s.scl", "a", "b" }, &audioTool, "unknown option --scale" },
        { { "--scale=", "a", "b" }, &tunedTool, "--scale needs a file name" },
        { { "--keymap", "k.kbm", "a", "b" }, &tunedTool, "--keymap maps the keys of a scale; give the scale with --scale" },
    };

    for (const auto& row : cases)
    {
        SCOPED_TRACE (row.arguments.joinIntoString (" ").toStdString());
        // The line is parsed twice: once for the text and once for the exception type, which
        // errorOf does not report.
        const auto error = errorOf ([&] { parseArguments (row.arguments, *row.tool); });
        ASSERT_TRUE (error.has_value());
        EXPECT_THROW (parseArguments (row.arguments, *row.tool), UsageError);
        EXPECT_NE (error->find (row.mentions), std::string::npos) << *error;
        // The message must fit on one line of terminal output.
        EXPECT_EQ (error->find ('\n'), std::string::npos);
    }
}

TEST_F (RenderSessionTest, HelpListsEveryParameterAndTheInputConventions)
{
    // The processor is new, so its parameters still hold the defaults that the help is expected to
    // print.
    ProbeProcessor processor;
    const auto midiHelp = helpText (midiTool, processor);
    EXPECT_TRUE (midiHelp.contains ("--sample-rate"));
    EXPECT_FALSE (midiHelp.contains ("--midi"));
    // A choice shows its default as item text: "default -1" is the item at index 1, not an index.
    EXPECT_TRUE (midiHelp.contains ("-2 | -1 | 0 | +1 | +2 (index 0..4), default -1"));
    EXPECT_TRUE (midiHelp.contains ("20 .. 20000, default 250"));
    EXPECT_TRUE (midiHelp.contains ("on | off, default off"));

    EXPECT_FALSE (midiHelp.contains ("--scale"));
    const auto tunedHelp = helpText (tunedTool, processor);
    // The nested brackets tell the user that a keymap is allowed only together with a scale, the
    // same rule the parser enforces.
    EXPECT_TRUE (tunedHelp.contains ("[--scale FILE.scl [--keymap FILE.kbm]]"));
    EXPECT_TRUE (tunedHelp.contains ("--keymap FILE.kbm  a Scala keyboard map"));
    EXPECT_TRUE (tunedHelp.contains ("OUT may not be the same file as IN, --state, --scale or --keymap."));

    const auto audioHelp = helpText (audioTool, processor);
    EXPECT_TRUE (audioHelp.contains ("--midi FILE.mid"));
    EXPECT_TRUE (audioHelp.contains ("--tempo BPM"));
    EXPECT_FALSE (midiHelp.contains ("--tempo"));
    EXPECT_FALSE (audioHelp.contains ("--sample-rate"));
    EXPECT_TRUE (audioHelp.contains ("a mono IN.wav is fed to both input channels"));
}

//==============================================================================
TEST_F (RenderSessionTest, MidiEventsAreTimedThroughTheTempoMapAndRoundedToTheNearestSample)
{
    // 480 ticks per beat; 120 bpm for the first two beats, then 60 bpm.
    juce::MidiMessageSequence track;
    // The tempo is given in microseconds per beat: 500000 is 120 bpm and 1000000 is 60 bpm. The
    // change at tick 960 falls at 1.0 s, so using either tempo for the whole file would put the
    // later events in the wrong place.
    track.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0.0);
    track.addEvent (juce::MidiMessage::tempoMetaEvent (1000000), 960.0);
    track.addEvent (juce::MidiMessage::noteOn (1, 69, 1.0f), 480.0);   // 0.5 s
    track.addEvent (juce::MidiMessage::noteOff (1, 69), 1440.0);       // 1.0 s + 1 beat at 60 bpm = 2.0 s
    track.addEvent (juce::MidiMessage::noteOn (1, 72, 0.5f), 1441.0);  // 2.0 s + 1/480 s
    track.addEvent (juce::MidiMessage::noteOff (1, 72), 1920.0);       // 3.0 s
    track.addEvent (juce::MidiMessage::endOfTrack(), 2400.0);          // 4.0 s, sets the length only
    juce::MidiFile midiFile;
    midiFile.setTicksPerQuarterNote (480);
    midiFile.addTrack (track);
    const auto file = folder.getChildFile ("tempo.mid");
    {
        juce::FileOutputStream stream (file);
        ASSERT_TRUE (midiFile.writeTo (stream));
    }

    const auto performance = readMidiFile (fileArgument (file), 44100.0, LengthLimit {});
    // Only the four notes count: tempo and end-of-track events shape the timing but are not passed
    // on. An ASSERT is needed because the list is indexed next.
    ASSERT_EQ (performance.events.size(), 4u);
    EXPECT_EQ (performance.events[0].samplePosition, 22050);
    EXPECT_EQ (performance.events[1].samplePosition, 88200);
    EXPECT_EQ (performance.events[2].samplePosition, 88200 + 92); // 91.875 rounds up
    EXPECT_EQ (performance.events[3].samplePosition, 132300);
    EXPECT_TRUE (performance.events[2].message.isNoteOn());
    // 4.0 s at 44100 Hz, taken from the end-of-track event and not from the last note at 3.0 s.
    EXPECT_EQ (performance.lengthInSamples, 176400);
}

// A format 0 MIDI file: header with the given division, one track with the given event bytes
// (delta times included) and an end-of-track event.
juce::MemoryBlock midiBytes (int division, std::initializer_list<int> events)
{
    // The track is built first because its header states its size in bytes ahead of the data.
    juce::MemoryOutputStream track;
    for (const auto byte : events)
        track.writeByte (static_cast<char> (byte));
    // A delta time of 0 followed by the end-of-track event ff 2f 00, so callers give only what
    // comes before it.
    for (const auto byte : { 0x00, 0xff, 0x2f, 0x00 })
        track.writeByte (static_cast<char> (byte));

    juce::MemoryOutputStream file;
    file.write ("MThd", 4);
    // The header's body is 6 bytes: format, number of tracks and division, each a 16-bit number.
    // MIDI files are big-endian throughout.
    file.writeIntBigEndian (6);
    file.writeShortBigEndian (0);
    file.writeShortBigEndian (1);
    file.writeShortBigEndian (static_cast<short> (division));
    file.write ("MTrk", 4);
    file.writeIntBigEndian (static_cast<int> (track.getDataSize()));
    file << track.getMemoryBlock();
    return file.getMemoryBlock();
}

TEST_F (RenderSessionTest, MidiFilesThatAreBrokenOrTooLongAreRefusedBeforeAnyEventIsPlaced)
{
    // 0x0fffffff ticks is the longest delta time there is: 77 hours at 480 ticks per quarter and 120 bpm.
    const std::initializer_list<int> longestDelta { 0xff, 0xff, 0xff, 0x7f, 0x90, 60, 100 };
    // 4000000 ticks: 4166.7 s.
    const std::initializer_list<int> seventyMinutes { 0x81, 0xf4, 0x92, 0x00, 0x90, 60, 100 };
    // The 14 bytes of "header only" are the chunk name, its length and the 6-byte body, so the
    // announced track is absent. The huge delta time makes 279620 s, or 77:40:20, beyond even the
    // 24 hours given as its limit. The seventy minutes last 4166.7 s, shown as 1:09:26 with the
    // fraction dropped; the same bytes pass when the limit is 7200 s.
    const struct
    {
        const char* what;
        juce::MemoryBlock bytes;
        double maxSeconds;
        const char* mentions; // nothing: accepted
    } cases[] = {
        { "text", juce::MemoryBlock ("C4 E4 G4", 8), 3600.0, "is not a standard MIDI file" },
        { "header only", juce::MemoryBlock (midiBytes (480, {}).getData(), 14), 3600.0, "is not a standard MIDI file" },
        { "no time division", midiBytes (0, { 0x60, 0x90, 60, 100 }), 3600.0, "time division of 0" },
        { "one huge delta time", midiBytes (480, longestDelta), 86400.0, "lasts 77:40:" },
        { "longer than the default limit", midiBytes (480, seventyMinutes), 3600.0, "lasts 1:09:26; with the tail of 2 s that is more than the longest rendering allowed, 1:00:00 (raise it with --max-length SECONDS)" },
        { "within a raised limit", midiBytes (480, seventyMinutes), 7200.0, nullptr },
    };

    for (const auto& row : cases)
    {
        SCOPED_TRACE (row.what);
        // The stream reads the row's bytes in place without copying them, so they must outlive it.
        juce::MemoryInputStream stream (row.bytes, false);
        const auto started = juce::Time::getMillisecondCounterHiRes();
        const auto error = errorOf ([&] { readMidi (stream, "song.mid", 48000.0, { row.maxSeconds, 2.0 }); });
        // A tiny file can claim many hours, so the refusal must not take time that grows with the
        // claimed length. One second leaves ample room for a slow machine.
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 1000.0);
        if (row.mentions == nullptr)
        {
            // The message is evaluated only if the check fails, and then error does hold a value.
            EXPECT_FALSE (error.has_value()) << *error;
            continue;
        }
        ASSERT_TRUE (error.has_value());
        EXPECT_NE (error->find ("song.mid"), std::string::npos) << *error;
        EXPECT_NE (error->find (row.mentions), std::string::npos) << *error;
    }
}

TEST_F (RenderSessionTest, TheLengthLimitCountsTheTailAndRefusesWhatIsNotFinite)
{
    const struct
    {
        // The sum of input and tail is compared with the limit, and reaching it exactly is
        // allowed: 3598 + 2 passes at 3600, 3598.5 + 2 does not. NaN needs its own row because
        // every ordering comparison with it is false, so a plain "greater than the limit" test
        // would let it through.
        double inputSeconds, tailSeconds, maxSeconds;
        bool accepted;
    } cases[] = {
        { 3598.0, 2.0, 3600.0, true },
        { 3598.5, 2.0, 3600.0, false },
        { 3600.0, 0.0, 3600.0, true },
        { 0.0, 3600.0, 3600.0, true },
        { 10.0, 0.0, 5.0, false },
        { std::numeric_limits<double>::infinity(), 0.0, 86400.0, false },
        { std::numeric_limits<double>::quiet_NaN(), 0.0, 86400.0, false },
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE (std::to_string (row.inputSeconds) + " + " + std::to_string (row.tailSeconds) + " <= "
                      + std::to_string (row.maxSeconds));
        // The limit comes first and the tail second, the reverse of the order in the table.
        const LengthLimit limit { row.maxSeconds, row.tailSeconds };
        EXPECT_EQ (! errorOf ([&] { limit.check ("in", row.inputSeconds); }).has_value(), row.accepted);
    }
}

//==============================================================================
// Renders the probe into an in-memory 32-bit WAV and reads it back.
juce::AudioBuffer<float> renderProbe (ProbeProcessor& processor, RenderJob job)
{
    // Outlives both streams: the writer fills it and the reader then reads it in place.
    juce::MemoryBlock wavData;
    {
        juce::WavAudioFormat wav;
        // The writer takes ownership of the stream. JUCE stores 32-bit WAV samples as floats, so
        // the values come back unchanged and the tests can compare them exactly.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::MemoryOutputStream (wavData, false), job.sampleRate, 2, 32, {}, 0));
        renderAudio (processor, job, *writer);
    }
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::MemoryInputStream (wavData, false), true));
    // The size comes from the file and not from the job, so the callers can check how much was
    // really written.
    juce::AudioBuffer<float> result (2, static_cast<int> (reader->lengthInSamples));
    reader->read (&result, 0, result.getNumSamples(), 0, true, true);
    return result;
}

TEST_F (RenderSessionTest, EventsLandOnTheirSampleAcrossBlockBoundariesAndTheLengthIsExact)
{
    // The positions sit on the edges of blocks of 100: the first and last sample of block one, the
    // first of block two, and 349, which is offset 49 in a final block of only 50 samples.
    const std::vector<ScheduledMidi> events {
        { juce::MidiMessage::noteOn (1, 60, 1.0f), 0 },
        { juce::MidiMessage::noteOn (1, 61, 1.0f), 99 },
        { juce::MidiMessage::noteOn (1, 62, 1.0f), 100 }, // first sample of the second block
        { juce::MidiMessage::noteOn (1, 63, 1.0f), 349 },  // last sample
    };
    // Without an input, everything in the output comes from the notes.
    ProbeProcessor processor ("ProbeState", false);
    RenderJob job;
    job.sampleRate = 44100.0;
    job.blockSize = 100;
    job.lengthInSamples = 350;
    // The job only points to the list, so the list has to live until rendering is done.
    job.midi = &events;
    const auto output = renderProbe (processor, job);

    EXPECT_EQ (processor.preparedRate, 44100.0);
    EXPECT_EQ (processor.preparedBlockSize, 100);
    // 350 samples split into 100, 100, 100 and 50; neither a longer block nor a rounded-up length
    // is acceptable.
    EXPECT_EQ (processor.largestBlock, 100);
    ASSERT_EQ (output.getNumSamples(), 350);
    // Every sample is checked, so a click that is doubled, shifted or lost shows up, as does
    // anything left in the buffer between the clicks.
    for (int sample = 0; sample < output.getNumSamples(); ++sample)
    {
        const bool click = sample == 0 || sample == 99 || sample == 100 || sample == 349;
        ASSERT_EQ (output.getSample (0, sample), click ? 1.0f : 0.0f) << "sample " << sample;
        ASSERT_EQ (output.getSample (1, sample), click ? 1.0f : 0.0f) << "sample " << sample;
    }
}

TEST_F (RenderSessionTest, MonoInputFeedsBothChannelsAndSilenceFollowsIt)
{
    // Starts at 0.001 and rises with each sample, so it is never zero and a shift by even one
    // sample changes the result.
    const auto ramp = [] (int i) { return static_cast<float> (i + 1) / 1000.0f; };
    juce::MemoryBlock monoWav;
    {
        juce::AudioBuffer<float> mono (1, 300);
        for (int i = 0; i < 300; ++i)
            mono.setSample (0, i, ramp (i));
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::MemoryOutputStream (monoWav, false), 22050.0, 1, 32, {}, 0));
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (mono, 0, 300));
    }
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> input (wav.createReaderFor (new juce::MemoryInputStream (monoWav, false), true));

    ProbeProcessor processor;
    // Halving a float is exact here, so the expected values can be compared without a tolerance.
    applySetting (processor, "gain=0.5");
    RenderJob job;
    job.sampleRate = 22050.0;
    // The input ends at sample 300, which is offset 44 of the third block (256 to 383). The rest
    // of that block and the whole last one, 384 to 499, must therefore be silent and not repeat
    // old samples.
    job.blockSize = 128;
    job.lengthInSamples = 500;
    // Only a pointer is handed over; input keeps ownership and stays alive through the rendering.
    job.input = input.get();
    const auto output = renderProbe (processor, job);

    ASSERT_EQ (output.getNumSamples(), 500);
    for (int sample = 0; sample < 500; ++sample)
    {
        const auto expected = sample < 300 ? 0.5f * ramp (sample) : 0.0f;
        ASSERT_EQ (output.getSample (0, sample), expected) << "sample " << sample;
        ASSERT_EQ (output.getSample (1, sample), expected) << "sample " << sample;
    }
}
} // namespace
} // namespace tovrakolt::render
