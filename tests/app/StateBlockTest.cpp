#include "app/StateBlock.h"
#include "fx/EffectParameters.h"
#include "fx/TovraKoltFXAudioProcessor.h"
#include "synth/SynthParameters.h"
#include "synth/TovraKoltAudioProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tovrakolt
{
namespace
{
using ProcessorFactory = std::function<std::unique_ptr<juce::AudioProcessor>()>;

struct Program
{
    std::string stateType;
    ProcessorFactory create;
    ProcessorFactory createOther; // the other program, whose blocks must be refused
    juce::StringArray addedLater; // parameters that blocks saved before them do not name
};

void PrintTo (const Program& program, std::ostream* stream) { *stream << program.stateType; }

std::unique_ptr<juce::AudioProcessor> createSynth() { return std::make_unique<TovraKoltAudioProcessor>(); }
std::unique_ptr<juce::AudioProcessor> createEffect() { return std::make_unique<TovraKoltFXAudioProcessor>(); }


using Values = std::map<juce::String, float>;

std::vector<juce::RangedAudioParameter*> parametersOf (juce::AudioProcessor& processor)
{
    std::vector<juce::RangedAudioParameter*> parameters;
    for (auto* parameter : processor.getParameters())
        parameters.push_back (dynamic_cast<juce::RangedAudioParameter*> (parameter));
    return parameters;
}

float realValue (const juce::RangedAudioParameter& parameter)
{
    return parameter.convertFrom0to1 (parameter.getValue());
}

Values valuesOf (juce::AudioProcessor& processor)
{
    Values values;
    for (auto* parameter : parametersOf (processor))
        values[parameter->paramID] = realValue (*parameter);
    return values;
}

// Gives every parameter a value far from its default (and, for choices and switches, another item).
void moveEveryParameterAwayFromDefault (juce::AudioProcessor& processor)
{
    for (auto* parameter : parametersOf (processor))
        parameter->setValueNotifyingHost (parameter->getDefaultValue() < 0.5f ? 0.8f : 0.2f);
}

void resetEveryParameter (juce::AudioProcessor& processor)
{
    for (auto* parameter : parametersOf (processor))
        parameter->setValueNotifyingHost (parameter->getDefaultValue());
}

juce::MemoryBlock stateOf (juce::AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

void load (juce::AudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}

std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& block)
{
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
}

juce::MemoryBlock blockOf (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}

std::vector<juce::String> childIds (const juce::XmlElement& xml)
{
    std::vector<juce::String> ids;
    for (auto* child : xml.getChildIterator())
        ids.push_back (child->getStringAttribute ("id"));
    return ids;
}

juce::XmlElement* childWithId (juce::XmlElement& xml, const juce::String& id)
{
    return xml.getChildByAttribute ("id", id);
}

std::int32_t lengthField (const juce::MemoryBlock& block)
{
    return static_cast<std::int32_t> (juce::ByteOrder::littleEndianInt (static_cast<const char*> (block.getData()) + 4));
}

juce::MemoryBlock withLengthField (juce::MemoryBlock block, std::int32_t length)
{
    auto* bytes = static_cast<unsigned char*> (block.getData());
    for (int i = 0; i < 4; ++i)
        bytes[4 + i] = static_cast<unsigned char> ((static_cast<std::uint32_t> (length) >> (8 * i)) & 0xffu);
    return block;
}

juce::MemoryBlock firstBytes (const juce::MemoryBlock& block, std::size_t count)
{
    return juce::MemoryBlock (block.getData(), std::min (count, block.getSize()));
}

juce::MemoryBlock withByteChanged (juce::MemoryBlock block, std::size_t index)
{
    block[index] = static_cast<char> (block[index] ^ 0x20);
    return block;
}

juce::MemoryBlock blockWithText (const std::string& text)
{
    juce::MemoryOutputStream out;
    out.write ("VC2!", 4);
    out.writeInt (static_cast<int> (text.size()));
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

std::string element (const std::string& tag, const std::string& content)
{
    return "<" + tag + ">" + content + "</" + tag + ">";
}

class StateBlockTest : public ::testing::TestWithParam<Program>
{
protected:
    void SetUp() override
    {
        processor = GetParam().create();
        defaults = valuesOf (*processor);

        moveEveryParameterAwayFromDefault (*processor);
        savedValues = valuesOf (*processor);
        savedBlock = stateOf (*processor);
        resetEveryParameter (*processor);
    }

    void expectValues (const Values& expected)
    {
        const auto actual = valuesOf (*processor);
        ASSERT_EQ (actual.size(), expected.size());
        for (auto* parameter : parametersOf (*processor))
        {
            const auto& range = parameter->getNormalisableRange();
            EXPECT_NEAR (actual.at (parameter->paramID), expected.at (parameter->paramID),
                         1.0e-6f * (range.end - range.start))
                << parameter->paramID;
        }
    }

    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        return *dynamic_cast<juce::RangedAudioParameter*> (processor->getParameters()[indexOf (id)]);
    }

    int indexOf (const juce::String& id)
    {
        const auto parameters = parametersOf (*processor);
        const auto found = std::find_if (parameters.begin(), parameters.end(), [&] (auto* p) { return p->paramID == id; });
        return static_cast<int> (found - parameters.begin());
    }

    // The saved block with every "value" attribute set to the given text.
    juce::MemoryBlock savedBlockWithEveryValue (const char* stored)
    {
        auto xml = xmlOf (savedBlock);
        for (auto* child : xml->getChildIterator())
            child->setAttribute ("value", stored);
        return blockOf (*xml);
    }

    // The first float parameter in the saved tree's order, for cases that need values between items.
    juce::String firstFloatParameterId()
    {
        for (const auto& id : childIds (*xmlOf (savedBlock)))
            if (dynamic_cast<juce::AudioParameterFloat*> (&parameter (id)) != nullptr)
                return id;
        return {};
    }

    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<juce::AudioProcessor> processor;
    Values defaults, savedValues;
    juce::MemoryBlock savedBlock;
};

TEST_P (StateBlockTest, loadingASavedBlockRestoresEveryParameter)
{
    ASSERT_NE (savedValues, defaults);
    load (*processor, savedBlock);
    expectValues (savedValues);
}

TEST_P (StateBlockTest, savedBlockRestoresEveryParameterOfANewProcessor)
{
    auto fresh = GetParam().create();
    load (*fresh, savedBlock);
    processor = std::move (fresh);
    expectValues (savedValues);
}

TEST_P (StateBlockTest, malformedAndForeignBlocksChangeNoParameter)
{
    auto other = GetParam().createOther();
    moveEveryParameterAwayFromDefault (*other); // so that its shared parameters would change ours
    const auto otherBlock = stateOf (*other);

    auto renamedRoot = [&] (const char* name)
    {
        auto xml = xmlOf (savedBlock);
        xml->setTagName (name);
        return blockOf (*xml);
    };
    const auto textLength = static_cast<std::int32_t> (savedBlock.getSize() - 9);

    const std::vector<std::pair<std::string, juce::MemoryBlock>> blocks {
        { "empty", {} },
        { "first 4 bytes", firstBytes (savedBlock, 4) },
        { "exactly 8 bytes", firstBytes (savedBlock, 8) },
        { "magic byte 0 changed", withByteChanged (savedBlock, 0) },
        { "magic byte 1 changed", withByteChanged (savedBlock, 1) },
        { "magic byte 2 changed", withByteChanged (savedBlock, 2) },
        { "magic byte 3 changed", withByteChanged (savedBlock, 3) },
        { "length 0", withLengthField (savedBlock, 0) },
        { "length -1", withLengthField (savedBlock, -1) },
        { "length most negative", withLengthField (savedBlock, std::numeric_limits<std::int32_t>::min()) },
        { "text cut in the middle", withLengthField (firstBytes (savedBlock, 8 + savedBlock.getSize() / 2), textLength) },
        { "not XML", blockWithText ("drive=1 f_cut=20") },
        { "unclosed root", blockWithText ("<" + GetParam().stateType + "><PARAM id=\"drive\" value=\"1\"/>") },
        { "text that is not UTF-8", blockWithText (element (GetParam().stateType, "<PARAM id=\"drive\" value=\"1\xe1\x41\x41\"/>")) },
        { "text ending inside a UTF-8 sequence", blockWithText (element (GetParam().stateType, "<PARAM id=\"drive\" value=\"1\"/>") + "\xf0\x9f") },
        { "an attribute given twice", blockWithText (element (GetParam().stateType, "<PARAM id=\"drive\" value=\"1\" value=\"0.5\"/>")) },
        { "an id given twice", blockWithText (element (GetParam().stateType, "<PARAM id=\"drive\" id=\"f_cut\" value=\"1\"/>")) },
        { "the other program's block", otherBlock },
        { "another root element", renamedRoot ("PROPERTIES") },
        { "root named like the type plus a suffix", renamedRoot ((GetParam().stateType + "2").c_str()) },
        { "raw XML without the header", juce::MemoryBlock (static_cast<const char*> (savedBlock.getData()) + 8,
                                                           savedBlock.getSize() - 8) },
    };

    for (const auto& [description, block] : blocks)
    {
        SCOPED_TRACE (description);
        load (*processor, block);
        expectValues (defaults);
        resetEveryParameter (*processor);
    }
}

TEST_P (StateBlockTest, toleratedVariationsOfABlockAreApplied)
{
    auto renamedRoot = [&] (const juce::String& name)
    {
        auto xml = xmlOf (savedBlock);
        xml->setTagName (name);
        return blockOf (*xml);
    };
    const auto withoutFinalZero = firstBytes (savedBlock, savedBlock.getSize() - 1);

    const std::vector<std::pair<std::string, juce::MemoryBlock>> blocks {
        { "root in lower case", renamedRoot (juce::String (GetParam().stateType).toLowerCase()) },
        { "root in upper case", renamedRoot (juce::String (GetParam().stateType).toUpperCase()) },
        { "length field larger than the data", withLengthField (savedBlock, lengthField (savedBlock) + 1000) },
        { "no final zero byte", withoutFinalZero },
        { "no final zero and a huge length field", withLengthField (withoutFinalZero, std::numeric_limits<std::int32_t>::max()) },
    };

    for (const auto& [description, block] : blocks)
    {
        SCOPED_TRACE (description);
        resetEveryParameter (*processor);
        load (*processor, block);
        expectValues (savedValues);
    }
}

TEST_P (StateBlockTest, blockIsMagicTextLengthOneLineOfXmlAndZeroByte)
{
    const auto& type = GetParam().stateType;
    auto checkBlock = [&] (const juce::MemoryBlock& block)
    {
        const auto* bytes = static_cast<const char*> (block.getData());
        ASSERT_GT (block.getSize(), 9u);

        EXPECT_EQ (std::string (bytes, 4), "VC2!");
        EXPECT_EQ (lengthField (block), static_cast<std::int32_t> (block.getSize() - 9));
        EXPECT_EQ (bytes[block.getSize() - 1], 0);

        const std::string text (bytes + 8, block.getSize() - 9);
        EXPECT_EQ (text.find ('\0'), std::string::npos);
        EXPECT_EQ (text.find_first_of ("\r\n\t"), std::string::npos);
        EXPECT_EQ (text.rfind ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <" + type + "><PARAM id=\"", 0), 0u) << text;
        EXPECT_EQ (text.substr (text.size() - type.size() - 3), "</" + type + ">");
    };

    SCOPED_TRACE ("defaults");
    checkBlock (stateOf (*processor));
    SCOPED_TRACE ("after a load");
    load (*processor, savedBlock);
    checkBlock (stateOf (*processor));
}

TEST_P (StateBlockTest, freshProcessorWritesOneParamChildPerParameterInAscendingIdOrder)
{
    auto fresh = GetParam().create();
    const auto xml = xmlOf (stateOf (*fresh));
    ASSERT_NE (xml, nullptr);

    EXPECT_EQ (xml->getTagName(), juce::String (GetParam().stateType));
    EXPECT_EQ (xml->getNumAttributes(), 0);
    ASSERT_EQ (xml->getNumChildElements(), fresh->getParameters().size());

    std::vector<std::string> ids;
    for (auto* child : xml->getChildIterator())
    {
        SCOPED_TRACE (child->toString().toStdString());
        EXPECT_EQ (child->getTagName(), "PARAM");
        ASSERT_EQ (child->getNumAttributes(), 2);
        EXPECT_EQ (child->getAttributeName (0), "id");
        EXPECT_EQ (child->getAttributeName (1), "value");
        ids.push_back (child->getStringAttribute ("id").toStdString());
    }
    EXPECT_TRUE (std::is_sorted (ids.begin(), ids.end())); // byte order: "a_att" before "a_dec"

    for (auto* parameter : parametersOf (*fresh))
        EXPECT_FLOAT_EQ (static_cast<float> (childWithId (*xml, parameter->paramID)->getDoubleAttribute ("value")),
                         realValue (*parameter))
            << parameter->paramID;
}

TEST_P (StateBlockTest, afterALoadTheChildrenKeepTheLoadedOrder)
{
    auto xml = xmlOf (savedBlock);
    auto ids = childIds (*xml);
    std::vector<std::unique_ptr<juce::XmlElement>> children;
    while (auto* child = xml->getFirstChildElement())
    {
        children.emplace_back (new juce::XmlElement (*child));
        xml->removeChildElement (child, true);
    }
    std::reverse (children.begin(), children.end());
    std::reverse (ids.begin(), ids.end());
    for (auto& child : children)
        xml->addChildElement (child.release());

    load (*processor, blockOf (*xml));

    expectValues (savedValues);
    EXPECT_EQ (childIds (*xmlOf (stateOf (*processor))), ids);
}

TEST_P (StateBlockTest, askingTwiceWithoutAChangeGivesIdenticalBytes)
{
    EXPECT_EQ (stateOf (*processor), stateOf (*processor));

    load (*processor, savedBlock);
    const auto afterLoad = stateOf (*processor);
    EXPECT_EQ (afterLoad, stateOf (*processor));
    EXPECT_EQ (afterLoad, savedBlock);
}

TEST_P (StateBlockTest, missingParameterKeepsItsValueAndGetsParamChildAtTheEnd)
{
    const auto missingId = firstFloatParameterId();
    ASSERT_TRUE (missingId.isNotEmpty());
    auto& missing = parameter (missingId);

    auto xml = xmlOf (savedBlock);
    xml->removeChildElement (childWithId (*xml, missingId), true);

    // A third value, neither the default nor the saved one.
    const auto between = 0.5f * (missing.getDefaultValue() + missing.convertTo0to1 (savedValues[missingId]));
    missing.setValueNotifyingHost (between);
    auto expected = savedValues;
    expected[missingId] = realValue (missing);

    load (*processor, blockOf (*xml));

    expectValues (expected);
    const auto state = xmlOf (stateOf (*processor));
    EXPECT_EQ (state->getNumChildElements(), processor->getParameters().size());
    const auto* appended = state->getChildElement (state->getNumChildElements() - 1);
    EXPECT_EQ (appended->getStringAttribute ("id"), missingId);
    EXPECT_FLOAT_EQ (static_cast<float> (appended->getDoubleAttribute ("value")), expected[missingId]);
}

TEST_P (StateBlockTest, parametersAddedLaterTakeTheirDefaultsFromABlockSavedBeforeThem)
{
    const auto& addedLater = GetParam().addedLater;
    if (addedLater.isEmpty())
        GTEST_SKIP() << "the program has no parameters added after its first release";

    // The block as the program wrote it before those parameters existed...
    auto xml = xmlOf (savedBlock);
    for (const auto& id : addedLater)
        xml->removeChildElement (childWithId (*xml, id), true);

    // ...loaded after another sound, whose values are neither the saved ones nor the defaults.
    for (auto* parameter : parametersOf (*processor))
        parameter->setValueNotifyingHost (0.37f);
    load (*processor, blockOf (*xml));

    auto expected = savedValues;
    for (const auto& id : addedLater)
    {
        EXPECT_NE (savedValues[id], defaults[id]) << id;
        expected[id] = defaults[id];
    }
    expectValues (expected);
}

TEST_P (StateBlockTest, paramChildWithoutValueResetsItsParameterToDefault)
{
    load (*processor, savedBlock);

    auto xml = xmlOf (savedBlock);
    for (auto* child : xml->getChildIterator())
        if (child->getStringAttribute ("id") == "f_cut" || child->getStringAttribute ("id") == "drive")
            child->removeAttribute ("value");

    load (*processor, blockOf (*xml));

    auto expected = savedValues;
    expected["f_cut"] = defaults["f_cut"];
    expected["drive"] = defaults["drive"];
    expectValues (expected);
}

TEST_P (StateBlockTest, storedValuesOutsideTheRangeAreClamped)
{
    for (const auto& [stored, normalisedEnd] : { std::pair { "1e9", 1.0f }, std::pair { "-1e9", 0.0f } })
    {
        SCOPED_TRACE (stored);
        load (*processor, savedBlockWithEveryValue (stored));

        Values expected;
        for (auto* p : parametersOf (*processor))
            expected[p->paramID] = p->convertFrom0to1 (normalisedEnd);
        expectValues (expected);
    }
}

// What a non-finite stored value turns into: the value the parameter had before the load, or an end
// of its range.
enum class NonFiniteOutcome
{
    keepsCurrentValue,
    rangeEnd,
    rangeStart,
};

TEST_P (StateBlockTest, nonFiniteStoredValuesKeepTheCurrentValueOrClampToARangeEnd)
{
    const std::pair<const char*, NonFiniteOutcome> cases[] = {
        { "nan", NonFiniteOutcome::keepsCurrentValue },
        { "-NaN", NonFiniteOutcome::keepsCurrentValue },
        { " nan ", NonFiniteOutcome::keepsCurrentValue },
        { "inf", NonFiniteOutcome::rangeEnd },
        { "+Infinity", NonFiniteOutcome::rangeEnd },
        { "1e39", NonFiniteOutcome::rangeEnd }, // finite as text, infinite as a float
        { "-inf", NonFiniteOutcome::rangeStart },
        { "-1e300", NonFiniteOutcome::rangeStart },
    };

    for (const auto& [stored, outcome] : cases)
    {
        SCOPED_TRACE (stored);
        load (*processor, savedBlock);
        load (*processor, savedBlockWithEveryValue (stored));

        Values expected;
        for (auto* p : parametersOf (*processor))
            expected[p->paramID] = outcome == NonFiniteOutcome::keepsCurrentValue ? savedValues.at (p->paramID)
                                   : p->convertFrom0to1 (outcome == NonFiniteOutcome::rangeEnd ? 1.0f : 0.0f);
        expectValues (expected);

        // Saved again, the state holds the values in effect, never the non-finite text.
        const auto saved = xmlOf (stateOf (*processor));
        for (auto* child : saved->getChildIterator())
            EXPECT_TRUE (std::isfinite (static_cast<float> (child->getDoubleAttribute ("value"))))
                << child->getStringAttribute ("id") << "=" << child->getStringAttribute ("value");
    }
}

TEST_P (StateBlockTest, nonFiniteValueInAChildOfAnotherTypeIsIgnoredToo)
{
    load (*processor, savedBlock);
    auto xml = xmlOf (savedBlock);
    auto* stray = xml->createNewChildElement ("SOMETHING");
    stray->setAttribute ("id", "f_cut");
    stray->setAttribute ("value", "nan");

    load (*processor, blockOf (*xml));
    expectValues (savedValues);
}

TEST_P (StateBlockTest, afterLoadingNonFiniteValuesTheProcessorSoundsFinite)
{
    load (*processor, savedBlockWithEveryValue ("nan"));

    constexpr int blockSize = 256;
    processor->setRateAndBufferSizeDetails (48000.0, blockSize);
    processor->prepareToPlay (48000.0, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    float peak = 0.0f;
    for (int block = 0; block < 40; ++block)
    {
        juce::MidiBuffer midi;
        if (block == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 57, 1.0f), 0);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (channel, i, 0.5f * std::sin (0.05f * static_cast<float> (block * blockSize + i)));
        processor->processBlock (buffer, midi);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
            {
                ASSERT_TRUE (std::isfinite (buffer.getSample (channel, i))) << "block " << block << ", sample " << i;
                peak = std::max (peak, std::abs (buffer.getSample (channel, i)));
            }
    }
    processor->releaseResources();
    EXPECT_GT (peak, 0.01f) << "the loaded sound is heard";
}

TEST_P (StateBlockTest, storedIndexBetweenTwoItemsSnapsToNearestItem)
{
    int discreteParameters = 0;
    for (const auto& [stored, item] : { std::pair { "0.3", 0.0f }, std::pair { "0.7", 1.0f }, std::pair { "1.4", 1.0f } })
    {
        SCOPED_TRACE (stored);
        auto xml = xmlOf (savedBlock);
        discreteParameters = 0;
        for (auto* p : parametersOf (*processor))
        {
            if (dynamic_cast<juce::AudioParameterFloat*> (p) != nullptr)
                continue;
            ++discreteParameters;
            childWithId (*xml, p->paramID)->setAttribute ("value", stored);
        }

        load (*processor, blockOf (*xml));

        for (auto* p : parametersOf (*processor))
        {
            if (dynamic_cast<juce::AudioParameterFloat*> (p) == nullptr)
            {
                EXPECT_EQ (realValue (*p), item) << p->paramID;
            }
        }
    }
    EXPECT_GT (discreteParameters, 0);
}

TEST_P (StateBlockTest, whatTheProgramDoesNotKnowIsDroppedOnLoading)
{
    auto xml = xmlOf (savedBlock);
    xml->setAttribute ("comment", "dropped");
    xml->createNewChildElement ("NOTE")->setAttribute ("text", "hello");
    auto* unknown = xml->createNewChildElement ("PARAM");
    unknown->setAttribute ("id", "no_such_parameter");
    unknown->setAttribute ("value", 3);
    auto* cutoff = childWithId (*xml, "f_cut");
    cutoff->setAttribute ("colour", "red");
    cutoff->createNewChildElement ("INSIDE")->createNewChildElement ("DEEPER");
    auto* earlier = new juce::XmlElement ("PARAM"); // an earlier child naming a parameter, overridden by the saved one
    earlier->setAttribute ("id", "drive");
    earlier->setAttribute ("value", 0.5);
    xml->prependChildElement (earlier);
    for (int i = 0; i < 1000; ++i)
        xml->createNewChildElement ("JUNK")->setAttribute ("n", i);

    load (*processor, blockOf (*xml));
    expectValues (savedValues);

    // Saved again: exactly what a processor with these values saves.
    EXPECT_EQ (stateOf (*processor), savedBlock);
}

// A block whose XML nests its elements `depth` levels deep, the root counting as one: a saved
// state with a chain of elements under its first child.
juce::MemoryBlock blockNestedTo (const juce::MemoryBlock& saved, int depth)
{
    auto text = xmlOf (saved)->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()).toStdString();
    std::string chain;
    chain.reserve (static_cast<std::size_t> (depth) * 7);
    for (int level = 2; level <= depth; ++level)
        chain += "<N>";
    for (int level = 2; level <= depth; ++level)
        chain += "</N>";
    text.insert (text.find ('>') + 1, chain);
    return blockWithText (text);
}

TEST_P (StateBlockTest, blocksNestedDeeperThanAStateAreRefusedBeforeParsing)
{
    const struct
    {
        int depth;
        bool applied;
    } cases[] = { { 16, true }, { 17, false }, { 30000, false }, { 100000, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("nested " + std::to_string (c.depth) + " levels");
        resetEveryParameter (*processor);
        const auto block = blockNestedTo (savedBlock, c.depth);
        ASSERT_LT (block.getSize(), static_cast<std::size_t> (maxStateBlockBytes));
        load (*processor, block);
        expectValues (c.applied ? savedValues : defaults);
    }
}

TEST_P (StateBlockTest, aDocumentTypeDefinitionIsRefused)
{
    // Its entity would turn into a PARAM element in JUCE's parser.
    const auto type = GetParam().stateType;
    const auto text = "<!DOCTYPE " + type + " [<!ENTITY e \"<PARAM id='drive' value='1'/>\">]><" + type + ">&e;</" + type + ">";
    load (*processor, blockWithText (text));
    expectValues (defaults);
}

TEST_P (StateBlockTest, blocksLargerThanTheLimitAreRefused)
{
    // The saved state with one attribute filled up to make the block the given size.
    const auto blockOfSize = [&] (std::size_t size)
    {
        auto xml = xmlOf (savedBlock);
        xml->setAttribute ("pad", "");
        const auto padding = size - blockOf (*xml).getSize();
        xml->setAttribute ("pad", juce::String::repeatedString ("x", static_cast<int> (padding)));
        auto block = blockOf (*xml);
        EXPECT_EQ (block.getSize(), size);
        return block;
    };

    load (*processor, blockOfSize (static_cast<std::size_t> (maxStateBlockBytes)));
    expectValues (savedValues);

    resetEveryParameter (*processor);
    load (*processor, blockOfSize (static_cast<std::size_t> (maxStateBlockBytes) + 1));
    expectValues (defaults);
}

TEST_P (StateBlockTest, lastOfSeveralChildrenNamingAParameterWins)
{
    auto xml = xmlOf (savedBlock);
    auto* duplicate = xml->createNewChildElement ("PARAM");
    duplicate->setAttribute ("id", "f_cut");
    duplicate->setAttribute ("value", 440.0);

    load (*processor, blockOf (*xml));

    auto expected = savedValues;
    expected["f_cut"] = 440.0f;
    expectValues (expected);
}

INSTANTIATE_TEST_SUITE_P (BothPrograms, StateBlockTest,
                          ::testing::Values (Program { "TovraKolt", createSynth, createEffect,
                                                       idsDefaultedWhenAbsent (synthParameterTable) },
                                             Program { "TovraKoltFX", createEffect, createSynth,
                                                       idsDefaultedWhenAbsent (effectParameterTable) }),
                          [] (const auto& instance) { return instance.param.stateType; });
} // namespace
} // namespace tovrakolt
