// The check of outside XML before JUCE's parser sees it: nesting counted as the parser nests, with
// comments, CDATA, processing instructions and quoted attribute values stepped over.
#include "app/XmlText.h"

#include <gtest/gtest.h>

#include <string>

namespace tovrakolt
{
namespace
{
struct NestingCase
{
    std::string text;
    // The deepest level allowed, with the outermost element counted as level one: an element
    // inside another passes at 2 and fails at 1.
    int maxNesting;
    // Also false for markup refused whatever its depth: the DOCTYPE and ELEMENT rows allow 16
    // levels and still fail.
    bool shallow;
};

void PrintTo (const NestingCase& c, std::ostream* out) { *out << c.text << " (at most " << c.maxNesting << ")"; }

class XmlNestingTest : public ::testing::TestWithParam<NestingCase>
{
};

TEST_P (XmlNestingTest, nestingIsCountedAsTheParserNests)
{
    const auto& c = GetParam();
    EXPECT_EQ (isShallowXml (c.text.data(), c.text.size(), c.maxNesting), c.shallow);
}

// The tests are named by index because the texts are full of characters GoogleTest does not take
// in a name.
INSTANTIATE_TEST_SUITE_P (
    Texts, XmlNestingTest,
    ::testing::Values (NestingCase { "<a><b/></a>", 2, true },
                       NestingCase { "<a><b/></a>", 1, false },
                       NestingCase { "<a><b></b><c/><d x=\"1\"/></a>", 2, true },
                       NestingCase { "<a></a><a></a>", 1, true },
                       NestingCase { "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <a/>", 1, true },
                       NestingCase { "<a><!-- <b><c><d> --></a>", 1, true },
                       NestingCase { "<a><![CDATA[<b><c>]]></a>", 1, true },
                       NestingCase { "<a x='>'><b/></a>", 2, true },
                       NestingCase { "<a x=\"/>\"><b/></a>", 1, false }, // "/>" inside quotes ends nothing
                       NestingCase { "<a><a><a>", 2, false },             // never closed
                       NestingCase { "< a><b/></a>", 1, false },          // the parser allows a gap after '<'
                       NestingCase { "<!DOCTYPE a><a/>", 16, false },
                       NestingCase { "<a><!ELEMENT a ANY></a>", 16, false }),
    [] (const auto& instance) { return "case" + std::to_string (instance.index); });

TEST (OutsideXml, onlyWellFormedShallowTextIsParsedAndAZeroByteEndsIt)
{
    const std::string shallow = "<a><b x=\"1\"/></a>";
    // Asserted rather than expected, since the next line dereferences a result of the same call.
    ASSERT_NE (parseOutsideXml (shallow.data(), shallow.size()), nullptr);
    EXPECT_EQ (parseOutsideXml (shallow.data(), shallow.size())->getChildByName ("b")->getIntAttribute ("x"), 1);

    // The zero is added as a counted string because appending it as a literal would add nothing.
    // The unclosed tag behind it would make parsing fail if it were read.
    const std::string withZero = shallow + std::string (1, '\0') + "<junk";
    EXPECT_NE (parseOutsideXml (withZero.data(), withZero.size()), nullptr);

    // One level more than maxXmlNesting, with every element closed, so only the depth can be the
    // reason for the null result.
    std::string deep;
    for (int i = 0; i < maxXmlNesting + 1; ++i)
        deep += "<a>";
    for (int i = 0; i < maxXmlNesting + 1; ++i)
        deep += "</a>";
    EXPECT_EQ (parseOutsideXml (deep.data(), deep.size()), nullptr);

    // The byte FF occurs nowhere in UTF-8, while the element around it is complete, so the
    // encoding alone must cause the refusal.
    const std::string notUtf8 = "<a x=\"\xff\"/>";
    EXPECT_EQ (parseOutsideXml (notUtf8.data(), notUtf8.size()), nullptr);
}
} // namespace
} // namespace tovrakolt
