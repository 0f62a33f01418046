#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace tovrakolt
{
class MidiLearn;

// A control's part in MIDI learn, shared by every control of both editors: its right-click menu
// ("Learn MIDI controller", "Forget MIDI controller" and the controller it follows), the controller
// named after its tooltip's text, and an outline while it waits for a controller. A control that is
// not attached to a parameter has none of these.
class ControllerLearning : private juce::ChangeListener
{
public:
    explicit ControllerLearning (juce::Component& control);
    ~ControllerLearning() override;

    void attach (MidiLearn& midiLearn, const juce::String& parameterId);

    // " — CC 74" while the parameter follows controller 74, else empty.
    juce::String tooltipSuffix() const;

    // Whether the control waits for the next controller message.
    bool isWaiting() const;

    juce::PopupMenu createMenu();

    // For the control's mouse handlers: a right-click is the menu's, from the press (which opens the
    // menu) to the release. Returns whether the event was taken, so that the control ignores it.
    bool takeMouseEvent (const juce::MouseEvent&, bool isPress);

    // For the control's paintOverChildren: the outline of a control waiting for a controller.
    void paintWaitingOutline (juce::Graphics&) const;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    juce::Component& control;
    MidiLearn* learn = nullptr;
    juce::String parameterId;
    bool shownWaiting = false;
    bool pressTaken = false;

    JUCE_DECLARE_NON_COPYABLE (ControllerLearning)
};

// Item IDs of the "MIDI controllers" menu, apart from those of the menus it is added to.
constexpr int midiControllerMenuItemIds = 0x7800;

// The "MIDI controllers" sub-menu of the header's sound menu and the standalone window's Options:
// one disabled line per mapping ("CC 74: Filter Cutoff") or "No controllers learned", and "Forget
// all MIDI controllers".
juce::PopupMenu createMidiControllersMenu (MidiLearn& midiLearn, juce::AudioProcessor& processor);
} // namespace tovrakolt
