// The built LV2 and VST3 plug-ins of both programs, loaded the way a DAW loads them: through JUCE's own
// hosting code, from the bundles in the build folder. Each is scanned, instantiated, its parameters
// compared with the program's own, its export from the song's start compared sample for sample with
// the render tools, its state restored byte for byte, its factory bank listed as programs or presets,
// and its editor opened and closed on a private X display.
#include "app/ParameterIds.h"
#include "fx/FactoryBank.h"
#include "fx/TovraKoltFXAudioProcessor.h"
#include "synth/FactoryBank.h"
#include "synth/TovraKoltAudioProcessor.h"
#include "tests/helpers/DesktopSession.h"
#include "tests/helpers/MovingPlayHead.h"
#include "tests/plugins/DesktopHost.h"
#include "tests/tools/RenderToolRunner.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <vector>
#include <memory>
#include <ostream>

// JUCE's own message pump (modal loops are off in this build): dispatches one pending message, or
// returns false at once when there is none.
namespace juce::detail
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace tovrakolt
{
namespace
{
using test::ScratchFolder;
using namespace std::chrono_literals;

enum class Format
{
    vst3,
    lv2
};

struct PluginUnderTest
{
    const char* program;
    Format format;
};

void PrintTo (const PluginUnderTest& plugin, std::ostream* out)
{
    *out << plugin.program << (plugin.format == Format::vst3 ? " VST3" : " LV2");
}

bool isSynth (const PluginUnderTest& plugin)
{
    return juce::String (plugin.program) == "TovraKolt";
}

juce::File bundleOf (const PluginUnderTest& plugin)
{
    const juce::File folder (plugin.format == Format::vst3 ? TOVRAKOLT_VST3_FOLDER : TOVRAKOLT_LV2_FOLDER);
    return folder.getChildFile (juce::String (plugin.program) + (plugin.format == Format::vst3 ? ".vst3" : ".lv2"));
}

std::unique_ptr<juce::AudioProcessor> createOwnProcessor (const PluginUnderTest& plugin)
{
    if (isSynth (plugin))
        return std::make_unique<TovraKoltAudioProcessor>();
    return std::make_unique<TovraKoltFXAudioProcessor>();
}

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// Our state block inside the state a host keeps for the plug-in: VST3 hosts keep the component's
// stream (the block, and JUCE's own data after it); LV2 hosts a Turtle text holding the block as a
// base64 string.
juce::MemoryBlock ownBlockIn (const juce::MemoryBlock& hostState, Format format)
{
    juce::MemoryBlock block;
    if (format == Format::vst3)
    {
        const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
        if (xml == nullptr || xml->getChildByName ("IComponent") == nullptr)
            return {};
        block.fromBase64Encoding (xml->getChildByName ("IComponent")->getAllSubText());
        // The block states its own length; what follows it is the wrapper's.
        if (block.getSize() < 8)
            return {};
        const auto length = (size_t) (juce::uint32) juce::ByteOrder::littleEndianInt (static_cast<const char*> (block.getData()) + 4);
        return juce::MemoryBlock (block.getData(), std::min (block.getSize(), length + 9));
    }

    const auto turtle = hostState.toString();
    const auto afterKey = turtle.fromFirstOccurrenceOf ("StateString", false, false).fromFirstOccurrenceOf ("\"", false, false);
    block.fromBase64Encoding (afterKey.upToFirstOccurrenceOf ("\"", false, false));
    return block;
}

// The host's state with our block put in place of the one it holds.
juce::MemoryBlock hostStateWith (const juce::MemoryBlock& hostState, const juce::MemoryBlock& ownBlock, Format format)
{
    if (format == Format::vst3)
    {
        juce::XmlElement state ("VST3PluginState");
        state.createNewChildElement ("IComponent")->addTextElement (ownBlock.toBase64Encoding());
        juce::MemoryBlock result;
        juce::AudioProcessor::copyXmlToBinary (state, result);
        return result;
    }

    const auto turtle = hostState.toString();
    const auto keyEnd = turtle.indexOf ("StateString");
    const auto open = turtle.indexOf (keyEnd, "\"");
    const auto close = turtle.indexOf (open + 1, "\"");
    const auto replaced = turtle.substring (0, open + 1) + ownBlock.toBase64Encoding() + turtle.substring (close);
    return juce::MemoryBlock (replaced.toRawUTF8(), replaced.getNumBytesAsUTF8());
}

class PluginHostTest : public ::testing::TestWithParam<PluginUnderTest>
{
protected:
    void SetUp() override
    {
        // LV2 hosts also look in ~/.lv2, where an installed copy of the same plug-in may live.
        setenv ("HOME", home.get().getFullPathName().toRawUTF8(), 1);
        formats.addFormat (new juce::VST3PluginFormat());
        formats.addFormat (new juce::LV2PluginFormat());
    }

    juce::AudioPluginFormat& format() const
    {
        return *formats.getFormat (GetParam().format == Format::vst3 ? 0 : 1);
    }

    std::unique_ptr<juce::PluginDescription> describe() const
    {
        juce::OwnedArray<juce::PluginDescription> found;
        format().findAllTypesForFile (found, bundleOf (GetParam()).getFullPathName());
        if (found.size() != 1)
            return {};
        return std::make_unique<juce::PluginDescription> (*found[0]);
    }

    std::unique_ptr<juce::AudioPluginInstance> load() const
    {
        const auto description = describe();
        if (description == nullptr)
            return {};
        juce::String error;
        auto instance = formats.createPluginInstance (*description, sampleRate, blockSize, error);
        EXPECT_TRUE (error.isEmpty()) << error;
        if (instance != nullptr)
        {
            instance->enableAllBuses();
            instance->setRateAndBufferSizeDetails (sampleRate, blockSize);
            instance->prepareToPlay (sampleRate, blockSize);
        }
        return instance;
    }

    static void processOneBlock (juce::AudioProcessor& processor)
    {
        juce::AudioBuffer<float> buffer (std::max (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels()), blockSize);
        buffer.clear();
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    }

    // Declared first, so the X server outlives every connection the host and the plug-in make to it.
    std::unique_ptr<test::DesktopSession> desktop;
    juce::ScopedJuceInitialiser_GUI juce;
    ScratchFolder home;
    juce::AudioPluginFormatManager formats;
};

TEST_P (PluginHostTest, describesItselfAsTheProgramWithItsBusesAndCategory)
{
    const auto description = describe();
    ASSERT_NE (description, nullptr) << "no single plug-in found in " << bundleOf (GetParam()).getFullPathName();

    EXPECT_EQ (description->name, GetParam().program);
    EXPECT_EQ (description->manufacturerName, "TovraKolt");
    EXPECT_EQ (description->isInstrument, isSynth (GetParam()));
    EXPECT_TRUE (description->category.contains (isSynth (GetParam()) ? "Instrument" : "Filter")) << description->category;

    const auto instance = load();
    ASSERT_NE (instance, nullptr);
    EXPECT_TRUE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
    EXPECT_EQ (instance->getTotalNumInputChannels(), isSynth (GetParam()) ? 0 : 2);
    EXPECT_EQ (instance->getTotalNumOutputChannels(), 2);
}

// The PARAM values of a state block, by ID.
std::map<juce::String, juce::String> parameterValuesIn (const juce::MemoryBlock& ownBlock)
{
    std::map<juce::String, juce::String> values;
    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (ownBlock.getData(), (int) ownBlock.getSize()))
        for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
            values[param->getStringAttribute ("id")] = param->getStringAttribute ("value");
    return values;
}

// The program selector the VST3 wrapper adds for a processor with programs: the synthesizer's bank.
bool isProgramSelector (const juce::AudioProcessorParameter& parameter)
{
    return parameter.getName (100) == "Program" && parameter.isDiscrete();
}

// The plug-in's own parameters as the host lists them: without the bypass switch and the program
// selector the wrapper adds, and without the hidden controller parameters VST3 uses to deliver MIDI
// controllers.
std::vector<juce::AudioProcessorParameter*> ownParametersOf (juce::AudioPluginInstance& instance)
{
    std::vector<juce::AudioProcessorParameter*> result;
    for (auto* parameter : instance.getParameters())
        if (parameter != instance.getBypassParameter() && ! isProgramSelector (*parameter) && parameter->isAutomatable())
            result.push_back (parameter);
    return result;
}

TEST_P (PluginHostTest, offersABypassSwitchAndNoOtherVisibleParameterOfItsOwn)
{
    const auto instance = load();
    ASSERT_NE (instance, nullptr);
    const auto own = createOwnProcessor (GetParam());

    ASSERT_NE (instance->getBypassParameter(), nullptr);
    EXPECT_EQ (instance->getBypassParameter()->getName (100), "Bypass");
    EXPECT_EQ (ownParametersOf (*instance).size(), (size_t) own->getParameters().size());

    // VST3 hosts choose a program's factory bank through a selector with a step per sound; LV2 hosts
    // list the bank as presets instead.
    const auto selectors = std::count_if (instance->getParameters().begin(), instance->getParameters().end(),
                                          [] (auto* parameter) { return isProgramSelector (*parameter); });
    const bool hasSelector = GetParam().format == Format::vst3;
    EXPECT_EQ (selectors, hasSelector ? 1 : 0);
    for (auto* parameter : instance->getParameters())
    {
        if (isProgramSelector (*parameter))
        {
            EXPECT_EQ (parameter->getNumSteps(), own->getNumPrograms());
        }
    }
}

// Each parameter the host sees is found by moving it and reading which value of the state changes.
TEST_P (PluginHostTest, everyParameterDrivesItsOwnIdWithTheProgramsNameRangeAndDefault)
{
    const auto instance = load();
    ASSERT_NE (instance, nullptr);
    const auto own = createOwnProcessor (GetParam());
    const auto format = GetParam().format;

    std::map<juce::String, juce::RangedAudioParameter*> ownById;
    std::vector<juce::String> ownOrder;
    for (auto* parameter : own->getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        ASSERT_NE (ranged, nullptr);
        ownById[ranged->getParameterID()] = ranged;
        ownOrder.push_back (ranged->getParameterID());
    }

    std::vector<juce::String> hostOrder;
    auto before = [&]
    {
        processOneBlock (*instance);
        juce::MemoryBlock state;
        instance->getStateInformation (state);
        return parameterValuesIn (ownBlockIn (state, format));
    }();
    ASSERT_EQ (before.size(), ownById.size());

    for (auto* hosted : ownParametersOf (*instance))
    {
        SCOPED_TRACE (hosted->getName (100).toStdString());
        const auto defaultValue = hosted->getDefaultValue();
        hosted->setValueNotifyingHost (defaultValue < 0.5f ? 0.9f : 0.1f);
        processOneBlock (*instance);
        juce::MemoryBlock state;
        instance->getStateInformation (state);
        const auto after = parameterValuesIn (ownBlockIn (state, format));

        std::vector<juce::String> changed;
        for (const auto& [id, value] : after)
            if (before[id] != value)
                changed.push_back (id);
        ASSERT_EQ (changed.size(), 1u);
        before = after;

        const auto& id = changed.front();
        hostOrder.push_back (id);
        const auto* mine = ownById[id];
        EXPECT_EQ (hosted->getName (100), mine->getName (100)) << id;
        EXPECT_EQ (hosted->isDiscrete(), mine->isDiscrete()) << id;
        if (mine->isDiscrete())
        {
            EXPECT_EQ (hosted->getNumSteps(), mine->getNumSteps()) << id;
        }

        const auto& range = mine->getNormalisableRange();
        if (format == Format::vst3)
        {
            // VST3 hosts get the program's own normalised values and texts.
            EXPECT_NEAR (defaultValue, mine->getDefaultValue(), 1.0e-6f) << id;
            for (const auto position : { 0.0f, 0.25f, 0.5f, 1.0f, mine->getDefaultValue() })
                EXPECT_EQ (hosted->getText (position, 1024), mine->getText (position, 1024)) << id << " at " << position;
        }
        else if (! mine->isDiscrete())
        {
            // LV2 describes a range by its plain ends and default; hosts print plain numbers.
            const auto plainDefault = range.convertFrom0to1 (mine->getDefaultValue());
            EXPECT_NEAR (hosted->getText (0.0f, 100).getFloatValue(), range.start, 1.0e-5f * std::abs (range.end)) << id;
            EXPECT_NEAR (hosted->getText (1.0f, 100).getFloatValue(), range.end, 1.0e-5f * std::abs (range.end)) << id;
            EXPECT_NEAR (hosted->getText (defaultValue, 100).getFloatValue(), plainDefault, 1.0e-5f * std::abs (range.end)) << id;
        }
        else
        {
            EXPECT_EQ (hosted->getText (0.0f, 100), mine->getText (0.0f, 100)) << id;
            EXPECT_EQ (hosted->getText (1.0f, 100), mine->getText (1.0f, 100)) << id;
            EXPECT_EQ (hosted->getText (defaultValue, 100), mine->getText (mine->getDefaultValue(), 100)) << id;
        }
    }

    // VST3 hosts show the parameters in the program's order; LV2 hosts order them as they like.
    if (format == Format::vst3)
    {
        EXPECT_EQ (hostOrder, ownOrder);
    }
    std::sort (hostOrder.begin(), hostOrder.end());
    std::sort (ownOrder.begin(), ownOrder.end());
    EXPECT_EQ (hostOrder, ownOrder);
}

// A state block with every parameter moved away from its default, as the program itself saves it.
juce::MemoryBlock ownStateWithEveryParameterMoved (const PluginUnderTest& plugin)
{
    const auto own = createOwnProcessor (plugin);
    juce::Random random (1234);
    for (auto* parameter : own->getParameters())
    {
        const auto position = std::fmod (parameter->getDefaultValue() + 0.3f + 0.4f * random.nextFloat(), 1.0f);
        parameter->setValueNotifyingHost (position);
    }
    juce::MemoryBlock block;
    own->getStateInformation (block);
    return block;
}

TEST_P (PluginHostTest, aSessionRestoresTheStateBlockTheProgramSaves)
{
    const auto format = GetParam().format;
    const auto saved = ownStateWithEveryParameterMoved (GetParam());

    juce::MemoryBlock session;
    {
        const auto instance = load();
        ASSERT_NE (instance, nullptr);
        juce::MemoryBlock fresh;
        instance->getStateInformation (fresh);
        instance->setStateInformation (hostStateWith (fresh, saved, format).getData(), (int) hostStateWith (fresh, saved, format).getSize());
        instance->getStateInformation (session);
        EXPECT_EQ (ownBlockIn (session, format), saved) << "the host keeps exactly the program's state block";
    }

    // A new instance, as when the session is opened again.
    const auto reopened = load();
    ASSERT_NE (reopened, nullptr);
    reopened->setStateInformation (session.getData(), (int) session.getSize());
    juce::MemoryBlock again;
    reopened->getStateInformation (again);
    EXPECT_EQ (again, session);
}

// Input and settings for one rendering, run through the render tool and through the plug-in.
struct Rendering
{
    juce::MemoryBlock state;
    juce::MidiMessageSequence notesInTicks; // tempo 120, 480 ticks a beat: one tick is 50 samples at 48 kHz
    juce::AudioBuffer<float> input;         // the effect's input; empty for the synthesizer
    int lengthInSamples = 0;
};

constexpr double tempo = 120.0;

constexpr int samplesPerTick = 50;

juce::MemoryBlock ownStateWith (const PluginUnderTest& plugin, const std::map<juce::String, float>& plainValues)
{
    const auto own = createOwnProcessor (plugin);
    for (auto* parameter : own->getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (const auto value = plainValues.find (ranged->getParameterID()); value != plainValues.end())
            ranged->setValueNotifyingHost (ranged->convertTo0to1 (value->second));
    }
    juce::MemoryBlock block;
    own->getStateInformation (block);
    return block;
}

Rendering synthRendering (const PluginUnderTest& plugin)
{
    Rendering rendering;
    rendering.state = ownStateWith (plugin, { { "o1_wave_a", 2.0f }, { "o1_wave_b", 3.0f }, { "o2_wave_a", 1.0f },
                                              { "fm", 0.7f }, { "f_type", 1.0f }, { "f_cut", 900.0f },
                                              { "glide", 0.03f }, { "h_wet", 0.5f }, { "a_rel", 0.2f } });
    // A chord, then a run of short overlapping notes: more than sixteen at once, so voices are stolen.
    auto addNote = [&] (int startTick, int lengthTicks, int note, int velocity)
    {
        rendering.notesInTicks.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity), startTick);
        rendering.notesInTicks.addEvent (juce::MidiMessage::noteOff (1, note), startTick + lengthTicks);
    };
    for (const auto note : { 48, 55, 60, 64, 67 })
        addNote (0, 960, note, 100);
    for (int i = 0; i < 20; ++i)
        addNote (480 + i * 24, 600, 60 + (i * 7) % 24, 40 + i * 4);
    rendering.notesInTicks.sort();
    rendering.lengthInSamples = (480 + 19 * 24 + 600) * samplesPerTick + 24000;
    return rendering;
}

Rendering effectRendering (const PluginUnderTest& plugin)
{
    Rendering rendering;
    // The chorus and a synced LFO run by themselves: they follow the host's song position.
    rendering.state = ownStateWith (plugin, { { "drive", 0.5f }, { "f_cut", 700.0f }, { "f_res", 0.7f }, { "f_type", 2.0f },
                                              { "h_wet", 0.4f }, { "env_on", 1.0f }, { "env_amt", 0.8f },
                                              { "lfo_sync", 1.0f }, { "lfo_div", 8.0f }, { "lfo_shape", 1.0f },
                                              { "lfo_depth", 1.5f }, { "mix", 0.8f } });
    rendering.lengthInSamples = 48000;
    rendering.input.setSize (2, rendering.lengthInSamples);
    juce::Random random (99);
    // Bursts of noise over a low sine, so the input level triggers the filter envelope.
    for (int i = 0; i < rendering.lengthInSamples; ++i)
    {
        const bool burst = (i % 12000) < 2000;
        const auto tone = 0.3f * std::sin (2.0f * juce::MathConstants<float>::pi * 110.0f * (float) i / 48000.0f);
        rendering.input.setSample (0, i, tone + (burst ? random.nextFloat() * 1.6f - 0.8f : 0.0f));
        rendering.input.setSample (1, i, tone * 0.5f + (burst ? random.nextFloat() * 1.6f - 0.8f : 0.0f));
    }
    return rendering;
}

juce::AudioBuffer<float> renderWithTool (const PluginUnderTest& plugin, const Rendering& rendering, const ScratchFolder& folder)
{
    const auto stateFile = folder / "state.bin";
    stateFile.replaceWithData (rendering.state.getData(), rendering.state.getSize());
    const auto output = folder / "out.wav";
    juce::StringArray arguments { "--state", stateFile.getFullPathName() };
    juce::String tool;
    if (isSynth (plugin))
    {
        test::writeMidi (folder / "in.mid", rendering.notesInTicks);
        const auto lastEvent = rendering.notesInTicks.getEndTime() * samplesPerTick;
        arguments.addArray ({ "--tail", juce::String ((rendering.lengthInSamples - lastEvent) / sampleRate),
                              (folder / "in.mid").getFullPathName() });
        tool = TOVRAKOLT_RENDER_PATH;
    }
    else
    {
        test::writeWav (folder / "in.wav", rendering.input, sampleRate);
        arguments.addArray ({ "--tail", "0", (folder / "in.wav").getFullPathName() });
        tool = TOVRAKOLTFX_RENDER_PATH;
    }
    arguments.add (output.getFullPathName());
    const auto run = test::runRenderTool (tool, arguments);
    EXPECT_EQ (run.exitCode, 0) << run.errorOutput;
    return test::readWav (output).audio;
}

// The rendering exported by a host from the song's start: its transport plays from sample 0 at 120 bpm,
// after the same material was auditioned, in other blocks, while it stood still (and has died away).
juce::AudioBuffer<float> renderWithPlugin (juce::AudioPluginInstance& instance, const Rendering& rendering)
{
    test::MovingPlayHead playHead (sampleRate, tempo);
    instance.setPlayHead (&playHead);
    const auto play = [&instance, &rendering] (test::MovingPlayHead& transport, int hostBlockSize)
    {
        juce::AudioBuffer<float> result (2, rendering.lengthInSamples);
        juce::AudioBuffer<float> buffer (2, hostBlockSize);
        juce::MidiBuffer midi;
        int nextEvent = 0;
        for (int start = 0; start < rendering.lengthInSamples; start += hostBlockSize)
        {
            const auto numSamples = std::min (hostBlockSize, rendering.lengthInSamples - start);
            buffer.setSize (2, numSamples, false, false, true);
            buffer.clear();
            if (rendering.input.getNumSamples() > 0)
                for (int channel = 0; channel < 2; ++channel)
                    buffer.copyFrom (channel, 0, rendering.input, channel, start, numSamples);

            midi.clear();
            for (; nextEvent < rendering.notesInTicks.getNumEvents(); ++nextEvent)
            {
                const auto* event = rendering.notesInTicks.getEventPointer (nextEvent);
                const auto position = juce::roundToInt (event->message.getTimeStamp()) * samplesPerTick;
                if (position >= start + numSamples)
                    break;
                midi.addEvent (event->message, position - start);
            }

            instance.processBlock (buffer, midi);
            for (int channel = 0; channel < 2; ++channel)
                result.copyFrom (channel, start, buffer, channel, 0, numSamples);
            transport.advance (numSamples);
        }
        return result;
    };

    // Auditioned with the transport stopped, then silence for it to die away: the effect's resonant
    // filter rings on below -200 dB for some seconds.
    play (playHead, 300);
    juce::AudioBuffer<float> silence (2, blockSize);
    juce::MidiBuffer noMidi;
    for (int block = 0; block < (int) (8.0 * sampleRate) / blockSize; ++block)
    {
        silence.clear();
        instance.processBlock (silence, noMidi);
    }

    playHead.play (0);
    auto exported = play (playHead, blockSize);
    instance.setPlayHead (nullptr);
    return exported;
}

TEST_P (PluginHostTest, exportsFromTheSongsStartSampleForSampleLikeTheRenderTool)
{
    const ScratchFolder folder;
    const auto rendering = isSynth (GetParam()) ? synthRendering (GetParam()) : effectRendering (GetParam());
    const auto expected = renderWithTool (GetParam(), rendering, folder);
    ASSERT_EQ (expected.getNumSamples(), rendering.lengthInSamples);

    const auto instance = load();
    ASSERT_NE (instance, nullptr);
    juce::MemoryBlock fresh;
    instance->getStateInformation (fresh);
    const auto state = hostStateWith (fresh, rendering.state, GetParam().format);
    instance->setStateInformation (state.getData(), (int) state.getSize());
    const auto actual = renderWithPlugin (*instance, rendering);

    EXPECT_GT (expected.getMagnitude (0, rendering.lengthInSamples), 0.01f) << "the comparison needs sound";
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < rendering.lengthInSamples; ++i)
            if (actual.getSample (channel, i) != expected.getSample (channel, i))
                FAIL() << "channel " << channel << " differs first at sample " << i << ": "
                       << actual.getSample (channel, i) << " instead of " << expected.getSample (channel, i);
}

// A window below the given one, of the given size, that another X client made: X hands every
// connection its own range of resource IDs (the bits above the lowest 21).
std::string foreignWindowInside (test::DesktopSession& desktop, const std::string& windowId, int width, int height)
{
    const auto tree = desktop.run ({ "xwininfo", "-tree", "-id", windowId }).output;
    // Window IDs come in hexadecimal from xwininfo and in decimal from xdotool.
    const auto clientOf = [] (const std::string& id) { return std::stoul (id, nullptr, 0) >> 21; };
    const std::regex line (R"((0x[0-9a-f]+) [^\n]*: \(\)\s+(\d+)x(\d+)\+)");
    for (std::sregex_iterator match (tree.begin(), tree.end(), line), end; match != end; ++match)
        if (std::stoi ((*match)[2]) == width && std::stoi ((*match)[3]) == height
            && clientOf ((*match)[1]) != clientOf (windowId))
            return (*match)[1];
    return {};
}

TEST_P (PluginHostTest, opensAndClosesItsEditorOnAPrivateDisplay)
{
    desktop = std::make_unique<test::DesktopSession> (1400, 800);
    ASSERT_TRUE (desktop->isReady()) << desktop->error();
    setenv ("DISPLAY", desktop->displayName().c_str(), 1);
    test::behaveLikeADesktopHost();

    const auto instance = load();
    ASSERT_NE (instance, nullptr);
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), isSynth (GetParam()) ? 804 : 1480);
    EXPECT_EQ (editor->getHeight(), isSynth (GetParam()) ? 678 : 240);

    // The host's window holds the editor, as a DAW's plug-in window does.
    const auto title = std::string ("plug-in editor of ") + GetParam().program;
    juce::Component window (title);
    window.addAndMakeVisible (*editor);
    window.setBounds (20, 20, editor->getWidth(), editor->getHeight());
    window.addToDesktop (0);
    window.setVisible (true);

    auto pump = []
    {
        for (int i = 0; i < 100 && juce::detail::dispatchNextMessageOnSystemQueue (true); ++i)
        {
        }
        juce::Thread::sleep (20);
    };
    std::string windowId;
    ASSERT_TRUE (test::DesktopSession::waitUntil ([&]
    {
        pump();
        windowId = desktop->findWindows (title).empty() ? std::string() : desktop->findWindows (title).front();
        return ! windowId.empty();
    }, 10s));

    // The plug-in's editor is a window of the plug-in's own X connection, of the editor's size,
    // inside the host's window.
    std::string pluginWindow;
    ASSERT_TRUE (test::DesktopSession::waitUntil ([&]
    {
        pump();
        pluginWindow = foreignWindowInside (*desktop, windowId, editor->getWidth(), editor->getHeight());
        return ! pluginWindow.empty();
    }, 10s)) << desktop->run ({ "xwininfo", "-tree", "-root" }).output;

    // Closing: the host takes its window down and deletes the editor, whose window goes with it;
    // the plug-in goes on running.
    window.removeFromDesktop();
    editor.reset();
    EXPECT_TRUE (test::DesktopSession::waitUntil ([&]
    {
        pump();
        return desktop->findWindows (title).empty()
               && desktop->run ({ "xwininfo", "-tree", "-root" }).output.find (pluginWindow + " ") == std::string::npos;
    }, 10s));
    processOneBlock (*instance);
}

INSTANTIATE_TEST_SUITE_P (BothProgramsInBothFormats, PluginHostTest,
                          ::testing::Values (PluginUnderTest { "TovraKolt", Format::vst3 },
                                             PluginUnderTest { "TovraKolt", Format::lv2 },
                                             PluginUnderTest { "TovraKoltFX", Format::vst3 },
                                             PluginUnderTest { "TovraKoltFX", Format::lv2 }));

// A program's factory bank as a DAW meets it: VST3 hosts list it as the program list, LV2 hosts as the
// plug-in's presets (in an order of their own, so sounds are matched by name).
class PluginBank : public PluginHostTest
{
protected:
    // Lets the host hand a program change to the plug-in: a block for the processor, then the
    // messages for the edit controller.
    static void settle (juce::AudioProcessor& instance)
    {
        for (int round = 0; round < 5; ++round)
        {
            processOneBlock (instance);
            for (int i = 0; i < 100 && juce::detail::dispatchNextMessageOnSystemQueue (true); ++i)
            {
            }
            juce::Thread::sleep (10);
        }
    }

    const FactorySound* bank() const { return isSynth (GetParam()) ? factorySounds : effectFactorySounds; }
    int bankSize() const { return isSynth (GetParam()) ? numFactorySounds : numEffectFactorySounds; }

    int bankIndexOf (const juce::String& name) const
    {
        for (int program = 0; program < bankSize(); ++program)
            if (name == bank()[program].name)
                return program;
        return -1;
    }

    juce::MemoryBlock factoryBlock (int program) const
    {
        return { bank()[program].stateBlock, bank()[program].size };
    }

    juce::MemoryBlock ownBlockOf (juce::AudioPluginInstance& instance) const
    {
        juce::MemoryBlock hostState;
        instance.getStateInformation (hostState);
        return ownBlockIn (hostState, GetParam().format);
    }
};

TEST_P (PluginBank, listsEverySoundAndChoosingOneLoadsIt)
{
    const auto instance = load();
    ASSERT_NE (instance, nullptr);
    ASSERT_EQ (instance->getNumPrograms(), bankSize());

    std::vector<bool> seen ((size_t) bankSize(), false);
    // Backwards, so that every choice is a change for the host as well.
    for (int program = instance->getNumPrograms() - 1; program >= 0; --program)
    {
        const auto name = instance->getProgramName (program);
        SCOPED_TRACE (name);
        const auto index = bankIndexOf (name);
        ASSERT_GE (index, 0) << "not a sound of the bank";
        EXPECT_FALSE (seen[(size_t) index]) << "listed twice";
        seen[(size_t) index] = true;

        instance->setCurrentProgram (program);
        settle (*instance);
        EXPECT_EQ (ownBlockOf (*instance), factoryBlock (index));
    }
}

// A session saved after the user changed a factory sound comes back as it was saved, although the
// host shows and syncs the program it came from.
TEST_P (PluginBank, aRestoredSessionIsNotOverwrittenByItsProgram)
{
    const auto chosen = bankSize() / 2;
    const auto own = createOwnProcessor (GetParam());
    own->setCurrentProgram (chosen);
    for (auto* parameter : own->getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter); ranged != nullptr && ranged->paramID == ids::filterCutoff)
            ranged->setValueNotifyingHost (0.123f);
    juce::MemoryBlock saved;
    own->getStateInformation (saved);

    juce::MemoryBlock session;
    {
        const auto instance = load();
        ASSERT_NE (instance, nullptr);
        juce::MemoryBlock fresh;
        instance->getStateInformation (fresh);
        const auto state = hostStateWith (fresh, saved, GetParam().format);
        instance->setStateInformation (state.getData(), (int) state.getSize());
        settle (*instance);
        EXPECT_EQ (ownBlockOf (*instance), saved);
        instance->getStateInformation (session);
    }

    const auto reopened = load();
    ASSERT_NE (reopened, nullptr);
    reopened->setStateInformation (session.getData(), (int) session.getSize());
    settle (*reopened);
    EXPECT_EQ (ownBlockOf (*reopened), saved);
    if (GetParam().format == Format::vst3)
    {
        EXPECT_EQ (reopened->getProgramName (reopened->getCurrentProgram()), juce::String (bank()[chosen].name))
            << "the host shows the program the sound came from";
    }
}

INSTANTIATE_TEST_SUITE_P (BothProgramsInBothFormats, PluginBank,
                          ::testing::Values (PluginUnderTest { "TovraKolt", Format::vst3 },
                                             PluginUnderTest { "TovraKolt", Format::lv2 },
                                             PluginUnderTest { "TovraKoltFX", Format::vst3 },
                                             PluginUnderTest { "TovraKoltFX", Format::lv2 }));
} // namespace
} // namespace tovrakolt
