#include "synth/TovraKoltAudioProcessor.h"

#include "app/ParameterFactory.h"
#include "app/ParameterIds.h"
#include "app/StateBlock.h"
#include "synth/FactoryBank.h"
#include "synth/TovraKoltAudioProcessorEditor.h"
#include "synth/TovraVoice.h"

#include <cmath>

namespace tovrakolt
{
namespace
{
// Choice parameters hold their index as a float.
int choiceIndex (float rawValue) noexcept
{
    return static_cast<int> (rawValue);
}

// Far below one step of any control, and above the rounding of a value stored as text and read back.
constexpr float sameValueTolerance = 1.0e-6f;

// A factory sound's parameter values as the parameters would hold them once it is loaded; a
// parameter the sound does not name keeps its default.
std::vector<float> normalisedValuesOf (const FactorySound& sound, const juce::Array<juce::AudioProcessorParameter*>& parameters)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (sound.stateBlock, (int) sound.size);
    std::vector<float> values;
    for (auto* parameter : parameters)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        auto value = parameter->getDefaultValue();
        if (xml != nullptr && ranged != nullptr)
            if (auto* child = xml->getChildByAttribute ("id", ranged->getParameterID()); child != nullptr && child->hasAttribute ("value"))
                value = ranged->convertTo0to1 ((float) child->getDoubleAttribute ("value"));
        values.push_back (value);
    }
    return values;
}
} // namespace

TovraKoltAudioProcessor::TovraKoltAudioProcessor()
    : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "TovraKolt", createParameterLayout()),
      raw { parameters.getRawParameterValue (ids::o1WaveA),
            parameters.getRawParameterValue (ids::o1WaveB),
            parameters.getRawParameterValue (ids::o2WaveA),
            parameters.getRawParameterValue (ids::o2WaveB),
            parameters.getRawParameterValue (ids::o1OctA),
            parameters.getRawParameterValue (ids::o1OctB),
            parameters.getRawParameterValue (ids::o2OctA),
            parameters.getRawParameterValue (ids::o2OctB),
            parameters.getRawParameterValue (ids::o1Morph),
            parameters.getRawParameterValue (ids::o2Morph),
            parameters.getRawParameterValue (ids::o1Detune),
            parameters.getRawParameterValue (ids::o2Detune),
            parameters.getRawParameterValue (ids::oscMix),
            parameters.getRawParameterValue (ids::drive),
            parameters.getRawParameterValue (ids::fm),
            parameters.getRawParameterValue (ids::spread),
            parameters.getRawParameterValue (ids::glide),
            parameters.getRawParameterValue (ids::filterType),
            parameters.getRawParameterValue (ids::resonanceCurve),
            parameters.getRawParameterValue (ids::filterCutoff),
            parameters.getRawParameterValue (ids::filterResonance),
            parameters.getRawParameterValue (ids::filterDepth),
            parameters.getRawParameterValue (ids::filterAttack),
            parameters.getRawParameterValue (ids::filterDecay),
            parameters.getRawParameterValue (ids::filterSustain),
            parameters.getRawParameterValue (ids::filterRelease),
            parameters.getRawParameterValue (ids::filterFade),
            parameters.getRawParameterValue (ids::ampAttack),
            parameters.getRawParameterValue (ids::ampDecay),
            parameters.getRawParameterValue (ids::ampSustain),
            parameters.getRawParameterValue (ids::ampRelease),
            parameters.getRawParameterValue (ids::ampFade),
            parameters.getRawParameterValue (ids::ampVolume),
            parameters.getRawParameterValue (ids::ampVelocity),
            parameters.getRawParameterValue (ids::chorusWet),
            parameters.getRawParameterValue (ids::chorusTime),
            parameters.getRawParameterValue (ids::chorusRate) }
{
    for (int i = 0; i < numVoices; ++i)
    {
        auto* voice = new TovraVoice();
        voice->voiceIndex = i;
        synthesiser.addVoice (voice);
    }
    synthesiser.addSound (new TovraSound());

    for (int i = 0; i < numFactorySounds; ++i)
        programValues.push_back (normalisedValuesOf (factorySounds[i], getParameters()));
}

juce::AudioProcessorValueTreeState::ParameterLayout TovraKoltAudioProcessor::createParameterLayout()
{
    const juce::StringArray waves { "Sine", "Tri", "Saw", "Square", "Noise" };
    const juce::StringArray octaves { "-2", "-1", "0", "+1", "+2" };

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (makeChoiceParameter (ids::o1WaveA, "OSC1 Wave A", waves, 0));
    layout.add (makeChoiceParameter (ids::o1OctA, "OSC1 Oct A", octaves, 1));
    layout.add (makeChoiceParameter (ids::o1WaveB, "OSC1 Wave B", waves, 0));
    layout.add (makeChoiceParameter (ids::o1OctB, "OSC1 Oct B", octaves, 1));
    layout.add (makeFloatParameter (ids::o1Morph, "OSC1 Morph", 0.0f, 1.0f, 1.0f, 0.35f, ValueUnit::percent));
    layout.add (makeFloatParameter (ids::o1Detune, "OSC1 Detune", -100.0f, 100.0f, 1.0f, 20.0f, ValueUnit::cents));
    layout.add (makeChoiceParameter (ids::o2WaveA, "OSC2 Wave A", waves, 0));
    layout.add (makeChoiceParameter (ids::o2OctA, "OSC2 Oct A", octaves, 2));
    layout.add (makeChoiceParameter (ids::o2WaveB, "OSC2 Wave B", waves, 0));
    layout.add (makeChoiceParameter (ids::o2OctB, "OSC2 Oct B", octaves, 2));
    layout.add (makeFloatParameter (ids::o2Morph, "OSC2 Morph", 0.0f, 1.0f, 1.0f, 0.0f, ValueUnit::percent));
    layout.add (makeFloatParameter (ids::o2Detune, "OSC2 Detune", -100.0f, 100.0f, 1.0f, 0.0f, ValueUnit::cents));
    layout.add (makeFloatParameter (ids::oscMix, "OSC Mix", 0.0f, 1.0f, 1.0f, 0.375f, ValueUnit::percent));
    layout.add (makeFloatParameter (ids::drive, "Drive", 0.0f, 1.0f, 1.0f, 0.6f, ValueUnit::percent));
    layout.add (makeFloatParameter (ids::fm, "FM", 0.0f, 10.0f, 0.4f, 0.0f, ValueUnit::number));
    layout.add (makeFloatParameter (ids::spread, "Spread", 0.0f, 1.0f, 1.0f, 0.6f, ValueUnit::percent));
    layout.add (makeFloatParameter (ids::filterCutoff, "Filter Cutoff", 20.0f, 20000.0f, 0.28f, 250.0f, ValueUnit::hertz));
    layout.add (makeFloatParameter (ids::filterResonance, "Filter Res", 0.0f, 1.0f, 1.0f, 1.0f, ValueUnit::percent));
    layout.add (makeChoiceParameter (ids::filterType, "Filter Type", filterTypeChoices(), 2));
    layout.add (makeFloatParameter (ids::filterAttack, "F Attack", 0.001f, 10.0f, 0.4f, 0.01f, ValueUnit::seconds));
    layout.add (makeFloatParameter (ids::filterDecay, "F Decay", 0.001f, 10.0f, 0.4f, 0.4f, ValueUnit::seconds));
    layout.add (makeFloatParameter (ids::filterSustain, "F Sustain", 0.0f, 1.0f, 1.0f, 0.6f, ValueUnit::percent));
    layout.add (makeFloatParameter (ids::filterRelease, "F Release", 0.001f, 10.0f, 0.4f, 0.6f, ValueUnit::seconds));
    layout.add (makeFloatParameter (ids::filterFade, "F Fade", 0.0f, 1.0f, 1.0f, 0.65f, ValueUnit::fade));
    layout.add (makeFloatParameter (ids::filterDepth, "F Depth", -1.0f, 1.0f, 1.0f, 0.55f, ValueUnit::signedPercent));
    layout.add (makeFloatParameter (ids::ampVolume, "Amp Vol", 0.0f, 1.0f, 1.0f, 0.8f, ValueUnit::percent));
    layout.add (makeFloatParameter (ids::ampVelocity, "Amp Vel", 0.0f, 1.0f, 1.0f, 0.4f, ValueUnit::percent));
    layout.add (makeFloatParameter (ids::ampAttack, "A Attack", 0.001f, 10.0f, 0.4f, 0.005f, ValueUnit::seconds));
    layout.add (makeFloatParameter (ids::ampDecay, "A Decay", 0.001f, 10.0f, 0.4f, 0.25f, ValueUnit::seconds));
    layout.add (makeFloatParameter (ids::ampSustain, "A Sustain", 0.0f, 1.0f, 1.0f, 0.8f, ValueUnit::percent));
    layout.add (makeFloatParameter (ids::ampRelease, "A Release", 0.001f, 10.0f, 0.4f, 0.5f, ValueUnit::seconds));
    layout.add (makeFloatParameter (ids::ampFade, "A Fade", 0.0f, 1.0f, 1.0f, 0.5f, ValueUnit::fade));
    layout.add (makeFloatParameter (ids::chorusWet, "Chorus Wet", 0.0f, 1.0f, 1.0f, 0.3f, ValueUnit::percent));
    layout.add (makeFloatParameter (ids::chorusTime, "Chorus Time", 1.0f, 50.0f, 1.0f, 35.0f, ValueUnit::milliseconds));
    layout.add (makeFloatParameter (ids::chorusRate, "Chorus Rate", 0.1f, 10.0f, 1.0f, 0.2f, ValueUnit::hertz));
    layout.add (makeFloatParameter (ids::glide, "Glide", 0.0f, 2.0f, 0.5f, 0.0f, ValueUnit::seconds));
    layout.add (makeChoiceParameter (ids::resonanceCurve, "Res Curve", resonanceCurveChoices(), 1));

    return layout;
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
    if (! readStateBlock (parameters, data, sizeInBytes))
        return;

    // A host that restores a session then compares the program it shows with getCurrentProgram and
    // changes the program only when they differ, so the restored sound must name its own program.
    const auto program = programOfCurrentSound();
    if (program != currentProgram)
    {
        currentProgram = program;
        updateHostDisplay (ChangeDetails().withProgramChanged (true));
    }
}

int TovraKoltAudioProcessor::getNumPrograms()
{
    return numFactorySounds;
}

int TovraKoltAudioProcessor::getCurrentProgram()
{
    return currentProgram;
}

void TovraKoltAudioProcessor::setCurrentProgram (int index)
{
    if (! juce::isPositiveAndBelow (index, numFactorySounds))
        return;

    // Loaded even when it is the current program already: choosing it again discards any changes.
    const auto& sound = factorySounds[index];
    readStateBlock (parameters, sound.stateBlock, (int) sound.size);
    currentProgram = index;
    updateHostDisplay (ChangeDetails().withProgramChanged (true));
}

const juce::String TovraKoltAudioProcessor::getProgramName (int index)
{
    return juce::isPositiveAndBelow (index, numFactorySounds) ? juce::String (factorySounds[index].name) : juce::String();
}

juce::String TovraKoltAudioProcessor::getProgramCategory (int index) const
{
    return juce::isPositiveAndBelow (index, numFactorySounds) ? juce::String (factorySounds[index].category) : juce::String();
}

bool TovraKoltAudioProcessor::isCurrentProgramModified() const
{
    return numParametersMatching (currentProgram) != getParameters().size();
}

int TovraKoltAudioProcessor::numParametersMatching (int program) const
{
    const auto& values = programValues[(size_t) program];
    const auto& current = getParameters();
    int matching = 0;
    for (int i = 0; i < current.size(); ++i)
        if (std::abs (current[i]->getValue() - values[(size_t) i]) <= sameValueTolerance)
            ++matching;
    return matching;
}

int TovraKoltAudioProcessor::programOfCurrentSound() const
{
    int best = currentProgram;
    int bestMatching = numParametersMatching (currentProgram);
    for (int i = 0; i < numFactorySounds; ++i)
    {
        const auto matching = numParametersMatching (i);
        if (matching > bestMatching)
        {
            best = i;
            bestMatching = matching;
        }
    }
    return bestMatching * 2 > getParameters().size() ? best : currentProgram;
}

void TovraKoltAudioProcessor::copyParametersToVoices() noexcept
{
    const auto o1WaveA = waveShapeFromIndex (choiceIndex (raw.o1WaveA->load()));
    const auto o1WaveB = waveShapeFromIndex (choiceIndex (raw.o1WaveB->load()));
    const auto o2WaveA = waveShapeFromIndex (choiceIndex (raw.o2WaveA->load()));
    const auto o2WaveB = waveShapeFromIndex (choiceIndex (raw.o2WaveB->load()));
    // The octave list runs from "-2" at index 0 to "+2" at index 4.
    const int o1OctA = choiceIndex (raw.o1OctA->load()) - 2;
    const int o1OctB = choiceIndex (raw.o1OctB->load()) - 2;
    const int o2OctA = choiceIndex (raw.o2OctA->load()) - 2;
    const int o2OctB = choiceIndex (raw.o2OctB->load()) - 2;
    const float o1Morph = raw.o1Morph->load();
    const float o2Morph = raw.o2Morph->load();
    const float o1Detune = raw.o1Detune->load();
    const float o2Detune = raw.o2Detune->load();
    const float oscMix = raw.oscMix->load();
    const float drive = raw.drive->load();
    const float fm = raw.fm->load();
    const float spread = raw.spread->load();
    const float glide = raw.glide->load();
    const int filterType = choiceIndex (raw.filterType->load());
    const int resonanceCurve = choiceIndex (raw.resonanceCurve->load());
    const float filterCutoff = raw.filterCutoff->load();
    const float filterResonance = raw.filterResonance->load();
    const float filterDepth = raw.filterDepth->load();
    const float filterAttack = raw.filterAttack->load();
    const float filterDecay = raw.filterDecay->load();
    const float filterSustain = raw.filterSustain->load();
    const float filterRelease = raw.filterRelease->load();
    const float filterFade = raw.filterFade->load();
    const float ampAttack = raw.ampAttack->load();
    const float ampDecay = raw.ampDecay->load();
    const float ampSustain = raw.ampSustain->load();
    const float ampRelease = raw.ampRelease->load();
    const float ampFade = raw.ampFade->load();
    const float ampVolume = raw.ampVolume->load();
    const float ampVelocity = raw.ampVelocity->load();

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
    const float chorusWet = raw.chorusWet->load();
    chorus.setParameters (chorusWet, raw.chorusTime->load(), raw.chorusRate->load());
    if (numChannels >= 2 && chorusWet >= 0.0001f)
        chorus.process (buffer.getWritePointer (0), buffer.getWritePointer (1), numSamples, numChannels);

    // Mid/side widener: the side signal grows with the spread (up to 2.5 times), the mid never changes.
    const float spread = raw.spread->load();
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
