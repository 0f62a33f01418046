/*
 * Feeds scale and map texts straight to keyFrequenciesOf, without a synthesizer, and compares the
 * resulting key frequencies or the error message. keysOf serves the tests that expect success and
 * turns an error into a test failure, while the table of malformed cases expects an error and
 * compares its whole text. Most texts are written inline, so that the line number in a message can
 * be counted from the string beside it.
 */
#include "synth/Tuning.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

// Reading Scala scales and keyboard maps: what a malformed file is told, and how freely a good one
// may be written. How tunings sound is measured on the synthesizer's output (SynthTuningTest).
namespace tovrakolt
{
namespace
{
// A missing file reads as empty text and is reported as a failure, but the test runs on with the
// empty string.
std::string fixture (const std::string& name)
{
    // Binary mode hands over the line ends as they are in the file, without translation by the
    // platform.
    std::ifstream file (std::string (TOVRAKOLT_TUNING_FIXTURES) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    EXPECT_FALSE (text.str().empty()) << "missing fixture " << name;
    return text.str();
}

// The file names given here matter only for error messages. After an error the keys are default
// values, so the caller's comparison still runs.
KeyFrequencies keysOf (const std::string& scale, const std::optional<std::string>& map = std::nullopt)
{
    TuningFiles files { { "scale.scl", scale }, std::nullopt };
    if (map)
        files.map = TuningFile { "map.kbm", *map };
    const auto result = keyFrequenciesOf (files);
    if (const auto* error = std::get_if<TuningError> (&result))
        ADD_FAILURE() << error->message();
    return std::holds_alternative<KeyFrequencies> (result) ? std::get<KeyFrequencies> (result) : KeyFrequencies {};
}

TEST (Tuning, twelveEqualStepsGiveEveryKeyExactlyTheFrequencyOfEqualTemperament)
{
    // Compared without tolerance: both routes must give the very same floating-point values, which
    // is what lets the synthesizer's output match sample for sample.
    const auto equal = KeyFrequencies::equalTemperament().hz;
    const auto scale = fixture ("12-equal.scl");
    EXPECT_EQ (keysOf (scale).hz, equal) << "middle C on the first degree";
    EXPECT_EQ (keysOf (scale, fixture ("linear-a440.kbm")).hz, equal) << "A at 440 Hz through a keyboard map";
}

// Scala files come from many editors: the same scale, written in every way the format allows,
// tunes the keys alike.
TEST (Tuning, commentsBlankLinesLineEndingsAndTrailingTextDoNotChangeTheScale)
{
    const std::string plain = "Pythagorean pentatonic\n5\n9/8\n81/64\n3/2\n27/16\n2/1\n";
    // In the fifth variant the text after each value is ignored, and "2 octave" is a whole number
    // that counts as the ratio 2/1. In the last one the dot marks a value as cents, so "1200." is
    // the same octave.
    const std::string variants[] = {
        "\xEF\xBB\xBFPythagorean pentatonic\n5\n9/8\n81/64\n3/2\n27/16\n2/1\n",                            // byte order mark
        "Pythagorean pentatonic\r\n5\r\n9/8\r\n81/64\r\n3/2\r\n27/16\r\n2/1\r\n",                          // Windows
        "Pythagorean pentatonic\r5\r9/8\r81/64\r3/2\r27/16\r2/1",                                           // old Mac, no last end
        "! a.scl\n!\nPythagorean pentatonic\n! notes:\n 5\n!\n 9/8\n\n 81/64\n ! between\n 3/2\n 27/16\n 2/1\n\n\n",
        "Pythagorean pentatonic\n5 notes\n9/8 tone\n81/64\tditone\n3/2  fifth ! a comment\n27/16\n2 octave\n",
        "Pythagorean pentatonic\n5\n203.910\n407.820\n701.955\n905.865\n1200.\n",                          // cents
    };
    const auto reference = keysOf (plain);
    for (const auto& variant : variants)
    {
        SCOPED_TRACE (variant);
        // The allowed deviation of one part in a million is about 0.0017 cents. It leaves room for
        // cents rounded to three decimals, such as 203.910 for 9/8, which are off by at most
        // 0.0005.
        const auto keys = keysOf (variant);
        for (int key = 0; key < numKeys; ++key)
            ASSERT_NEAR (keys.hz[(std::size_t) key], reference.hz[(std::size_t) key], reference.hz[(std::size_t) key] * 1.0e-6)
                << "key " << key;
    }
}

// One malformed scale or map and the exact message it must produce. The message includes the name
// s.scl or m.kbm that the test gives the text.
struct MalformedCase
{
    // Becomes the test's name with only its spaces replaced, so it must hold nothing but letters,
    // digits and spaces, and must be unique.
    const char* what;
    std::string scale;
    std::optional<std::string> map;
    std::string message;
};

// Keeps test output to the short description instead of a dump of the object's bytes.
void PrintTo (const MalformedCase& c, std::ostream* out) { *out << c.what; }

class MalformedTuning : public testing::TestWithParam<MalformedCase>
{
};

// A valid scale whose last degree is 12, for the cases where only the map is wrong. Like mapHeader
// it must be defined above the table, which copies it during initialisation.
const std::string twelveNotes = "Twelve\n12\n100.\n200.\n300.\n400.\n500.\n600.\n700.\n800.\n900.\n1000.\n1100.\n2/1\n";
const std::string mapHeader = "12\n0\n127\n60\n69\n440.0\n12\n";

const MalformedCase malformedCases[] = {
    { "empty scale", "", std::nullopt, "s.scl: not a Scala scale: it holds no description line and number of notes" },
    { "comments only", "! nothing\n!\n", std::nullopt, "s.scl: not a Scala scale: it holds no description line and number of notes" },
    { "no note count", "! a.scl\nJust a description\n", std::nullopt, "s.scl, line 2: the scale ends before its number of notes" },
    { "not a scale", "<?xml version=\"1.0\"?>\n<TovraKolt/>\n", std::nullopt,
      "s.scl, line 2: expected the number of notes (a whole number from 1 to 1024), got \"<TovraKolt/>\"" },
    { "no notes", "Empty\n0\n", std::nullopt, "s.scl, line 2: the number of notes must be from 1 to 1024, not 0" },
    { "too many notes", "Huge\n1025\n", std::nullopt, "s.scl, line 2: the number of notes must be from 1 to 1024, not 1025" },
    { "negative ratio", "S\n3\n9/8\n-3/2\n2/1\n", std::nullopt,
      "s.scl, line 4: the ratio \"-3/2\" is negative; a pitch ratio must be above 0" },
    { "zero ratio", "S\n3\n9/8\n0/2\n2/1\n", std::nullopt, "s.scl, line 4: the ratio \"0/2\" is zero; a pitch ratio must be above 0" },
    { "zero denominator", "S\n3\n9/8\n3/0\n2/1\n", std::nullopt, "s.scl, line 4: the ratio \"3/0\" divides by zero" },
    { "a word for a pitch", "S\n3\n9/8\nfifth\n2/1\n", std::nullopt,
      "s.scl, line 4: expected a pitch in cents (with a dot) or a ratio such as 3/2, got \"fifth\"" },
    { "two dots", "S\n3\n9/8\n701.9.5\n2/1\n", std::nullopt, "s.scl, line 4: expected a pitch in cents such as 701.955, got \"701.9.5\"" },
    { "fewer pitches than notes", "! s.scl\nS\n3\n9/8\n3/2\n! end\n", std::nullopt, "s.scl, line 6: the scale ends after 2 of its 3 notes" },
    { "more pitches than notes", "S\n2\n3/2\n2/1\n3/1\n", std::nullopt, "s.scl, line 5: one pitch more than the 2 notes the scale says it has" },
    { "map past the scale", twelveNotes, mapHeader + "0\n1\n2\n13\n", "m.kbm, line 11: degree 13 lies past the scale, whose last degree is 12" },
    { "octave degree past the scale", twelveNotes, "12\n0\n127\n60\n69\n440.0\n19\n0\n",
      "m.kbm, line 7: the octave degree 19 lies past the scale, whose last degree is 12" },
    { "more entries than the map size", twelveNotes, "2\n0\n127\n60\n60\n261.6\n12\n0\n7\n4\n",
      "m.kbm, line 10: one entry more than the map size of 2" },
    { "map ends early", twelveNotes, "! m.kbm\n12\n0\n127\n60\n", "m.kbm, line 5: the keyboard map ends before its reference note" },
    { "a word for a key", twelveNotes, "12\n0\n127\nsixty\n", "m.kbm, line 4: expected the middle note (a whole number from 0 to 127), got \"sixty\"" },
    { "key beyond MIDI", twelveNotes, "12\n0\n128\n", "m.kbm, line 3: the last MIDI note to retune must be from 0 to 127, not 128" },
    { "last key below the first", twelveNotes, "12\n100\n20\n60\n69\n440.0\n12\n",
      "m.kbm, line 3: the last MIDI note to retune (20) lies below the first (100)" },
    { "zero reference frequency", twelveNotes, "12\n0\n127\n60\n69\n0.0\n12\n",
      "m.kbm, line 6: the reference frequency must be above 0 Hz and below 1 MHz, not 0.0" },
    { "negative reference frequency", twelveNotes, "12\n0\n127\n60\n69\n-440.0\n12\n",
      "m.kbm, line 6: the reference frequency must be above 0 Hz and below 1 MHz, not -440.0" },
    { "silent reference key", twelveNotes, "12\n0\n127\n60\n69\n440.0\n12\n0\n1\n2\n3\n4\n5\n6\n7\n8\nx\n",
      "m.kbm, line 5: the reference note 69 is a key that does not sound (x), so it cannot set the pitch" },
    { "a scale for a map", twelveNotes, twelveNotes, "m.kbm, line 1: expected the map size (a whole number from 0 to 128), got \"Twelve\"" },
    { "oversized file", "Big\n1\n2/1\n" + std::string (maxTuningFileBytes, '!'), std::nullopt,
      "s.scl: too large for a tuning file (over 1 MB)" },
};

TEST_P (MalformedTuning, isRefusedNamingTheFileAndLine)
{
    const auto& c = GetParam();
    TuningFiles files { { "s.scl", c.scale }, std::nullopt };
    if (c.map)
        files.map = TuningFile { "m.kbm", *c.map };

    const auto result = keyFrequenciesOf (files);
    // Must stop the test on success, because std::get would throw if the result held key
    // frequencies.
    ASSERT_TRUE (std::holds_alternative<TuningError> (result));
    EXPECT_EQ (std::get<TuningError> (result).message(), c.message);
}

// GoogleTest allows no spaces in these names: "key beyond MIDI" becomes "key_beyond_MIDI".
std::string caseName (const testing::TestParamInfo<MalformedCase>& info)
{
    auto name = std::string (info.param.what);
    for (auto& c : name)
        if (c == ' ')
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P (ScalaFiles, MalformedTuning, testing::ValuesIn (malformedCases), caseName);
} // namespace
} // namespace tovrakolt
