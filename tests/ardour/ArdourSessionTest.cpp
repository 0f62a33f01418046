// Both plug-ins in both formats in Debian's Ardour 7, headless: sessions made with ardour7-lua on the
// Dummy backend at 48 kHz, bounced with ardour7-export, and compared with the render tools sample for
// sample. Ardour's Lua cannot import audio or MIDI, so the input's sources and region are written into
// the session file in Ardour's own form, and the exporter (or, for a reopened case, Ardour) opens it.
#include "fx/TovraKoltFXAudioProcessor.h"
#include "app/PlayerTools.h"
#include "synth/TovraKoltAudioProcessor.h"
#include "synth/TuningFromFiles.h"
#include "tests/ardour/ArdourHost.h"
#include "tests/tools/RenderToolRunner.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <variant>
#include <vector>

namespace tovrakolt
{
namespace
{
using test::ArdourHost;
using test::ArdourRun;

// A folder of the test's own, made at once under a name no other test process can take at the same
// moment (ctest runs these cases side by side), and removed with everything in it.
class SessionFolder
{
public:
    SessionFolder()
    {
        char name[] = "/tmp/tovrakolt-ardour-XXXXXX";
        if (mkdtemp (name) == nullptr)
            throw std::runtime_error ("cannot make a temporary folder");
        folder = juce::File (name);
    }
    ~SessionFolder() { folder.deleteRecursively(); }
    juce::File operator/ (const char* name) const { return folder.getChildFile (name); }

private:
    juce::File folder;
};

constexpr int sampleRate = 48000;
constexpr int samplesPerBeat = sampleRate / 2; // the session's and the MIDI file's tempo: 120 BPM
constexpr int ticksPerBeat = 480;              // the MIDI file's resolution
constexpr int ardourTicksPerBeat = 1920;
constexpr juce::int64 superclocksPerSample = 282240000 / sampleRate; // Ardour 7's audio time unit
constexpr int length = 8 * samplesPerBeat;                           // every bounce: 4 s
constexpr int changeAt = 3 * samplesPerBeat;                         // where an automation lane ends its step
constexpr int rampLength = 1024;

struct Setting
{
    const char* id;
    float plain;
};

// A lane that holds the parameter's default and steps to another value at changeAt.
struct Lane
{
    const char* id;
    float after;
};

struct ArdourCase
{
    const char* name;
    const char* program; // TovraKolt or TovraKoltFX
    const char* format;  // LV2 or VST3
    std::vector<Setting> settings;
    const char* preset = nullptr;  // a factory sound chosen in Ardour before the settings
    bool reopened = false;         // saved, opened again in a new Ardour process and saved again
    std::optional<Lane> lane;
    // The player's setup put into the session: the cutoff learned on controller 74 (which the
    // synthesizer's input moves) and, for the synthesizer, a Scala tuning.
    bool playerSetup = false;
};

void PrintTo (const ArdourCase& row, std::ostream* out)
{
    *out << row.program << " " << row.format << " " << row.name;
}

bool isSynth (const ArdourCase& row)
{
    return juce::String (row.program) == "TovraKolt";
}

// The files of the case's factory sound in its program's bank (one, unless the bank lost it).
juce::Array<juce::File> factorySoundFiles (const ArdourCase& row)
{
    const auto bank = juce::File (isSynth (row) ? TOVRAKOLT_SYNTH_BANK : TOVRAKOLT_EFFECT_BANK);
    return bank.findChildFiles (juce::File::findFiles, true, juce::String (row.preset) + (isSynth (row) ? ".tkpreset" : ".tkfxpreset"));
}

std::unique_ptr<juce::AudioProcessor> ownProcessor (const ArdourCase& row)
{
    if (isSynth (row))
        return std::make_unique<TovraKoltAudioProcessor>();
    return std::make_unique<TovraKoltFXAudioProcessor>();
}

juce::RangedAudioParameter& parameterOf (juce::AudioProcessor& processor, const juce::String& id)
{
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter); ranged != nullptr && ranged->getParameterID() == id)
            return *ranged;
    throw std::runtime_error ("no parameter " + id.toStdString());
}

juce::String number (double value)
{
    char text[32];
    std::snprintf (text, sizeof (text), "%.9g", value);
    return text;
}

juce::String quoted (const juce::String& text)
{
    return "\"" + text + "\"";
}

// The arguments session.lua takes to find and set a parameter: format, plug-in URI, ID, name, and the
// value both plain (LV2) and normalised (VST3).
juce::String parameterArguments (const ArdourCase& row, juce::AudioProcessor& processor, const juce::String& id, float plain)
{
    auto& parameter = parameterOf (processor, id);
    return quoted (row.format) + ", " + quoted (juce::String ("urn:tovrakolt:") + row.program) + ", " + quoted (id) + ", "
           + quoted (parameter.getName (100)) + ", " + number (plain) + ", " + number (parameter.convertTo0to1 (plain));
}

// The input every case plays: a MIDI file for the synthesizer (a chord held over the automation
// step, and a run of short notes), a WAV file for the effect (a low tone, steady noise and bursts).
constexpr int learnedController = 74;

juce::MidiMessageSequence synthNotes (const ArdourCase& row)
{
    juce::MidiMessageSequence notes;
    auto addNote = [&] (double beat, double beats, int note, int velocity)
    {
        notes.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity), beat * ticksPerBeat);
        notes.addEvent (juce::MidiMessage::noteOff (1, note), (beat + beats) * ticksPerBeat);
    };
    for (const auto note : { 48, 55, 60, 64 })
        addNote (0.0, 6.0, note, 100);
    for (int i = 0; i < 12; ++i)
        addNote (0.5 + i * 0.25, 0.5, 62 + (i * 5) % 17, 50 + i * 5);
    // Ardour plays a region's controller moves from lines of its own (ramps between the file's
    // values, the first value sent where playing starts), so one value at the start, which every
    // host sends as it is, moves the learned parameter.
    if (row.playerSetup)
        notes.addEvent (juce::MidiMessage::controllerEvent (1, learnedController, 40), 0.0);
    notes.sort();
    notes.updateMatchedPairs();
    return notes;
}

juce::AudioBuffer<float> effectInput()
{
    juce::AudioBuffer<float> input (2, length);
    juce::Random random (17);
    for (int i = 0; i < length; ++i)
    {
        const auto tone = 0.3f * std::sin (2.0f * juce::MathConstants<float>::pi * 110.0f * (float) i / (float) sampleRate);
        const auto burst = (i % 24000) < 3000 ? 0.5f : 0.1f;
        input.setSample (0, i, tone + burst * (random.nextFloat() * 2.0f - 1.0f));
        input.setSample (1, i, 0.7f * tone + burst * (random.nextFloat() * 2.0f - 1.0f));
    }
    return input;
}

// Ardour keeps a VST3 plug-in's state as a VST3 preset: a header pointing at a list of chunks at
// the end, each with its offset and size. After the bytes at `at` grew by `delta`, the header and
// the list point at the data again.
void resizeVst3PresetChunk (juce::MemoryBlock& preset, size_t at, juce::int64 delta)
{
    auto* bytes = static_cast<char*> (preset.getData());
    const auto size = preset.getSize();
    if (size < 48 || std::memcmp (bytes, "VST3", 4) != 0)
        return;
    const auto read = [bytes] (size_t offset) { return (juce::int64) juce::ByteOrder::littleEndianInt64 (bytes + offset); };
    const auto write = [bytes] (size_t offset, juce::int64 value)
    {
        for (size_t byte = 0; byte < 8; ++byte)
            bytes[offset + byte] = (char) (((juce::uint64) value >> (8 * byte)) & 0xff);
    };

    const auto listOffset = read (40) + delta;
    write (40, listOffset);
    if (listOffset < 0 || (size_t) listOffset + 8 > size || std::memcmp (bytes + listOffset, "List", 4) != 0)
        return;
    const auto entries = (size_t) juce::ByteOrder::littleEndianInt (bytes + listOffset + 4);
    for (size_t entry = 0; entry < entries && (size_t) listOffset + 8 + (entry + 1) * 20 <= size; ++entry)
    {
        const auto place = (size_t) listOffset + 8 + entry * 20 + 4; // after the chunk's ID
        const auto offset = read (place);
        if (offset > (juce::int64) at)
            write (place, offset + delta);
        else if (offset + read (place + 8) > (juce::int64) at)
            write (place + 8, read (place + 8) + delta);
    }
}

// Where Ardour keeps the plug-in's state: for LV2 the plug-in's state file, which holds our state
// block as JUCE's base64 text; for VST3 the component state in the session file, which holds it
// among JUCE's own data. `change` is given our block and returns it, or another to keep instead.
void visitStateBlock (const juce::File& session, const juce::String& sessionName, const ArdourCase& row,
                      const std::function<juce::MemoryBlock (const juce::MemoryBlock&)>& change)
{
    const auto sessionFile = session.getChildFile (sessionName + ".ardour");
    const auto xml = juce::parseXML (sessionFile);
    if (xml == nullptr)
        return;
    for (auto* route : xml->getChildByName ("Routes")->getChildWithTagNameIterator ("Route"))
        for (auto* element : route->getChildWithTagNameIterator ("Processor"))
        {
            if (element->getStringAttribute ("type") == "lv2" && juce::String (row.format) == "LV2")
            {
                const auto stateFile = session.getChildFile ("plugins")
                                           .getChildFile (element->getStringAttribute ("id"))
                                           .getChildFile (element->getChildByName ("lv2")->getStringAttribute ("state-dir"))
                                           .getChildFile ("state.ttl");
                const auto text = stateFile.loadFileAsString();
                const auto encoded = text.fromFirstOccurrenceOf ("StateString> \"", false, false).upToFirstOccurrenceOf ("\"", false, false);
                juce::MemoryBlock block;
                block.fromBase64Encoding (encoded);
                if (const auto kept = change (block); kept != block)
                    stateFile.replaceWithText (text.replace (encoded, kept.toBase64Encoding()));
                return;
            }
            if (element->getStringAttribute ("type") == "vst3" && juce::String (row.format) == "VST3")
            {
                auto* chunkElement = element->getChildByName ("vst3")->getChildByName ("chunk");
                juce::MemoryOutputStream chunk;
                juce::Base64::convertFromBase64 (chunk, chunkElement->getAllSubText().trim());
                const auto* data = static_cast<const char*> (chunk.getData());
                for (size_t i = 0; i + 8 < chunk.getDataSize(); ++i)
                    if (std::memcmp (data + i, "VC2!", 4) == 0)
                    {
                        const auto blockLength = std::min (chunk.getDataSize() - i, (size_t) juce::ByteOrder::littleEndianInt (data + i + 4) + 9);
                        const juce::MemoryBlock block (data + i, blockLength);
                        if (const auto kept = change (block); kept != block)
                        {
                            juce::MemoryBlock changed (data, i);
                            changed.append (kept.getData(), kept.getSize());
                            changed.append (data + i + blockLength, chunk.getDataSize() - i - blockLength);
                            resizeVst3PresetChunk (changed, i, (juce::int64) kept.getSize() - (juce::int64) blockLength);
                            chunkElement->deleteAllTextElements();
                            chunkElement->addTextElement (juce::Base64::toBase64 (changed.getData(), changed.getSize()));
                            xml->writeTo (sessionFile);
                        }
                        return;
                    }
            }
        }
}

juce::MemoryBlock stateBlockIn (const juce::File& session, const juce::String& sessionName, const ArdourCase& row)
{
    juce::MemoryBlock found;
    visitStateBlock (session, sessionName, row, [&found] (const juce::MemoryBlock& block)
                     {
                         found = block;
                         return block;
                     });
    return found;
}

void replaceStateBlockIn (const juce::File& session, const juce::String& sessionName, const ArdourCase& row,
                          const juce::MemoryBlock& replacement)
{
    visitStateBlock (session, sessionName, row, [&replacement] (const juce::MemoryBlock&) { return replacement; });
}

// The sound the case sets, with the player's setup: the cutoff on the learned controller and, for
// the synthesizer, the factory bank's just intonation.
juce::MemoryBlock playerSetupState (const ArdourCase& row)
{
    const auto processor = ownProcessor (row);
    for (const auto& setting : row.settings)
    {
        auto& parameter = parameterOf (*processor, setting.id);
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (setting.plain));
    }
    playerToolsOf (*processor)->midiLearn.map (learnedController, "f_cut");
    if (auto* synth = dynamic_cast<TovraKoltAudioProcessor*> (processor.get()))
    {
        const auto tuning = readTuningFiles (juce::File (TOVRAKOLT_SYNTH_BANK).getChildFile ("tunings").getChildFile ("Just C.scl"), std::nullopt);
        if (const auto* named = std::get_if<TovraKoltAudioProcessor::NamedTuning> (&tuning))
            synth->loadTuning (*named);
    }
    juce::MemoryBlock state;
    processor->getStateInformation (state);
    return state;
}

std::map<juce::String, float> valuesIn (const juce::MemoryBlock& block)
{
    std::map<juce::String, float> values;
    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize()))
        for (auto* parameter : xml->getChildWithTagNameIterator ("PARAM"))
            values[parameter->getStringAttribute ("id")] = (float) parameter->getDoubleAttribute ("value");
    return values;
}

// The input's sources and one region from 0 on the track's playlist, in the form Ardour itself
// writes after recording: MIDI as a standard MIDI file, audio as one mono file per channel.
void addInputRegion (const juce::File& session, const juce::String& sessionName, const ArdourCase& row)
{
    const auto file = session.getChildFile (sessionName + ".ardour");
    auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    auto* sources = xml->getChildByName ("Sources");
    ASSERT_NE (sources, nullptr);
    juce::XmlElement* playlist = nullptr;
    for (auto* candidate : xml->getChildByName ("Playlists")->getChildIterator())
        if (candidate->getStringAttribute ("name") == "played")
            playlist = candidate;
    ASSERT_NE (playlist, nullptr) << "the track's playlist is missing";

    // The session's range, which the exporter bounces: the whole input.
    auto* range = xml->getChildByName ("Locations")->createNewChildElement ("Location");
    for (const auto& [name, value] : std::vector<std::pair<const char*, juce::String>> {
             { "id", "900004" }, { "name", "session" }, { "start", "a0" }, { "end", "a" + juce::String (length * superclocksPerSample) },
             { "flags", "IsSessionRange" }, { "locked", "0" }, { "timestamp", "0" }, { "cue", "0" } })
        range->setAttribute (name, value);

    const auto interchange = session.getChildFile ("interchange").getChildFile (sessionName);
    auto* region = playlist->createNewChildElement ("Region");
    for (const auto& [name, value] : std::vector<std::pair<const char*, juce::String>> {
             { "name", "input.1" }, { "muted", "0" }, { "opaque", "1" }, { "locked", "0" }, { "video-locked", "0" },
             { "automatic", "0" }, { "whole-file", "0" }, { "import", "0" }, { "external", "0" }, { "sync-marked", "0" },
             { "left-of-split", "0" }, { "right-of-split", "0" }, { "hidden", "0" }, { "position-locked", "0" },
             { "valid-transients", "0" }, { "stretch", "1" }, { "shift", "1" }, { "layering-index", "0" },
             { "tags", "" }, { "contents", "0" }, { "id", "900003" }, { "first-edit", "nothing" } })
        region->setAttribute (name, value);

    if (isSynth (row))
    {
        interchange.getChildFile ("midifiles").createDirectory();
        test::writeMidi (interchange.getChildFile ("midifiles").getChildFile ("input.mid"), synthNotes (row), ticksPerBeat);
        auto* source = sources->createNewChildElement ("Source");
        source->setAttribute ("name", "input.mid");
        source->setAttribute ("type", "midi");
        source->setAttribute ("flags", "");
        source->setAttribute ("id", "900001");
        source->setAttribute ("origin", "");
        const auto ticks = juce::String ((juce::int64) length / samplesPerBeat * ardourTicksPerBeat);
        region->setAttribute ("start", "b0");
        region->setAttribute ("length", "b" + ticks + "@a0");
        region->setAttribute ("sync-position", "b0");
        region->setAttribute ("ancestral-start", "b0");
        region->setAttribute ("ancestral-length", "b0@a0");
        region->setAttribute ("type", "midi");
        region->setAttribute ("source-0", "900001");
        region->setAttribute ("master-source-0", "900001");
        ASSERT_TRUE (xml->writeTo (file));
        return;
    }

    const auto input = effectInput();
    juce::WavAudioFormat wav;
    for (int channel = 0; channel < 2; ++channel)
    {
        const auto name = juce::String ("input%") + (channel == 0 ? "L" : "R") + ".wav";
        const auto audioFile = interchange.getChildFile ("audiofiles").getChildFile (name);
        audioFile.getParentDirectory().createDirectory();
        std::unique_ptr<juce::OutputStream> stream = std::make_unique<juce::FileOutputStream> (audioFile);
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, 1, 32, {}, 0));
        ASSERT_NE (writer, nullptr);
        stream.release();
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (juce::AudioBuffer<float> (const_cast<float**> (input.getArrayOfReadPointers()) + channel, 1, length), 0, length));

        auto* source = sources->createNewChildElement ("Source");
        source->setAttribute ("name", name);
        source->setAttribute ("type", "audio");
        source->setAttribute ("flags", "");
        source->setAttribute ("id", juce::String (900001 + channel));
        source->setAttribute ("channel", "0");
        source->setAttribute ("origin", "");
        source->setAttribute ("gain", "1");
        region->setAttribute ("source-" + juce::String (channel), juce::String (900001 + channel));
        region->setAttribute ("master-source-" + juce::String (channel), juce::String (900001 + channel));
    }
    region->setAttribute ("start", "a0");
    region->setAttribute ("length", "a" + juce::String (length * superclocksPerSample) + "@a0");
    region->setAttribute ("sync-position", "a0");
    region->setAttribute ("ancestral-start", "a0");
    region->setAttribute ("ancestral-length", "a0@a0");
    region->setAttribute ("envelope-active", "0");
    region->setAttribute ("default-fade-in", "0");
    region->setAttribute ("default-fade-out", "0");
    // A bounce without fades: the region plays its samples as they are.
    region->setAttribute ("fade-in-active", "0");
    region->setAttribute ("fade-out-active", "0");
    region->setAttribute ("scale-amplitude", "1");
    region->setAttribute ("type", "audio");
    region->setAttribute ("channels", "2");
    region->createNewChildElement ("Envelope")->setAttribute ("default", "yes");
    ASSERT_TRUE (xml->writeTo (file));
}

class ArdourSession : public ::testing::TestWithParam<ArdourCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (host.isReady()) << host.error();
    }

    void TearDown() override
    {
        if (host.exporterFailuresRetried() > 0)
            RecordProperty ("exporter_failures_retried", host.exporterFailuresRetried());
    }

    void expectSucceeded (const ArdourRun& run, const char* what)
    {
        EXPECT_EQ (run.exitCode, 0) << what << ":\n" << run.output;
    }

    // The Lua lines that choose the case's factory sound and set its parameters.
    juce::String settingLines (juce::AudioProcessor& processor) const
    {
        const auto& row = GetParam();
        juce::String lines;
        if (row.preset != nullptr)
            lines << "choose_preset (" << quoted (row.preset) << ")\n";
        for (const auto& setting : row.settings)
            lines << "set_parameter (" << parameterArguments (row, processor, setting.id, setting.plain) << ")\n";
        return lines;
    }

    // A lane holds its first point's value before that point: two points make a short ramp that
    // ends at changeAt (Ardour merges points much closer than that).
    juce::String laneLine (juce::AudioProcessor& processor) const
    {
        const auto& row = GetParam();
        auto& parameter = parameterOf (processor, row.lane->id);
        const auto before = parameter.convertFrom0to1 (parameter.getDefaultValue());
        const auto point = [&] (int sample, float plain)
        { return "{ " + juce::String (sample) + ", " + number (plain) + ", " + number (parameter.convertTo0to1 (plain)) + " }"; };
        juce::String line;
        line << "automate (" << quoted (row.format) << ", " << quoted (juce::String ("urn:tovrakolt:") + row.program) << ", "
             << quoted (row.lane->id) << ", " << quoted (parameter.getName (100)) << ", { " << point (changeAt - rampLength, before)
             << ", " << point (changeAt, row.lane->after) << " })\n";
        return line;
    }

    // Makes the session, puts the input in, and bounces it. The exporter opens the session file as
    // the test left it, so the input's region and range are proven by the bounce's length and sound.
    juce::AudioBuffer<float> makeAndBounce()
    {
        const auto& row = GetParam();
        const auto processor = ownProcessor (row);
        const auto plugin = juce::String (juce::String (row.format) == "LV2" ? "urn:tovrakolt:" : "") + row.program;
        expectSucceeded (host.runLua ("make_session (" + quoted (sessionFolder.getFullPathName()) + ", \"tested\")\n"
                                      + "add_plugin_track (" + quoted (isSynth (row) ? "instrument" : "effect") + ", "
                                      + quoted (plugin) + ", " + quoted (row.format) + ")\n"
                                      + settingLines (*processor) + (row.lane ? laneLine (*processor) : juce::String())
                                      + "run_engine (0.5)\nsave_session ()\n"),
                         "making the session");
        addInputRegion (sessionFolder, "tested", row);
        if (row.playerSetup)
            replaceStateBlockIn (sessionFolder, "tested", row, playerSetupState (row));
        return bounce ("bounce.wav");
    }

    juce::AudioBuffer<float> bounce (const char* name)
    {
        const auto output = scratch / name;
        expectSucceeded (host.bounce (sessionFolder, "tested", output, length), "bouncing");
        return test::readWav (output).audio;
    }

    // The render tool on the same input with the given state and settings.
    juce::AudioBuffer<float> render (const juce::MemoryBlock& state, const juce::StringArray& sets = {})
    {
        const auto& row = GetParam();
        const auto stateFile = scratch / "state.bin";
        stateFile.replaceWithData (state.getData(), state.getSize());
        juce::StringArray arguments { "--state", stateFile.getFullPathName() };
        for (const auto& set : sets)
            arguments.addArray ({ "--set", set });
        juce::String tool;
        if (isSynth (row))
        {
            const auto notes = synthNotes (row);
            test::writeMidi (scratch / "input.mid", notes, ticksPerBeat);
            const auto lastEvent = notes.getEndTime() / ticksPerBeat * samplesPerBeat;
            arguments.addArray ({ "--tail", number ((length - lastEvent) / sampleRate), (scratch / "input.mid").getFullPathName() });
            tool = TOVRAKOLT_RENDER_PATH;
        }
        else
        {
            test::writeWav (scratch / "input.wav", effectInput(), sampleRate);
            arguments.addArray ({ "--tail", "0", (scratch / "input.wav").getFullPathName() });
            tool = TOVRAKOLTFX_RENDER_PATH;
        }
        arguments.add ((scratch / "expected.wav").getFullPathName());
        const auto run = test::runRenderTool (tool, arguments);
        EXPECT_EQ (run.exitCode, 0) << run.errorOutput;
        return test::readWav (scratch / "expected.wav").audio;
    }

    juce::MemoryBlock savedStateBlock() const
    {
        return stateBlockIn (sessionFolder, "tested", GetParam());
    }

    SessionFolder scratch;
    juce::File sessionFolder = scratch / "tested"; // Ardour names its folders inside after the session
    ArdourHost host { (scratch / "home"), juce::File (TOVRAKOLT_LV2_FOLDER), juce::File (TOVRAKOLT_VST3_FOLDER) };
};

// Below -400 dB a sample is silence to any converter. Once, in a bounce of the synthesizer's
// playing row, the right channel ended its tail with 2.4e-30 where the render tool and a second
// bounce of the same session have exact zeros, the left channel exact; the synthesizer's widener mixes
// both channels into each, so the plug-in would have changed both. Such dust is told, not failed.
constexpr float inaudible = 1.0e-20f;

void expectSameSamples (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected, int from = 0, int to = length)
{
    ASSERT_EQ (actual.getNumChannels(), 2);
    ASSERT_EQ (actual.getNumSamples(), length) << "the bounce has the session's length";
    ASSERT_EQ (expected.getNumSamples(), length);
    EXPECT_GT (expected.getMagnitude (from, to - from), 0.01f) << "the comparison needs sound";
    int inaudibleDifferences = 0;
    for (int channel = 0; channel < 2; ++channel)
        for (int i = from; i < to; ++i)
            if (const auto a = actual.getSample (channel, i), b = expected.getSample (channel, i); a != b)
            {
                if (std::abs (a) < inaudible && std::abs (b) < inaudible)
                {
                    ++inaudibleDifferences;
                    continue;
                }
                ADD_FAILURE() << "channel " << channel << " differs first at sample " << i << ": " << a << " instead of " << b;
                return;
            }
    if (inaudibleDifferences > 0)
    {
        std::printf ("%d samples differ below -400 dB\n", inaudibleDifferences);
        ::testing::Test::RecordProperty ("samples_differing_below_400_dB", inaudibleDifferences);
    }
}

double rmsOfDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from, int to)
{
    double sum = 0.0;
    for (int channel = 0; channel < 2; ++channel)
        for (int i = from; i < to; ++i)
            sum += juce::square ((double) a.getSample (channel, i) - b.getSample (channel, i));
    return std::sqrt (sum / (2.0 * (to - from)));
}

TEST_P (ArdourSession, bouncesAsTheRenderToolRendersWhatTheSessionHolds)
{
    const auto& row = GetParam();
    const auto bounced = makeAndBounce();
    const auto saved = savedStateBlock();
    ASSERT_GT (saved.getSize(), 8u) << "no state block in the saved session";

    // What the session holds is what was set in Ardour.
    const auto processor = ownProcessor (row);
    const auto savedValues = valuesIn (saved);
    ASSERT_EQ (savedValues.size(), (size_t) processor->getParameters().size());
    std::map<juce::String, float> expectedValues;
    if (row.preset != nullptr)
    {
        const auto presets = factorySoundFiles (row);
        ASSERT_EQ (presets.size(), 1) << "no factory sound " << row.preset;
        juce::MemoryBlock presetBlock;
        presets[0].loadFileAsData (presetBlock);
        expectedValues = valuesIn (presetBlock);
    }
    for (const auto& setting : row.settings)
        expectedValues[setting.id] = setting.plain;
    for (const auto& [id, value] : expectedValues)
    {
        const auto& range = parameterOf (*processor, id).getNormalisableRange();
        EXPECT_NEAR (savedValues.at (id), value, 1.0e-5f * (range.end - range.start)) << id;
    }
    if (row.playerSetup)
    {
        // Ardour gave the plug-in the setup and kept what the plug-in then stored.
        const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
        ASSERT_NE (xml, nullptr);
        const auto* learned = xml->getChildByName ("MIDI_LEARN");
        ASSERT_NE (learned, nullptr) << "the learned controller is lost";
        ASSERT_NE (learned->getChildByName ("MAP"), nullptr);
        EXPECT_EQ (learned->getChildByName ("MAP")->getIntAttribute ("cc"), learnedController);
        EXPECT_EQ (learned->getChildByName ("MAP")->getStringAttribute ("id"), "f_cut");
        if (isSynth (row))
        {
            EXPECT_NE (xml->getChildByName ("TUNING"), nullptr) << "the tuning is lost";
        }
    }
    else if (row.preset == nullptr && row.settings.size() <= 1 && ! row.lane)
    {
        // At the defaults (the synthesizer's chorus aside), Ardour stores exactly the block a fresh
        // program stores, every default exactly as the parameter table gives it.
        for (const auto& setting : row.settings)
            parameterOf (*processor, setting.id).setValueNotifyingHost (parameterOf (*processor, setting.id).convertTo0to1 (setting.plain));
        juce::MemoryBlock fresh;
        processor->getStateInformation (fresh);
        EXPECT_EQ (saved, fresh);
    }

    if (row.lane)
    {
        // Before the lane's step the sound is the default's; a little after it, the sound is much
        // closer to the stepped value's than to the default's.
        auto& parameter = parameterOf (*processor, row.lane->id);
        const auto before = render (saved);
        const auto after = render (saved, { juce::String (row.lane->id) + "=" + number (row.lane->after) });
        const int cycle = 1024;
        expectSameSamples (bounced, before, 0, changeAt - rampLength - cycle);
        const int from = changeAt + sampleRate / 4, to = changeAt + sampleRate;
        const auto apart = rmsOfDifference (before, after, from, to);
        ASSERT_GT (apart, 1.0e-3) << "the step must be audible for the comparison";
        EXPECT_LT (rmsOfDifference (bounced, after, from, to), 0.1 * apart)
            << "the bounce does not follow the lane on " << parameter.getName (100);
        return;
    }

    if (row.preset != nullptr)
    {
        // The factory sound chosen in Ardour sounds as the render tool plays the sound's own file.
        const auto presets = factorySoundFiles (row);
        juce::MemoryBlock presetBlock;
        presets[0].loadFileAsData (presetBlock);
        juce::StringArray sets;
        for (const auto& setting : row.settings)
            sets.add (juce::String (setting.id) + "=" + number (setting.plain));
        expectSameSamples (bounced, render (presetBlock, sets));
    }
    else
    {
        expectSameSamples (bounced, render (saved));
    }

    if (row.reopened)
    {
        // Opened in a new Ardour process and saved again: the same state block, the same bounce.
        expectSucceeded (host.runLua ("reopen_session (" + quoted (sessionFolder.getFullPathName()) + ", \"tested\")\n"
                                      "run_engine (0.5)\nsave_session ()\n"),
                         "reopening the session");
        EXPECT_EQ (savedStateBlock(), saved);
        expectSameSamples (bounce ("bounce-again.wav"), bounced);
    }
}

// Most synthesizer cases play with the chorus off, so that a fault there does not hide the others.
const Setting synthChorusOff { "h_wet", 0.0f };

std::vector<ArdourCase> casesOfBothFormats (std::vector<ArdourCase> rows)
{
    std::vector<ArdourCase> cases;
    for (const auto* format : { "LV2", "VST3" })
        for (auto row : rows)
        {
            row.format = format;
            cases.push_back (row);
        }
    return cases;
}

std::vector<ArdourCase> allCases()
{
    // name, program, format (both), settings, factory sound chosen first, reopened, automation lane
    auto cases = casesOfBothFormats ({
        { "defaults", "TovraKolt", "", { synthChorusOff }, nullptr, false, {} },
        { "settings", "TovraKolt", "",
          { { "o1_wave_a", 2.0f }, { "o2_wave_a", 3.0f }, { "f_type", 0.0f }, { "fm", 0.5f }, { "f_cut", 1200.0f },
            { "a_rel", 0.3f }, { "glide", 0.05f }, synthChorusOff },
          nullptr, false, {} },
        { "chorus on", "TovraKolt", "", { { "h_wet", 0.5f } }, nullptr, false, {} },
        { "playing row reopened", "TovraKolt", "",
          { { "voice_mode", 2.0f }, { "glide", 0.08f }, { "bend_range", 7.0f }, { "lfo_shape", 1.0f }, { "lfo_rate", 3.0f },
            { "lfo_pitch", 0.5f }, { "lfo_cutoff", 1.0f }, { "lfo_morph", 0.3f }, { "h_wet", 0.4f } },
          nullptr, true, {} },
        { "factory sound", "TovraKolt", "", { synthChorusOff }, "Acid Line", false, {} },
        { "player setup reopened", "TovraKolt", "", { { "f_res", 0.5f }, synthChorusOff }, nullptr, true, {}, true },
        { "automated cutoff", "TovraKolt", "", { synthChorusOff }, nullptr, false, Lane { "f_cut", 300.0f } },
        { "defaults", "TovraKoltFX", "", {}, nullptr, false, {} },
        { "settings", "TovraKoltFX", "",
          { { "drive", 0.5f }, { "f_cut", 700.0f }, { "f_res", 0.6f }, { "f_type", 2.0f }, { "env_on", 1.0f }, { "env_amt", 0.8f } },
          nullptr, false, {} },
        { "reopened", "TovraKoltFX", "", { { "f_cut", 900.0f }, { "f_type", 3.0f } }, nullptr, true, {} },
        { "factory sound", "TovraKoltFX", "", {}, "Parallel Crunch", false, {} },
        { "player setup reopened", "TovraKoltFX", "", { { "f_type", 2.0f } }, nullptr, true, {}, true },
        { "mix and output", "TovraKoltFX", "", { { "f_cut", 900.0f }, { "f_res", 0.4f }, { "mix", 0.6f }, { "out_gain", -3.0f } },
          nullptr, false, {} },
        { "automated cutoff", "TovraKoltFX", "", {}, nullptr, false, Lane { "f_cut", 300.0f } },
    });
    // Ardour tells LV2 plug-ins on an audio track nothing of the song's position (those on a MIDI
    // track hear it every cycle), so there the effect's LFO and chorus sweep go on from wherever the
    // plug-in was when the bounce starts; the VST3 version restarts them with the song.
    cases.push_back ({ "LFO and chorus", "TovraKoltFX", "VST3",
                       { { "f_cut", 900.0f }, { "f_res", 0.4f }, { "lfo_depth", 1.5f }, { "lfo_shape", 2.0f }, { "lfo_rate", 1.5f },
                         { "h_wet", 0.3f } },
                       nullptr, false, {} });
    return cases;
}

std::string caseName (const ::testing::TestParamInfo<ArdourCase>& info)
{
    auto name = juce::String (info.param.program) + "_" + info.param.format + "_" + info.param.name;
    return name.replaceCharacters (" +", "__").toStdString();
}

INSTANTIATE_TEST_SUITE_P (InArdour, ArdourSession, ::testing::ValuesIn (allCases()), caseName);
} // namespace
} // namespace tovrakolt
