#include "fx/TovraKoltFXAudioProcessor.h"

#include "app/ParameterFactory.h"
#include "app/ParameterIds.h"
#include "app/StateBlock.h"
#include "fx/TovraKoltFXAudioProcessorEditor.h"

namespace tovrakolt
{
namespace
{
// The children a saved state holds besides one PARAM per parameter; a loaded state keeps these and
// drops every other child.
juce::StringArray otherStateChildTypes()
{
    return {};
}

// Enough for any ordinary block of played notes; a busier block grows the list once.
constexpr std::size_t reservedNoteEvents = 512;
} // namespace

TovraKoltFXAudioProcessor::TovraKoltFXAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "TovraKoltFX", createParameterLayout()),
      raw { parameters.getRawParameterValue (ids::drive),
            parameters.getRawParameterValue (ids::filterCutoff),
            parameters.getRawParameterValue (ids::filterResonance),
            parameters.getRawParameterValue (ids::filterType),
            parameters.getRawParameterValue (ids::resonanceCurve),
            parameters.getRawParameterValue (ids::chorusWet),
            parameters.getRawParameterValue (ids::chorusTime),
            parameters.getRawParameterValue (ids::chorusRate),
            parameters.getRawParameterValue (ids::envelopeOn),
            parameters.getRawParameterValue (ids::envelopeAttack),
            parameters.getRawParameterValue (ids::envelopeDecay),
            parameters.getRawParameterValue (ids::envelopeSustain),
            parameters.getRawParameterValue (ids::envelopeRelease),
            parameters.getRawParameterValue (ids::envelopeAmount),
            parameters.getRawParameterValue (ids::envelopeMidi),
            parameters.getRawParameterValue (ids::envelopeRetrigger) }
{
}

TovraKoltFXAudioProcessor::~TovraKoltFXAudioProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout TovraKoltFXAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (makeFloatParameter (ids::drive, "Drive", 0.0f, 1.0f, 1.0f, 0.0f, ValueUnit::percent),
                makeFloatParameter (ids::filterCutoff, "Filter Cutoff", 20.0f, 20000.0f, 0.28f, 2000.0f, ValueUnit::hertz),
                makeFloatParameter (ids::filterResonance, "Filter Res", 0.0f, 1.0f, 1.0f, 0.3f, ValueUnit::percent),
                makeChoiceParameter (ids::filterType, "Filter Type", filterTypeChoices(), 1),
                makeChoiceParameter (ids::resonanceCurve, "Res Curve", resonanceCurveChoices(), 1),
                makeFloatParameter (ids::chorusWet, "Chorus Wet", 0.0f, 1.0f, 1.0f, 0.0f, ValueUnit::percent),
                makeFloatParameter (ids::chorusTime, "Chorus Time", 1.0f, 50.0f, 1.0f, 15.0f, ValueUnit::milliseconds),
                makeFloatParameter (ids::chorusRate, "Chorus Rate", 0.1f, 10.0f, 1.0f, 0.5f, ValueUnit::hertz),
                makeBoolParameter (ids::envelopeOn, "Env On", false),
                makeFloatParameter (ids::envelopeAttack, "Env Attack", 0.001f, 2.0f, 0.4f, 0.01f, ValueUnit::seconds),
                makeFloatParameter (ids::envelopeDecay, "Env Decay", 0.001f, 2.0f, 0.4f, 0.2f, ValueUnit::seconds),
                makeFloatParameter (ids::envelopeSustain, "Env Sustain", 0.0f, 1.0f, 1.0f, 0.5f, ValueUnit::percent),
                makeFloatParameter (ids::envelopeRelease, "Env Release", 0.001f, 4.0f, 0.4f, 0.3f, ValueUnit::seconds),
                makeFloatParameter (ids::envelopeAmount, "Env Amount", -1.0f, 1.0f, 1.0f, 0.5f, ValueUnit::signedPercent),
                makeBoolParameter (ids::envelopeMidi, "Env MIDI", false),
                makeFloatParameter (ids::envelopeRetrigger, "Env Retrigger", 5.0f, 500.0f, 0.35f, 80.0f, ValueUnit::milliseconds));
    return layout;
}

const juce::String TovraKoltFXAudioProcessor::getName() const { return "TovraKoltFX"; }

void TovraKoltFXAudioProcessor::prepareToPlay (double sampleRate, int)
{
    chain.prepare (sampleRate);
    noteEvents.reserve (reservedNoteEvents);
}

void TovraKoltFXAudioProcessor::releaseResources() {}

EffectSettings TovraKoltFXAudioProcessor::readSettings() const noexcept
{
    EffectSettings settings;
    settings.drive = raw.drive->load();
    settings.cutoffHz = raw.filterCutoff->load();
    settings.resonance = raw.filterResonance->load();
    settings.filterType = static_cast<int> (raw.filterType->load());
    settings.resonanceCurve = static_cast<int> (raw.resonanceCurve->load());
    settings.chorusWet = raw.chorusWet->load();
    settings.chorusTimeMs = raw.chorusTime->load();
    settings.chorusRateHz = raw.chorusRate->load();
    settings.envelopeOn = raw.envelopeOn->load() > 0.5f;
    settings.envelopeAttackSeconds = raw.envelopeAttack->load();
    settings.envelopeDecaySeconds = raw.envelopeDecay->load();
    settings.envelopeSustain = raw.envelopeSustain->load();
    settings.envelopeReleaseSeconds = raw.envelopeRelease->load();
    settings.envelopeAmount = raw.envelopeAmount->load();
    settings.envelopeMidi = raw.envelopeMidi->load() > 0.5f;
    settings.envelopeRetriggerMs = raw.envelopeRetrigger->load();
    return settings;
}

void TovraKoltFXAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    const juce::ScopedNoDenormals noDenormals;

    const int numChannels = buffer.getNumChannels();
    const auto settings = readSettings();

    float* left = numChannels > 0 ? buffer.getWritePointer (0) : nullptr;
    // A mono input runs through both filter paths; the right path's result is the one kept.
    float* right = numChannels >= 2 ? buffer.getWritePointer (1) : left;

    collectNoteEvents (midiMessages);
    chain.process (left, right, buffer.getNumSamples(), numChannels, settings, noteEvents);

    noteEvents.clear();
    midiMessages.clear();
}

void TovraKoltFXAudioProcessor::collectNoteEvents (const juce::MidiBuffer& midiMessages)
{
    // The raw bytes are read directly: building a MidiMessage would allocate for long system messages.
    for (const auto metadata : midiMessages)
    {
        if (metadata.numBytes < 3)
            continue;

        const int status = metadata.data[0] & 0xf0;
        const int velocity = metadata.data[2];
        if (status == 0x90 && velocity > 0)
            noteEvents.push_back ({ metadata.samplePosition, true, static_cast<float> (velocity) * (1.0f / 127.0f) });
        else if (status == 0x80 || status == 0x90)
            noteEvents.push_back ({ metadata.samplePosition, false, 0.0f });
    }
}

double TovraKoltFXAudioProcessor::getTailLengthSeconds() const { return 2.0; }
bool TovraKoltFXAudioProcessor::acceptsMidi() const { return true; }
bool TovraKoltFXAudioProcessor::producesMidi() const { return false; }
bool TovraKoltFXAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* TovraKoltFXAudioProcessor::createEditor() { return new TovraKoltFXAudioProcessorEditor (*this); }

bool TovraKoltFXAudioProcessor::hasEditor() const { return true; }

int TovraKoltFXAudioProcessor::getNumPrograms() { return 1; }
int TovraKoltFXAudioProcessor::getCurrentProgram() { return 0; }
void TovraKoltFXAudioProcessor::setCurrentProgram (int) {}
const juce::String TovraKoltFXAudioProcessor::getProgramName (int) { return {}; }
void TovraKoltFXAudioProcessor::changeProgramName (int, const juce::String&) {}

void TovraKoltFXAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    writeStateBlock (parameters, destData);
}

void TovraKoltFXAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    readStateBlock (parameters, data, sizeInBytes, otherStateChildTypes());
}

bool TovraKoltFXAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto input = layouts.getMainInputChannelSet();
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo()
           && (input == juce::AudioChannelSet::stereo() || input == juce::AudioChannelSet::mono());
}
} // namespace tovrakolt
