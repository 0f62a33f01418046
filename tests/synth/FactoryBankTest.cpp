// The factory bank as a musician meets it: every sound plays cleanly (finite, never above full scale,
// audible) and is a sound of its own, and the bank reaches hosts as the processor's programs.
#include "synth/FactoryBank.h"
#include "synth/TovraKoltAudioProcessor.h"
#include "tests/helpers/Signals.h"

#include "tests/helpers/SoundFingerprint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace tovrakolt
{
namespace
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 256;

using test::Stereo;

juce::MemoryBlock stateOf (juce::AudioProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

juce::MemoryBlock embeddedBlock (int program)
{
    return { factorySounds[program].stateBlock, factorySounds[program].size };
}

// Plays the notes together at the velocity, releases them after holdSeconds and renders on to
// totalSeconds, on a processor that has just loaded the program.
Stereo play (int program, const std::vector<int>& notes, int velocity, double holdSeconds, double totalSeconds)
{
    TovraKoltAudioProcessor processor;
    processor.setCurrentProgram (program);
    processor.prepareToPlay (sampleRate, blockSize);

    const auto holdEnd = (int) (holdSeconds * sampleRate);
    const auto total = (int) (totalSeconds * sampleRate);
    Stereo out;
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int start = 0; start < total; start += blockSize)
    {
        juce::MidiBuffer midi;
        for (auto note : notes)
        {
            if (start == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity), 0);
            if (start <= holdEnd && holdEnd < start + blockSize)
                midi.addEvent (juce::MidiMessage::noteOff (1, note), holdEnd - start);
        }
        processor.processBlock (buffer, midi);
        out.left.insert (out.left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        out.right.insert (out.right.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + blockSize);
    }
    return out;
}

std::string testName (int program)
{
    std::string name;
    for (auto c : juce::String (factorySounds[program].name).toStdString())
        if (std::isalnum ((unsigned char) c))
            name += c;
    return name;
}

class BankSound : public ::testing::TestWithParam<int>
{
protected:
    juce::ScopedJuceInitialiser_GUI juce;
};

TEST_P (BankSound, isStoredExactlyAsSaveWritesIt)
{
    TovraKoltAudioProcessor processor;
    const auto block = embeddedBlock (GetParam());
    processor.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (stateOf (processor), block) << "saving the loaded sound gives other bytes";
}

// Loud corners of the keyboard: low, middle and high four-note chords and single notes at the ends,
// all at full velocity.
TEST_P (BankSound, playsFiniteAndNeverAboveFullScale)
{
    const struct
    {
        const char* what;
        std::vector<int> notes;
    } cases[] = {
        { "low chord", { 36, 40, 43, 47 } },
        { "middle chord", { 60, 64, 67, 71 } },
        { "high chord", { 84, 88, 91, 95 } },
        { "lowest note", { 24 } },
        { "highest note", { 108 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto sound = play (GetParam(), c.notes, 127, 1.0, 2.5);
        for (const auto* channel : { &sound.left, &sound.right })
        {
            EXPECT_TRUE (std::all_of (channel->begin(), channel->end(), [] (float x) { return std::isfinite (x); }));
            EXPECT_LE (test::peak (*channel), 1.0);
        }
    }
}

TEST_P (BankSound, isAudibleAcrossTheKeyboardAndVelocities)
{
    for (const auto note : { 36, 60, 84 })
        for (const auto velocity : { 40, 127 })
        {
            SCOPED_TRACE ("note " + std::to_string (note) + ", velocity " + std::to_string (velocity));
            const auto sound = play (GetParam(), { note }, velocity, 1.5, 1.5);
            // -50 dBFS over the held note, attack included: quiet pads and risers still clear it.
            EXPECT_GT (test::rms (sound.left) + test::rms (sound.right), 2.0 * 0.0032);
        }
}

INSTANTIATE_TEST_SUITE_P (Bank, BankSound, ::testing::Range (0, numFactorySounds),
                          [] (const auto& instance) { return testName (instance.param); });

// What a listener tells sounds apart by: the loudness contour, the brightness contour and the
// stereo width of the same phrase.
test::SoundFingerprint fingerprintOf (int program)
{
    // A held A3, released after 1.2 s, heard to 2.4 s, in frames of 100 ms.
    const auto sound = play (program, { 57 }, 100, 1.2, 2.4);
    const auto frame = (size_t) (0.1 * sampleRate);
    test::SoundFingerprint print;
    double mid = 0.0, side = 0.0;
    for (size_t start = 0; start + frame <= sound.left.size(); start += frame)
    {
        std::vector<float> m (frame);
        for (size_t i = 0; i < frame; ++i)
        {
            const auto l = sound.left[start + i], r = sound.right[start + i];
            m[i] = 0.5f * (l + r);
            mid += (double) m[i] * m[i];
            side += 0.25 * (double) (l - r) * (l - r);
        }
        print.levelDb.push_back (std::max (test::toDecibels (test::rms (m)), -80.0));
        print.brightness.push_back (test::brightness (m.data(), m.size()));
    }
    print.width = { std::sqrt (side / std::max (mid, 1.0e-20)) };
    return print;
}

TEST (FactoryBank, everySoundIsDistinguishableFromEveryOther)
{
    juce::ScopedJuceInitialiser_GUI juce;
    test::expectEverySoundDistinguishable (numFactorySounds, fingerprintOf, [] (int sound) { return std::string (factorySounds[sound].name); });
}

TEST (FactoryBank, startsWithInitWhichIsTheDefaultSound)
{
    juce::ScopedJuceInitialiser_GUI juce;
    TovraKoltAudioProcessor fresh;
    ASSERT_GT (numFactorySounds, 0);
    EXPECT_STREQ (factorySounds[0].name, "Init");
    EXPECT_STREQ (factorySounds[0].category, "");
    EXPECT_EQ (embeddedBlock (0), stateOf (fresh));
}

TEST (FactoryBank, namesAreUniqueAndEachCategoryIsOneRunOfTheMusiciansCategories)
{
    const std::set<std::string> categories { "Bass", "Lead", "Pad", "Keys", "Pluck", "Brass and Strings", "Effects" };
    std::set<std::string> names, finishedCategories;
    std::string previous;
    for (int program = 1; program < numFactorySounds; ++program)
    {
        const std::string name = factorySounds[program].name, category = factorySounds[program].category;
        SCOPED_TRACE (name);
        EXPECT_FALSE (name.empty());
        EXPECT_TRUE (names.insert (name).second) << "the name is used twice";
        EXPECT_EQ (categories.count (category), 1u) << category;
        if (category != previous)
        {
            EXPECT_TRUE (finishedCategories.insert (previous).second) << "category " << category << " appears in two places";
            previous = category;
        }
    }
    // Every category a musician looks for holds sounds.
    finishedCategories.insert (previous);
    for (const auto& category : categories)
        EXPECT_EQ (finishedCategories.count (category), 1u) << category;
}
} // namespace
} // namespace tovrakolt
