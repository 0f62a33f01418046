#pragma once

#include "app/FactoryPrograms.h"
#include "app/HostTransport.h"
#include "app/PlayerTools.h"
#include "fx/EffectChain.h"
#include "fx/EffectParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace tovrakolt
{
// The effect's processor: reads the parameters and the host's transport once per block and runs the
// effect chain (drive, the multimode filter whose cutoff can follow the filter envelope and the LFO,
// the chorus, Mix and Output) in place on a stereo or mono input.
class TovraKoltFXAudioProcessor : public juce::AudioProcessor,
                                  public TempoWithoutHost,
                                  public HasPlayerTools
{
public:
    TovraKoltFXAudioProcessor();
    ~TovraKoltFXAudioProcessor() override;

    // The parameters in host order, from the effect's parameter table.
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    // The programs are the factory bank's sounds. Choosing one loads its state block, as LOAD would.
    int getNumPrograms() override { return programs.size(); }
    int getCurrentProgram() override { return programs.current(); }
    void setCurrentProgram (int index) override { programs.choose (index); }
    const juce::String getProgramName (int index) override { return programs.name (index); }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // The host's transport, and the tempo the synced LFO follows where no host gives one.
    HostTransport& getHostTransport() noexcept override { return transport; }

    const FilterEnvelope& getFilterEnvelope() const noexcept { return chain.getFilterEnvelope(); }
    const StereoChorus& getChorus() const noexcept { return chain.getChorus(); }

    PlayerTools& getPlayerTools() noexcept override { return playerTools; }

    juce::AudioProcessorValueTreeState parameters;
    PlayerTools playerTools { *this, parameters };
    FactoryPrograms programs; // the factory bank

private:
    // Appends the block's note-ons and note-offs (a note-on with velocity 0 is a note-off) to noteEvents.
    void collectNoteEvents (const juce::MidiBuffer& midiMessages);

    EffectChain chain;

    // Kept between blocks so its storage, reserved in prepareToPlay, is reused instead of allocated
    // on the audio thread.
    std::vector<NoteEvent> noteEvents;

    EffectSettingsReader settingsReader;
    HostTransport transport;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TovraKoltFXAudioProcessor)
};
} // namespace tovrakolt
