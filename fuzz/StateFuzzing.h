#pragma once

#include "app/StateBlock.h"
#include "fuzz/FuzzSupport.h"

#include <memory>

namespace tovrakolt::fuzz
{
// Any bytes given to setStateInformation leave every parameter finite and in range, the sound
// finite, and the state that is then saved loads back to the same bytes.
template <typename Processor>
void fuzzStateLoading (const std::uint8_t* data, std::size_t size)
{
    initialiseJuceOnce();
    static const auto processor = std::make_unique<Processor>();

    processor->setStateInformation (data, static_cast<int> (size));
    requireSaneParameters (*processor);

    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    processor->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    juce::MemoryBlock savedAgain;
    processor->getStateInformation (savedAgain);
    if (saved != savedAgain)
    {
        const auto textOf = [] (const juce::MemoryBlock& block)
        {
            const auto xml = xmlFromStateBlock (block.getData(), static_cast<int> (block.getSize()));
            return xml != nullptr ? xml->toString() : juce::String ("(not a state block)");
        };
        std::fprintf (stderr, "saved:\n%s\nsaved again:\n%s\n", textOf (saved).toRawUTF8(), textOf (savedAgain).toRawUTF8());
    }
    require (saved == savedAgain, "a saved state loads back to the same bytes");

    requireFiniteSound (*processor);
}
} // namespace tovrakolt::fuzz
