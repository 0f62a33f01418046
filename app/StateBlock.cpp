#include "app/StateBlock.h"

#include "app/MidiLearn.h"
#include "app/XmlText.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tovrakolt
{
namespace
{
const juce::Identifier idProperty ("id"), valueProperty ("value"), paramType ("PARAM");

// A loaded state keeps only what the parameter tree reads back, so that nothing else is stored
// again by every later save: under a root of the program's own type, the PARAM children that name
// a parameter (of several naming one, the last, which is the one the parameter tree would connect),
// in their loaded order. The other parts of a state (the mappings, the synthesizer's tuning) are
// read from the block by their owners. A new tree is built rather than the rest removed, which
// would take time quadratic in the number of children.
juce::ValueTree knownPartOf (juce::AudioProcessorValueTreeState& parameters, const juce::ValueTree& loaded)
{
    std::map<juce::String, int> lastChildOfParameter;
    for (int i = 0; i < loaded.getNumChildren(); ++i)
    {
        const auto child = loaded.getChild (i);
        const auto id = child[idProperty].toString();
        if (child.hasType (paramType) && parameters.getParameter (id) != nullptr)
            lastChildOfParameter[id] = i;
    }

    juce::ValueTree known (parameters.state.getType());
    for (int i = 0; i < loaded.getNumChildren(); ++i)
    {
        const auto child = loaded.getChild (i);
        const auto last = lastChildOfParameter.find (child[idProperty].toString());
        const auto isParameter = child.hasType (paramType) && last != lastChildOfParameter.end() && last->second == i;
        if (isParameter)
            known.appendChild (child.createCopy(), nullptr);
    }
    return known;
}

// Of a PARAM child only its parameter's "id" and "value" are read; anything else it carries goes.
void keepOnlyIdAndValueOfParameters (juce::ValueTree& tree)
{
    for (auto child : tree)
    {
        if (! child.hasType (paramType))
            continue;
        child.removeAllChildren (nullptr);
        for (int i = child.getNumProperties(); --i >= 0;)
            if (const auto name = child.getPropertyName (i); name != idProperty && name != valueProperty)
                child.removeProperty (name, nullptr);
    }
}

// The parameter tree hands a child's "value" to its parameter as it reads it, as a float. A NaN
// would pass the range clamp and reach the sound engines, so it is replaced by the parameter's
// current value, as if the child carried none of its own; an infinity is clamped to the end of the
// range it points at, as a large finite value is. Every child counts, whatever its type, because
// the parameter tree connects any child whose "id" names a parameter.
void replaceNonFiniteValues (juce::AudioProcessorValueTreeState& parameters, juce::ValueTree& tree)
{
    for (auto child : tree)
    {
        auto* parameter = parameters.getParameter (child.getProperty (idProperty).toString());
        if (parameter == nullptr || ! child.hasProperty (valueProperty))
            continue;

        const auto stored = static_cast<float> (child.getProperty (valueProperty));
        if (std::isnan (stored))
            child.setProperty (valueProperty, parameters.getRawParameterValue (parameter->paramID)->load(), nullptr);
        else if (std::isinf (stored))
        {
            const auto& range = parameter->getNormalisableRange();
            child.setProperty (valueProperty, stored > 0.0f ? range.end : range.start, nullptr);
        }
    }
}

// XML allows an attribute only once in an element, but JUCE's parser keeps every copy: the parameter
// tree would then read the first "value" or "id" while a saved state keeps the last, so saving and
// loading again would change the sound. Such a tree is refused like any other bad XML.
bool hasRepeatedProperty (const juce::ValueTree& root)
{
    std::vector<juce::ValueTree> pending { root };
    std::vector<const void*> names; // pooled identifiers: equal names share one address
    while (! pending.empty())
    {
        const auto tree = pending.back();
        pending.pop_back();
        names.clear();
        for (int i = 0; i < tree.getNumProperties(); ++i)
            names.push_back (tree.getPropertyName (i).getCharPointer().getAddress());
        std::sort (names.begin(), names.end());
        if (std::adjacent_find (names.begin(), names.end()) != names.end())
            return true;
        for (const auto& child : tree)
            pending.push_back (child);
    }
    return false;
}

// The parameter tree connects each parameter to the loaded child whose "id" names it. For a
// parameter the loaded tree lacks it appends a child carrying only the "id", and adding a child
// without "value" resets the parameter to its default. A stored state that lacks a parameter must
// leave it as it is, so such children are appended beforehand, carrying the current value; or the
// default, for a parameter that is newer than the state.
void appendChildrenForMissingParameters (juce::AudioProcessorValueTreeState& parameters, juce::ValueTree& tree,
                                         const juce::StringArray& defaultedWhenAbsent)
{
    juce::StringArray missingIds;
    for (auto* parameter : parameters.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (! tree.getChildWithProperty (idProperty, ranged->paramID).isValid())
                missingIds.add (ranged->paramID);

    // In the order the parameter tree itself appends them: by ID, character by character.
    std::sort (missingIds.begin(), missingIds.end(), [] (const juce::String& a, const juce::String& b)
               { return a.compare (b) < 0; });

    for (const auto& id : missingIds)
    {
        const auto* parameter = parameters.getParameter (id);
        const auto value = defaultedWhenAbsent.contains (id) ? parameter->convertFrom0to1 (parameter->getDefaultValue())
                                                             : parameters.getRawParameterValue (id)->load();
        juce::ValueTree child (paramType);
        child.setProperty (idProperty, id, nullptr);
        child.setProperty (valueProperty, value, nullptr);
        tree.appendChild (child, nullptr);
    }
}

// A skewed range turns a plain value into a normalised one and back with rounding, so a parameter
// loaded from a state lands a few float steps away from the stored value, and the state saved next
// would no longer match the one loaded. After loading, such a parameter is given the stored value
// exactly, both as the value the engine reads and in the tree that is saved next.
using StoredValues = std::vector<std::pair<juce::String, float>>;

StoredValues storedValues (juce::AudioProcessorValueTreeState& parameters, const juce::ValueTree& tree)
{
    StoredValues values;
    for (const auto& child : tree)
    {
        const auto id = child[idProperty].toString();
        if (parameters.getParameter (id) != nullptr && child.hasProperty (valueProperty))
            values.emplace_back (id, static_cast<float> (static_cast<double> (child[valueProperty])));
    }
    return values;
}

void settleOnStoredValues (juce::AudioProcessorValueTreeState& parameters, const StoredValues& values)
{
    for (const auto& [id, stored] : values)
    {
        auto* current = parameters.getRawParameterValue (id);
        const float loaded = current->load();
        // Only rounding: a value clamped into the range or snapped to an item stays as loaded.
        if (loaded == stored || std::abs (loaded - stored) > std::abs (stored) * 1.0e-6f)
            continue;
        current->store (stored);
        parameters.state.getChildWithProperty (idProperty, id).setProperty (valueProperty, stored, nullptr);
    }
}

// The mappings are the player's and live in MidiLearn; the parameter tree never holds them.
std::unique_ptr<juce::XmlElement> takePlayerSetup (juce::XmlElement& root)
{
    std::unique_ptr<juce::XmlElement> first;
    while (auto* element = root.getChildByName (midiLearnElementType))
    {
        root.removeChildElement (element, false);
        if (first == nullptr)
            first.reset (element);
        else
            delete element;
    }
    return first;
}
} // namespace

void writeStateBlock (juce::AudioProcessorValueTreeState& parameters, juce::MemoryBlock& destination,
                      const MidiLearn* mappings, std::unique_ptr<juce::XmlElement> soundElement)
{
    const auto state = parameters.copyState();
    if (const auto xml = state.createXml())
    {
        if (soundElement != nullptr)
            xml->addChildElement (soundElement.release());
        if (mappings != nullptr)
            if (auto element = mappings->createXml())
                xml->addChildElement (element.release());
        juce::AudioProcessor::copyXmlToBinary (*xml, destination);
    }
}

std::unique_ptr<juce::XmlElement> xmlFromStateBlock (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8 || sizeInBytes > maxStateBlockBytes
        || std::memcmp (data, "VC2!", 4) != 0)
        return nullptr;

    const auto textLength = static_cast<int> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4)));
    if (textLength <= 0)
        return nullptr;
    return parseOutsideXml (static_cast<const char*> (data) + 8, static_cast<std::size_t> (std::min (sizeInBytes - 8, textLength)));
}

bool readStateBlock (juce::AudioProcessorValueTreeState& parameters, const void* data, int sizeInBytes,
                     MidiLearn* mappings, const juce::StringArray& defaultedWhenAbsent)
{
    const auto xml = xmlFromStateBlock (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType()))
        return false;

    const auto playerSetup = takePlayerSetup (*xml);
    auto tree = knownPartOf (parameters, juce::ValueTree::fromXml (*xml));
    if (hasRepeatedProperty (tree))
        return false;
    keepOnlyIdAndValueOfParameters (tree);
    replaceNonFiniteValues (parameters, tree);
    appendChildrenForMissingParameters (parameters, tree, defaultedWhenAbsent);
    // Read before the parameter tree writes its own (rounded) values into the loaded children.
    const auto stored = storedValues (parameters, tree);
    parameters.replaceState (tree);
    settleOnStoredValues (parameters, stored);

    if (mappings != nullptr && playerSetup != nullptr)
        mappings->restoreFromXml (*playerSetup);
    return true;
}

juce::String whyNotAStateOf (juce::AudioProcessor& processor, const void* data, int sizeInBytes)
{
    const auto xml = xmlFromStateBlock (data, sizeInBytes);
    if (xml == nullptr)
        return "is not a saved sound or state";

    const auto ownState = soundStateOf (processor);
    const auto own = xmlFromStateBlock (ownState.getData(), static_cast<int> (ownState.getSize()));
    if (own != nullptr && ! xml->hasTagName (own->getTagName()))
        return "is a sound of " + xml->getTagName() + ", not of " + own->getTagName();
    if (hasRepeatedProperty (juce::ValueTree::fromXml (*xml)))
        return "names an attribute twice in one element";
    return {};
}

juce::MemoryBlock withoutPlayerSetup (const juce::MemoryBlock& state)
{
    const auto xml = xmlFromStateBlock (state.getData(), static_cast<int> (state.getSize()));
    if (xml == nullptr || xml->getChildByName (midiLearnElementType) == nullptr)
        return state;

    takePlayerSetup (*xml);
    juce::MemoryBlock sound;
    juce::AudioProcessor::copyXmlToBinary (*xml, sound);
    return sound;
}

juce::MemoryBlock soundStateOf (juce::AudioProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return withoutPlayerSetup (state);
}

void loadSound (juce::AudioProcessor& processor, const juce::MemoryBlock& state)
{
    const auto sound = withoutPlayerSetup (state);
    processor.setStateInformation (sound.getData(), static_cast<int> (sound.getSize()));
}

juce::Result readStateFile (const juce::File& file, juce::MemoryBlock& destination)
{
    const auto path = file.getFullPathName();
    const auto failure = [&] (const juce::String& why) { return juce::Result::fail (path + " " + why); };

    // Opened without waiting for a writer, in case a FIFO took the file's place after it was chosen.
    int descriptor = -1;
    while ((descriptor = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) < 0)
        if (errno != EINTR)
            return failure ("cannot be opened: " + juce::String::fromUTF8 (std::strerror (errno)));
    const std::unique_ptr<int, void (*) (int*)> closer (&descriptor, [] (int* open) { ::close (*open); });

    struct stat status {};
    if (::fstat (descriptor, &status) != 0 || ! S_ISREG (status.st_mode))
        return failure ("is not a regular file (a folder, FIFO or device is never read as a sound)");
    const auto tooLarge = "is larger than " + juce::String (maxStateBlockBytes / 1024) + " KB, too large for a saved sound";
    if (status.st_size > maxStateBlockBytes)
        return failure (tooLarge);

    // Some files (those of /proc) report no size, so the reading goes on until the end or the limit.
    juce::MemoryBlock bytes;
    char chunk[65536];
    for (;;)
    {
        const auto count = ::read (descriptor, chunk, sizeof (chunk));
        if (count == 0)
            break;
        if (count < 0 && errno != EINTR)
            return failure ("cannot be read: " + juce::String::fromUTF8 (std::strerror (errno)));
        if (count > 0)
            bytes.append (chunk, static_cast<std::size_t> (count));
        if (bytes.getSize() > static_cast<std::size_t> (maxStateBlockBytes))
            return failure (tooLarge);
    }

    destination = std::move (bytes);
    return juce::Result::ok();
}
} // namespace tovrakolt
