// Both programs in their real windows on a private X display: a screenshot of each window is saved
// as a PNG next to the other build outputs for people to look at, and the editor found in it must
// show its header, header rule, panel and gutters where they belong, and draw its texts as the same
// editor does when rendered in this process.
#include "app/KeyboardStrip.h"
#include "fx/TovraKoltFXAudioProcessor.h"
#include "synth/TovraKoltAudioProcessor.h"
#include "tests/helpers/DesktopSession.h"
#include "tests/helpers/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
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
        { "header, right of the description", 600, 16, header },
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
    { { "the sound's name", { 140, 0, 420, 32 } } }
};

const ProgramWindow effectWindow {
    "TovraKoltFX", TOVRAKOLT_EFFECT_PROGRAM, 1116, 224, 0,
    {
        { "header, top left", 3, 3, header },
        { "header, right of the description", 1100, 16, header },
        { "header above the rule", 600, 31, header },
        { "header rule, left end", 1, 33, ruleStart, 3 },
        { "header rule, right end", 1114, 32, ruleEnd, 3 },
        { "drive section's empty lower row", 47, 180, panel },
        { "panel left of the first gutter", 94, 200, panel },
        { "first gutter's left edge", 95, 200, gutterEdge },
        { "first gutter", 105, 200, gutter },
        { "first gutter's right edge", 116, 200, gutterEdge },
        { "panel right of the first gutter", 117, 200, panel },
        { "panel left of the second gutter", 306, 200, panel },
        { "second gutter's left edge", 307, 200, gutterEdge },
        { "second gutter", 318, 200, gutter },
        { "second gutter's right edge", 328, 200, gutterEdge },
        { "chorus section's empty lower row", 470, 180, panel },
        { "panel left of the third gutter", 613, 200, panel },
        { "third gutter's left edge", 614, 200, gutterEdge },
        { "third gutter", 625, 223, gutter },
        { "third gutter's right edge", 635, 200, gutterEdge },
        { "envelope tint right of the third gutter", 636, 200, envelopePanel },
        { "envelope tint, bottom right corner", 1115, 223, envelopePanel },
    },
    [] { return std::make_unique<TovraKoltFXAudioProcessor>(); },
    {
        { "title DRIVE", { 0, 36, 95, 12 } },
        { "title FILTER", { 117, 36, 190, 12 } },
        { "title CHORUS", { 329, 36, 285, 12 } },
        { "title FILTER ENVELOPE", { 636, 36, 480, 12 } },
    }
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

    EXPECT_TRUE (session.isRunning (pid)) << session.programLog (pid);
}

INSTANTIATE_TEST_SUITE_P (BothPrograms, ProgramWindowScreenshot, ::testing::Values (synthWindow, effectWindow),
                          [] (const auto& instance) { return instance.param.name; });
} // namespace
} // namespace tovrakolt
