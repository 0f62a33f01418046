#include "synth/Tuning.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace tovrakolt
{
namespace
{
// Without a keyboard map, key 60 plays the scale's first degree as middle C, which lies 900 cents
// (a twelve-step major sixth) below A at 440 Hz. Keeping A and the cents apart, rather than
// computing middle C's frequency first, gives the twelve-step scale exactly the frequencies of
// equal temperament.
constexpr int defaultMiddleKey = 60;
constexpr double defaultReferenceHz = 440.0;
constexpr double defaultReferenceCents = 900.0;

constexpr double maxReferenceHz = 1.0e6;

struct Line
{
    int number = 0;
    std::string_view text;
};

bool isBlank (char c) noexcept { return c == ' ' || c == '\t'; }

std::string_view trimmed (std::string_view text) noexcept
{
    while (! text.empty() && isBlank (text.front()))
        text.remove_prefix (1);
    while (! text.empty() && isBlank (text.back()))
        text.remove_suffix (1);
    return text;
}

// The first word of a line; Scala ignores whatever follows a value.
std::string_view firstWord (std::string_view text) noexcept
{
    text = trimmed (text);
    std::size_t end = 0;
    while (end < text.size() && ! isBlank (text[end]))
        ++end;
    return text.substr (0, end);
}

bool isComment (std::string_view text) noexcept
{
    const auto content = trimmed (text);
    return ! content.empty() && content.front() == '!';
}

std::string quoted (std::string_view text)
{
    constexpr std::size_t longest = 40;
    return "\"" + std::string (text.substr (0, longest)) + (text.size() > longest ? "...\"" : "\"");
}

// The lines of a text, numbered from 1, ending at "\n", "\r\n" or "\r".
class Lines
{
public:
    explicit Lines (std::string_view textToRead) : rest (textToRead)
    {
        constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
        if (rest.substr (0, byteOrderMark.size()) == byteOrderMark)
            rest.remove_prefix (byteOrderMark.size());
    }

    std::optional<Line> next()
    {
        if (rest.empty())
            return std::nullopt;
        const auto end = rest.find_first_of ("\r\n");
        Line line { ++number, rest.substr (0, end) };
        if (end == std::string_view::npos)
            rest = {};
        else
            rest.remove_prefix (end + (rest.substr (end, 2) == "\r\n" ? 2 : 1));
        return line;
    }

    // The next line that holds a value: comments and blank lines are skipped.
    std::optional<Line> nextValue()
    {
        while (auto line = next())
            if (! isComment (line->text) && ! trimmed (line->text).empty())
                return line;
        return std::nullopt;
    }

    // The number of the last line read, for problems found at the end of the file.
    int lastLineNumber() const noexcept { return number; }

private:
    std::string_view rest;
    int number = 0;
};

struct Failure
{
    int line;
    std::string reason;
};

template <typename Value>
using Parsed = std::variant<Value, Failure>;

std::optional<std::uint64_t> digitsValue (std::string_view digits) noexcept
{
    if (digits.empty() || digits.find_first_not_of ("0123456789") != std::string_view::npos)
        return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars (digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

// A whole number from `lowest` to `highest`, or the reason it is not one.
Parsed<int> wholeNumber (const Line& line, std::string_view what, int lowest, int highest)
{
    const auto word = firstWord (line.text);
    const auto range = " (a whole number from " + std::to_string (lowest) + " to " + std::to_string (highest) + ")";
    const auto value = digitsValue (word);
    if (! value)
        return Failure { line.number, "expected the " + std::string (what) + range + ", got " + quoted (word) };
    if (*value < static_cast<std::uint64_t> (lowest) || *value > static_cast<std::uint64_t> (highest))
        return Failure { line.number, "the " + std::string (what) + " must be from " + std::to_string (lowest) + " to "
                                          + std::to_string (highest) + ", not " + std::string (word) };
    return static_cast<int> (*value);
}

// A number with an optional sign and a decimal point, as Scala writes cents: "701.955", "-5.", ".5".
std::optional<double> decimalValue (std::string_view word) noexcept
{
    std::string_view digits = word;
    if (! digits.empty() && (digits.front() == '-' || digits.front() == '+'))
        digits.remove_prefix (1);
    const auto dot = digits.find ('.');
    if (dot == std::string_view::npos || digits.find ('.', dot + 1) != std::string_view::npos || digits.size() < 2
        || digits.find_first_not_of ("0123456789.") != std::string_view::npos)
        return std::nullopt;

    double value = 0.0;
    const auto [end, error] = std::from_chars (digits.data(), digits.data() + digits.size(), value, std::chars_format::fixed);
    if (error != std::errc() || end != digits.data() + digits.size() || ! std::isfinite (value))
        return std::nullopt;
    return word.front() == '-' ? -value : value;
}

// One pitch line of a scale, in cents above the first degree: cents when written with a dot,
// otherwise a ratio "n/d" or a whole number "n" (n/1).
Parsed<double> pitchInCents (const Line& line)
{
    const auto word = firstWord (line.text);
    const auto failure = [&line] (std::string reason) { return Failure { line.number, std::move (reason) }; };

    if (word.find ('.') != std::string_view::npos)
    {
        const auto cents = decimalValue (word);
        if (! cents)
            return failure ("expected a pitch in cents such as 701.955, got " + quoted (word));
        return *cents;
    }
    if (word.find ('-') != std::string_view::npos)
        return failure ("the ratio " + quoted (word) + " is negative; a pitch ratio must be above 0");

    const auto slash = word.find ('/');
    const auto numerator = digitsValue (word.substr (0, slash));
    const auto denominator = slash == std::string_view::npos ? std::optional<std::uint64_t> (1) : digitsValue (word.substr (slash + 1));
    if (! numerator || ! denominator)
        return failure ("expected a pitch in cents (with a dot) or a ratio such as 3/2, got " + quoted (word));
    if (*numerator == 0)
        return failure ("the ratio " + quoted (word) + " is zero; a pitch ratio must be above 0");
    if (*denominator == 0)
        return failure ("the ratio " + quoted (word) + " divides by zero");
    return 1200.0 * std::log2 (static_cast<double> (*numerator) / static_cast<double> (*denominator));
}

// A scale's degrees above the first, in cents; the last one is the period it repeats by.
using ScaleCents = std::vector<double>;

Parsed<ScaleCents> readScale (std::string_view text)
{
    Lines lines (text);

    // The description is the first line that is not a comment, even an empty one.
    std::optional<Line> description;
    while ((description = lines.next()) && isComment (description->text)) {}
    if (! description)
        return Failure { 0, "not a Scala scale: it holds no description line and number of notes" };

    const auto countLine = lines.nextValue();
    if (! countLine)
        return Failure { lines.lastLineNumber(), "the scale ends before its number of notes" };
    const auto count = wholeNumber (*countLine, "number of notes", 1, maxScaleNotes);
    if (const auto* failure = std::get_if<Failure> (&count))
        return *failure;
    const auto numNotes = std::get<int> (count);

    ScaleCents cents;
    while (static_cast<int> (cents.size()) < numNotes)
    {
        const auto line = lines.nextValue();
        if (! line)
            return Failure { lines.lastLineNumber(), "the scale ends after " + std::to_string (cents.size()) + " of its "
                                                         + std::to_string (numNotes) + " notes" };
        const auto pitch = pitchInCents (*line);
        if (const auto* failure = std::get_if<Failure> (&pitch))
            return *failure;
        cents.push_back (std::get<double> (pitch));
    }
    if (const auto extra = lines.nextValue())
        return Failure { extra->number, "one pitch more than the " + std::to_string (numNotes) + " notes the scale says it has" };
    return cents;
}

// A keyboard map, its degrees not yet checked against the scale.
struct KeyboardMap
{
    static constexpr int unmapped = -1;

    int size = 0; // keys in the repeating pattern; 0 maps key after key to degree after degree
    int firstKey = 0, lastKey = numKeys - 1;
    int middleKey = 0; // plays the pattern's first entry
    int referenceKey = 0;
    double referenceHz = 0.0;
    int octaveDegree = 0; // the degree a pattern repeats at; 0 for the scale's period
    std::vector<int> degrees;
    std::vector<int> degreeLines;
    int referenceKeyLine = 0, octaveDegreeLine = 0;
};

// A reference frequency: a whole number or one with a decimal point.
std::optional<double> frequencyValue (std::string_view word) noexcept
{
    if (word.find ('.') != std::string_view::npos)
        return decimalValue (word);
    if (const auto whole = digitsValue (word))
        return static_cast<double> (*whole);
    return std::nullopt;
}

Parsed<KeyboardMap> readKeyboardMap (std::string_view text)
{
    Lines lines (text);
    KeyboardMap map;

    // The five whole numbers the map starts with.
    const char* const headerNames[] = { "map size", "first MIDI note to retune", "last MIDI note to retune", "middle note",
                                        "reference note" };
    int header[5] {};
    int headerLines[5] {};
    for (int field = 0; field < 5; ++field)
    {
        const auto line = lines.nextValue();
        if (! line)
            return Failure { lines.lastLineNumber(), std::string ("the keyboard map ends before its ") + headerNames[field] };
        const auto value = wholeNumber (*line, headerNames[field], 0, field == 0 ? numKeys : numKeys - 1);
        if (const auto* failure = std::get_if<Failure> (&value))
            return *failure;
        header[field] = std::get<int> (value);
        headerLines[field] = line->number;
    }
    map.size = header[0];
    map.firstKey = header[1];
    map.lastKey = header[2];
    map.middleKey = header[3];
    map.referenceKey = header[4];
    map.referenceKeyLine = headerLines[4];
    if (map.lastKey < map.firstKey)
        return Failure { headerLines[2], "the last MIDI note to retune (" + std::to_string (map.lastKey)
                                             + ") lies below the first (" + std::to_string (map.firstKey) + ")" };

    const auto frequencyLine = lines.nextValue();
    if (! frequencyLine)
        return Failure { lines.lastLineNumber(), "the keyboard map ends before its reference frequency" };
    const auto word = firstWord (frequencyLine->text);
    const auto frequency = frequencyValue (word);
    if (! frequency)
        return Failure { frequencyLine->number, "expected the reference frequency in Hz, got " + quoted (word) };
    if (! (*frequency > 0.0 && *frequency < maxReferenceHz))
        return Failure { frequencyLine->number, "the reference frequency must be above 0 Hz and below 1 MHz, not " + std::string (word) };
    map.referenceHz = *frequency;

    const auto octaveLine = lines.nextValue();
    if (! octaveLine)
        return Failure { lines.lastLineNumber(), "the keyboard map ends before its octave degree" };
    const auto octave = wholeNumber (*octaveLine, "octave degree", 0, maxScaleNotes);
    if (const auto* failure = std::get_if<Failure> (&octave))
        return *failure;
    map.octaveDegree = std::get<int> (octave);
    map.octaveDegreeLine = octaveLine->number;

    // A map may leave out unmapped keys at the end of its pattern, never list more than its size.
    while (const auto line = lines.nextValue())
    {
        if (static_cast<int> (map.degrees.size()) == map.size)
            return Failure { line->number, "one entry more than the map size of " + std::to_string (map.size) };
        const auto entry = firstWord (line->text);
        if (entry == "x" || entry == "X")
            map.degrees.push_back (KeyboardMap::unmapped);
        else
        {
            const auto degree = digitsValue (entry);
            if (! degree)
                return Failure { line->number, "expected a scale degree or x for a key that does not sound, got " + quoted (entry) };
            if (*degree > static_cast<std::uint64_t> (maxScaleNotes))
                return Failure { line->number, "degree " + std::string (entry) + " lies past any scale" };
            map.degrees.push_back (static_cast<int> (*degree));
        }
        map.degreeLines.push_back (line->number);
    }
    return map;
}

int floorDivide (int a, int b) noexcept { return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0); }
int floorModulo (int a, int b) noexcept { return a - floorDivide (a, b) * b; }

// The pitch of any degree of the scale, counting on through its periods in both directions.
double centsOfDegree (const ScaleCents& scale, int degree) noexcept
{
    const auto numNotes = static_cast<int> (scale.size());
    const auto step = floorModulo (degree, numNotes);
    return floorDivide (degree, numNotes) * scale.back() + (step == 0 ? 0.0 : scale[(std::size_t) step - 1]);
}

// The pitch of a key in cents above the map's middle key, or nothing for a key that does not sound.
std::optional<double> centsOfKey (const ScaleCents& scale, const KeyboardMap& map, int key) noexcept
{
    const int offset = key - map.middleKey;
    if (map.size == 0)
        return centsOfDegree (scale, offset);

    const auto index = static_cast<std::size_t> (floorModulo (offset, map.size));
    const auto degree = index < map.degrees.size() ? map.degrees[index] : KeyboardMap::unmapped;
    if (degree == KeyboardMap::unmapped)
        return std::nullopt;
    const auto octaveDegree = map.octaveDegree == 0 ? static_cast<int> (scale.size()) : map.octaveDegree;
    return centsOfDegree (scale, degree) + floorDivide (offset, map.size) * centsOfDegree (scale, octaveDegree);
}

std::optional<Failure> checkAgainstScale (const KeyboardMap& map, const ScaleCents& scale)
{
    const auto numNotes = static_cast<int> (scale.size());
    const auto pastTheScale = [numNotes] (int degree)
    {
        return "degree " + std::to_string (degree) + " lies past the scale, whose last degree is " + std::to_string (numNotes);
    };
    if (map.octaveDegree > numNotes)
        return Failure { map.octaveDegreeLine, "the octave " + pastTheScale (map.octaveDegree) };
    for (std::size_t i = 0; i < map.degrees.size(); ++i)
        if (map.degrees[i] > numNotes)
            return Failure { map.degreeLines[i], pastTheScale (map.degrees[i]) };
    if (! centsOfKey (scale, map, map.referenceKey))
        return Failure { map.referenceKeyLine, "the reference note " + std::to_string (map.referenceKey)
                                                   + " is a key that does not sound (x), so it cannot set the pitch" };
    return std::nullopt;
}

KeyFrequencies frequenciesOf (const ScaleCents& scale, const KeyboardMap& map, double referenceCents)
{
    KeyFrequencies keys;
    for (int key = 0; key < numKeys; ++key)
    {
        const auto cents = centsOfKey (scale, map, key);
        if (! cents || key < map.firstKey || key > map.lastKey)
            continue;
        // The same expression as equal temperament's, so that a twelve-step scale matches it exactly.
        const auto hz = static_cast<float> (map.referenceHz * std::pow (2.0, (*cents - referenceCents) / 1200.0));
        keys.hz[(std::size_t) key] = std::isfinite (hz) && hz > 0.0f ? hz : 0.0f;
    }
    return keys;
}

TuningError errorIn (const std::string& file, const Failure& failure)
{
    return { file, failure.line, failure.reason };
}

std::optional<TuningError> checkSize (const TuningFile& file)
{
    if (file.text.size() > maxTuningFileBytes)
        return TuningError { file.name, 0, "too large for a tuning file (over 1 MB)" };
    return std::nullopt;
}
} // namespace

KeyFrequencies KeyFrequencies::equalTemperament() noexcept
{
    KeyFrequencies keys;
    for (int key = 0; key < numKeys; ++key)
        keys.hz[(std::size_t) key] = static_cast<float> (440.0 * std::pow (2.0, (key - 69) / 12.0));
    return keys;
}

std::string TuningError::message() const
{
    return line > 0 ? file + ", line " + std::to_string (line) + ": " + reason : file + ": " + reason;
}

std::variant<KeyFrequencies, TuningError> keyFrequenciesOf (const TuningFiles& files)
{
    if (auto tooLarge = checkSize (files.scale))
        return *tooLarge;
    const auto scale = readScale (files.scale.text);
    if (const auto* failure = std::get_if<Failure> (&scale))
        return errorIn (files.scale.name, *failure);
    const auto& cents = std::get<ScaleCents> (scale);

    if (! files.map)
    {
        KeyboardMap linear;
        linear.middleKey = defaultMiddleKey;
        linear.referenceHz = defaultReferenceHz;
        return frequenciesOf (cents, linear, defaultReferenceCents);
    }

    if (auto tooLarge = checkSize (*files.map))
        return *tooLarge;
    const auto map = readKeyboardMap (files.map->text);
    if (const auto* failure = std::get_if<Failure> (&map))
        return errorIn (files.map->name, *failure);
    const auto& keyboard = std::get<KeyboardMap> (map);
    if (const auto failure = checkAgainstScale (keyboard, cents))
        return errorIn (files.map->name, *failure);
    return frequenciesOf (cents, keyboard, *centsOfKey (cents, keyboard, keyboard.referenceKey));
}
} // namespace tovrakolt
