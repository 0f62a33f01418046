#include "synth/TovraKoltAudioProcessor.h"

#include "app/StateBlock.h"
#include "dsp/StereoWidener.h"
#include "synth/FactoryBank.h"
#include "synth/TovraKoltAudioProcessorEditor.h"
#include "synth/TuningMenu.h"

namespace tovrakolt
{
namespace
{
// The state's element for the tuning: its name and the texts of its scale and keyboard map files.
const juce::Identifier tuningTag ("TUNING"), tuningNameAttribute ("name"), scaleAttribute ("scale"),
    keymapAttribute ("keymap");

juce::String stringOf (const std::string& utf8)
{
    return juce::String::fromUTF8 (utf8.data(), static_cast<int> (utf8.size()));
}

// The tuning a state names, whether or not its files are well formed; nullopt when it names none.
std::optional<TovraKoltAudioProcessor::NamedTuning> tuningNamedIn (const juce::XmlElement* state)
{
    const auto* element = state != nullptr ? state->getChildByName (tuningTag) : nullptr;
    if (element == nullptr || ! element->hasAttribute (scaleAttribute))
        return std::nullopt;

    TovraKoltAudioProcessor::NamedTuning tuning;
    tuning.name = element->getStringAttribute (tuningNameAttribute);
    const auto fileName = tuning.name.toStdString();
    tuning.files.scale = { fileName, element->getStringAttribute (scaleAttribute).toStdString() };
    if (element->hasAttribute (keymapAttribute))
        tuning.files.map = TuningFile { fileName, element->getStringAttribute (keymapAttribute).toStdString() };
    return tuning;
}

std::unique_ptr<juce::XmlElement> tuningElementOf (const TovraKoltAudioProcessor::NamedTuning& tuning)
{
    auto element = std::make_unique<juce::XmlElement> (tuningTag);
    element->setAttribute (tuningNameAttribute, tuning.name);
    element->setAttribute (scaleAttribute, stringOf (tuning.files.scale.text));
    if (tuning.files.map)
        element->setAttribute (keymapAttribute, stringOf (tuning.files.map->text));
    return element;
}

bool sameFiles (const std::optional<TovraKoltAudioProcessor::NamedTuning>& a,
                const std::optional<TovraKoltAudioProcessor::NamedTuning>& b)
{
    if (! a || ! b)
        return a.has_value() == b.has_value();
    const auto mapText = [] (const TuningFiles& files) { return files.map ? std::optional<std::string> (files.map->text) : std::nullopt; };
    return a->files.scale.text == b->files.scale.text && mapText (a->files) == mapText (b->files);
}

} // namespace

TovraKoltAudioProcessor::TovraKoltAudioProcessor()
    : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "TovraKolt", createParameterLayout()),
      programs (*this, parameters, factorySounds, numFactorySounds, idsDefaultedWhenAbsent (synthParameterTable),
                [this] (int program) { return tuningDiffersFrom (program); }),
      settingsReader (synthParameterTable, parameters)
{
    for (int i = 0; i < numFactorySounds; ++i)
    {
        const auto xml = xmlFromStateBlock (factorySounds[i].stateBlock, (int) factorySounds[i].size);
        programTunings.push_back (tuningNamedIn (xml.get()));
    }
}

juce::AudioProcessorValueTreeState::ParameterLayout TovraKoltAudioProcessor::createParameterLayout()
{
    return tovrakolt::createParameterLayout (synthParameterTable);
}

const juce::String TovraKoltAudioProcessor::getName() const
{
    return "TovraKolt";
}

void TovraKoltAudioProcessor::prepareToPlay (double sampleRate, int)
{
    // Stops every note (without tail) when the rate changes, and hands the rate to the voices.
    synthesiser.setCurrentPlaybackSampleRate (sampleRate);
    synthesiser.getBank().prepare (static_cast<float> (sampleRate));
    chorus.prepare (sampleRate);
}

void TovraKoltAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    juce::ScopedNoDenormals noDenormals;
    playerTools.midiLearn.handleControllers (midiMessages);

    buffer.clear();
    SynthSettings settings;
    settingsReader.read (settings);
    synthesiser.getBank().setSettings (settings);
    if (const auto* keys = keyFrequencyHandOver.takeNew())
        synthesiser.getBank().setKeyFrequencies (*keys);

    // Where the host starts playing, or jumps to, the sound goes on as if the song had been played
    // from its start: a new note begins as it would there, and the chorus sweeps from where it would be.
    if (const auto song = transport.next (getPlayHead(), buffer.getNumSamples(), getSampleRate()); song.moved)
    {
        synthesiser.getBank().restartCarryOver();
        chorus.setParameters (settings.h_wet, settings.h_time, settings.h_rate);
        chorus.moveTo (song.sample);
    }

    synthesiser.renderNextBlock (buffer, midiMessages, 0, buffer.getNumSamples());
    applyOutputStage (buffer, settings);
}

bool TovraKoltAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

juce::AudioProcessorEditor* TovraKoltAudioProcessor::createEditor()
{
    return new TovraKoltAudioProcessorEditor (*this);
}

void TovraKoltAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    std::unique_ptr<juce::XmlElement> tuning;
    {
        const std::lock_guard lock (tuningLock);
        if (currentTuning)
            tuning = tuningElementOf (*currentTuning);
    }
    writeStateBlock (parameters, destData, &playerTools.midiLearn, std::move (tuning));
}

void TovraKoltAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = xmlFromStateBlock (data, sizeInBytes);
    if (xml == nullptr || ! programs.restoreState (data, sizeInBytes, &playerTools.midiLearn))
        return;
    // The editor's header learns of a new tuning; hosts are not told that the state they restored
    // has changed.
    if (playTuningOf (tuningNamedIn (xml.get())))
        updateHostDisplay (ChangeDetails());
}

std::optional<TuningError> TovraKoltAudioProcessor::loadTuning (const NamedTuning& tuning)
{
    const auto keys = keyFrequenciesOf (tuning.files);
    if (const auto* error = std::get_if<TuningError> (&keys))
        return *error;
    if (setTuning (tuning, std::get<KeyFrequencies> (keys)))
        updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true));
    return std::nullopt;
}

void TovraKoltAudioProcessor::useEqualTemperament()
{
    if (setTuning (std::nullopt, KeyFrequencies::equalTemperament()))
        updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true));
}

juce::String TovraKoltAudioProcessor::getTuningName() const
{
    const std::lock_guard lock (tuningLock);
    return currentTuning ? currentTuning->name : juce::String();
}

void TovraKoltAudioProcessor::addOptionsMenuEntries (juce::PopupMenu& menu)
{
    addTuningEntries (menu, *this);
}

bool TovraKoltAudioProcessor::setTuning (std::optional<NamedTuning> tuning, const KeyFrequencies& keys)
{
    // A tuning always has a name, so that the header tells it from equal temperament.
    if (tuning && tuning->name.isEmpty())
        tuning->name = "Scala tuning";

    const std::lock_guard lock (tuningLock);
    const auto changed = ! sameFiles (tuning, currentTuning) || (tuning && tuning->name != currentTuning->name);
    currentTuning = std::move (tuning);
    keyFrequencyHandOver.slotToWrite() = keys;
    keyFrequencyHandOver.publish();
    return changed;
}

bool TovraKoltAudioProcessor::playTuningOf (std::optional<NamedTuning> tuning)
{
    // A tuning that cannot be read plays as no tuning at all: loading a sound then always gives the
    // same result, whatever played before.
    const auto keys = tuning ? keyFrequenciesOf (tuning->files) : KeyFrequencies::equalTemperament();
    if (const auto* readable = std::get_if<KeyFrequencies> (&keys))
        return setTuning (std::move (tuning), *readable);
    return setTuning (std::nullopt, KeyFrequencies::equalTemperament());
}

bool TovraKoltAudioProcessor::tuningDiffersFrom (int program) const
{
    const std::lock_guard lock (tuningLock);
    return ! sameFiles (currentTuning, programTunings[(size_t) program]);
}

void TovraKoltAudioProcessor::applyOutputStage (juce::AudioBuffer<float>& buffer, const SynthSettings& settings) noexcept
{
    // The chorus settings follow the parameters even while it is bypassed.
    chorus.setParameters (settings.h_wet, settings.h_time, settings.h_rate);
    if (buffer.getNumChannels() < 2)
        return;

    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);
    chorus.process (left, right, buffer.getNumSamples(), buffer.getNumChannels());
    widenStereo (left, right, buffer.getNumSamples(), settings.spread);
}
} // namespace tovrakolt
