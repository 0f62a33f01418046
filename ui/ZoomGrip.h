#pragma once

#include "ui/ZoomableEditor.h"

#include <functional>

namespace tovrakolt
{
// A corner to drag that zooms an editor, for a window that is not resizable by itself (the
// standalone program's): it sits in the window's bottom-right corner, draws nothing and shows the
// resizing cursor. Dragging it out or down enlarges the editor, in or up shrinks it, with its
// proportions kept; the window then takes the editor's new size.
class ZoomGrip final : public juce::Component
{
public:
    static constexpr int size = 12;

    explicit ZoomGrip (std::function<ZoomableEditor*()> editorToZoom);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;

private:
    std::function<ZoomableEditor*()> editor;
    float zoomAtStart = 1.0f;
    juce::Point<float> startOnScreen;
};
} // namespace tovrakolt
