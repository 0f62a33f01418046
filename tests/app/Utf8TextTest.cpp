/*
 * Feeds byte sequences to isWellFormedUtf8 and stringFromUtf8 and checks that both reach the row's
 * verdict. Malformed bytes must give no string at all, and well-formed ones must come back
 * unchanged up to the first zero byte.
 */
#include "app/Utf8Text.h"

#include <gtest/gtest.h>

#include <string>

namespace tovrakolt
{
namespace
{
struct Utf8Case
{
    const char* what;
    // A std::string, because some rows contain a zero byte. Those rows pass the length explicitly,
    // since a plain literal would be cut at the zero.
    std::string bytes;
    // False also for bytes that decode to a value but use more bytes than it needs: C0 AF would
    // give 2F, which fits in one byte, and E0 9F BF would give 7FF, which fits in two.
    bool wellFormed;
};

// GoogleTest finds this through the namespace of Utf8Case and prints the description instead of
// the struct's raw bytes.
void PrintTo (const Utf8Case& row, std::ostream* stream) { *stream << row.what; }

class Utf8TextTest : public ::testing::TestWithParam<Utf8Case>
{
};

TEST_P (Utf8TextTest, onlyWellFormedUtf8IsTakenAsText)
{
    const auto& row = GetParam();
    EXPECT_EQ (isWellFormedUtf8 (row.bytes.data(), row.bytes.size()), row.wellFormed);

    const auto text = stringFromUtf8 (row.bytes.data(), row.bytes.size());
    ASSERT_EQ (text.has_value(), row.wellFormed);
    if (text)
    {
        // A juce::String ends at its first zero, so "a\0b" comes back as "a". Without a zero, find
        // gives npos and substr keeps the whole text.
        EXPECT_EQ (text->toStdString(), row.bytes.substr (0, row.bytes.find ('\0')));
    }
}

// Edges of every sequence length, and the malformed sequences JUCE's own check lets through (it
// looks at the lead byte and the value, not at each continuation byte).
INSTANTIATE_TEST_SUITE_P (
    Bytes, Utf8TextTest,
    ::testing::Values (
        Utf8Case { "empty", "", true },
        Utf8Case { "ASCII", "drive=0.5", true },
        Utf8Case { "two bytes, lowest and highest", "\xc2\x80\xdf\xbf", true },
        Utf8Case { "three bytes, lowest, before and after the surrogates, highest", "\xe0\xa0\x80\xed\x9f\xbf\xee\x80\x80\xef\xbf\xbf", true },
        Utf8Case { "four bytes, lowest and highest", "\xf0\x90\x80\x80\xf4\x8f\xbf\xbf", true },
        Utf8Case { "a zero byte inside", std::string ("a\0b", 3), true },
        Utf8Case { "lone continuation byte", "a\x80", false },
        Utf8Case { "lead byte at the end", "a\xc3", false },
        Utf8Case { "four-byte sequence cut after three", "\xf0\x9f\x8e", false },
        Utf8Case { "ASCII where the second byte belongs", "\xc3\x41", false },
        Utf8Case { "ASCII where the third byte belongs", "\xe1\x80\x41", false },
        Utf8Case { "ASCII in both continuation places", "\xe1\x41\x41", false },
        Utf8Case { "zero byte where the last byte belongs", std::string ("\xf1\x80\x80\0", 4), false },
        Utf8Case { "overlong two bytes", "\xc0\xaf", false },
        Utf8Case { "overlong three bytes", "\xe0\x9f\xbf", false },
        Utf8Case { "overlong four bytes", "\xf0\x8f\xbf\xbf", false },
        Utf8Case { "UTF-16 surrogate", "\xed\xa0\x80", false },
        Utf8Case { "above U+10FFFF", "\xf4\x90\x80\x80", false },
        Utf8Case { "F5 lead byte", "\xf5\x80\x80\x80", false },
        Utf8Case { "Latin-1 name", "entr\xe9\x65.mid", false }));
} // namespace
} // namespace tovrakolt
