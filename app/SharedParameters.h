/*
 * Builds the table rows that both programs share. Each template fixes the ID, name, range and
 * unit, and passes the caller's field, default and slot on to numberRow or choiceRow. A change to
 * a fixed value here therefore reaches both programs.
 */
#pragma once

#include "app/ParameterIds.h"
#include "app/ParameterTable.h"

// The parameters both programs have, with the same ID, name, range, skew and unit; each program
// chooses its own default and where its editor shows them.
namespace tovrakolt::sharedrows
{
// Stored as 0..1 and shown in percent: 0.6 reads "60%".
template <auto field>
constexpr auto drive (float defaultValue, EditorSlot slot)
{
    return numberRow<field> (ids::drive, "Drive", 0.0f, 1.0f, 1.0f, defaultValue, ValueUnit::percent, slot);
}

// As a JUCE skew, 0.28 gives the low frequencies more of the control's travel: halfway lies near
// 1.7 kHz instead of 10 kHz.
template <auto field>
constexpr auto filterCutoff (float defaultValue, EditorSlot slot)
{
    return numberRow<field> (ids::filterCutoff, "Filter Cutoff", 20.0f, 20000.0f, 0.28f, defaultValue, ValueUnit::hertz, slot);
}

template <auto field>
constexpr auto filterResonance (float defaultValue, EditorSlot slot)
{
    return numberRow<field> (ids::filterResonance, "Filter Res", 0.0f, 1.0f, 1.0f, defaultValue, ValueUnit::percent, slot);
}

// The default is a position in filterTypeChoices, so reordering that list changes which type a
// given default selects.
template <auto field>
constexpr auto filterType (int defaultIndex, EditorSlot slot)
{
    return choiceRow<field> (ids::filterType, "Filter Type", filterTypeChoices, defaultIndex, slot);
}

template <auto field>
constexpr auto resonanceCurve (int defaultIndex, EditorSlot slot)
{
    return choiceRow<field> (ids::resonanceCurve, "Res Curve", resonanceCurveChoices, defaultIndex, slot);
}

template <auto field>
constexpr auto chorusWet (float defaultValue, EditorSlot slot)
{
    return numberRow<field> (ids::chorusWet, "Chorus Wet", 0.0f, 1.0f, 1.0f, defaultValue, ValueUnit::percent, slot);
}

// Stored in milliseconds, not seconds, so the number is shown unscaled.
template <auto field>
constexpr auto chorusTime (float defaultValue, EditorSlot slot)
{
    return numberRow<field> (ids::chorusTime, "Chorus Time", 1.0f, 50.0f, 1.0f, defaultValue, ValueUnit::milliseconds, slot);
}

template <auto field>
constexpr auto chorusRate (float defaultValue, EditorSlot slot)
{
    return numberRow<field> (ids::chorusRate, "Chorus Rate", 0.1f, 10.0f, 1.0f, defaultValue, ValueUnit::hertz, slot);
}
template <auto field>
constexpr auto lfoShape (int defaultIndex, EditorSlot slot)
{
    return choiceRow<field> (ids::lfoShape, "LFO Shape", lfoShapeChoices, defaultIndex, slot);
}

// The lower limit shows as "0.05 Hz", because hertzText keeps two decimals below 10 Hz.
template <auto field>
constexpr auto lfoRate (float defaultValue, EditorSlot slot)
{
    return numberRow<field> (ids::lfoRate, "LFO Rate", 0.05f, 20.0f, 0.25f, defaultValue, ValueUnit::hertz, slot);
}
} // namespace tovrakolt::sharedrows
