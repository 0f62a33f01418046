#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

// XML from outside (state blocks, state and preset files, the settings file) is checked here before
// JUCE's parser sees it. That parser calls itself once per level of nesting, so a few hundred
// kilobytes of nested elements exhaust the stack, and it expands entities declared in a document
// type definition into further elements. Every tree the programs store is shallow and has no such
// definition.
namespace tovrakolt
{
// Levels of elements a document may nest, the root counting as one. A state tree uses three.
inline constexpr int maxXmlNesting = 16;

// Whether the text may be handed to JUCE's parser: its elements nest no deeper than maxNesting and
// it declares no document type. Comments, CDATA sections, processing instructions and quoted
// attribute values are skipped as the parser skips them; whether the rest is well-formed is left
// to the parser. Runs in time proportional to the text's length.
bool isShallowXml (const char* text, std::size_t numBytes, int maxNesting = maxXmlNesting);

// The document's root element, or nullptr when the bytes are not well-formed UTF-8, are not shallow
// (see isShallowXml) or do not parse. The text ends at the first zero byte, if any.
std::unique_ptr<juce::XmlElement> parseOutsideXml (const char* text, std::size_t numBytes);
} // namespace tovrakolt
