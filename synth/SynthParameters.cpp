/*
 * Drives both directions of the synthesizer's parameters from one table: building the host's
 * layout and copying the live values into SynthSettings. Small helpers fill the rows, so that a
 * row has just one member pointer set, the one its kind reads. The reader's constructor looks up
 * the values by ID in table order, and read() walks the same table with the same index, so slot i
 * of rawValues belongs to row i. The layout has to be in the parameter tree before a reader is
 * constructed on it.
 */
#include "synth/SynthParameters.h"

#include "app/ParameterFactory.h"
#include "app/ParameterIds.h"

namespace tovrakolt
{
namespace
{
// The position in this list is the index waveShapeFromIndex() receives, so both must keep the same
// order: "Saw" at 2 gives WaveShape::Saw.
juce::StringArray waveChoices() { return { "Sine", "Tri", "Saw", "Square", "Noise" }; }
juce::StringArray octaveChoices() { return { "-2", "-1", "0", "+1", "+2" }; }

// One parameter: how the layout builds it and which settings field its raw value lands in.
// Choice parameters hold their index as a float, truncated toward zero on reading.
struct ParameterEntry
{
    // Tells which member pointer of the row is set and how read() converts the value. The layout
    // only separates number from the rest: wave, octave and choice all become choice parameters.
    enum class Kind { number, wave, octave, choice };

    Kind kind;
    const char* id;
    const char* name;
    float minimum = 0.0f, maximum = 1.0f, skew = 1.0f, defaultValue = 0.0f; // number
    ValueUnit unit = ValueUnit::number;                                       // number: how it reads
    // A function rather than a list, called only while the layout is built. It is null in number
    // rows.
    juce::StringArray (*choices)() = nullptr;                                 // choice kinds
    // Pointers to members name a field without an object; read() applies them to the settings it
    // is given.
    float SynthSettings::* number = nullptr;
    WaveShape SynthSettings::* wave = nullptr;
    int SynthSettings::* index = nullptr; // octave (stored as the shift, index - 2) or plain choice
};

// The braces fill ParameterEntry by position, so its fields and the four helpers' lists must keep
// the same order. Here the choices, wave and index pointers stay null.
ParameterEntry number (const char* id, const char* name, float minimum, float maximum, float skew, float defaultValue,
                       ValueUnit unit, float SynthSettings::* field)
{
    return { ParameterEntry::Kind::number, id, name, minimum, maximum, skew, defaultValue, unit, nullptr, field, nullptr, nullptr };
}

// The range 0, 0, 1 and the unit only fill their places, since the layout ignores them for choice
// kinds.
ParameterEntry wave (const char* id, const char* name, int defaultIndex, WaveShape SynthSettings::* field)
{
    return { ParameterEntry::Kind::wave, id, name, 0, 0, 1, static_cast<float> (defaultIndex), ValueUnit::number, waveChoices, nullptr, field, nullptr };
}

// defaultIndex is a place in the list and not a shift: 1 selects "-1", which read() stores as -1.
ParameterEntry octave (const char* id, const char* name, int defaultIndex, int SynthSettings::* field)
{
    return { ParameterEntry::Kind::octave, id, name, 0, 0, 1, static_cast<float> (defaultIndex), ValueUnit::number, octaveChoices, nullptr, nullptr, field };
}

// The index reaches the field unchanged, so the order of the texts must match the numbering the
// field's users expect.
ParameterEntry choice (const char* id, const char* name, juce::StringArray (*choices)(), int defaultIndex,
                       int SynthSettings::* field)
{
    return { ParameterEntry::Kind::choice, id, name, 0, 0, 1, static_cast<float> (defaultIndex), ValueUnit::number, choices, nullptr, nullptr, field };
}

using S = SynthSettings;

// Row order is the order in which the layout adds the parameters. The array's size comes from
// numParameters: a row too many does not compile, while a row too few leaves an empty last entry
// with a null ID, so the two must change together.
const std::array<ParameterEntry, SynthSettingsReader::numParameters> parameterTable {
    wave (ids::o1WaveA, "OSC1 Wave A", 0, &S::o1_wave_a),
    octave (ids::o1OctA, "OSC1 Oct A", 1, &S::o1_oct_a),
    wave (ids::o1WaveB, "OSC1 Wave B", 0, &S::o1_wave_b),
    octave (ids::o1OctB, "OSC1 Oct B", 1, &S::o1_oct_b),
    number (ids::o1Morph, "OSC1 Morph", 0.0f, 1.0f, 1.0f, 0.35f, ValueUnit::percent, &S::o1_morph),
    number (ids::o1Detune, "OSC1 Detune", -100.0f, 100.0f, 1.0f, 20.0f, ValueUnit::cents, &S::o1_detune),
    wave (ids::o2WaveA, "OSC2 Wave A", 0, &S::o2_wave_a),
    octave (ids::o2OctA, "OSC2 Oct A", 2, &S::o2_oct_a),
    wave (ids::o2WaveB, "OSC2 Wave B", 0, &S::o2_wave_b),
    octave (ids::o2OctB, "OSC2 Oct B", 2, &S::o2_oct_b),
    number (ids::o2Morph, "OSC2 Morph", 0.0f, 1.0f, 1.0f, 0.0f, ValueUnit::percent, &S::o2_morph),
    number (ids::o2Detune, "OSC2 Detune", -100.0f, 100.0f, 1.0f, 0.0f, ValueUnit::cents, &S::o2_detune),
    number (ids::oscMix, "OSC Mix", 0.0f, 1.0f, 1.0f, 0.375f, ValueUnit::percent, &S::osc_mix),
    number (ids::drive, "Drive", 0.0f, 1.0f, 1.0f, 0.6f, ValueUnit::percent, &S::drive),
    number (ids::fm, "FM", 0.0f, 10.0f, 0.4f, 0.0f, ValueUnit::number, &S::fm),
    number (ids::spread, "Spread", 0.0f, 1.0f, 1.0f, 0.6f, ValueUnit::percent, &S::spread),
    number (ids::filterCutoff, "Filter Cutoff", 20.0f, 20000.0f, 0.28f, 250.0f, ValueUnit::hertz, &S::f_cut),
    number (ids::filterResonance, "Filter Res", 0.0f, 1.0f, 1.0f, 1.0f, ValueUnit::percent, &S::f_res),
    choice (ids::filterType, "Filter Type", filterTypeChoices, 2, &S::f_type),
    number (ids::filterAttack, "F Attack", 0.001f, 10.0f, 0.4f, 0.01f, ValueUnit::seconds, &S::f_att),
    number (ids::filterDecay, "F Decay", 0.001f, 10.0f, 0.4f, 0.4f, ValueUnit::seconds, &S::f_dec),
    number (ids::filterSustain, "F Sustain", 0.0f, 1.0f, 1.0f, 0.6f, ValueUnit::percent, &S::f_sus),
    number (ids::filterRelease, "F Release", 0.001f, 10.0f, 0.4f, 0.6f, ValueUnit::seconds, &S::f_rel),
    number (ids::filterFade, "F Fade", 0.0f, 1.0f, 1.0f, 0.65f, ValueUnit::fade, &S::f_fade),
    number (ids::filterDepth, "F Depth", -1.0f, 1.0f, 1.0f, 0.55f, ValueUnit::signedPercent, &S::f_depth),
    number (ids::ampVolume, "Amp Vol", 0.0f, 1.0f, 1.0f, 0.8f, ValueUnit::percent, &S::a_vol),
    number (ids::ampVelocity, "Amp Vel", 0.0f, 1.0f, 1.0f, 0.4f, ValueUnit::percent, &S::a_vel),
    number (ids::ampAttack, "A Attack", 0.001f, 10.0f, 0.4f, 0.005f, ValueUnit::seconds, &S::a_att),
    number (ids::ampDecay, "A Decay", 0.001f, 10.0f, 0.4f, 0.25f, ValueUnit::seconds, &S::a_dec),
    number (ids::ampSustain, "A Sustain", 0.0f, 1.0f, 1.0f, 0.8f, ValueUnit::percent, &S::a_sus),
    number (ids::ampRelease, "A Release", 0.001f, 10.0f, 0.4f, 0.5f, ValueUnit::seconds, &S::a_rel),
    number (ids::ampFade, "A Fade", 0.0f, 1.0f, 1.0f, 0.5f, ValueUnit::fade, &S::a_fade),
    number (ids::chorusWet, "Chorus Wet", 0.0f, 1.0f, 1.0f, 0.3f, ValueUnit::percent, &S::h_wet),
    number (ids::chorusTime, "Chorus Time", 1.0f, 50.0f, 1.0f, 35.0f, ValueUnit::milliseconds, &S::h_time),
    number (ids::chorusRate, "Chorus Rate", 0.1f, 10.0f, 1.0f, 0.2f, ValueUnit::hertz, &S::h_rate),
    number (ids::glide, "Glide", 0.0f, 2.0f, 0.5f, 0.0f, ValueUnit::seconds, &S::glide),
    choice (ids::resonanceCurve, "Res Curve", resonanceCurveChoices, 1, &S::r_type),
};
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createSynthParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (const auto& entry : parameterTable)
    {
        // The kind has to be tested first, because choices is null in a number row and would be
        // called in the other branch.
        if (entry.kind == ParameterEntry::Kind::number)
            layout.add (makeFloatParameter (entry.id, entry.name, entry.minimum, entry.maximum, entry.skew, entry.defaultValue,
                                            entry.unit));
        else
            layout.add (makeChoiceParameter (entry.id, entry.name, entry.choices(), static_cast<int> (entry.defaultValue)));
    }
    return layout;
}

// Looking up by ID once here spares read() a search per parameter. The pointers lead into the
// parameter tree, so the tree must outlive the reader, and every ID in the table must exist in it,
// as read() uses the pointers as they are.
SynthSettingsReader::SynthSettingsReader (juce::AudioProcessorValueTreeState& parameters)
{
    for (std::size_t i = 0; i < parameterTable.size(); ++i)
        rawValues[i] = parameters.getRawParameterValue (parameterTable[i].id);
}

// Values are loaded one after another, so a change made meanwhile may show in later fields and not
// in earlier ones. Fields that no row names keep what the caller put there.
void SynthSettingsReader::read (SynthSettings& settings) const noexcept
{
    for (std::size_t i = 0; i < parameterTable.size(); ++i)
    {
        const auto& entry = parameterTable[i];
        // The tree holds the value in the parameter's own units, not normalised: hertz for the
        // cutoff, the index for a choice.
        const float raw = rawValues[i]->load();
        // For a raw value of 3, a wave row stores Square, an octave row +1 and a plain choice 3.
        // Only the wave conversion catches an index outside its list.
        switch (entry.kind)
        {
            case ParameterEntry::Kind::number: settings.*entry.number = raw; break;
            case ParameterEntry::Kind::wave: settings.*entry.wave = waveShapeFromIndex (static_cast<int> (raw)); break;
            // The octave list runs from "-2" at index 0 to "+2" at index 4.
            case ParameterEntry::Kind::octave: settings.*entry.index = static_cast<int> (raw) - 2; break;
            case ParameterEntry::Kind::choice: settings.*entry.index = static_cast<int> (raw); break;
        }
    }
}
} // namespace tovrakolt
