/*
 * Supports pixel-level tests of JUCE components. A global test environment keeps JUCE's GUI
 * running for the length of the test run; the render functions turn a component into an image, and
 * the remaining helpers probe that image, measure colours or save it as PNG. Colour comparisons
 * share one measure, the largest difference in a single channel.
 */
#include "tests/helpers/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tovrakolt::test
{
namespace
{
// The message manager and desktop must exist for components to be created and painted.
class JuceGuiEnvironment : public ::testing::Environment
{
public:
    // Created here and released in TearDown(), so JUCE's GUI state does not exist during static
    // initialisation or destruction.
    void SetUp() override { gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { gui.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
};

// Registers during static initialisation, before the tests run. GoogleTest takes ownership of the
// object, so it must not be deleted here.
[[maybe_unused]] ::testing::Environment* const juceGuiEnvironment =
    ::testing::AddGlobalTestEnvironment (new JuceGuiEnvironment);

juce::String describe (juce::Colour c)
{
    return "0x" + c.toDisplayString (true);
}
} // namespace

juce::Image renderComponent (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

// Calls paint() directly, so child components are left out, unlike in renderComponent().
juce::Image renderOwnPaint (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (image);
    component.paint (g);
    return image;
}

// Alpha is ignored: (10, 20, 30) against (12, 15, 30) gives 5.
int channelDifference (juce::Colour a, juce::Colour b)
{
    return std::max ({ std::abs ((int) a.getRed() - (int) b.getRed()),
                       std::abs ((int) a.getGreen() - (int) b.getGreen()),
                       std::abs ((int) a.getBlue() - (int) b.getBlue()) });
}

juce::Colour over (juce::Colour background, juce::Colour paint)
{
    return background.overlaidWith (paint);
}

void expectPixels (const juce::Image& image, const std::vector<PixelProbe>& probes)
{
    for (const auto& probe : probes)
    {
        SCOPED_TRACE (probe.what);
        // A probe outside the image ends the whole function, while a wrong colour below lets the
        // remaining probes run.
        ASSERT_TRUE (image.getBounds().contains (probe.x, probe.y)) << probe.x << ", " << probe.y;
        const auto actual = image.getPixelAt (probe.x, probe.y);
        EXPECT_LE (channelDifference (actual, probe.expected), probe.tolerance)
            << "at (" << probe.x << ", " << probe.y << ") expected " << describe (probe.expected)
            << ", got " << describe (actual);
    }
}

// WCAG contrast ratio, independent of argument order: black on white gives (1 + 0.05) / (0 + 0.05)
// = 21, equal colours give 1.
double contrastRatio (juce::Colour a, juce::Colour b)
{
    const auto luminance = [] (juce::Colour colour)
    {
        const auto linear = [] (juce::uint8 channel)
        {
            const double c = channel / 255.0;
            return c <= 0.04045 ? c / 12.92 : std::pow ((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear (colour.getRed()) + 0.7152 * linear (colour.getGreen()) + 0.0722 * linear (colour.getBlue());
    };
    const auto la = luminance (a), lb = luminance (b);
    return (std::max (la, lb) + 0.05) / (std::min (la, lb) + 0.05);
}

juce::Colour strongestInk (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background)
{
    juce::Colour strongest = background;
    // Starting at -1 lets the first pixel win even if it equals the background. Ties keep the
    // earlier pixel, and an empty area returns the background.
    int largest = -1;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto pixel = image.getPixelAt (x, y);
            const int difference = channelDifference (pixel, background);
            if (difference > largest)
            {
                largest = difference;
                strongest = pixel;
            }
        }
    return strongest;
}

juce::File savePng (const juce::Image& image, const juce::String& name)
{
    const auto file = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                          .getSiblingFile (name + ".png");
    // juce::FileOutputStream appends to an existing file, so an old image must go first.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    if (stream.openedOk())
        png.writeImageToStream (image, stream);
    return file;
}
} // namespace tovrakolt::test
