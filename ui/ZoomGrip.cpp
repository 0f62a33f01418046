/*
 * Turns a drag into a zoom, measured from where the drag began. The editor is asked for anew on
 * each event, so none is kept that might have gone.
 */
#include "ui/ZoomGrip.h"

namespace tovrakolt
{
ZoomGrip::ZoomGrip (std::function<ZoomableEditor*()> editorToZoom) : editor (std::move (editorToZoom))
{
    setMouseCursor (juce::MouseCursor::BottomRightCornerResizeCursor);
    setRepaintsOnMouseActivity (false);
}

void ZoomGrip::mouseDown (const juce::MouseEvent& event)
{
    if (auto* zoomed = editor())
        zoomAtStart = zoomed->getZoom();
    // On the screen: the grip moves with the corner while it is dragged.
    startOnScreen = event.getScreenPosition().toFloat();
}

void ZoomGrip::mouseDrag (const juce::MouseEvent& event)
{
    auto* zoomed = editor();
    if (zoomed == nullptr)
        return;

    // Each step starts again from the zoom and position at the press, so rounding in setZoom
    // cannot add up.
    const auto moved = event.getScreenPosition().toFloat() - startOnScreen;
    const auto shownWidth = static_cast<float> (zoomed->getWidth()) * zoomAtStart;
    const auto shownHeight = static_cast<float> (zoomed->getHeight()) * zoomAtStart;
    // The larger ratio wins: 800 by 400 dragged by (80, 20) gives 1.1 over 1.05.
    const auto growth = juce::jmax ((shownWidth + moved.x) / shownWidth, (shownHeight + moved.y) / shownHeight);
    zoomed->setZoom (zoomAtStart * growth);
}
} // namespace tovrakolt
