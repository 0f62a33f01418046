#include "synth/TovraKoltAudioProcessor.h"

#include "app/ParameterIds.h"
#include "app/StateBlock.h"
#include "synth/TovraKoltAudioProcessorEditor.h"
#include "synth/TovraVoice.h"

#include <memory>
#include <vector>

namespace tovrakolt
{
namespace
{
using ParameterList = std::vector<std::unique_ptr<juce::RangedAudioParameter>>;

void addFloat (ParameterList& list, const char* id, const char* name,
               float minimum, float maximum, float skew, float defaultValue)
{
    list.push_back (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { id, 0 }, name, juce::NormalisableRange<float> (minimum, maximum, 0.0f, skew), defaultValue));
}

void addChoice (ParameterList& list, const char* id, const char* name,
                const juce::StringArray& choices, int defaultIndex)
{
    list.push_back (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 0 }, name, choices, defaultIndex));
}

// Choice parameters hold their index as a float.
int choiceIndex (float rawValue) noexcept
{
    return static_cast<int> (rawValue);
}
} // namespace

TovraKoltAudioProcessor::TovraKoltAudioProcessor()
    : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "TovraKolt", createParameterLayout())
{
    for (int i = 0; i < numVoices; ++i)
    {
        auto* voice = new TovraVoice();
        voice->voiceIndex = i;
        synthesiser.addVoice (voice);
    }
    synthesiser.addSound (new TovraSound());
}

juce::AudioProcessorValueTreeState::ParameterLayout TovraKoltAudioProcessor::createParameterLayout()
{
    const juce::StringArray waves { "Sine", "Tri", "Saw", "Square", "Noise" };
    const juce::StringArray octaves { "-2", "-1", "0", "+1", "+2" };
    const juce::StringArray filterTypes { "LP12", "LP24", "LP24+", "BP", "HP" };
    const juce::StringArray resonanceCurves { "Quadratic", "Cubic" };

    ParameterList list;
    addChoice (list, ids::o1WaveA, "OSC1 Wave A", waves, 0);
    addChoice (list, ids::o1OctA, "OSC1 Oct A", octaves, 1);
    addChoice (list, ids::o1WaveB, "OSC1 Wave B", waves, 0);
    addChoice (list, ids::o1OctB, "OSC1 Oct B", octaves, 1);
    addFloat (list, ids::o1Morph, "OSC1 Morph", 0.0f, 1.0f, 1.0f, 0.35f);
    addFloat (list, ids::o1Detune, "OSC1 Detune", -100.0f, 100.0f, 1.0f, 20.0f);
    addChoice (list, ids::o2WaveA, "OSC2 Wave A", waves, 0);
    addChoice (list, ids::o2OctA, "OSC2 Oct A", octaves, 2);
    addChoice (list, ids::o2WaveB, "OSC2 Wave B", waves, 0);
    addChoice (list, ids::o2OctB, "OSC2 Oct B", octaves, 2);
    addFloat (list, ids::o2Morph, "OSC2 Morph", 0.0f, 1.0f, 1.0f, 0.0f);
    addFloat (list, ids::o2Detune, "OSC2 Detune", -100.0f, 100.0f, 1.0f, 0.0f);
    addFloat (list, ids::oscMix, "OSC Mix", 0.0f, 1.0f, 1.0f, 0.375f);
    addFloat (list, ids::drive, "Drive", 0.0f, 1.0f, 1.0f, 0.6f);
    addFloat (list, ids::fm, "FM", 0.0f, 10.0f, 0.4f, 0.0f);
    addFloat (list, ids::spread, "Spread", 0.0f, 1.0f, 1.0f, 0.6f);
    addFloat (list, ids::filterCutoff, "Filter Cutoff", 20.0f, 20000.0f, 0.28f, 250.0f);
    addFloat (list, ids::filterResonance, "Filter Res", 0.0f, 1.0f, 1.0f, 1.0f);
    addChoice (list, ids::filterType, "Filter Type", filterTypes, 2);
    addFloat (list, ids::filterAttack, "F Attack", 0.001f, 10.0f, 0.4f, 0.01f);
    addFloat (list, ids::filterDecay, "F Decay", 0.001f, 10.0f, 0.4f, 0.4f);
    addFloat (list, ids::filterSustain, "F Sustain", 0.0f, 1.0f, 1.0f, 0.6f);
    addFloat (list, ids::filterRelease, "F Release", 0.001f, 10.0f, 0.4f, 0.6f);
    addFloat (list, ids::filterFade, "F Fade", 0.0f, 1.0f, 1.0f, 0.65f);
    addFloat (list, ids::filterDepth, "F Depth", -1.0f, 1.0f, 1.0f, 0.55f);
    addFloat (list, ids::ampVolume, "Amp Vol", 0.0f, 1.0f, 1.0f, 0.8f);
    addFloat (list, ids::ampVelocity, "Amp Vel", 0.0f, 1.0f, 1.0f, 0.4f);
    addFloat (list, ids::ampAttack, "A Attack", 0.001f, 10.0f, 0.4f, 0.005f);
    addFloat (list, ids::ampDecay, "A Decay", 0.001f, 10.0f, 0.4f, 0.25f);
    addFloat (list, ids::ampSustain, "A Sustain", 0.0f, 1.0f, 1.0f, 0.8f);
    addFloat (list, ids::ampRelease, "A Release", 0.001f, 10.0f, 0.4f, 0.5f);
    addFloat (list, ids::ampFade, "A Fade", 0.0f, 1.0f, 1.0f, 0.5f);
    addFloat (list, ids::chorusWet, "Chorus Wet", 0.0f, 1.0f, 1.0f, 0.3f);
    addFloat (list, ids::chorusTime, "Chorus Time", 1.0f, 50.0f, 1.0f, 35.0f);
    addFloat (list, ids::chorusRate, "Chorus Rate", 0.1f, 10.0f, 1.0f, 0.2f);
    addFloat (list, ids::glide, "Glide", 0.0f, 2.0f, 0.5f, 0.0f);
    addChoice (list, ids::resonanceCurve, "Res Curve", resonanceCurves, 1);

    return { list.begin(), list.end() };
}

const juce::String TovraKoltAudioProcessor::getName() const
{
    return "TovraKolt";
}

void TovraKoltAudioProcessor::prepareToPlay (double sampleRate, int)
{
    // Stops every note (without tail) when the rate changes, and hands the rate to the voices.
    synthesiser.setCurrentPlaybackSampleRate (sampleRate);

    const auto rate = static_cast<float> (sampleRate);
    for (int i = 0; i < synthesiser.getNumVoices(); ++i)
    {
        if (auto* voice = dynamic_cast<TovraVoice*> (synthesiser.getVoice (i)))
        {
            voice->filterEnvelope.sampleRate = rate;
            voice->ampEnvelope.sampleRate = rate;
            voice->ladder.sampleRate = rate;
            voice->svf.sampleRate = rate;
        }
    }

    chorus.prepare (sampleRate);
}

void TovraKoltAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    juce::ScopedNoDenormals noDenormals;

    buffer.clear();
    copyParametersToVoices();
    synthesiser.renderNextBlock (buffer, midiMessages, 0, buffer.getNumSamples());
    applyOutputStage (buffer);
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
    writeStateBlock (parameters, destData);
}

void TovraKoltAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    readStateBlock (parameters, data, sizeInBytes);
}

float TovraKoltAudioProcessor::readParameter (const char* id) const noexcept
{
    return parameters.getRawParameterValue (id)->load();
}

void TovraKoltAudioProcessor::copyParametersToVoices() noexcept
{
    const auto o1WaveA = waveShapeFromIndex (choiceIndex (readParameter (ids::o1WaveA)));
    const auto o1WaveB = waveShapeFromIndex (choiceIndex (readParameter (ids::o1WaveB)));
    const auto o2WaveA = waveShapeFromIndex (choiceIndex (readParameter (ids::o2WaveA)));
    const auto o2WaveB = waveShapeFromIndex (choiceIndex (readParameter (ids::o2WaveB)));
    // The octave list runs from "-2" at index 0 to "+2" at index 4.
    const int o1OctA = choiceIndex (readParameter (ids::o1OctA)) - 2;
    const int o1OctB = choiceIndex (readParameter (ids::o1OctB)) - 2;
    const int o2OctA = choiceIndex (readParameter (ids::o2OctA)) - 2;
    const int o2OctB = choiceIndex (readParameter (ids::o2OctB)) - 2;
    const float o1Morph = readParameter (ids::o1Morph);
    const float o2Morph = readParameter (ids::o2Morph);
    const float o1Detune = readParameter (ids::o1Detune);
    const float o2Detune = readParameter (ids::o2Detune);
    const float oscMix = readParameter (ids::oscMix);
    const float drive = readParameter (ids::drive);
    const float fm = readParameter (ids::fm);
    const float spread = readParameter (ids::spread);
    const float glide = readParameter (ids::glide);
    const int filterType = choiceIndex (readParameter (ids::filterType));
    const int resonanceCurve = choiceIndex (readParameter (ids::resonanceCurve));
    const float filterCutoff = readParameter (ids::filterCutoff);
    const float filterResonance = readParameter (ids::filterResonance);
    const float filterDepth = readParameter (ids::filterDepth);
    const float filterAttack = readParameter (ids::filterAttack);
    const float filterDecay = readParameter (ids::filterDecay);
    const float filterSustain = readParameter (ids::filterSustain);
    const float filterRelease = readParameter (ids::filterRelease);
    const float filterFade = readParameter (ids::filterFade);
    const float ampAttack = readParameter (ids::ampAttack);
    const float ampDecay = readParameter (ids::ampDecay);
    const float ampSustain = readParameter (ids::ampSustain);
    const float ampRelease = readParameter (ids::ampRelease);
    const float ampFade = readParameter (ids::ampFade);
    const float ampVolume = readParameter (ids::ampVolume);
    const float ampVelocity = readParameter (ids::ampVelocity);

    // Every voice gets the same settings, sounding or not, so a note started in this block uses them.
    for (int i = 0; i < synthesiser.getNumVoices(); ++i)
    {
        auto* voice = dynamic_cast<TovraVoice*> (synthesiser.getVoice (i));
        if (voice == nullptr)
            continue;

        voice->o1_wave_a = o1WaveA;
        voice->o1_wave_b = o1WaveB;
        voice->o2_wave_a = o2WaveA;
        voice->o2_wave_b = o2WaveB;
        voice->o1_oct_a = o1OctA;
        voice->o1_oct_b = o1OctB;
        voice->o2_oct_a = o2OctA;
        voice->o2_oct_b = o2OctB;
        voice->o1_morph = o1Morph;
        voice->o2_morph = o2Morph;
        voice->o1_detune = o1Detune;
        voice->o2_detune = o2Detune;
        voice->osc_mix = oscMix;
        voice->drive = drive;
        voice->fm = fm;
        voice->spread = spread;
        voice->glide = glide;
        voice->f_type = filterType;
        voice->r_type = resonanceCurve;
        voice->f_cut = filterCutoff;
        voice->f_res = filterResonance;
        voice->f_depth = filterDepth;
        voice->f_att = filterAttack;
        voice->f_dec = filterDecay;
        voice->f_sus = filterSustain;
        voice->f_rel = filterRelease;
        voice->f_fade = filterFade;
        voice->a_att = ampAttack;
        voice->a_dec = ampDecay;
        voice->a_sus = ampSustain;
        voice->a_rel = ampRelease;
        voice->a_fade = ampFade;
        voice->a_vol = ampVolume;
        voice->a_vel = ampVelocity;
    }
}

void TovraKoltAudioProcessor::applyOutputStage (juce::AudioBuffer<float>& buffer) noexcept
{
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();

    // The chorus settings follow the parameters even while it is bypassed.
    const float chorusWet = readParameter (ids::chorusWet);
    chorus.setParameters (chorusWet, readParameter (ids::chorusTime), readParameter (ids::chorusRate));
    if (numChannels >= 2 && chorusWet >= 0.0001f)
        chorus.process (buffer.getWritePointer (0), buffer.getWritePointer (1), numSamples, numChannels);

    // Mid/side widener: the side signal grows with the spread (up to 2.5 times), the mid never changes.
    const float spread = readParameter (ids::spread);
    if (spread > 0.001f && numChannels >= 2)
    {
        const float width = spread * 1.5f + 1.0f;
        float* left = buffer.getWritePointer (0);
        float* right = buffer.getWritePointer (1);
        for (int i = 0; i < numSamples; ++i)
        {
            const float mid = (left[i] + right[i]) * 0.5f;
            const float side = ((left[i] - right[i]) * 0.5f) * width;
            left[i] = side + mid;
            right[i] = mid - side;
        }
    }
}
} // namespace tovrakolt
