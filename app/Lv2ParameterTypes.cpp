// Build-time helper for a program's LV2 description: writes one line per parameter,
//   ID RANGE UNIT
// RANGE being the atom type a host should give the value (Float; Int for a choice, whose value is the
// item's index; Bool for a switch) and UNIT the LV2 unit the value is in, or "-" where LV2 has none
// for it (proportions shown in percent, plain numbers). JUCE's LV2 client describes every parameter
// as a bare float, so hosts that draw their own controls showed neither units nor steps.
#include "app/ParameterText.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdio>
#include <memory>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
struct UnitName
{
    tovrakolt::ValueUnit unit;
    const char* lv2Unit;
};

// The units LV2 has a word for. A parameter is in one of them when its texts are that unit's texts.
constexpr UnitName lv2Units[] = {
    { tovrakolt::ValueUnit::hertz, "units:hz" },
    { tovrakolt::ValueUnit::seconds, "units:s" },
    { tovrakolt::ValueUnit::milliseconds, "units:ms" },
    { tovrakolt::ValueUnit::cents, "units:cent" },
    { tovrakolt::ValueUnit::decibels, "units:db" },
    { tovrakolt::ValueUnit::semitones, "units:semitone12TET" },
    { tovrakolt::ValueUnit::octaves, "units:oct" },
};

juce::String lv2UnitOf (const juce::RangedAudioParameter& parameter)
{
    for (const auto& candidate : lv2Units)
    {
        bool allTextsMatch = true;
        for (const auto position : { 0.0f, 0.1f, 0.3f, 0.5f, 0.7f, 1.0f })
            allTextsMatch = allTextsMatch
                            && parameter.getText (position, 100)
                                   == tovrakolt::valueToText (parameter.convertFrom0to1 (position), candidate.unit);
        if (allTextsMatch)
            return candidate.lv2Unit;
    }
    return "-";
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s OUTPUT-FILE\n", argv[0]);
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    const std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    juce::String lines;
    for (auto* parameter : processor->getParameters())
    {
        const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr)
            continue;
        const auto* range = dynamic_cast<const juce::AudioParameterBool*> (ranged) != nullptr     ? "Bool"
                            : dynamic_cast<const juce::AudioParameterChoice*> (ranged) != nullptr ? "Int"
                                                                                                  : "Float";
        lines << ranged->getParameterID() << " " << range << " " << lv2UnitOf (*ranged) << "\n";
    }
    return juce::File (argv[1]).replaceWithText (lines) ? 0 : 1;
}
