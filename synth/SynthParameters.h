/*
 * Describes the synthesizer's parameters in one compile-time table, in which a row ties an ID, a
 * host name, a default and an editor cell to the SynthSettings member given as a template
 * argument. Choice rows can also name the function that turns the chosen index into the member's
 * value. The processor builds its layout from the table, finds in it the parameters to default
 * when a state lacks them, and constructs the reader with it. That reader then fills a fresh
 * SynthSettings once per block. Its size is taken from the table, so a new row needs no count
 * changed elsewhere.
 */
#pragma once

#include "app/ParameterIds.h"
#include "app/SharedParameters.h"
#include "synth/SynthSettings.h"

#include <array>

namespace tovrakolt
{
namespace synthchoices
{
// The place of a text is the index that waveShapeFromIndex() converts, so the two must change
// together: "Square" is at 3 and case 3 gives WaveShape::Square. Reordering only the texts would
// show one wave and play another, and a sixth text without its own case would play as Sine. The
// defaults in the table are places in this list too: all four wave rows pass 0, "Sine". The list
// comes from a function because a juce::StringArray allocates its strings and so could not be
// stored in the constexpr table, whereas a function's address can.
inline juce::StringArray waves() { return { "Sine", "Tri", "Saw", "Square", "Noise" }; }
// Four rows share this list, and their defaults are places in it: the OSC1 rows pass 1, which
// octaveShift() turns into 1 - 2 = -1, an octave down, and the OSC2 rows pass 2, which becomes 0.
// The texts and that subtraction have to agree, as nothing compares them. A text added at the end
// would simply continue the series, with index 5 giving +3, but one added at the front would move
// every existing index, so the subtraction and the defaults would have to move with it.
inline juce::StringArray octaves() { return { "-2", "-1", "0", "+1", "+2" }; }
// voiceModeFromIndex() converts the place in this list: 1 gives mono, 2 legato and anything else
// poly, so a fourth text would play as Poly until that function knew it. It names the modes one by
// one, so the order of these texts is tied to the function and not to the numbering of the
// VoiceMode enumerators. The table's default of 0 is Poly, the same mode SynthSettings starts
// with, and as the row is marked addedLater, a state without this parameter plays as Poly too.
inline juce::StringArray voiceModes() { return { "Poly", "Mono", "Legato" }; }

// The octave list runs from "-2" at index 0 to "+2" at index 4.
inline int octaveShift (int index) noexcept { return index - 2; }
} // namespace synthchoices

// The synthesizer's parameters in host order. The editor's grid has ten columns (4 and 7 are
// gutters) and six rows; below it, the playing row (row 6) has nine equal cells of its own. The
// parameters after Res Curve came later: a state saved before them gives them their defaults.
inline constexpr std::array synthParameterTable {
    choiceRow<&SynthSettings::o1_wave_a, waveShapeFromIndex> (ids::o1WaveA, "OSC1 Wave A", synthchoices::waves, 0, { "", "OSC1 Wave A", 0, 0 }),
    choiceRow<&SynthSettings::o1_oct_a, synthchoices::octaveShift> (ids::o1OctA, "OSC1 Oct A", synthchoices::octaves, 1, { "", "OSC1 Octave A", 1, 0 }),
    choiceRow<&SynthSettings::o1_wave_b, waveShapeFromIndex> (ids::o1WaveB, "OSC1 Wave B", synthchoices::waves, 0, { "", "OSC1 Wave B", 0, 1 }),
    choiceRow<&SynthSettings::o1_oct_b, synthchoices::octaveShift> (ids::o1OctB, "OSC1 Oct B", synthchoices::octaves, 1, { "", "OSC1 Octave B", 1, 1 }),
    numberRow<&SynthSettings::o1_morph> (ids::o1Morph, "OSC1 Morph", 0.0f, 1.0f, 1.0f, 0.35f, ValueUnit::percent, { "O1 Morph", "OSC1 Morph", 2, 0 }),
    numberRow<&SynthSettings::o1_detune> (ids::o1Detune, "OSC1 Detune", -100.0f, 100.0f, 1.0f, 20.0f, ValueUnit::cents, { "O1 Detune", "OSC1 Detune", 2, 1 }),
    choiceRow<&SynthSettings::o2_wave_a, waveShapeFromIndex> (ids::o2WaveA, "OSC2 Wave A", synthchoices::waves, 0, { "", "OSC2 Wave A", 0, 2 }),
    choiceRow<&SynthSettings::o2_oct_a, synthchoices::octaveShift> (ids::o2OctA, "OSC2 Oct A", synthchoices::octaves, 2, { "", "OSC2 Octave A", 1, 2 }),
    choiceRow<&SynthSettings::o2_wave_b, waveShapeFromIndex> (ids::o2WaveB, "OSC2 Wave B", synthchoices::waves, 0, { "", "OSC2 Wave B", 0, 3 }),
    choiceRow<&SynthSettings::o2_oct_b, synthchoices::octaveShift> (ids::o2OctB, "OSC2 Oct B", synthchoices::octaves, 2, { "", "OSC2 Octave B", 1, 3 }),
    numberRow<&SynthSettings::o2_morph> (ids::o2Morph, "OSC2 Morph", 0.0f, 1.0f, 1.0f, 0.0f, ValueUnit::percent, { "O2 Morph", "OSC2 Morph", 2, 2 }),
    numberRow<&SynthSettings::o2_detune> (ids::o2Detune, "OSC2 Detune", -100.0f, 100.0f, 1.0f, 0.0f, ValueUnit::cents, { "O2 Detune", "OSC2 Detune", 2, 3 }),
    numberRow<&SynthSettings::osc_mix> (ids::oscMix, "OSC Mix", 0.0f, 1.0f, 1.0f, 0.375f, ValueUnit::percent, { "OSC Mix", "OSC Mix", 3, 0 }),
    sharedrows::drive<&SynthSettings::drive> (0.6f, { "Drive", "Drive", 3, 1 }),
    numberRow<&SynthSettings::fm> (ids::fm, "FM", 0.0f, 10.0f, 0.4f, 0.0f, ValueUnit::number, { "FM", "FM", 3, 2 }),
    numberRow<&SynthSettings::spread> (ids::spread, "Spread", 0.0f, 1.0f, 1.0f, 0.6f, ValueUnit::percent, { "Spread", "Spread", 3, 3 }),
    sharedrows::filterCutoff<&SynthSettings::f_cut> (250.0f, { "Cutoff", "Cutoff", 5, 0 }),
    sharedrows::filterResonance<&SynthSettings::f_res> (1.0f, { "Resonance", "Resonance", 6, 0 }),
    sharedrows::filterType<&SynthSettings::f_type> (2, { "", "Filter Type", 5, 1 }),
    numberRow<&SynthSettings::f_att> (ids::filterAttack, "F Attack", 0.001f, 10.0f, 0.4f, 0.01f, ValueUnit::seconds, { "Flt Attack", "Filter Attack", 5, 2 }),
    numberRow<&SynthSettings::f_dec> (ids::filterDecay, "F Decay", 0.001f, 10.0f, 0.4f, 0.4f, ValueUnit::seconds, { "Flt Decay", "Filter Decay", 6, 2 }),
    numberRow<&SynthSettings::f_sus> (ids::filterSustain, "F Sustain", 0.0f, 1.0f, 1.0f, 0.6f, ValueUnit::percent, { "Flt Sustain", "Filter Sustain", 5, 3 }),
    numberRow<&SynthSettings::f_rel> (ids::filterRelease, "F Release", 0.001f, 10.0f, 0.4f, 0.6f, ValueUnit::seconds, { "Flt Release", "Filter Release", 6, 3 }),
    numberRow<&SynthSettings::f_fade> (ids::filterFade, "F Fade", 0.0f, 1.0f, 1.0f, 0.65f, ValueUnit::fade, { "Flt Fade", "Filter Fade", 5, 4 }),
    numberRow<&SynthSettings::f_depth> (ids::filterDepth, "F Depth", -1.0f, 1.0f, 1.0f, 0.55f, ValueUnit::signedPercent, { "Flt Depth", "Filter Depth", 6, 4 }),
    numberRow<&SynthSettings::a_vol> (ids::ampVolume, "Amp Vol", 0.0f, 1.0f, 1.0f, 0.8f, ValueUnit::percent, { "Volume", "Volume", 8, 0 }),
    numberRow<&SynthSettings::a_vel> (ids::ampVelocity, "Amp Vel", 0.0f, 1.0f, 1.0f, 0.4f, ValueUnit::percent, { "Velocity", "Velocity", 9, 0 }),
    numberRow<&SynthSettings::a_att> (ids::ampAttack, "A Attack", 0.001f, 10.0f, 0.4f, 0.005f, ValueUnit::seconds, { "Amp Attack", "Amp Attack", 8, 2 }),
    numberRow<&SynthSettings::a_dec> (ids::ampDecay, "A Decay", 0.001f, 10.0f, 0.4f, 0.25f, ValueUnit::seconds, { "Amp Decay", "Amp Decay", 9, 2 }),
    numberRow<&SynthSettings::a_sus> (ids::ampSustain, "A Sustain", 0.0f, 1.0f, 1.0f, 0.8f, ValueUnit::percent, { "Amp Sustain", "Amp Sustain", 8, 3 }),
    numberRow<&SynthSettings::a_rel> (ids::ampRelease, "A Release", 0.001f, 10.0f, 0.4f, 0.5f, ValueUnit::seconds, { "Amp Release", "Amp Release", 9, 3 }),
    numberRow<&SynthSettings::a_fade> (ids::ampFade, "A Fade", 0.0f, 1.0f, 1.0f, 0.5f, ValueUnit::fade, { "Amp Fade", "Amp Fade", 8, 4 }),
    sharedrows::chorusWet<&SynthSettings::h_wet> (0.3f, { "Chorus Wet", "Chorus Wet", 0, 5 }),
    sharedrows::chorusTime<&SynthSettings::h_time> (35.0f, { "Chorus Time", "Chorus Time", 1, 5 }),
    sharedrows::chorusRate<&SynthSettings::h_rate> (0.2f, { "Chorus Rate", "Chorus Rate", 2, 5 }),
    numberRow<&SynthSettings::glide> (ids::glide, "Glide", 0.0f, 2.0f, 0.5f, 0.0f, ValueUnit::seconds, { "Glide", "Glide", 3, 5 }),
    sharedrows::resonanceCurve<&SynthSettings::r_type> (1, { "", "Resonance Curve", 6, 1 }),
    addedLater (steppedRow<&SynthSettings::bend_range> (ids::bendRange, "Bend Range", 0.0f, 24.0f, 1.0f, 2.0f, ValueUnit::semitones, { "Bend", "Bend Range", 5, 6 })),
    addedLater (choiceRow<&SynthSettings::voice_mode, voiceModeFromIndex> (ids::voiceMode, "Voice Mode", synthchoices::voiceModes, 0, { "", "Voice Mode", 0, 6, CellPart::upperHalf })),
    addedLater (sharedrows::lfoShape<&SynthSettings::lfo_shape> (0, { "", "LFO Shape", 0, 6, CellPart::lowerHalf })),
    addedLater (numberRow<&SynthSettings::lfo_rate> (ids::lfoRate, "LFO Rate", 0.05f, 20.0f, 0.3f, 5.0f, ValueUnit::hertz, { "LFO Rate", "LFO Rate", 1, 6 })),
    addedLater (numberRow<&SynthSettings::lfo_pitch> (ids::lfoPitch, "LFO Pitch", 0.0f, 12.0f, 0.28f, 0.0f, ValueUnit::semitones, { "LFO Pitch", "LFO Pitch", 2, 6 })),
    addedLater (numberRow<&SynthSettings::lfo_cutoff> (ids::lfoCutoff, "LFO Cutoff", 0.0f, 4.0f, 1.0f, 0.0f, ValueUnit::octaves, { "LFO Cutoff", "LFO Cutoff", 3, 6 })),
    addedLater (numberRow<&SynthSettings::lfo_morph> (ids::lfoMorph, "LFO Morph", 0.0f, 1.0f, 1.0f, 0.0f, ValueUnit::percent, { "LFO Morph", "LFO Morph", 4, 6 })),
    addedLater (numberRow<&SynthSettings::wheel_vib> (ids::wheelVibrato, "Wheel Vibrato", 0.0f, 2.0f, 1.0f, 0.5f, ValueUnit::semitones, { "Wheel Vib", "Wheel Vibrato", 6, 6 })),
    addedLater (numberRow<&SynthSettings::press_cut> (ids::pressureCutoff, "Pressure Cutoff", 0.0f, 4.0f, 1.0f, 0.0f, ValueUnit::octaves, { "Press Cut", "Pressure Cutoff", 7, 6 })),
    addedLater (numberRow<&SynthSettings::f_vel> (ids::filterVelocity, "Flt Vel", 0.0f, 1.0f, 1.0f, 0.0f, ValueUnit::percent, { "Flt Vel", "Filter Velocity", 8, 6 })),
};

using SynthSettingsReader = ParameterReader<SynthSettings, std::tuple_size_v<decltype (synthParameterTable)>>;
} // namespace tovrakolt
