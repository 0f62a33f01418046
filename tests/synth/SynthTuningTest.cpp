/*
 * Loads Scala files into synthesizers, plays MIDI notes through them and checks the sound and the
 * saved data that come out. tuningOf reads the files, loadTuning hands the result to the
 * processor, play renders block by block and pitchOf turns the samples into hertz, with 0 for
 * exact silence. The pitch checks need a plain sine patch and a previous note that has died away,
 * because held notes and release tails live on in the synthesizer from one play call to the next.
 * Other checks compare two renderings or two saved states for exact equality.
 */
#include "app/ParameterIds.h"
#include "synth/Presets.h"
#include "synth/TovraKoltAudioProcessor.h"
#include "synth/TuningFromFiles.h"
#include "tests/helpers/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <vector>

// Scala tunings measured on the synthesizer's output: the pitch of each key, the keys that stay
// silent, equal temperament kept exactly, the change of tuning while notes sound, and the tuning
// carried by states and preset files.
namespace tovrakolt
{
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int noteLength = 24000; // half a second

// The build defines the macro, which has to be an absolute directory because juce::File works with
// absolute paths.
juce::File fixture (const char* name)
{
    return juce::File (TOVRAKOLT_TUNING_FIXTURES).getChildFile (name);
}

// A file that cannot be read is recorded as a failure and an empty tuning is returned, so the
// calling test runs on. ADD_FAILURE is used because the ASSERT macros need a function that returns
// void.
TovraKoltAudioProcessor::NamedTuning tuningOf (const char* scale, const char* map = nullptr)
{
    auto tuning = readTuningFiles (fixture (scale), map != nullptr ? std::optional (fixture (map)) : std::nullopt);
    if (const auto* error = std::get_if<TuningError> (&tuning))
    {
        ADD_FAILURE() << error->message();
        return {};
    }
    return std::get<TovraKoltAudioProcessor::NamedTuning> (std::move (tuning));
}

// Signed distance, 1200 to the octave: 330 Hz lies about 1.96 cents above 329.6276 Hz. A silent
// key measured as 0 Hz gives minus infinity, so it fails a nearness check instead of slipping
// through.
double cents (double hz, double referenceHz) { return 1200.0 * std::log2 (hz / referenceHz); }

// The pitch measurement of a plain sine is good to a hundredth of a cent.
constexpr double maxCentsOff = 0.1;

// The sample position counts from the start of the play call that receives the note, not from the
// synthesizer's first block.
struct Note
{
    int sample;
    int key;
    bool on;
};

// The synthesizer keeps its default sound here; tests that measure pitch call usePlainSine on it
// afterwards.
std::unique_ptr<TovraKoltAudioProcessor> preparedSynth()
{
    auto synth = std::make_unique<TovraKoltAudioProcessor>();
    synth->prepareToPlay (sampleRate, blockSize);
    return synth;
}

// Takes the value in the parameter's own units and normalises it, since setValueNotifyingHost
// expects 0 to 1. The ID must belong to an existing parameter, as the pointer is used unchecked.
void set (TovraKoltAudioProcessor& synth, const char* id, float value)
{
    auto* parameter = synth.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// One sine at the key's pitch, nothing after it that colours, spreads or delays it.
void usePlainSine (TovraKoltAudioProcessor& synth)
{
    // Sustain at 1 keeps the level steady while the pitch is measured, zero glide puts a note on
    // its pitch at once, and the release of 0.05 s sets how long callers must wait before
    // measuring the next note.
    const std::pair<const char*, float> patch[] = {
        { ids::o1WaveA, 0.0f }, { ids::o1OctA, 2.0f }, { ids::o1Morph, 0.0f }, { ids::oscMix, 0.0f },
        { ids::fm, 0.0f }, { ids::drive, 0.0f }, { ids::spread, 0.0f }, { ids::filterType, 4.0f },
        { ids::filterCutoff, 20.0f }, { ids::filterResonance, 0.0f }, { ids::filterDepth, 0.0f },
        { ids::ampAttack, 0.001f }, { ids::ampSustain, 1.0f }, { ids::ampRelease, 0.05f }, { ids::ampVelocity, 0.0f },
        { ids::chorusWet, 0.0f }, { ids::glide, 0.0f },
    };
    for (const auto& [id, value] : patch)
        set (synth, id, value);
}

// Renders consecutive blocks and joins them. The last block may be shorter: 24000 samples make 46
// blocks of 512 and one of 448. A note at or beyond numSamples falls into no block and is not
// sent.
test::Stereo play (TovraKoltAudioProcessor& synth, int numSamples, const std::vector<Note>& notes = {})
{
    test::Stereo out;
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int start = 0; start < numSamples; start += blockSize)
    {
        const int length = std::min (blockSize, numSamples - start);
        // The final true avoids reallocation when the last block shrinks. The samples are not
        // cleared between blocks.
        buffer.setSize (2, length, false, false, true);
        juce::MidiBuffer midi;
        // Each note goes to the block that covers it, at an offset from that block's start: sample
        // 1007 becomes offset 495 in the block starting at 512. The list needs no sorting, because
        // MidiBuffer orders events by position.
        for (const auto& note : notes)
            if (note.sample >= start && note.sample < start + length)
                midi.addEvent (note.on ? juce::MidiMessage::noteOn (1, note.key, 0.8f) : juce::MidiMessage::noteOff (1, note.key),
                               note.sample - start);
        synth.processBlock (buffer, midi);
        out.left.insert (out.left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + length);
        out.right.insert (out.right.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + length);
    }
    return out;
}

// The comparison is with exact zero, so the faintest remaining tail counts as sound. An empty
// signal counts as silent.
bool isSilent (const std::vector<float>& samples)
{
    return std::all_of (samples.begin(), samples.end(), [] (float s) { return s == 0.0f; });
}

// The pitch after the onset, or 0 for a signal that is exactly silent.
double pitchOf (const std::vector<float>& samples)
{
    if (isSilent (samples))
        return 0.0;
    // Skips the first 50 ms at 48 kHz. The signal must be longer than this, because the
    // subtraction below is unsigned and would wrap.
    constexpr std::size_t onset = 2400;
    return test::estimatePitch (samples.data() + onset, samples.size() - onset, sampleRate, 30.0, 5000.0);
}

// The key played alone for half a second; its release ends before this returns.
double pitchOfKey (TovraKoltAudioProcessor& synth, int key)
{
    // The key is released on the last sample, so the measured stretch is a held note.
    const auto out = play (synth, noteLength, { { 0, key, true }, { noteLength - 1, key, false } });
    // 9600 samples are 200 ms, four times the plain sine's release time. Without this wait the
    // tail would mix into the next key's measurement.
    play (synth, 9600);
    return pitchOf (out.left);
}

// A synthesizer at 48 kHz playing a plain sine.
class SynthTuning : public testing::Test
{
protected:
    // Declared before the synthesizer so that JUCE is running when the processor is built and is
    // still running when it is destroyed.
    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<TovraKoltAudioProcessor> synth = preparedSynth();

    void SetUp() override { usePlainSine (*synth); }

    // A refused tuning ends only this helper, since ASSERT returns from the function it stands in;
    // the test goes on and is marked as failed.
    void load (const TovraKoltAudioProcessor::NamedTuning& tuning)
    {
        const auto problem = synth->loadTuning (tuning);
        ASSERT_FALSE (problem.has_value()) << problem->message();
    }
};

struct KeyCase
{
    // Also becomes the test's name through keyCaseName, so the texts must still differ once spaces
    // have turned into underscores.
    const char* what;
    const char* scale;
    const char* map; // nullptr: none
    int key;
    double expectedHz; // 0: silent
};

// GoogleTest finds this by argument type and prints the short text for a case instead of its raw
// bytes.
void PrintTo (const KeyCase& c, std::ostream* out) { *out << c.what; }

class KeyPitch : public SynthTuning, public testing::WithParamInterface<KeyCase>
{
};

// Nine equal semitones below A at 440 Hz, about 261.626 Hz. It has to stand above keyCases,
// because these constants are initialised in the order of their definition.
const double middleC = 440.0 * std::pow (2.0, -0.75);

// Without a map, consecutive keys take consecutive degrees from key 60, so the octave lies as many
// keys away as the scale has notes: 19 keys for 19-equal.scl (60 to 79), 7 for just-major.scl (60
// to 67). Key 59 is then the seventh degree 15/8 an octave lower, 15/16. With the white-key map, C
// is 440 * 3/5 = 264 Hz and the other pitches are just ratios of it, such as E at 264 * 5/4 = 330
// Hz.
const KeyCase keyCases[] = {
    // Nineteen equal steps from middle C, repeating by the octave both ways.
    { "nineteen equal middle C", "19-equal.scl", nullptr, 60, middleC },
    { "nineteen equal one step", "19-equal.scl", nullptr, 61, middleC * std::pow (2.0, 1.0 / 19.0) },
    { "nineteen equal eleven steps", "19-equal.scl", nullptr, 71, middleC * std::pow (2.0, 11.0 / 19.0) },
    { "nineteen equal an octave up", "19-equal.scl", nullptr, 79, 2.0 * middleC },
    { "nineteen equal an octave down", "19-equal.scl", nullptr, 41, 0.5 * middleC },
    // A just scale of seven notes, key after key: key 62 is its third degree, a pure major third.
    { "just major third", "just-major.scl", nullptr, 62, middleC * 5.0 / 4.0 },
    { "just fifth", "just-major.scl", nullptr, 64, middleC * 3.0 / 2.0 },
    { "just octave", "just-major.scl", nullptr, 67, middleC * 2.0 },
    { "just seventh below", "just-major.scl", nullptr, 59, middleC * 15.0 / 16.0 },
    // The same scale on the white keys with A at 440 Hz: C is a just sixth below A.
    { "white keys A", "just-major.scl", "white-keys.kbm", 69, 440.0 },
    { "white keys C", "just-major.scl", "white-keys.kbm", 60, 264.0 },
    { "white keys E", "just-major.scl", "white-keys.kbm", 64, 330.0 },
    { "white keys G", "just-major.scl", "white-keys.kbm", 67, 396.0 },
    { "white keys B", "just-major.scl", "white-keys.kbm", 71, 495.0 },
    { "white keys C an octave down", "just-major.scl", "white-keys.kbm", 48, 132.0 },
    { "white keys C sharp", "just-major.scl", "white-keys.kbm", 61, 0.0 },
    { "white keys B flat", "just-major.scl", "white-keys.kbm", 70, 0.0 },
    // Twelve equal steps with A at 432 Hz, C sharp unmapped, keys 36 to 96 only.
    { "A432 A", "12-equal.scl", "a432-no-c-sharp.kbm", 69, 432.0 },
    { "A432 middle C", "12-equal.scl", "a432-no-c-sharp.kbm", 60, 432.0 * std::pow (2.0, -0.75) },
    { "A432 D", "12-equal.scl", "a432-no-c-sharp.kbm", 62, 432.0 * std::pow (2.0, -7.0 / 12.0) },
    { "A432 highest key", "12-equal.scl", "a432-no-c-sharp.kbm", 96, 432.0 * std::pow (2.0, 27.0 / 12.0) },
    { "A432 C sharp", "12-equal.scl", "a432-no-c-sharp.kbm", 61, 0.0 },
    { "A432 C sharp an octave up", "12-equal.scl", "a432-no-c-sharp.kbm", 73, 0.0 },
    { "A432 below the first key", "12-equal.scl", "a432-no-c-sharp.kbm", 35, 0.0 },
    { "A432 above the last key", "12-equal.scl", "a432-no-c-sharp.kbm", 97, 0.0 },
};

TEST_P (KeyPitch, soundsAtTheTuningsPitchOrNotAtAll)
{
    const auto& c = GetParam();
    load (tuningOf (c.scale, c.map));

    const auto hz = pitchOfKey (*synth, c.key);
    // Silence is checked on its own because a ratio to an expected 0 Hz has no meaning in cents.
    if (c.expectedHz == 0.0)
        EXPECT_EQ (hz, 0.0) << "the key sounds";
    else
        EXPECT_NEAR (cents (hz, c.expectedHz), 0.0, maxCentsOff) << hz << " Hz";
}

// GoogleTest accepts only letters, digits and underscores here, so "A432 C sharp" becomes
// "A432_C_sharp".
std::string keyCaseName (const testing::TestParamInfo<KeyCase>& info)
{
    auto name = std::string (info.param.what);
    // The cast matters because isalnum is undefined for negative char values.
    std::replace_if (name.begin(), name.end(), [] (char c) { return ! std::isalnum ((unsigned char) c); }, '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P (Tunings, KeyPitch, testing::ValuesIn (keyCases), keyCaseName);


// The default sound with glide and its chorus, notes over the whole keyboard.
test::Stereo busyPiece (TovraKoltAudioProcessor& synth)
{
    // Glide makes the output depend on the path between pitches too, not only on where each note
    // ends up.
    set (synth, ids::glide, 0.05f);
    std::vector<Note> notes;
    const int keys[] = { 0, 21, 36, 47, 60, 61, 64, 67, 69, 70, 88, 100, 108, 127 };
    // A note starts every 1000 samples and lasts 8993, so up to nine keys are held at once. The
    // last one is released at sample 22000, which leaves more than half a second of the 48000
    // samples for tails.
    for (int i = 0; i < (int) std::size (keys); ++i)
    {
        notes.push_back ({ 1000 * i + 7, keys[i], true });
        notes.push_back ({ 1000 * i + 9000, keys[i], false });
    }
    return play (synth, 48000, notes);
}

TEST_F (SynthTuning, twelveEqualStepsSoundExactlyAsEqualTemperament)
{
    const auto equal = busyPiece (*preparedSynth());
    // Guards the comparisons below, which two silent renderings would also pass.
    ASSERT_GT (test::rms (equal.left), 0.01);

    // Two routes to the same pitches: the scale alone, laid out from middle C, and the scale
    // through a map that is anchored on A.
    const TovraKoltAudioProcessor::NamedTuning tunings[] = {
        tuningOf ("12-equal.scl"),
        tuningOf ("12-equal.scl", "linear-a440.kbm"),
    };
    for (const auto& tuning : tunings)
    {
        SCOPED_TRACE (tuning.name);
        const auto tuned = preparedSynth();
        ASSERT_FALSE (tuned->loadTuning (tuning).has_value());
        const auto out = busyPiece (*tuned);
        // Compares sample by sample without tolerance, so a key frequency that differs in its last
        // bit can already fail the test.
        EXPECT_EQ (out.left, equal.left);
        EXPECT_EQ (out.right, equal.right);
    }

    // Loading another tuning first shows that going back leaves no trace of it in the sound.
    const auto returned = preparedSynth();
    ASSERT_FALSE (returned->loadTuning (tuningOf ("19-equal.scl")).has_value());
    returned->useEqualTemperament();
    const auto out = busyPiece (*returned);
    EXPECT_EQ (out.left, equal.left) << "after returning to equal temperament";
}

TEST_F (SynthTuning, aSoundingNoteKeepsItsPitchAndTheNextNoteTakesTheNewTuning)
{
    // The note gets no release here, so it is still held when the tuning changes. Key 64 in equal
    // temperament is 440 * 2^(-5/12) = 329.6276 Hz.
    const auto before = play (*synth, noteLength, { { 0, 64, true } });
    EXPECT_NEAR (cents (pitchOf (before.left), 329.6276), 0.0, maxCentsOff);

    load (tuningOf ("just-major.scl"));
    // The same note goes on through this call and is released on its last sample. In the new
    // tuning key 64 would be a just fifth, about 392.4 Hz or 302 cents higher, so the two outcomes
    // cannot be confused.
    const auto held = play (*synth, noteLength, { { noteLength - 1, 64, false } });
    EXPECT_NEAR (cents (pitchOf (held.left), 329.6276), 0.0, maxCentsOff) << "the held note";

    // Lets the held note's release run out before the key is measured again.
    play (*synth, 9600);
    EXPECT_NEAR (cents (pitchOfKey (*synth, 64), middleC * 3.0 / 2.0), 0.0, maxCentsOff) << "the next note";
}

// A key the tuning leaves out must not steal a voice, and a note started before it was left out
// must still end when its key is released.
TEST_F (SynthTuning, anUnmappedKeyTakesNoVoiceAndAHeldNoteOnItStillEnds)
{
    // The white keys from 36 to 62, all struck at sample 0. The tuning loaded below maps each of
    // them and leaves out key 61.
    std::vector<Note> sixteenNotes;
    for (const int key : { 36, 38, 40, 41, 43, 45, 47, 48, 50, 52, 53, 55, 57, 59, 60, 62 })
        sixteenNotes.push_back ({ 0, key, true });
    auto withUnmappedKey = sixteenNotes;
    // A seventeenth note while the others are held. If it took a voice, the output would depart
    // from the reference from sample 4000 on.
    withUnmappedKey.push_back ({ 4000, 61, true });

    // The reference has the same patch and tuning and lacks only the extra note, so equal output
    // means that key 61 had no effect.
    const auto reference = preparedSynth();
    usePlainSine (*reference);
    ASSERT_FALSE (reference->loadTuning (tuningOf ("12-equal.scl", "a432-no-c-sharp.kbm")).has_value());
    const auto expected = play (*reference, 12000, sixteenNotes);

    load (tuningOf ("12-equal.scl", "a432-no-c-sharp.kbm"));
    const auto out = play (*synth, 12000, withUnmappedKey);
    EXPECT_EQ (out.left, expected.left);

    // Key 61 sounds in equal temperament, then the new tuning leaves it out while it is held.
    const auto other = preparedSynth();
    usePlainSine (*other);
    play (*other, 4800, { { 0, 61, true } });
    ASSERT_FALSE (other->loadTuning (tuningOf ("12-equal.scl", "a432-no-c-sharp.kbm")).has_value());
    // Releases a key that the current tuning no longer maps. The 4800 samples are 100 ms, twice
    // the release time, so the next rendering has to be exactly silent.
    play (*other, 4800, { { 0, 61, false } });
    EXPECT_TRUE (isSilent (play (*other, 4800).left)) << "the released note rings on";
}

TEST_F (SynthTuning, aMalformedFileChangesNothing)
{
    // A working tuning comes first, so that there is something for the refused one to leave
    // untouched.
    load (tuningOf ("just-major.scl"));

    auto broken = tuningOf ("just-major.scl", "white-keys.kbm");
    // Relies on the map file ending with a line end; otherwise the text would join the last entry
    // instead of adding one.
    broken.files.map->text += "0\n"; // a thirteenth entry in a map of twelve
    const auto problem = synth->loadTuning (broken);
    ASSERT_TRUE (problem.has_value());
    EXPECT_EQ (problem->message(), fixture ("white-keys.kbm").getFullPathName().toStdString()
                                       + ", line 22: one entry more than the map size of 12");

    // Both checks tell the old tuning from the refused one: its name has no map part, and key 64
    // is a fifth at about 392.4 Hz, where the white-key map would give 330 Hz.
    EXPECT_EQ (synth->getTuningName(), "just-major");
    EXPECT_NEAR (cents (pitchOfKey (*synth, 64), middleC * 3.0 / 2.0), 0.0, maxCentsOff);
}

juce::MemoryBlock stateOf (TovraKoltAudioProcessor& synth)
{
    juce::MemoryBlock state;
    synth.getStateInformation (state);
    return state;
}

TEST_F (SynthTuning, theStateCarriesTheTuningsNameAndFileTexts)
{
    const auto tuning = tuningOf ("just-major.scl", "white-keys.kbm");
    load (tuning);
    const auto state = stateOf (*synth);

    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    // Stops here on a null result, because the lines below dereference it.
    ASSERT_NE (xml, nullptr);
    const auto* element = xml->getChildByName ("TUNING");
    ASSERT_NE (element, nullptr);
    EXPECT_EQ (element->getStringAttribute ("name"), "just-major + white-keys");
    // The state holds the whole text of each file, not a path to it.
    EXPECT_EQ (element->getStringAttribute ("scale"), fixture ("just-major.scl").loadFileAsString()) << "line ends kept";
    EXPECT_EQ (element->getStringAttribute ("keymap"), fixture ("white-keys.kbm").loadFileAsString());

    const auto restored = preparedSynth();
    usePlainSine (*restored);
    restored->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (restored->getTuningName(), "just-major + white-keys");
    // Equal bytes show that parameters, name and file texts all survive a round trip.
    EXPECT_EQ (stateOf (*restored), state) << "saved again unchanged";
    // Both keys depend on the map: C at 264 Hz, and C sharp silent.
    EXPECT_NEAR (cents (pitchOfKey (*restored, 60), 264.0), 0.0, maxCentsOff);
    EXPECT_EQ (pitchOfKey (*restored, 61), 0.0);
}

// Old states and states whose tuning cannot be read play equal temperament, whatever played before;
// their parameters load all the same.
TEST_F (SynthTuning, aStateWithoutAReadableTuningPlaysEqualTemperament)
{
    // Built by a separate synthesizer that has loaded no tuning, so the state holds the plain
    // sine's parameters alone.
    const auto withoutTuning = [] { const auto other = preparedSynth(); usePlainSine (*other); return stateOf (*other); }();

    const auto unreadable = [] (const juce::MemoryBlock& plain)
    {
        auto xml = juce::AudioProcessor::getXmlFromBinary (plain.getData(), (int) plain.getSize());
        auto* element = xml->createNewChildElement ("TUNING");
        element->setAttribute ("name", "broken");
        // Well formed as XML, but the second pitch, 0/1, is a zero ratio, which the scale reader
        // refuses.
        element->setAttribute ("scale", "Broken\n3\n9/8\n0/1\n2/1\n");
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
        return block;
    }(withoutTuning);

    for (const auto* state : { &withoutTuning, &unreadable })
    {
        SCOPED_TRACE (state == &withoutTuning ? "no tuning" : "a tuning that cannot be read");
        // Each round starts from a tuning and a release time that differ from the state's, so the
        // checks below can pass only if the state replaces both.
        load (tuningOf ("just-major.scl"));
        set (*synth, ids::ampRelease, 1.0f);

        synth->setStateInformation (state->getData(), (int) state->getSize());
        EXPECT_EQ (synth->getTuningName(), "");
        EXPECT_FLOAT_EQ (synth->parameters.getRawParameterValue (ids::ampRelease)->load(), 0.05f);
        EXPECT_NEAR (cents (pitchOfKey (*synth, 64), 329.6276), 0.0, maxCentsOff);
        // The unreadable texts are not carried on: saving again gives the same bytes as the state
        // without a tuning.
        EXPECT_EQ (stateOf (*synth), withoutTuning);
    }
}

TEST_F (SynthTuning, aPresetFileCarriesTheTuning)
{
    load (tuningOf ("19-equal.scl"));
    // The file is deleted when this object goes out of scope.
    const juce::TemporaryFile preset (synthPresetFormat.extension);
    // Serves both saving and loading, so an error message from either one fails the test.
    const auto failIfCalled = [] (const juce::String& title, const juce::String& message) { ADD_FAILURE() << title << ": " << message; };
    savePreset (*synth, preset.getFile(), synthPresetFormat, failIfCalled);

    // This synthesizer is not given the plain sine, so the pitch check below depends on the preset
    // bringing the parameters along with the tuning.
    const auto restored = preparedSynth();
    ASSERT_TRUE (loadPreset (*restored, preset.getFile(), failIfCalled));
    EXPECT_EQ (restored->getTuningName(), "19-equal");
    EXPECT_NEAR (cents (pitchOfKey (*restored, 61), middleC * std::pow (2.0, 1.0 / 19.0)), 0.0, maxCentsOff);
}

// A tuning changes the sound: the factory sound shows as modified until it is chosen again, which
// brings back its own tuning.
TEST_F (SynthTuning, aLoadedTuningModifiesTheFactorySoundUntilItIsChosenAgain)
{
    // SetUp has already changed parameters, so choosing the sound also has to clear the modified
    // mark.
    synth->setCurrentProgram (3);
    ASSERT_FALSE (synth->programs.isCurrentModified());

    load (tuningOf ("19-equal.scl"));
    EXPECT_TRUE (synth->programs.isCurrentModified());

    // Choosing the program that is already current must load it again rather than do nothing.
    synth->setCurrentProgram (3);
    EXPECT_FALSE (synth->programs.isCurrentModified());
    EXPECT_EQ (synth->getTuningName(), "");
}

// A factory sound may bring a tuning of its own: choosing it plays that tuning, choosing another
// sound plays equal temperament again.
TEST_F (SynthTuning, aFactorySoundPlaysInItsOwnTuning)
{
    // Found by name, so the test does not depend on the sound's place in the list; -1 means that
    // it is missing.
    int dulcimer = -1;
    for (int program = 0; program < synth->getNumPrograms(); ++program)
        if (synth->getProgramName (program) == "Just Dulcimer")
            dulcimer = program;
    ASSERT_GE (dulcimer, 0);

    synth->setCurrentProgram (dulcimer);
    EXPECT_EQ (synth->getTuningName(), "Just C");
    // Choosing a sound replaces the parameters, so the plain sine is set again. Setting parameters
    // leaves the sound's tuning in place.
    usePlainSine (*synth);
    // A pure third is about 327.03 Hz, 13.7 cents below the equal one, far more than the
    // tolerance.
    EXPECT_NEAR (cents (pitchOfKey (*synth, 64), middleC * 5.0 / 4.0), 0.0, maxCentsOff) << "a pure major third";
    EXPECT_NEAR (cents (pitchOfKey (*synth, 67), middleC * 3.0 / 2.0), 0.0, maxCentsOff) << "a pure fifth";

    synth->setCurrentProgram (0);
    usePlainSine (*synth);
    EXPECT_NEAR (cents (pitchOfKey (*synth, 64), 329.6276), 0.0, maxCentsOff);
}
} // namespace
} // namespace tovrakolt
