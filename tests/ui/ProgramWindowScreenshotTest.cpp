// Both programs in their real windows on a private X display: a screenshot of each window is saved
// as a PNG next to the other build outputs for people to look at, and the editor found in it must
// show its header, header rule, panel and gutters where they belong, and draw its texts as the same
// editor does when rendered in this process; the effect's section titles and switch labels must
// read clearly there.
#include "app/KeyboardStrip.h"
#include "fx/TovraKoltFXAudioProcessor.h"
#include "fx/TovraKoltFXAudioProcessorEditor.h"
#include "synth/TovraKoltAudioProcessor.h"
#include "tests/helpers/DesktopSession.h"
#include "tests/helpers/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tovrakolt
{
namespace
{
using test::DesktopSession;
using test::over;
using test::PixelProbe;
using namespace std::chrono_literals;

const juce::Colour header { 0xFF141820u };
const juce::Colour panel { 0xFFCDD2DAu };
const juce::Colour gutter { 0xFFC5CAD5u };
const juce::Colour accent { 0xFF3AB0FFu };
const juce::Colour accentDark { 0xFF1A70CCu };
const juce::Colour accentLight { 0xFFAAEAFFu };
const juce::Colour envGreen { 0xFF4DDBA2u };

const juce::Colour ruleStart = over (header, accent.withAlpha ((juce::uint8) 0xE6));
const juce::Colour ruleEnd = over (header, accentLight.withAlpha ((juce::uint8) 0x80));
const juce::Colour gutterEdge = over (gutter, accentDark.withAlpha ((juce::uint8) 0x40));
const juce::Colour envelopePanel = over (panel, envGreen.withAlpha ((juce::uint8) 0x0B));

// JUCE's standalone window: a one-pixel border around its own title bar and the content.
constexpr int windowBorder = 1;

struct ProgramWindow
{
    std::string name; // window title and the PNG's name
    std::string executable;
    int editorWidth, editorHeight;
    int belowEditor; // the synthesizer's keyboard strip
    std::vector<PixelProbe> probes; // in editor coordinates
    // A freshly started program shows the defaults, so these areas must look as a new processor's
    // editor rendered here: texts that a control could cover are seen in the window too.
    std::function<std::unique_ptr<juce::AudioProcessor>()> createProcessor;
    std::vector<std::pair<std::string, juce::Rectangle<int>>> areasAsRendered;
    // Further checks on the editor's image taken from the screen, if any.
    std::function<void (const juce::Image&)> checkEditorImage;
};

void PrintTo (const ProgramWindow& window, std::ostream* out)
{
    *out << window.name;
}

// The probes beside the gutters lie in cells that hold no control, so only the editor's own
// painting shows there; a one-pixel shift of the editor in the window moves a gutter edge off them.
const ProgramWindow synthWindow {
    "TovraKolt", TOVRAKOLT_SYNTH_PROGRAM, 804, 678, KeyboardStrip::height,
    {
        { "header, top left", 3, 3, header },
        { "header, right of the description above the undo buttons", 600, 3, header },
        { "header, top right", 800, 3, header },
        { "header above the rule", 400, 31, header },
        { "header rule, left end", 1, 33, ruleStart, 3 },
        { "header rule, right end", 802, 32, ruleEnd, 3 },
        { "panel under the rule", 450, 34, panel },
        { "panel, empty cell (2, 4)", 237, 448, panel },
        { "panel, empty cell (9, 1)", 756, 172, panel },
        { "panel, bottom right corner", 803, 677, panel },
        { "left gutter's left edge", 380, 540, gutterEdge },
        { "left gutter", 390, 540, gutter },
        { "left gutter, bottom row", 390, 585, gutter },
        { "left gutter's right edge", 401, 540, gutterEdge },
        { "panel right of the left gutter", 402, 540, panel },
        { "panel left of the right gutter", 591, 540, panel },
        { "right gutter's left edge", 592, 540, gutterEdge },
        { "right gutter", 602, 300, gutter },
        { "right gutter's right edge", 613, 540, gutterEdge },
        { "panel right of the right gutter", 614, 540, panel },
        { "playing row's rule under the left gutter", 390, 586, over (panel, accentDark.withAlpha ((juce::uint8) 0x40)) },
        { "playing row, between two knobs", 357, 620, panel },
    },
    [] { return std::make_unique<TovraKoltAudioProcessor>(); },
    { { "the sound's name", { 140, 0, 420, 32 } } },
    {}
};

// The colour most of an area shows: the background of a text drawn there.
juce::Colour mostCommonColour (const juce::Image& image, juce::Rectangle<int> area)
{
    std::map<juce::uint32, int> counts;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            ++counts[image.getPixelAt (x, y).getARGB()];
    return juce::Colour (std::max_element (counts.begin(), counts.end(), [] (auto& a, auto& b) { return a.second < b.second; })->first);
}

// As the window shows them: each section title reads against what lies behind it at 4.5 : 1 or more
// (WCAG's measure for normal text) with nothing but the title and its background in its strip, and
// each switch's label (every switch is off at the first start) lies clear of the switch's dot.
void expectReadableTitlesAndSwitchLabels (const juce::Image& onScreen)
{
    TovraKoltFXAudioProcessor processor;
    const std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    const auto& effectEditor = dynamic_cast<const TovraKoltFXAudioProcessorEditor&> (*editor);
    for (const auto& section : TovraKoltFXAudioProcessorEditor::sections)
    {
        SCOPED_TRACE (section.title);
        const auto area = effectEditor.titleArea (section);
        const auto background = mostCommonColour (onScreen, area);
        const auto ink = test::strongestInk (onScreen, area, background);
        EXPECT_GE (test::contrastRatio (ink, background), 4.5) << ink.toDisplayString (true) << " on " << background.toDisplayString (true);

        int foreign = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto p = onScreen.getPixelAt (x, y);
                const auto within = [] (juce::uint8 value, juce::uint8 a, juce::uint8 b) { return value + 8 >= std::min (a, b) && value <= std::max (a, b) + 8; };
                if (! (within (p.getRed(), background.getRed(), ink.getRed()) && within (p.getGreen(), background.getGreen(), ink.getGreen())
                       && within (p.getBlue(), background.getBlue(), ink.getBlue())))
                    ++foreign;
            }
        EXPECT_EQ (foreign, 0) << "something other than the title is drawn in its strip";
    }

    for (auto* child : editor->getChildren())
    {
        auto* toggle = dynamic_cast<juce::ToggleButton*> (child);
        if (toggle == nullptr)
            continue;
        SCOPED_TRACE (toggle->getButtonText());
        const auto bounds = toggle->getBounds();
        int inked = 0, left = bounds.getRight();
        for (int y = bounds.getY() + 8; y <= bounds.getY() + 18; ++y)
            for (int x = bounds.getX() + 6; x <= bounds.getX() + 84; ++x)
                if (test::channelDifference (onScreen.getPixelAt (x, y), juce::Colour (0xFF7A8494u)) <= 16)
                {
                    ++inked;
                    left = std::min (left, x);
                }
        EXPECT_GT (inked, 10) << "no label";
        // The dot of a switch that is off: radius 6.16 around x + 13.16.
        EXPECT_GT ((float) left, (float) bounds.getX() + 13.16f + 6.16f + 1.0f) << "the dot covers the label's start";
    }
}

const ProgramWindow effectWindow {
    "TovraKoltFX", TOVRAKOLT_EFFECT_PROGRAM, 1480, 240, 0,
    {
        { "header, top left", 3, 3, header },
        { "header, between the sound's name and its buttons", 1100, 16, header },
        { "header above the rule", 600, 31, header },
        { "header rule, left end", 1, 33, ruleStart, 3 },
        { "header rule, right end", 1478, 32, ruleEnd, 3 },
        { "drive section's empty lower row", 47, 200, panel },
        { "panel left of the first gutter", 94, 200, panel },
        { "first gutter's left edge", 95, 200, gutterEdge },
        { "first gutter", 105, 200, gutter },
        { "first gutter's right edge", 116, 200, gutterEdge },
        { "panel right of the first gutter", 117, 200, panel },
        { "panel left of the second gutter", 306, 200, panel },
        { "second gutter's left edge", 307, 200, gutterEdge },
        { "second gutter", 318, 200, gutter },
        { "second gutter's right edge", 328, 200, gutterEdge },
        { "chorus section's empty lower row", 470, 200, panel },
        { "panel left of the third gutter", 613, 200, panel },
        { "third gutter's left edge", 614, 200, gutterEdge },
        { "third gutter", 625, 239, gutter },
        { "third gutter's right edge", 635, 200, gutterEdge },
        { "envelope tint right of the third gutter", 636, 200, envelopePanel },
        { "envelope tint, bottom right corner", 1115, 239, envelopePanel },
        { "gutter between envelope and LFO", 1127, 239, gutter },
        { "LFO tint, bottom left corner", 1139, 239, envelopePanel },
        { "gutter before the output section", 1389, 200, gutter },
        { "output section's title strip", 1405, 40, panel },
    },
    [] { return std::make_unique<TovraKoltFXAudioProcessor>(); },
    {
        { "the sound's name", { 145, 0, 420, 32 } },
        { "title DRIVE", { 0, 34, 95, 16 } },
        { "title FILTER", { 117, 34, 190, 16 } },
        { "title CHORUS", { 329, 34, 285, 16 } },
        { "title FILTER ENVELOPE", { 636, 34, 480, 16 } },
        { "title FILTER LFO", { 1138, 34, 240, 16 } },
        { "title OUTPUT", { 1400, 34, 80, 16 } },
    },
    expectReadableTitlesAndSwitchLabels
};

bool isHeader (const test::Screenshot& image, int x, int y)
{
    const auto p = image.at (x, y);
    return test::channelDifference (juce::Colour ((juce::uint8) p.r, (juce::uint8) p.g, (juce::uint8) p.b), header) <= 2;
}

// The editor's top left corner: where the first row of header colour exactly as wide as the editor
// begins. Nothing else in the window is painted in the header's colour.
std::optional<juce::Point<int>> findEditor (const test::Screenshot& image, int editorWidth)
{
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width;)
        {
            if (! isHeader (image, x, y))
            {
                ++x;
                continue;
            }
            const int start = x;
            while (x < image.width && isHeader (image, x, y))
                ++x;
            if (x - start == editorWidth)
                return juce::Point<int> { start, y };
        }
    return std::nullopt;
}

juce::Image toImage (const test::Screenshot& screenshot, juce::Rectangle<int> area)
{
    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
        {
            const auto p = screenshot.at (area.getX() + x, area.getY() + y);
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) p.r, (juce::uint8) p.g, (juce::uint8) p.b));
        }
    return image;
}

bool savePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    return stream.openedOk() && png.writeImageToStream (image, stream);
}

class ProgramWindowScreenshot : public ::testing::TestWithParam<ProgramWindow>
{
protected:
    DesktopSession session;
};

TEST_P (ProgramWindowScreenshot, showsTheEditorWithHeaderPanelAndGuttersInPlace)
{
    const auto& program = GetParam();
    ASSERT_TRUE (session.isReady()) << session.error();

    const auto pid = session.launch (program.executable);
    ASSERT_GT (pid, 0);
    const auto windowId = session.waitForWindow (program.name, 20s);
    ASSERT_FALSE (windowId.empty()) << "no window titled " << program.name << "\n" << session.programLog (pid);

    // The window may map before the editor has painted; poll until the editor's header shows.
    test::Screenshot screenshot;
    std::optional<juce::Point<int>> origin;
    DesktopSession::waitUntil ([&]
                               {
                                   screenshot = session.screenshot (windowId);
                                   origin = findEditor (screenshot, program.editorWidth);
                                   return origin.has_value();
                               },
                               15s, 300ms);
    ASSERT_TRUE (screenshot.isValid()) << "no screenshot of the window";

    // Kept even when a check below fails: a picture of the window is what someone will want to see.
    const auto png = juce::File (TOVRAKOLT_SCREENSHOT_FOLDER).getChildFile (program.name + "-window.png");
    EXPECT_TRUE (savePng (toImage (screenshot, { screenshot.width, screenshot.height }), png)) << png.getFullPathName();

    ASSERT_TRUE (origin.has_value()) << "no editor header " << program.editorWidth << " pixels wide in "
                                     << png.getFullPathName() << "\n" << session.programLog (pid);

    // The editor fills the window below its title bar (and the effect's notification bar) and
    // above the synthesizer's keyboard strip, inside the border.
    EXPECT_EQ (origin->x, windowBorder);
    EXPECT_EQ (origin->x + program.editorWidth, screenshot.width - windowBorder);
    EXPECT_EQ (origin->y + program.editorHeight + program.belowEditor, screenshot.height - windowBorder);

    const juce::Rectangle<int> editorArea { origin->x, origin->y, program.editorWidth, program.editorHeight };
    ASSERT_TRUE (juce::Rectangle<int> (screenshot.width, screenshot.height).contains (editorArea));
    const auto editorImage = toImage (screenshot, editorArea);
    test::expectPixels (editorImage, program.probes);

    const auto processor = program.createProcessor();
    const std::unique_ptr<juce::AudioProcessorEditor> rendered (processor->createEditor());
    const auto expected = test::renderComponent (*rendered);
    for (const auto& [what, area] : program.areasAsRendered)
    {
        SCOPED_TRACE (what);
        int differing = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (test::channelDifference (editorImage.getPixelAt (x, y), expected.getPixelAt (x, y)) > 8)
                    ++differing;
        EXPECT_LE (differing, area.getWidth() * area.getHeight() / 100);
    }
    if (program.checkEditorImage)
        program.checkEditorImage (editorImage);

    EXPECT_TRUE (session.isRunning (pid)) << session.programLog (pid);
}

INSTANTIATE_TEST_SUITE_P (BothPrograms, ProgramWindowScreenshot, ::testing::Values (synthWindow, effectWindow),
                          [] (const auto& instance) { return instance.param.name; });
} // namespace
} // namespace tovrakolt
