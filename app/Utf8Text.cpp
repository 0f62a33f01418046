#include "app/Utf8Text.h"

#include <cstring>

namespace tovrakolt
{
namespace
{
// The bytes that may follow a lead byte, and the range of the first of them, which is what rules
// out overlong forms (E0, F0), surrogates (ED) and code points above U+10FFFF (F4).
struct Sequence
{
    std::size_t continuations = 0;
    unsigned char firstLow = 0x80, firstHigh = 0xbf;
};

std::optional<Sequence> sequenceStartedBy (unsigned char lead)
{
    if (lead >= 0xc2 && lead <= 0xdf)
        return Sequence { 1 };
    if (lead == 0xe0)
        return Sequence { 2, 0xa0, 0xbf };
    if (lead == 0xed)
        return Sequence { 2, 0x80, 0x9f };
    if (lead >= 0xe1 && lead <= 0xef)
        return Sequence { 2 };
    if (lead == 0xf0)
        return Sequence { 3, 0x90, 0xbf };
    if (lead >= 0xf1 && lead <= 0xf3)
        return Sequence { 3 };
    if (lead == 0xf4)
        return Sequence { 3, 0x80, 0x8f };
    return std::nullopt; // a continuation byte, C0, C1 or F5..FF
}
} // namespace

bool isWellFormedUtf8 (const char* bytes, std::size_t numBytes)
{
    const auto* text = reinterpret_cast<const unsigned char*> (bytes);
    for (std::size_t i = 0; i < numBytes;)
    {
        if (text[i] < 0x80)
        {
            ++i;
            continue;
        }
        const auto sequence = sequenceStartedBy (text[i]);
        if (! sequence || numBytes - i <= sequence->continuations)
            return false;
        if (text[i + 1] < sequence->firstLow || text[i + 1] > sequence->firstHigh)
            return false;
        for (std::size_t k = 2; k <= sequence->continuations; ++k)
            if ((text[i + k] & 0xc0) != 0x80)
                return false;
        i += sequence->continuations + 1;
    }
    return true;
}

std::optional<juce::String> stringFromUtf8 (const char* bytes, std::size_t numBytes)
{
    if (! isWellFormedUtf8 (bytes, numBytes))
        return std::nullopt;
    return juce::String::fromUTF8 (bytes, static_cast<int> (numBytes));
}

std::optional<juce::String> stringFromUtf8 (const char* zeroTerminated)
{
    return stringFromUtf8 (zeroTerminated, std::strlen (zeroTerminated));
}
} // namespace tovrakolt
