/*
 * Ties each host parameter to the EffectSettings field it fills, and gives its range, default and
 * editor cell in the same table row. The field is named by a member pointer as template argument,
 * so a row can't compile against a field that doesn't exist. EffectSettingsReader takes its size
 * from the table, so a new row needs no count kept in step. The numeric defaults here repeat the
 * initialisers in EffectSettings, for example 2000 Hz for the cutoff and 80 ms for the retrigger
 * time, so a change to one belongs in both.
 */
#pragma once

#include "app/ParameterIds.h"
#include "app/SharedParameters.h"
#include "fx/EffectChain.h"

#include <array>

namespace tovrakolt
{
namespace effectchoices
{
// Texts for the two states of envelopeMidi, off first: false lets the input level open the
// envelope's gate, true leaves it to note events. The table gets the function itself, not its
// result, because a juce::StringArray allocates and so can't be part of a constexpr table.
inline juce::StringArray envelopeTriggers() { return { "Auto", "MIDI" }; }
// The note values of one LFO cycle, in the order of lfoDivisionQuarterNotes.
inline juce::StringArray lfoDivisions()
{
    // The position in this list is the value held in lfoDivision: index 4 is "1/4", the default in
    // both the table and EffectSettings, so an entry inserted ahead of it would change what that
    // default means. A dot lengthens a note by half and T makes it two thirds as long. In quarter
    // notes "1/4." is 1.5 and "1/2T" about 1.33, so the list doesn't run strictly from long to
    // short and can't be searched as if sorted.
    return { "1/1", "1/2", "1/2T", "1/4.", "1/4", "1/4T", "1/8.", "1/8", "1/8T", "1/16.", "1/16", "1/16T", "1/32" };
}
} // namespace effectchoices

// The effect's parameters in host order; the ones after the first sixteen came later, and a state
// saved before them gives them their defaults. The editor's grid has two rows of sections and
// gutters (see TovraKoltFXAudioProcessorEditor); a row's switches sit side by side, centred over
// the cells their section leaves free in that row.
inline constexpr std::array effectParameterTable {
    sharedrows::drive<&EffectSettings::drive> (0.0f, { "Drive", "Drive", 0, 0 }),
    sharedrows::filterCutoff<&EffectSettings::cutoffHz> (2000.0f, { "Cutoff", "Cutoff", 2, 0 }),
    sharedrows::filterResonance<&EffectSettings::resonance> (0.3f, { "Resonance", "Resonance", 3, 0 }),
    sharedrows::filterType<&EffectSettings::filterType> (1, { "", "Filter Type", 2, 1 }),
    sharedrows::resonanceCurve<&EffectSettings::resonanceCurve> (1, { "", "Resonance Curve", 3, 1 }),
    sharedrows::chorusWet<&EffectSettings::chorusWet> (0.0f, { "Wet", "Chorus Wet", 5, 0 }),
    sharedrows::chorusTime<&EffectSettings::chorusTimeMs> (15.0f, { "Time", "Chorus Time", 6, 0 }),
    sharedrows::chorusRate<&EffectSettings::chorusRateHz> (0.5f, { "Rate", "Chorus Rate", 7, 0 }),
    toggleRow<&EffectSettings::envelopeOn> (ids::envelopeOn, "Env On", false, { "ENV", "Envelope", 9, 1 }),
    numberRow<&EffectSettings::envelopeAttackSeconds> (ids::envelopeAttack, "Env Attack", 0.001f, 2.0f, 0.4f, 0.01f, ValueUnit::seconds, { "Attack", "Envelope Attack", 9, 0 }),
    numberRow<&EffectSettings::envelopeDecaySeconds> (ids::envelopeDecay, "Env Decay", 0.001f, 2.0f, 0.4f, 0.2f, ValueUnit::seconds, { "Decay", "Envelope Decay", 10, 0 }),
    numberRow<&EffectSettings::envelopeSustain> (ids::envelopeSustain, "Env Sustain", 0.0f, 1.0f, 1.0f, 0.5f, ValueUnit::percent, { "Sustain", "Envelope Sustain", 11, 0 }),
    numberRow<&EffectSettings::envelopeReleaseSeconds> (ids::envelopeRelease, "Env Release", 0.001f, 4.0f, 0.4f, 0.3f, ValueUnit::seconds, { "Release", "Envelope Release", 12, 0 }),
    numberRow<&EffectSettings::envelopeAmount> (ids::envelopeAmount, "Env Amount", -1.0f, 1.0f, 1.0f, 0.5f, ValueUnit::signedPercent, { "Amount", "Envelope Amount", 13, 0 }),
    toggleRow<&EffectSettings::envelopeMidi> (ids::envelopeMidi, "Env MIDI", false, { "MIDI", "Envelope Trigger", 9, 1 }, effectchoices::envelopeTriggers),
    numberRow<&EffectSettings::envelopeRetriggerMs> (ids::envelopeRetrigger, "Env Retrigger", 5.0f, 500.0f, 0.35f, 80.0f, ValueUnit::milliseconds, { "Retrigger", "Envelope Retrigger", 14, 0 }),
    addedLater (numberRow<&EffectSettings::mix> (ids::mix, "Mix", 0.0f, 1.0f, 1.0f, 1.0f, ValueUnit::percent, { "Mix", "Mix", 20, 0 })),
    addedLater (numberRow<&EffectSettings::outputGainDb> (ids::outputGain, "Output", -24.0f, 12.0f, 1.0f, 0.0f, ValueUnit::decibels, { "Output", "Output", 20, 1 })),
    addedLater (sharedrows::lfoShape<&EffectSettings::lfoShape> (0, { "", "LFO Shape", 18, 0 })),
    addedLater (sharedrows::lfoRate<&EffectSettings::lfoRateHz> (1.0f, { "Rate", "LFO Rate", 16, 0 })),
    addedLater (toggleRow<&EffectSettings::lfoSync> (ids::lfoSync, "LFO Sync", false, { "SYNC", "LFO Sync", 17, 1 })),
    addedLater (choiceRow<&EffectSettings::lfoDivision> (ids::lfoDivision, "LFO Division", effectchoices::lfoDivisions, 4, { "", "LFO Division", 16, 1 })),
    addedLater (numberRow<&EffectSettings::lfoDepthOctaves> (ids::lfoDepth, "LFO Depth", 0.0f, 4.0f, 1.0f, 0.0f, ValueUnit::octaves, { "Depth", "LFO Depth", 17, 0 })),
};

using EffectSettingsReader = ParameterReader<EffectSettings, std::tuple_size_v<decltype (effectParameterTable)>>;
} // namespace tovrakolt
