#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tovrakolt
{
// A processor with entries of its own for the standalone window's Options menu, added after the
// window's entries.
class OptionsMenuEntries
{
public:
    virtual ~OptionsMenuEntries() = default;
    virtual void addOptionsMenuEntries (juce::PopupMenu& menu) = 0;
};
} // namespace tovrakolt
