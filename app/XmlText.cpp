#include "app/XmlText.h"

#include "app/Utf8Text.h"

#include <cstring>
#include <string_view>

namespace tovrakolt
{
namespace
{
class Scanner
{
public:
    explicit Scanner (std::string_view textToScan) : text (textToScan) {}

    bool atEnd() const { return position >= text.size(); }
    bool startsWith (std::string_view prefix) const { return text.substr (position, prefix.size()) == prefix; }
    char next() { return text[position++]; }
    void skip (std::size_t count) { position += count; }

    // Moves past the next occurrence of the marker, or to the end.
    void skipPast (std::string_view marker)
    {
        const auto found = text.find (marker, position);
        position = found == std::string_view::npos ? text.size() : found + marker.size();
    }

    // Moves past the '>' that ends the tag begun before the position, stepping over quoted
    // attribute values. Returns whether the tag ends with "/>".
    bool skipTag()
    {
        while (! atEnd())
        {
            const auto c = next();
            if (c == '"' || c == '\'')
                skipPast (std::string_view (&c, 1));
            else if (c == '/' && startsWith (">"))
            {
                skip (1);
                return true;
            }
            else if (c == '>')
                return false;
        }
        return false;
    }

private:
    std::string_view text;
    std::size_t position = 0;
};
} // namespace

bool isShallowXml (const char* text, std::size_t numBytes, int maxNesting)
{
    Scanner scanner ({ text, numBytes });
    int depth = 0;
    while (! scanner.atEnd())
    {
        if (scanner.next() != '<')
            continue;

        if (scanner.startsWith ("!--"))
            scanner.skipPast ("-->");
        else if (scanner.startsWith ("![CDATA["))
            scanner.skipPast ("]]>");
        else if (scanner.startsWith ("!"))
            return false; // a document type definition, or something the parser refuses anyway
        else if (scanner.startsWith ("?"))
            scanner.skipPast ("?>");
        else if (scanner.startsWith ("/"))
        {
            depth = depth > 0 ? depth - 1 : 0;
            scanner.skipPast (">");
        }
        else
        {
            // An element is one level deeper than the elements open around it, even when it is empty.
            if (depth + 1 > maxNesting)
                return false;
            if (! scanner.skipTag())
                ++depth;
        }
    }
    return true;
}

std::unique_ptr<juce::XmlElement> parseOutsideXml (const char* text, std::size_t numBytes)
{
    if (const auto* zero = static_cast<const char*> (std::memchr (text, 0, numBytes)))
        numBytes = static_cast<std::size_t> (zero - text);
    if (! isWellFormedUtf8 (text, numBytes) || ! isShallowXml (text, numBytes))
        return nullptr;
    return juce::parseXML (juce::String::fromUTF8 (text, static_cast<int> (numBytes)));
}
} // namespace tovrakolt
