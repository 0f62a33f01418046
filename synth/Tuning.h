#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tovrakolt
{
inline constexpr int numKeys = 128;

// The frequency every MIDI key plays, in Hz; 0 for a key that does not sound.
struct KeyFrequencies
{
    std::array<float, numKeys> hz {};

    // Twelve equal steps per octave with A (key 69) at 440 Hz.
    static KeyFrequencies equalTemperament() noexcept;

    bool sounds (int key) const noexcept { return key >= 0 && key < numKeys && hz[(std::size_t) key] > 0.0f; }
};

// What is wrong in a tuning file, and where. Line 0 stands for the file as a whole.
struct TuningError
{
    std::string file;
    int line = 0;
    std::string reason;

    // "file, line 4: reason", or "file: reason" for the whole file.
    std::string message() const;
};

// The text of a tuning file and the name its problems are reported under.
struct TuningFile
{
    std::string name, text;
};

// A Scala scale (.scl) and an optional keyboard map (.kbm). Without a map, key 60 plays the scale's
// first degree at 261.6255653 Hz (middle C when A is 440 Hz), and the scale repeats by its last
// degree up and down.
struct TuningFiles
{
    TuningFile scale;
    std::optional<TuningFile> map;
};

// The largest scale read: more notes to an octave than anyone tunes a keyboard to.
inline constexpr int maxScaleNotes = 1024;
// A tuning file is a few kilobytes; anything beyond this is not one.
inline constexpr std::size_t maxTuningFileBytes = 1024 * 1024;

// The frequencies of a scale and map, or the first problem found in either file.
std::variant<KeyFrequencies, TuningError> keyFrequenciesOf (const TuningFiles& files);
} // namespace tovrakolt
