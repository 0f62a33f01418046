#include "ui/ZoomableEditor.h"

#include "app/ZoomSetting.h"
#include "ui/DesktopScale.h"

#include <cmath>
#include <limits>

namespace tovrakolt
{
namespace
{
// Zooms are kept to whole percents, so that a window opens again at exactly the size it had.
float wholePercent (float zoom)
{
    return juce::jlimit (ZoomableEditor::smallestZoom, ZoomableEditor::largestZoom, std::round (zoom * 100.0f) / 100.0f);
}

// What JUCE already scales by: the display's scale in a standalone program, nothing in a plug-in.
double scaleJuceApplies()
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    return display != nullptr ? display->scale : 1.0;
}

// A window's size is whole pixels: a size given back within this many pixels of the one shown is
// that size, rounded, and no new zoom.
constexpr float roundingPixels = 1.5f;
} // namespace

ZoomableEditor::ZoomableEditor (juce::AudioProcessor& owner) : juce::AudioProcessorEditor (owner)
{
    setWantsKeyboardFocus (true);
    addKeyListener (&undoKeys);
}

ZoomableEditor::~ZoomableEditor()
{
    removeKeyListener (&undoKeys);
    removeComponentListener (this);
}

juce::PopupMenu ZoomableEditor::createZoomMenu()
{
    juce::PopupMenu menu;
    for (const auto percent : menuZooms)
    {
        juce::PopupMenu::Item item (juce::String (percent) + " %");
        item.itemID = zoomMenuItemIds + percent;
        item.isTicked = juce::roundToInt (zoom * 100.0f) == percent;
        item.action = [editor = juce::Component::SafePointer<ZoomableEditor> (this), percent]
        {
            if (editor != nullptr)
                editor->setZoom (static_cast<float> (percent) / 100.0f);
        };
        menu.addItem (std::move (item));
    }
    return menu;
}

void ZoomableEditor::enableZoom()
{
    layoutWidth = getWidth();
    layoutHeight = getHeight();
    setting = std::make_unique<ZoomSetting> (processor.getName());

    if (const auto stored = setting->load())
    {
        zoom = wholePercent (*stored);
        zoomChosenByPlayer = true;
    }
    else
        zoom = desktopscale::zoomFor (desktopscale::fromResources (desktopscale::readResources()), scaleJuceApplies(), largestZoom);

    proportions.setFixedAspectRatio (static_cast<double> (layoutWidth) / static_cast<double> (layoutHeight));
    setConstrainer (&proportions);
    addComponentListener (this);
    show (zoom);
}

void ZoomableEditor::setZoom (float newZoom)
{
    if (setting == nullptr)
        return;
    zoomChosenByPlayer = true;
    show (wholePercent (newZoom));
    setting->store (zoom);
}

void ZoomableEditor::setScaleFactor (float newScale)
{
    hostScale = newScale > 0.0f ? newScale : 1.0f;
    if (setting == nullptr)
    {
        juce::AudioProcessorEditor::setScaleFactor (hostScale);
        return;
    }

    // A host that scales for its display does what the desktop's scale was standing in for.
    if (! zoomChosenByPlayer && ! juce::approximatelyEqual (hostScale, 1.0f))
        zoom = 1.0f;

    // JUCE's VST3 wrapper then gives the editor its former size in the new scale's units: that is
    // no zoom of the player's.
    hostSizeFollowsScale = true;
    juce::MessageManager::callAsync ([editor = SafePointer<ZoomableEditor> (this)]
                                     {
                                         if (editor != nullptr)
                                             editor->hostSizeFollowsScale = false;
                                     });
    show (zoom);
}

void ZoomableEditor::show (float newZoom)
{
    zoom = newZoom;

    // Limits in the editor's own units at this zoom, as JUCE's VST3 wrapper applies them. The
    // standalone window's constrainer hands over sizes in its own pixels instead, so there only the
    // proportions are kept, and the zoom itself stays within its range.
    if (processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone)
        proportions.setSizeLimits (1, 1, std::numeric_limits<int>::max() / 4, std::numeric_limits<int>::max() / 4);
    else
        proportions.setSizeLimits (juce::roundToInt (static_cast<float> (layoutWidth) * smallestZoom / zoom),
                                   juce::roundToInt (static_cast<float> (layoutHeight) * smallestZoom / zoom),
                                   juce::roundToInt (static_cast<float> (layoutWidth) * largestZoom / zoom),
                                   juce::roundToInt (static_cast<float> (layoutHeight) * largestZoom / zoom));

    juce::AudioProcessorEditor::setScaleFactor (hostScale * zoom);
    tellWrapperOfNewSize();
}

void ZoomableEditor::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    // Without a parent nothing shows the editor: its size is then only its layout's.
    if (! wasResized || keepingLayoutSize || getParentComponent() == nullptr)
        return;

    // The standalone window follows the editor's size and is never resized by itself (its corner
    // sets the zoom directly): a size it gives is an old one, reported late by the X server.
    if (hostSizeFollowsScale || processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone)
    {
        hostSizeFollowsScale = false;
        keepLayoutSize();
        return;
    }
    zoomToSize (getWidth(), getHeight());
}

void ZoomableEditor::zoomToSize (int width, int height)
{
    const auto scale = hostScale * zoom;
    const auto widthChange = static_cast<float> (width - layoutWidth) * scale;
    const auto heightChange = static_cast<float> (height - layoutHeight) * scale;
    keepLayoutSize();

    // The width decides, unless only the height was changed.
    const auto byWidth = std::abs (widthChange) > roundingPixels;
    if (! byWidth && std::abs (heightChange) <= roundingPixels)
        return;

    const auto wanted = byWidth ? zoom * static_cast<float> (width) / static_cast<float> (layoutWidth)
                                : zoom * static_cast<float> (height) / static_cast<float> (layoutHeight);
    setZoom (wanted);
}

void ZoomableEditor::keepLayoutSize()
{
    const juce::ScopedValueSetter<bool> keeping (keepingLayoutSize, true);
    setSize (layoutWidth, layoutHeight);
}

void ZoomableEditor::tellWrapperOfNewSize()
{
    // JUCE's LV2 wrapper asks its host for a new size only when the editor's own size changes, not
    // its scale; a size changed and changed back tells it, once any resize it is doing is over.
    if (processor.wrapperType != juce::AudioProcessor::wrapperType_LV2)
        return;

    juce::MessageManager::callAsync ([editor = SafePointer<ZoomableEditor> (this)]
                                     {
                                         if (editor == nullptr)
                                             return;
                                         const juce::ScopedValueSetter<bool> keeping (editor->keepingLayoutSize, true);
                                         editor->setSize (editor->layoutWidth, editor->layoutHeight + 1);
                                         editor->setSize (editor->layoutWidth, editor->layoutHeight);
                                     });
}
} // namespace tovrakolt
