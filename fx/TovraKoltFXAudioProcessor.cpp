/*
 * Runs the effect chain for the host and wires parameters, factory programs, MIDI learn and
 * transport to it. In each block the MIDI goes first to MIDI learn and then to the note list, the
 * parameters are read into one settings struct, and the chain works in place on the host's buffer.
 * prepareToPlay has to come before the first block, since it gives the chain its sample rate.
 * Saved state carries the MIDI learn data along with the parameters.
 */
#include "fx/TovraKoltFXAudioProcessor.h"

#include "app/StateBlock.h"
#include "fx/FactoryBank.h"
#include "fx/TovraKoltFXAudioProcessorEditor.h"

namespace tovrakolt
{
namespace
{
// Enough for any ordinary block of played notes; a busier block grows the list once.
constexpr std::size_t reservedNoteEvents = 512;
} // namespace

// Members are built in the header's declaration order, so parameters exists before programs and
// settingsReader are handed it.
TovraKoltFXAudioProcessor::TovraKoltFXAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "TovraKoltFX", createParameterLayout()),
      programs (*this, parameters, effectFactorySounds, numEffectFactorySounds, idsDefaultedWhenAbsent (effectParameterTable)),
      settingsReader (effectParameterTable, parameters)
{
}

TovraKoltFXAudioProcessor::~TovraKoltFXAudioProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout TovraKoltFXAudioProcessor::createParameterLayout()
{
    return tovrakolt::createParameterLayout (effectParameterTable);
}

const juce::String TovraKoltFXAudioProcessor::getName() const { return "TovraKoltFX"; }

void TovraKoltFXAudioProcessor::prepareToPlay (double sampleRate, int)
{
    chain.prepare (sampleRate);
    noteEvents.reserve (reservedNoteEvents);
}

void TovraKoltFXAudioProcessor::releaseResources() {}

void TovraKoltFXAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    // Flushes denormal floats to zero until the block ends, as decaying tails would otherwise slow
    // the processor down.
    const juce::ScopedNoDenormals noDenormals;
    playerTools.midiLearn.handleControllers (midiMessages);

    const int numChannels = buffer.getNumChannels();
    EffectSettings settings;
    settingsReader.read (settings);

    float* left = numChannels > 0 ? buffer.getWritePointer (0) : nullptr;
    // A mono input runs through both filter paths; the right path's result is the one kept.
    float* right = numChannels >= 2 ? buffer.getWritePointer (1) : left;

    collectNoteEvents (midiMessages);
    const auto song = transport.next (getPlayHead(), buffer.getNumSamples(), getSampleRate());
    // With mono input left and right are the same pointer, so numChannels is passed along to tell
    // the two cases apart.
    chain.process (left, right, buffer.getNumSamples(), numChannels, settings, noteEvents, song);

    // Clearing keeps the vector's capacity; without it this block's notes would be played again in
    // the next.
    noteEvents.clear();
    // The host reads its MIDI output from this same buffer, so the incoming notes must not stay in
    // it.
    midiMessages.clear();
}

void TovraKoltFXAudioProcessor::collectNoteEvents (const juce::MidiBuffer& midiMessages)
{
    // The raw bytes are read directly: building a MidiMessage would allocate for long system messages.
    for (const auto metadata : midiMessages)
    {
        // Note messages have three bytes; skipping shorter ones also keeps the read of data[2] in
        // range.
        if (metadata.numBytes < 3)
            continue;

        // Dropping the channel bits lets notes of every channel count: 0x93 becomes 0x90.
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

void TovraKoltFXAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    writeStateBlock (parameters, destData, &playerTools.midiLearn);
}

void TovraKoltFXAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    programs.restoreState (data, sizeInBytes, &playerTools.midiLearn);
}

bool TovraKoltFXAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto input = layouts.getMainInputChannelSet();
    // The output has to be stereo, so mono to mono is refused, as is a disabled input.
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo()
           && (input == juce::AudioChannelSet::stereo() || input == juce::AudioChannelSet::mono());
}
} // namespace tovrakolt
