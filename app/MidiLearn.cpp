/*
 * Lets MIDI controllers move parameters, passing work between the audio thread and the message
 * thread through atomics only. The constructor builds a list of targets that keeps its size
 * afterwards, and arrays alongside it hold each target's controller and moved flag under the same
 * index. On the audio side handleControllers learns and matches messages, and apply stores the
 * values and raises flags. On the message side reportControllerChanges takes those flags down and
 * informs the listeners. Edits to the mappings end in mappingsChanged, which keeps the timer
 * running only while something is mapped or waiting to learn.
 */
#include "app/MidiLearn.h"

#include "app/StateBlock.h"
#include "app/UndoHistory.h"

namespace tovrakolt
{
namespace
{
// idAttribute serves twice: as the attribute of a saved MAP child, and as the property by which
// reportControllerChanges finds a parameter's child in the state tree.
const juce::Identifier mapType ("MAP"), controllerAttribute ("cc"), idAttribute ("id");

// Moves that fall within one tick, about 33 ms, reach the host as one report.
constexpr int reportsPerSecond = 30;

bool isController (int number) noexcept { return number >= 0 && number <= 127; }
} // namespace

MidiLearn::MidiLearn (juce::AudioProcessorValueTreeState& parameterTree, UndoHistory* undoHistory)
    : parameters (parameterTree), history (undoHistory)
{
    for (auto* parameter : parameters.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        // Skipped parameters leave no gap, so a target's index can differ from the processor's
        // parameter index.
        if (ranged == nullptr)
            continue;

        auto kind = Kind::number;
        int numItems = 0;
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (ranged))
        {
            kind = Kind::choice;
            numItems = choice->choices.size();
        }
        else if (dynamic_cast<juce::AudioParameterBool*> (ranged) != nullptr)
            kind = Kind::toggle;
        targets.push_back ({ ranged, parameters.getRawParameterValue (ranged->getParameterID()), kind, numItems });
    }

    controllers = std::make_unique<std::atomic<int>[]> (targets.size());
    movedByController = std::make_unique<std::atomic<bool>[]> (targets.size());
    // Controller 0 is a valid number, so an unmapped slot must hold noController rather than zero.
    for (std::size_t i = 0; i < targets.size(); ++i)
    {
        controllers[i].store (noController);
        movedByController[i].store (false);
    }
}

MidiLearn::~MidiLearn()
{
    stopTimer();
}

int MidiLearn::indexOf (const juce::String& parameterId) const
{
    for (std::size_t i = 0; i < targets.size(); ++i)
        if (targets[i].parameter->getParameterID() == parameterId)
            return static_cast<int> (i);
    return -1;
}

void MidiLearn::startLearning (const juce::String& parameterId)
{
    const auto index = indexOf (parameterId);
    if (index < 0)
        return;
    // Stored before mappingsChanged, which reads it to decide whether the timer must run; without
    // the timer nothing would announce the learned mapping.
    learningIndex.store (index);
    mappingsChanged();
}

void MidiLearn::stopLearning()
{
    // The exchange tells whether a parameter was still waiting. If the audio thread has just
    // claimed it, this sees -1 and sends nothing.
    if (learningIndex.exchange (-1) >= 0)
        mappingsChanged();
}

juce::String MidiLearn::learningParameter() const
{
    // Loaded once: the audio thread may reset it to -1 between the test and the use as an index.
    const auto index = learningIndex.load();
    return index >= 0 ? targets[static_cast<std::size_t> (index)].parameter->getParameterID() : juce::String();
}

bool MidiLearn::map (int controller, const juce::String& parameterId)
{
    const auto index = indexOf (parameterId);
    if (index < 0 || ! isController (controller))
        return false;
    setController (index, controller);
    mappingsChanged();
    return true;
}

void MidiLearn::forget (const juce::String& parameterId)
{
    const auto index = indexOf (parameterId);
    if (index >= 0 && controllers[static_cast<std::size_t> (index)].exchange (noController) != noController)
        mappingsChanged();
}

void MidiLearn::clear()
{
    // Only the mappings go; a parameter waiting to learn keeps waiting.
    for (std::size_t i = 0; i < targets.size(); ++i)
        controllers[i].store (noController);
    mappingsChanged();
}

int MidiLearn::controllerFor (const juce::String& parameterId) const
{
    const auto index = indexOf (parameterId);
    return index >= 0 ? controllers[static_cast<std::size_t> (index)].load() : noController;
}

std::vector<MidiLearn::Mapping> MidiLearn::getMappings() const
{
    std::vector<Mapping> mappings;
    for (std::size_t i = 0; i < targets.size(); ++i)
        if (const auto controller = controllers[i].load(); controller != noController)
            mappings.push_back ({ controller, targets[i].parameter->getParameterID() });
    return mappings;
}

std::unique_ptr<juce::XmlElement> MidiLearn::createXml() const
{
    const auto mappings = getMappings();
    if (mappings.empty())
        return nullptr;

    auto element = std::make_unique<juce::XmlElement> (midiLearnElementType);
    for (const auto& mapping : mappings)
    {
        auto* child = element->createNewChildElement (mapType);
        child->setAttribute (controllerAttribute, mapping.controller);
        child->setAttribute (idAttribute, mapping.parameterId);
    }
    return element;
}

void MidiLearn::restoreFromXml (const juce::XmlElement& element)
{
    for (std::size_t i = 0; i < targets.size(); ++i)
        controllers[i].store (noController);

    for (const auto* child : element.getChildWithTagNameIterator (mapType.toString()))
    {
        // Only a whole number counts: "74.5" or "74x" is no controller.
        const auto text = child->getStringAttribute (controllerAttribute).trim();
        // Three digits at most keep getIntValue from overflowing. "200" passes here and is turned
        // away by isController below, while "007" counts as 7.
        if (text.isEmpty() || text.length() > 3 || ! text.containsOnly ("0123456789"))
            continue;
        const auto index = indexOf (child->getStringAttribute (idAttribute));
        if (index >= 0 && isController (text.getIntValue()))
            setController (index, text.getIntValue());
    }
    mappingsChanged();
}

void MidiLearn::setController (int index, int controller)
{
    controllers[static_cast<std::size_t> (index)].store (controller);
}

void MidiLearn::handleControllers (const juce::MidiBuffer& midi) noexcept
{
    // The raw bytes are read directly: building a MidiMessage would allocate for long system messages.
    for (const auto metadata : midi)
    {
        // The upper four bits 0xb0 mark a control change. The lower four are the channel and are
        // masked off, so every channel counts.
        if (metadata.numBytes < 3 || (metadata.data[0] & 0xf0) != 0xb0)
            continue;

        const int controller = metadata.data[1] & 0x7f;
        const int value = metadata.data[2] & 0x7f;

        if (controller < firstChannelModeController)
        {
            auto waiting = learningIndex.load();
            // Only one message can claim the wait. If the message thread changed or stopped the
            // learning since the load, the exchange fails and nothing is learned from this
            // message.
            if (waiting >= 0 && learningIndex.compare_exchange_strong (waiting, -1))
            {
                setController (waiting, controller);
                learnedOnAudioThread.store (true);
            }
        }

        // Runs after learning, so the message that made a mapping also moves its parameter at
        // once.
        for (std::size_t i = 0; i < targets.size(); ++i)
            if (controllers[i].load (std::memory_order_relaxed) == controller)
                apply (static_cast<int> (i), value);
    }
}

void MidiLearn::apply (int index, int value) noexcept
{
    const auto& target = targets[static_cast<std::size_t> (index)];
    float normalised = 0.0f;
    switch (target.kind)
    {
        case Kind::number:
            normalised = static_cast<float> (value) / 127.0f;
            break;
        case Kind::choice:
        {
            // Equal shares of the travel: with five items, 0–25 is the first and 103–127 the last.
            const auto item = juce::jmin (target.numItems - 1, value * target.numItems / 128);
            // With five items, value 64 gives item 64 * 5 / 128 = 2 and so 2 / 4 = 0.5. A single
            // item would divide by zero, hence the fixed 0.
            normalised = target.numItems > 1 ? static_cast<float> (item) / static_cast<float> (target.numItems - 1) : 0.0f;
            break;
        }
        case Kind::toggle:
            normalised = value >= 64 ? 1.0f : 0.0f;
            break;
    }

    // setValue does not call the parameter's listeners, through which the tree updates its raw
    // value, so the raw value is stored separately, converted to the parameter's own units.
    target.parameter->setValue (normalised);
    target.rawValue->store (target.parameter->convertFrom0to1 (normalised));
    // This flag must go up before anyMoved. In the other order a report could clear anyMoved, find
    // no moved target, and leave this move unreported until another one came.
    movedByController[static_cast<std::size_t> (index)].store (true);
    anyMoved.store (true);
}

void MidiLearn::reportControllerChanges()
{
    if (learnedOnAudioThread.exchange (false))
        sendChangeMessage();

    // Cleared before the scan, so a move arriving during the loop raises it again for the next
    // tick.
    if (! anyMoved.exchange (false))
        return;

    const UndoHistory::OutsideChange notAStep (history);
    for (std::size_t i = 0; i < targets.size(); ++i)
    {
        if (! movedByController[i].exchange (false))
            continue;

        // The audio thread has set the parameter's value already: setting it again here could put
        // an older value back over a newer controller message, so the listeners are only told.
        auto& parameter = *targets[i].parameter;
        parameter.beginChangeGesture();
        parameter.sendValueChangedMessageToListeners (parameter.getValue());
        parameter.endChangeGesture();

        // The parameter tree keeps the engine's value for the next saved state. It skips a change
        // to the value it already holds, and the audio thread has stored that one already.
        auto child = parameters.state.getChildWithProperty (idAttribute, parameter.getParameterID());
        // The null undo manager keeps this write out of the tree's own undo.
        if (child.isValid())
            child.setProperty ("value", targets[i].rawValue->load(), nullptr);
    }
}

void MidiLearn::mappingsChanged()
{
    sendChangeMessage();

    // Waiting to learn counts as mapped here, so the timer is already running when the controller
    // arrives.
    bool anyMapped = learningIndex.load() >= 0;
    for (std::size_t i = 0; i < targets.size() && ! anyMapped; ++i)
        anyMapped = controllers[i].load() != noController;

    if (anyMapped)
    {
        // Starting a running timer again would reset its countdown and delay the next report.
        if (! isTimerRunning())
            startTimerHz (reportsPerSecond);
    }
    else if (isTimerRunning())
    {
        stopTimer();
        // No further tick will collect flags already raised, so they are handled now. On any other
        // thread they stay set until a later report.
        if (juce::MessageManager::existsAndIsCurrentThread())
            reportControllerChanges(); // what the last controller moves did
    }
}

void MidiLearn::timerCallback()
{
    reportControllerChanges();
}
} // namespace tovrakolt
