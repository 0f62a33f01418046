#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <optional>

// JUCE takes the bytes it is given as UTF-8 on trust: after a malformed sequence its strings and its
// XML parser read and write past the end of their buffers. Text from outside (state blocks, command
// lines, names from the file system) is checked here before JUCE sees it.
namespace tovrakolt
{
// Whether the bytes are well-formed UTF-8: every sequence complete, no stray continuation byte, no
// overlong form, no UTF-16 surrogate and nothing above U+10FFFF. A zero byte is a character too.
bool isWellFormedUtf8 (const char* bytes, std::size_t numBytes);

// The text, or nothing when the bytes are not well-formed UTF-8.
std::optional<juce::String> stringFromUtf8 (const char* bytes, std::size_t numBytes);
std::optional<juce::String> stringFromUtf8 (const char* zeroTerminated);
} // namespace tovrakolt
