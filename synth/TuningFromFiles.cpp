/*
 * Reads a scale file and an optional map file from disk into the named texts that keyFrequenciesOf
 * takes. Each file goes through the same checks and, where needed, a conversion to UTF-8, and the
 * first problem found is returned in place of the tuning. No pitch is parsed here, so a tuning
 * that reads well can still be refused later.
 */
#include "synth/TuningFromFiles.h"

#include "app/Utf8Text.h"

namespace tovrakolt
{
namespace
{
std::variant<TuningFile, TuningError> readTuningFile (const juce::File& file)
{
    const auto path = file.getFullPathName().toStdString();
    if (! file.existsAsFile())
        return TuningError { path, 0, "no such file" };
    // Asked before loading, so an oversized file never reaches memory. This counts bytes on disk;
    // the conversion below can lengthen the text, and keyFrequenciesOf measures the result again.
    if (file.getSize() > static_cast<juce::int64> (maxTuningFileBytes))
        return TuningError { path, 0, "too large for a tuning file (over 1 MB)" };

    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return TuningError { path, 0, "cannot be read" };
    const auto* data = static_cast<const char*> (bytes.getData());
    const std::string_view raw (data, bytes.getSize());
    // A zero byte is legal in UTF-8, so it needs its own test. UTF-16 text with plain digits
    // contains such bytes and stops here.
    if (raw.find ('\0') != std::string_view::npos)
        return TuningError { path, 0, "not a text file" };

    if (isWellFormedUtf8 (data, raw.size()))
        return TuningFile { path, std::string (raw) };

    // Every Latin-1 character is the code point of its byte value.
    std::string text;
    for (const auto byte : raw)
    {
        // Where char is signed, byte 0xE9 would be negative and pass as below 0x80. As 233 it
        // becomes two bytes: 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
        const auto value = static_cast<unsigned char> (byte);
        if (value < 0x80)
            text += byte;
        else
        {
            text += static_cast<char> (0xC0 | (value >> 6));
            text += static_cast<char> (0x80 | (value & 0x3F));
        }
    }
    return TuningFile { path, text };
}
} // namespace

std::variant<TovraKoltAudioProcessor::NamedTuning, TuningError> readTuningFiles (const juce::File& scale,
                                                                                 const std::optional<juce::File>& map)
{
    TovraKoltAudioProcessor::NamedTuning tuning;
    tuning.name = scale.getFileNameWithoutExtension();

    auto scaleFile = readTuningFile (scale);
    if (auto* error = std::get_if<TuningError> (&scaleFile))
        return std::move (*error);
    tuning.files.scale = std::get<TuningFile> (std::move (scaleFile));

    if (map)
    {
        auto mapFile = readTuningFile (*map);
        if (auto* error = std::get_if<TuningError> (&mapFile))
            return std::move (*error);
        tuning.files.map = std::get<TuningFile> (std::move (mapFile));
        tuning.name << " + " << map->getFileNameWithoutExtension();
    }
    return tuning;
}
} // namespace tovrakolt
