/*
 * Checks that zooming an editor changes only how large its window shows it, never its own layout,
 * and how the desktop's scale becomes a starting zoom. The fixture puts a real editor into a plain
 * component and notes its bounds and those of one knob at open(). The tests then zoom by setter,
 * menu, host resize or corner drag and compare shown(), in window pixels, with the noted bounds
 * put through scaled(). Two tests look at rendered pixels instead. The desktop scale tests at the
 * end need no editor and call plain functions.
 */
#include "fx/TovraKoltFXAudioProcessor.h"
#include "synth/TovraKoltAudioProcessor.h"
#include "tests/helpers/GuiTestSupport.h"
#include "tests/helpers/ScopedEnvironment.h"
#include "ui/DesktopScale.h"
#include "ui/Knob.h"
#include "ui/ZoomGrip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>

// Both editors zoomed in-process, inside a component standing for the window or host that shows
// them, as JUCE's standalone window and plug-in wrappers hold an editor.
namespace tovrakolt::test
{
namespace
{
// A program under test; create makes a fresh, independent processor at each call.
struct Program
{
    const char* name;
    std::function<std::unique_ptr<juce::AudioProcessor>()> create;
};

void PrintTo (const Program& program, std::ostream* out) { *out << program.name; }

const Program synth { "Synth", [] { return std::make_unique<TovraKoltAudioProcessor>(); } };
const Program effect { "Effect", [] { return std::make_unique<TovraKoltFXAudioProcessor>(); } };

// Lets a test close the editor and open another on the same processor, as a host does when the
// player shuts and reopens the plug-in's window.
class EditorZoomTest : public testing::TestWithParam<Program>
{
protected:
    void SetUp() override
    {
        processor = GetParam().create();
        open();
    }

    // GoogleTest runs this even when SetUp failed, so close() has to cope with a missing editor.
    // The settings folder goes last, after the editor that may write to it.
    void TearDown() override
    {
        close();
        config.getFile().deleteRecursively();
    }

    void open()
    {
        // Registers the editor as the processor's active one, which is why close() has to sign it
        // off again. The cast gives null for an editor that can't zoom.
        editor.reset (dynamic_cast<ZoomableEditor*> (processor->createEditorIfNeeded()));
        ASSERT_NE (editor, nullptr);
        window.addAndMakeVisible (*editor);
        // getBounds() leaves out a component's transform, so this is the unzoomed layout even when
        // the editor opens at a kept zoom.
        layout = editor->getBounds();
        cutoff = findCutoffKnob();
        ASSERT_NE (cutoff, nullptr);
        cutoffInLayout = cutoff->getBounds();
    }

    void close()
    {
        // Must come before the deletion: the processor would otherwise keep a pointer to the dead
        // editor, and the next createEditorIfNeeded() would hand it out.
        if (editor != nullptr)
            processor->editorBeingDeleted (editor.get());
        editor.reset();
    }

    // Looks at the editor's direct children only, so a knob nested any deeper isn't found and
    // open() fails.
    Knob* findCutoffKnob()
    {
        for (auto* child : editor->getChildren())
            if (auto* knob = dynamic_cast<Knob*> (child); knob != nullptr && knob->slider.getTitle() == "Cutoff")
                return knob;
        return nullptr;
    }

    // Where the window shows a component of the editor, in the window's pixels.
    juce::Rectangle<int> shown (juce::Component& component) { return window.getLocalArea (&component, component.getLocalBounds()); }

    // Rounds outwards to whole pixels: an area at 0 with a width of 101 becomes 151.5 wide at 1.5
    // and is reported as 152.
    static juce::Rectangle<int> scaled (juce::Rectangle<int> area, float scale)
    {
        return area.toFloat().transformedBy (juce::AffineTransform::scale (scale)).getSmallestIntegerContainer();
    }

    // Resizes the editor as a host's wrapper does when its window is resized: to the area in the
    // editor's own units, through the editor's constrainer.
    void hostResizes (int width, int height)
    {
        // The window's size is divided by the current zoom on the way into the editor's units. At
        // zoom 1.5, a window 300 wide asks for an editor 200 wide.
        editor->setBoundsConstrained (editor->getLocalArea (&window, juce::Rectangle<int> (width, height)).withZeroOrigin());
    }

    // Stands before configHome, which reads its path, and both before the processor, so no
    // settings are read from or written to the player's own folder.
    juce::TemporaryFile config;
    ScopedEnvironment configHome { "XDG_CONFIG_HOME", config.getFile().getFullPathName().toStdString() };
    std::unique_ptr<juce::AudioProcessor> processor;
    juce::Component window;
    // Declared after the window, so it is destroyed first and leaves a parent that still exists.
    std::unique_ptr<ZoomableEditor> editor;
    juce::Rectangle<int> layout, cutoffInLayout;
    Knob* cutoff = nullptr;
};

TEST_P (EditorZoomTest, eachZoomScalesTheEditorAndItsControlsAndKeepsTheLayout)
{
    EXPECT_EQ (editor->getZoom(), 1.0f) << "no zoom kept yet and no desktop scale without an X display";
    EXPECT_EQ (shown (*editor), layout);

    // Goes through the zooms on one editor, so each is set on top of the last; a scale that piled
    // up would fail from the second on.
    for (const auto percent : ZoomableEditor::menuZooms)
    {
        SCOPED_TRACE (percent);
        const auto zoom = static_cast<float> (percent) / 100.0f;
        editor->setZoom (zoom);
        EXPECT_EQ (editor->getZoom(), zoom);
        EXPECT_EQ (shown (*editor), scaled (layout, zoom));
        EXPECT_EQ (shown (*cutoff), scaled (cutoffInLayout, zoom));
        EXPECT_EQ (editor->getBounds(), layout) << "the editor lays itself out at its own size";
        EXPECT_EQ (cutoff->getBounds(), cutoffInLayout);
    }

    // Requests outside the range are clamped to its ends, not refused.
    editor->setZoom (3.0f);
    EXPECT_EQ (editor->getZoom(), ZoomableEditor::largestZoom);
    editor->setZoom (0.1f);
    EXPECT_EQ (editor->getZoom(), ZoomableEditor::smallestZoom);
}

// The "Zoom" menu of the sound menu (and of the standalone's Options) offers 75 to 200 %, ticks the
// zoom shown and sets the one chosen.
TEST_P (EditorZoomTest, theZoomMenuTicksTheZoomShownAndSetsTheOneChosen)
{
    editor->setZoom (1.25f);
    // The order is checked in this list, because the map sorts by text and would put "100 %"
    // before "75 %".
    std::vector<juce::String> texts;
    std::map<juce::String, juce::PopupMenu::Item> items;
    const auto menu = editor->createZoomMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        texts.push_back (it.getItem().text);
        items[it.getItem().text] = it.getItem();
    }
    EXPECT_EQ (texts, (std::vector<juce::String> { "75 %", "100 %", "125 %", "150 %", "200 %" }));
    EXPECT_TRUE (items["125 %"].isTicked);
    EXPECT_FALSE (items["100 %"].isTicked);

    items["150 %"].action();
    EXPECT_EQ (editor->getZoom(), 1.5f);
    EXPECT_EQ (shown (*editor), scaled (layout, 1.5f));
}

// The processor stays alive in between; only the editor is closed and made anew.
TEST_P (EditorZoomTest, theChosenZoomOpensTheNextEditorOfTheProgram)
{
    editor->setZoom (1.25f);
    close();

    // A plug-in keeps it in a settings file of its own.
    const auto settings = config.getFile().getChildFile (processor->getName()).getChildFile ("plugin.settings");
    EXPECT_TRUE (settings.existsAsFile());

    open();
    EXPECT_EQ (editor->getZoom(), 1.25f);
    EXPECT_EQ (shown (*editor), scaled (layout, 1.25f));
}

TEST_P (EditorZoomTest, aHostsNewSizeBecomesTheZoomThatShowsItInTheEditorsProportions)
{
    // Sizes are given as multiples of the layout, so the multiple is also the zoom expected.
    hostResizes (layout.getWidth() * 3 / 2, layout.getHeight() * 3 / 2);
    EXPECT_FLOAT_EQ (editor->getZoom(), 1.5f);
    EXPECT_EQ (editor->getBounds(), layout);
    EXPECT_EQ (shown (*cutoff), scaled (cutoffInLayout, 1.5f));

    // Too wide for its height: the proportions stay, and the width decides.
    hostResizes (layout.getWidth() * 2, layout.getHeight());
    // The editor stood at 1.5, so twice the layout's width is 1.333 widths in its own units, and
    // 1.5 × 1.333 gives 2. The height alone would have asked for 1.
    EXPECT_FLOAT_EQ (editor->getZoom(), 2.0f);

    // Beyond the largest and the smallest zoom.
    hostResizes (layout.getWidth() * 5, layout.getHeight() * 5);
    EXPECT_FLOAT_EQ (editor->getZoom(), ZoomableEditor::largestZoom);
    hostResizes (layout.getWidth() / 4, layout.getHeight() / 4);
    EXPECT_FLOAT_EQ (editor->getZoom(), ZoomableEditor::smallestZoom);

    // A size a pixel off, as whole pixels round a zoomed size, is no new zoom.
    editor->setZoom (1.3f);
    // Set directly, past the constrainer: the editor itself has to put its bounds back to the
    // layout without taking the extra pixel for a zoom.
    editor->setBounds (layout.withWidth (layout.getWidth() + 1));
    EXPECT_FLOAT_EQ (editor->getZoom(), 1.3f);
    EXPECT_EQ (editor->getBounds(), layout);
}

TEST_P (EditorZoomTest, theHostsScaleMultipliesTheZoom)
{
    editor->setZoom (1.25f);
    editor->setScaleFactor (2.0f);
    EXPECT_EQ (editor->getZoom(), 1.25f) << "the player's zoom stays";
    // 1.25 of the player's times 2 of the host's makes 2.5 on screen, which may exceed what the
    // player could choose.
    EXPECT_EQ (shown (*editor), scaled (layout, 2.5f));
}

TEST_P (EditorZoomTest, atOneHundredPercentTheWindowShowsTheEditorAsDrawnAlone)
{
    // Zooms away and back first, so anything left over from the earlier scale would show up in the
    // comparison.
    editor->setZoom (1.5f);
    editor->setZoom (1.0f);
    window.setSize (layout.getWidth(), layout.getHeight());

    const auto alone = renderComponent (*editor);
    const auto inWindow = window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);
    // Fatal, because the loops below read both pictures at the same coordinates.
    ASSERT_EQ (alone.getBounds(), inWindow.getBounds());
    int differences = 0;
    for (int y = 0; y < alone.getHeight(); ++y)
        for (int x = 0; x < alone.getWidth(); ++x)
            differences += alone.getPixelAt (x, y) != inWindow.getPixelAt (x, y) ? 1 : 0;
    EXPECT_EQ (differences, 0);
}

// How the header's title ("TOVRA KOLT" at (10, 0, 102, 34)) looks in a picture of the editor at
// twice its size: of the 2 × 2 blocks with ink, how many are of one colour (all of them in a picture
// stretched pixel by pixel), and of the pixels with ink, how many are only partly inked (many more in
// a picture stretched smoothly, whose edges blur).
struct TitleLook
{
    // Both are shares between 0 and 1.
    double blocksOfOneColour, partlyInked;
};

// Works on fixed pixels: twice the title's area runs from x = 20 to 224, since 10 × 2 = 20 and (10
// + 102) × 2 = 224. The picture must therefore be at double size, with plain background in its top
// left pixel.
TitleLook lookOfTitle (const juce::Image& image)
{
    const auto background = image.getPixelAt (0, 0);
    int inkedBlocks = 0, uniformBlocks = 0, inkedPixels = 0, partlyInkedPixels = 0;
    const auto ink = [&] (int x, int y) { return channelDifference (image.getPixelAt (x, y), background); };
    // The strongest ink is found in a pass of its own, because the limits for partly inked pixels
    // below are fractions of it.
    int fullInk = 0;
    for (int y = 0; y < 60; ++y) // above the header's rule
        for (int x = 20; x < 224; ++x)
            fullInk = std::max (fullInk, ink (x, y));

    // Steps by two from even coordinates, so that each block covers exactly one pixel of a picture
    // stretched to double size.
    for (int y = 0; y < 60; y += 2)
        for (int x = 20; x < 224; x += 2)
        {
            const auto corner = image.getPixelAt (x, y);
            const bool uniform = image.getPixelAt (x + 1, y) == corner && image.getPixelAt (x, y + 1) == corner
                                 && image.getPixelAt (x + 1, y + 1) == corner;
            // A block of nothing but background says nothing about the lettering. A block of one
            // other colour still counts.
            if (uniform && corner == background)
                continue;
            ++inkedBlocks;
            uniformBlocks += uniform ? 1 : 0;
            for (const auto& [dx, dy] : { std::pair { 0, 0 }, { 1, 0 }, { 0, 1 }, { 1, 1 } })
            {
                const auto amount = ink (x + dx, y + dy);
                inkedPixels += amount > 0 ? 1 : 0;
                // Counts what lies strictly between a sixth and five sixths of the strongest ink:
                // if that is 180, the amounts from 31 to 149.
                partlyInkedPixels += amount > fullInk / 6 && amount < fullInk * 5 / 6 ? 1 : 0;
            }
        }
    // With hardly any blocks, as when the title isn't drawn there, the shares would mean nothing,
    // and with none they would divide by zero.
    EXPECT_GT (inkedBlocks, 100);
    return { static_cast<double> (uniformBlocks) / inkedBlocks, static_cast<double> (partlyInkedPixels) / inkedPixels };
}

TEST_P (EditorZoomTest, atTwiceTheSizeTextIsDrawnAnewNotStretched)
{
    window.setSize (layout.getWidth(), layout.getHeight());
    // Taken at 100 % before the zoom changes, then enlarged smoothly: the picture the zoomed
    // editor must not resemble.
    const auto stretched = window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f)
                               .rescaled (layout.getWidth() * 2, layout.getHeight() * 2, juce::Graphics::highResamplingQuality);

    editor->setZoom (2.0f);
    // The snapshot is cut to the window's bounds, so the window has to grow along with the editor.
    window.setSize (layout.getWidth() * 2, layout.getHeight() * 2);
    const auto zoomed = window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);

    const auto drawnAnew = lookOfTitle (zoomed);
    const auto blurred = lookOfTitle (stretched);
    // Measured: about a quarter of the blocks, and 30 to 40 % of the pixels against 52 to 54 %.
    EXPECT_LT (drawnAnew.blocksOfOneColour, 0.5);
    // With the closest of the measured shares, 0.40 has to stay below 0.52 × 0.8 = 0.416.
    EXPECT_LT (drawnAnew.partlyInked, blurred.partlyInked * 0.8);
}

TEST_P (EditorZoomTest, draggingTheWindowsCornerZoomsWithTheProportionsKept)
{
    // The grip asks for the editor through a function instead of holding a pointer to it.
    ZoomGrip grip ([this] { return editor.get(); });
    window.addAndMakeVisible (grip);
    grip.setBounds (0, 0, ZoomGrip::size, ZoomGrip::size);
    editor->setZoom (1.0f);

    // Builds a mouse event by hand, with its position relative to the grip, so no real pointer is
    // needed.
    const auto event = [&grip] (juce::Point<float> position)
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, {}, 1.0f, 0.0f, 0.0f, 0.0f,
                                 0.0f, &grip, &grip, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, true);
    };
    grip.mouseDown (event ({ 5.0f, 5.0f }));
    // A quarter of the layout's width to the right adds 0.25 to the starting zoom of 1, although
    // the height stays as it was.
    grip.mouseDrag (event ({ 5.0f + static_cast<float> (layout.getWidth()) * 0.25f, 5.0f }));
    EXPECT_FLOAT_EQ (editor->getZoom(), 1.25f);
    EXPECT_EQ (shown (*editor), scaled (layout, 1.25f));

    // Up and to the left shrinks it; the drag is measured from where it began.
    grip.mouseDrag (event ({ 5.0f - static_cast<float> (layout.getWidth()) * 0.2f, 5.0f - static_cast<float> (layout.getHeight()) * 0.2f }));
    // A fifth less in both directions, counted from the press at zoom 1, leaves 0.8.
    EXPECT_FLOAT_EQ (editor->getZoom(), 0.8f);
}

INSTANTIATE_TEST_SUITE_P (BothEditors, EditorZoomTest, testing::Values (synth, effect),
                          [] (const auto& instance) { return std::string (instance.param.name); });

struct ResourceCase
{
    const char* resources;
    double scale;
};

// Prints the text quoted and with its tabs and line ends escaped, so a case stays readable on one
// line.
void PrintTo (const ResourceCase& c, std::ostream* out) { *out << testing::PrintToString (std::string (c.resources)); }

class DesktopScaleTest : public testing::TestWithParam<ResourceCase>
{
};

TEST_P (DesktopScaleTest, comesFromTheResourceDatabasesXftDpi)
{
    EXPECT_DOUBLE_EQ (desktopscale::fromResources (GetParam().resources), GetParam().scale);
}

// The scale is the Xft.dpi value divided by 96: 144 gives 1.5 and 120 gives 1.25. The entry may
// stand on any line, be followed by a tab or a space and lack a line end. A value that is no
// number or is negative, a longer key and a key with a wildcard in front all fall back to 1.
INSTANTIATE_TEST_SUITE_P (Databases, DesktopScaleTest,
                          testing::Values (ResourceCase { "Xft.dpi:\t144\nXft.antialias:\t1\n", 1.5 },
                                           ResourceCase { "Xcursor.size:\t48\nXft.dpi:\t192\n", 2.0 },
                                           ResourceCase { "Xft.dpi: 120", 1.25 },
                                           ResourceCase { "Xft.dpi:\t96\n", 1.0 },
                                           ResourceCase { "", 1.0 },
                                           ResourceCase { "Xft.dpi:\tlarge\n", 1.0 },
                                           ResourceCase { "Xft.dpi:\t-96\n", 1.0 },
                                           ResourceCase { "Xft.dpis:\t192\n", 1.0 },
                                           ResourceCase { "*Xft.dpi:\t192\n", 1.0 }));

// The desktop's scale is divided by the one JUCE applies, then kept between 1 and the largest zoom
// passed last: 3 / 1 is cut to 2, and 1 / 2 is raised to 1.
TEST (DesktopScale, givesTheZoomJuceDoesNotAlreadyApply)
{
    EXPECT_FLOAT_EQ (desktopscale::zoomFor (1.5, 1.0, 2.0f), 1.5f) << "a plug-in, or a desktop JUCE takes no scale from";
    EXPECT_FLOAT_EQ (desktopscale::zoomFor (2.0, 2.0, 2.0f), 1.0f) << "JUCE scales the standalone window already";
    EXPECT_FLOAT_EQ (desktopscale::zoomFor (3.0, 1.0, 2.0f), 2.0f);
    EXPECT_FLOAT_EQ (desktopscale::zoomFor (1.0, 2.0, 2.0f), 1.0f) << "never smaller than drawn";
}
} // namespace
} // namespace tovrakolt::test
