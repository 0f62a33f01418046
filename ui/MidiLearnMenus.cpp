/*
 * Ties a control to one parameter's MIDI learn state and builds the menus that change it. A
 * right-click opens the control's menu, whose actions start or stop learning or forget the
 * mapping; the change message that follows reaches changeListenerCallback, which repaints the
 * control when its own waiting state has changed. Until attach() has been called, the menu is
 * empty, the tooltip suffix is empty and mouse events are left to the control.
 */
#include "ui/MidiLearnMenus.h"

#include "app/MidiLearn.h"
#include "ui/Palette.h"

namespace tovrakolt
{
namespace
{
enum ControlMenuItem
{
    learnItem = 1,
    forgetItem,
    controllerItem
};

juce::String controllerName (int controller)
{
    return "CC " + juce::String (controller);
}

// A mapping whose ID matches none of the processor's parameters is still listed, under the bare
// ID.
juce::String parameterName (juce::AudioProcessor& processor, const juce::String& parameterId)
{
    for (auto* parameter : processor.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter); withId != nullptr && withId->paramID == parameterId)
            return withId->getName (100);
    return parameterId;
}
} // namespace

ControllerLearning::ControllerLearning (juce::Component& controlToServe) : control (controlToServe)
{
}

ControllerLearning::~ControllerLearning()
{
    // A listener left registered would be called after its destruction, so the MidiLearn has to
    // outlive this object.
    if (learn != nullptr)
        learn->removeChangeListener (this);
}

void ControllerLearning::attach (MidiLearn& midiLearn, const juce::String& id)
{
    // Attaching again moves the registration, so the former MidiLearn no longer calls this object.
    if (learn != nullptr)
        learn->removeChangeListener (this);
    learn = &midiLearn;
    parameterId = id;
    learn->addChangeListener (this);
    shownWaiting = isWaiting();
}

juce::String ControllerLearning::tooltipSuffix() const
{
    if (learn == nullptr)
        return {};
    const auto controller = learn->controllerFor (parameterId);
    if (controller == MidiLearn::noController)
        return {};
    return juce::String (juce::CharPointer_UTF8 (" \xe2\x80\x94 ")) + controllerName (controller);
}

bool ControllerLearning::isWaiting() const
{
    return learn != nullptr && learn->learningParameter() == parameterId;
}

juce::PopupMenu ControllerLearning::createMenu()
{
    juce::PopupMenu menu;
    if (learn == nullptr)
        return menu;

    // A menu still open when the editor closes does nothing.
    const juce::Component::SafePointer<juce::Component> safeControl (&control);
    // The menu is shown asynchronously and can outlast this object, so its actions hold copies of
    // the pointer and the ID instead of this, and use them after checking that the control still
    // exists.
    auto* midiLearn = learn;
    const auto id = parameterId;
    const auto controller = learn->controllerFor (parameterId);
    const bool mapped = controller != MidiLearn::noController;
    const bool waiting = isWaiting();

    // Chosen again while the control waits, it stops waiting.
    juce::PopupMenu::Item learnEntry ("Learn MIDI controller");
    learnEntry.itemID = learnItem;
    learnEntry.isTicked = waiting;
    learnEntry.action = [safeControl, midiLearn, id, waiting]
    {
        if (safeControl == nullptr)
            return;
        if (waiting)
            midiLearn->stopLearning();
        else
            midiLearn->startLearning (id);
    };
    menu.addItem (std::move (learnEntry));

    juce::PopupMenu::Item forgetEntry ("Forget MIDI controller");
    forgetEntry.itemID = forgetItem;
    forgetEntry.isEnabled = mapped;
    forgetEntry.action = [safeControl, midiLearn, id]
    {
        if (safeControl != nullptr)
            midiLearn->forget (id);
    };
    menu.addItem (std::move (forgetEntry));

    if (mapped)
        menu.addItem (controllerItem, controllerName (controller), false);
    return menu;
}

bool ControllerLearning::takeMouseEvent (const juce::MouseEvent& event, bool isPress)
{
    if (learn == nullptr)
        return false;
    if (isPress)
    {
        // The press decides for the whole gesture: drag and release return the stored answer, so
        // the control does not get a release without its press, even if the modifier keys change
        // in between.
        pressTaken = event.mods.isPopupMenu();
        if (pressTaken)
            createMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&control));
    }
    return pressTaken;
}

void ControllerLearning::paintWaitingOutline (juce::Graphics& g) const
{
    if (! isWaiting())
        return;
    g.setColour (palette::learning);
    g.drawRoundedRectangle (control.getLocalBounds().toFloat().reduced (1.0f), 4.0f, 2.0f);
}

void ControllerLearning::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The message does not say which parameter changed, so each control compares its state with
    // the one last shown and repaints on a difference.
    if (const auto waiting = isWaiting(); waiting != shownWaiting)
    {
        shownWaiting = waiting;
        control.repaint();
    }
}

juce::PopupMenu createMidiControllersMenu (MidiLearn& midiLearn, juce::AudioProcessor& processor)
{
    juce::PopupMenu menu;
    const auto mappings = midiLearn.getMappings();
    // The lines are numbered after the base, which "Forget all" takes.
    int lineId = midiControllerMenuItemIds;
    // With two mappings the lines get 0x7801 and 0x7802, while 0x7800 stays with the "Forget all"
    // entry.
    if (mappings.empty())
        menu.addItem (++lineId, "No controllers learned", false);
    for (const auto& mapping : mappings)
        menu.addItem (++lineId, controllerName (mapping.controller) + ": " + parameterName (processor, mapping.parameterId), false);

    menu.addSeparator();
    juce::PopupMenu::Item forgetAll ("Forget all MIDI controllers");
    forgetAll.itemID = midiControllerMenuItemIds;
    forgetAll.isEnabled = ! mappings.empty();
    forgetAll.action = [&midiLearn] { midiLearn.clear(); };
    menu.addItem (std::move (forgetAll));
    return menu;
}
} // namespace tovrakolt
