#pragma once

#include <juce_events/juce_events.h>

namespace tovrakolt
{
// JUCE reads window events when its X connection's socket becomes readable, in a standalone
// program's own loop as in a host's (a plug-in's descriptors in the host's run loop, or its idle
// calls). But while Xlib waits for a reply from the server (a pointer query, a repaint waiting
// until its image is drawn), it reads every event that has arrived meanwhile into a queue of its
// own, and those wait there until something else comes in on the socket: a click, or the release
// of a key playing a note, could wait until the mouse moved. This hands JUCE's reader the events
// Xlib holds; it does nothing when Xlib holds none (and off Linux).
void deliverHeldWindowEvents();

// Delivers held window events every 10 ms for as long as it lives, on the message thread: in a
// plug-in, that is whenever the host lets JUCE run.
class HeldWindowEventDelivery final : private juce::Timer
{
public:
    HeldWindowEventDelivery();
    ~HeldWindowEventDelivery() override;

private:
    void timerCallback() override;
};
} // namespace tovrakolt
