// JUCE's own X declarations (its window system and its Xlib entry points), before anything else
// includes juce_gui_basics.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "ui/HeldWindowEvents.h"

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX || JUCE_BSD
 // JUCE's own, as its VST3 client uses it: runs the callback JUCE registered for a descriptor.
 #include <juce_events/native/juce_EventLoopInternal_linux.h>
#endif

namespace tovrakolt
{
void deliverHeldWindowEvents()
{
#if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr)
        return;

    auto& xlib = *juce::X11Symbols::getInstance();
    int heldEvents = 0;
    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        heldEvents = xlib.xEventsQueued (display, QueuedAlready);
    }
    // Only JUCE's reader of the X connection runs: JUCE's own messages stay in their queue.
    if (heldEvents > 0)
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (xlib.xConnectionNumber (display));
#endif
}

HeldWindowEventDelivery::HeldWindowEventDelivery()
{
    startTimer (10);
}

HeldWindowEventDelivery::~HeldWindowEventDelivery()
{
    stopTimer();
}

void HeldWindowEventDelivery::timerCallback()
{
    deliverHeldWindowEvents();
}
} // namespace tovrakolt
