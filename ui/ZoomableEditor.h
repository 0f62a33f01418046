#pragma once

#include "ui/HeldWindowEvents.h"
#include "ui/UndoKeys.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

namespace tovrakolt
{
class ZoomSetting;

// An editor that is shown larger or smaller as a whole, from 75 % to 200 %. The editor lays itself
// out and paints at one size, its own; the zoom is a scale of that, so every drawing, text and
// control is drawn anew at the size shown, never a picture stretched. At 100 % (and the host's
// scale 1) nothing differs from an editor without zoom. Both programs' editors are made so, and
// take the undo history's keys (Ctrl+Z, Ctrl+Shift+Z, Ctrl+Y) while they have the keyboard focus.
//
// The zoom is set from a menu (setZoom) or by resizing: a window or host that gives the editor
// another size gets the zoom that size shows instead, with the editor's proportions kept. The
// player's zoom is kept for the program (ZoomSetting); the first time, it follows the desktop's
// scale.
class ZoomableEditor : public juce::AudioProcessorEditor,
                       private juce::ComponentListener
{
public:
    static constexpr float smallestZoom = 0.75f;
    static constexpr float largestZoom = 2.0f;
    // The zooms a Zoom menu offers, in percent.
    static constexpr std::array<int, 5> menuZooms { 75, 100, 125, 150, 200 };

    explicit ZoomableEditor (juce::AudioProcessor& processor);
    ~ZoomableEditor() override;

    // For the editor's constructor to call once it has set its size: that size is its layout from
    // then on, and the editor takes the zoom kept for its program.
    void enableZoom();

    float getZoom() const noexcept { return zoom; }

    // The player's zoom, kept to 75–200 % and remembered for the program.
    void setZoom (float newZoom);

    // The "Zoom" sub-menu of the header's sound menu and the standalone window's Options: the
    // menuZooms, the current one ticked, each setting the zoom when chosen. Its items' IDs are
    // zoomMenuItemIds + percent, apart from those of the menus it is added to.
    static constexpr int zoomMenuItemIds = 0x7000;
    juce::PopupMenu createZoomMenu();

    // The host's scale for its display (plug-ins); the editor is shown at this times its zoom.
    void setScaleFactor (float newScale) override;

private:
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void zoomToSize (int width, int height);
    void show (float newZoom);
    void tellWrapperOfNewSize();
    void keepLayoutSize();

    std::unique_ptr<ZoomSetting> setting;
    juce::ComponentBoundsConstrainer proportions;
    int layoutWidth = 0, layoutHeight = 0;
    float zoom = 1.0f, hostScale = 1.0f;
    bool zoomChosenByPlayer = false;
    bool keepingLayoutSize = false;
    bool hostSizeFollowsScale = false;
    // Clicks and keys reach the editor at once in a host's event loop too.
    HeldWindowEventDelivery heldWindowEvents;
    UndoKeys undoKeys { processor };

    JUCE_DECLARE_NON_COPYABLE (ZoomableEditor)
};
} // namespace tovrakolt
