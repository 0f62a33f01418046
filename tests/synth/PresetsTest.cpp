/*
 * Checks that presets and randomizing change the processor's parameters exactly as intended, and
 * leave them alone when a load or save can't go ahead. A typical test sets a distinct sound, goes
 * through savePreset, loadPreset or the SoundBrowser completions, and compares parameterValues
 * before and after. Files live in a temporary folder and alerts are collected in a list, so a test
 * can also tell a reported failure from a silent one.
 */
#include "app/ParameterIds.h"
#include "app/StateBlock.h"
#include "synth/Presets.h"
#include "synth/TovraKoltAudioProcessorEditor.h"
#include "tests/synth/SynthTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <sys/stat.h>
#include <vector>

namespace tovrakolt::test
{
namespace
{
struct Alert
{
    juce::String title, message;
};

// GoogleTest builds a new fixture for each test, so every test starts with an empty alert list and
// a folder of its own.
class PresetsTest : public SynthFixture
{
protected:
    void SetUp() override
    {
        // A name not yet in use keeps leftovers of an earlier run from being counted as this
        // test's files.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("tkpresets", "", false);
        ASSERT_TRUE (folder.createDirectory().wasOk());
    }

    void TearDown() override { folder.deleteRecursively(); }

    // Stands in for the alert window by storing what would be shown. The callback holds a pointer
    // to the fixture, so it must not be called after the test ends.
    PresetAlert recorder()
    {
        return [this] (const juce::String& title, const juce::String& message) { alerts.push_back ({ title, message }); };
    }

    juce::MemoryBlock currentState()
    {
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        return state;
    }

    juce::File folder;
    std::vector<Alert> alerts;
};

TEST_F (PresetsTest, saving_changing_and_loading_restores_every_parameter)
{
    setDistinctSound (processor);
    const auto saved = parameterValues (processor);
    savePreset (processor, folder.getChildFile ("lead"), synthPresetFormat, recorder());

    // The fixed seed makes a failure repeatable, and the empty exclusion list lets every parameter
    // move.
    juce::Random random (7);
    randomizeParameters (processor.parameters, random, {});
    // Without this check the test could pass although loading did nothing, because the values
    // might never have changed.
    ASSERT_NE (parameterValues (processor), saved);

    EXPECT_TRUE (loadPreset (processor, folder.getChildFile ("lead.tkpreset"), recorder()));
    EXPECT_EQ (parameterValues (processor), saved);
    EXPECT_TRUE (alerts.empty());
}

TEST_F (PresetsTest, the_chosen_name_always_ends_in_the_preset_extension)
{
    // An extension already present is recognised whatever its case and kept as typed; any other
    // ending counts as part of the name and gets the extension added.
    const struct
    {
        const char* typed;
        const char* written;
    } cases[] = {
        { "bass", "bass.tkpreset" },
        { "bass.tkpreset", "bass.tkpreset" },
        { "bass.TKPRESET", "bass.TKPRESET" },
        { "Lead v1.2", "Lead v1.2.tkpreset" }, // a dot in the name is part of it
        { "bass.txt", "bass.txt.tkpreset" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        // Starting each case with an empty folder lets the single entry found below be the one
        // this save wrote.
        folder.deleteRecursively();
        ASSERT_TRUE (folder.createDirectory().wasOk());

        savePreset (processor, folder.getChildFile (c.typed), synthPresetFormat, recorder());

        // Folders and all name patterns are included, so a leftover temporary file would also
        // raise the count above one.
        const auto written = folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no);
        ASSERT_EQ (written.size(), 1);
        EXPECT_EQ (written[0].getFileName(), juce::String (c.written));
    }
    EXPECT_TRUE (alerts.empty());
}

TEST_F (PresetsTest, a_preset_is_the_state_block_and_loads_like_a_saved_state)
{
    setDistinctSound (processor);
    const auto sound = parameterValues (processor);
    const auto preset = folder.getChildFile ("pad.tkpreset");
    savePreset (processor, preset, synthPresetFormat, recorder());

    // What the standalone window's "Save current state..." writes at the same moment.
    const auto stateFile = folder.getChildFile ("pad.state");
    const auto state = currentState();
    ASSERT_TRUE (stateFile.replaceWithData (state.getData(), state.getSize()));

    juce::MemoryBlock presetBytes;
    ASSERT_TRUE (preset.loadFileAsData (presetBytes));
    EXPECT_EQ (presetBytes, state);
    // These four characters are the marker that JUCE's copyXmlToBinary puts before the XML, so
    // they show the file is a binary state and not bare XML text.
    EXPECT_EQ (presetBytes.toString().substring (0, 4), "VC2!");

    // A saved state file loads as a preset, and a preset through "Load a saved state...".
    processor.parameters.getParameter (ids::drive)->setValueNotifyingHost (0.0f);
    EXPECT_TRUE (loadPreset (processor, stateFile, recorder()));
    EXPECT_EQ (parameterValues (processor), sound);

    // Disturb the sound once more; otherwise the last comparison would pass even if
    // setStateInformation did nothing, since the previous load already restored it.
    processor.parameters.getParameter (ids::drive)->setValueNotifyingHost (0.0f);
    processor.setStateInformation (presetBytes.getData(), (int) presetBytes.getSize());
    EXPECT_EQ (parameterValues (processor), sound);
}

TEST_F (PresetsTest, a_preset_that_cannot_be_written_shows_the_save_alert)
{
    // A path below an ordinary file can't be created, which gives a write failure that doesn't
    // depend on the user's permissions.
    const auto plainFile = folder.getChildFile ("notes.txt");
    ASSERT_TRUE (plainFile.replaceWithText ("not a folder"));
    // A folder with something in it cannot be replaced by a file.
    ASSERT_TRUE (folder.getChildFile ("taken.tkpreset").getChildFile ("inside").create().wasOk());

    const struct
    {
        const char* what;
        juce::File chosen;
    } cases[] = {
        { "missing folder", folder.getChildFile ("missing").getChildFile ("bass") },
        { "inside a plain file", plainFile.getChildFile ("bass") },
        { "a folder has the preset's name", folder.getChildFile ("taken") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        alerts.clear();

        savePreset (processor, c.chosen, synthPresetFormat, recorder());

        ASSERT_EQ (alerts.size(), 1u);
        EXPECT_EQ (alerts[0].title, "Error whilst saving");
        EXPECT_EQ (alerts[0].message, "Couldn't write to the specified file!");
        // existsAsFile is used and not exists, because in the last case a folder of that name is
        // there and is meant to stay.
        EXPECT_FALSE (presetFileFor (c.chosen, synthPresetFormat).existsAsFile());
    }
}

TEST_F (PresetsTest, a_file_that_cannot_be_read_as_a_sound_shows_the_load_alert_at_once_and_changes_nothing)
{
    // Opening a FIFO for reading normally waits for a writer, so a loader that opened it before
    // checking the file type would hang here.
    const auto fifo = folder.getChildFile ("pipe.tkpreset");
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    // A valid preset with one attribute padded past the largest state block.
    setDistinctSound (processor);
    auto xml = juce::AudioProcessor::getXmlFromBinary (currentState().getData(), (int) currentState().getSize());
    // The padding alone is as long as the limit, so together with the rest of the XML the block is
    // certain to exceed it while still being well formed.
    xml->setAttribute ("padding", juce::String::repeatedString ("x", maxStateBlockBytes));
    juce::MemoryBlock huge;
    juce::AudioProcessor::copyXmlToBinary (*xml, huge);
    const auto tooLarge = folder.getChildFile ("huge.tkpreset");
    ASSERT_TRUE (tooLarge.replaceWithData (huge.getData(), huge.getSize()));

    // Each case must be stopped by a different check. /proc/self/mem is a Linux file that passes
    // as regular but fails when read from its start, where nothing is mapped.
    const struct
    {
        const char* what;
        juce::File file;
        const char* reason;
    } cases[] = {
        { "a FIFO, which would block", fifo, "is not a regular file" },
        { "a file that fails to read", juce::File ("/proc/self/mem"), "cannot be read" },
        { "a file larger than a state may be", tooLarge, "too large for a saved sound" },
    };

    // The oversized preset holds the sound set above, so drive is moved first to let the
    // comparison reveal that preset being applied by mistake.
    processor.parameters.getParameter (ids::drive)->setValueNotifyingHost (0.0f);
    const auto before = parameterValues (processor);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        alerts.clear();
        // The result is true although loading failed: it says that a file was there to try, and
        // the alert carries the failure. A cancelled chooser or missing path gives false instead.
        EXPECT_TRUE (loadPreset (processor, c.file, recorder()));

        ASSERT_EQ (alerts.size(), 1u);
        EXPECT_EQ (alerts[0].title, "Error whilst loading");
        EXPECT_TRUE (alerts[0].message.startsWith ("Couldn't read from the specified file!")) << alerts[0].message;
        EXPECT_TRUE (alerts[0].message.contains (c.file.getFullPathName())) << alerts[0].message;
        EXPECT_TRUE (alerts[0].message.contains (c.reason)) << alerts[0].message;
        EXPECT_EQ (parameterValues (processor), before);
    }
}

TEST_F (PresetsTest, saving_over_a_preset_the_chooser_did_not_ask_about_asks_first)
{
    const auto existing = folder.getChildFile ("lead.tkpreset");
    ASSERT_TRUE (existing.replaceWithText ("an earlier sound"));
    TovraKoltAudioProcessorEditor editor (processor);
    const juce::WeakReference<SoundBrowser> browser (&editor.soundBrowser);

    std::vector<juce::File> asked;
    std::function<void()> replace;
    // Keeps the continuation instead of answering, so the test can look at the file between the
    // question and the answer. Calling replace is the user's yes.
    const OverwriteQuestion ask = [&] (const juce::File& file, std::function<void()> replaceIt)
    {
        asked.push_back (file);
        replace = std::move (replaceIt);
    };

    // "lead" typed: SAVE would write lead.tkpreset, which the chooser did not ask about.
    SoundBrowser::completePresetSave (browser, folder.getChildFile ("lead"), recorder(), ask);
    // The question must name the file that would be written, not the typed "lead". Stopping here
    // on a mismatch also avoids calling an empty replace below.
    ASSERT_EQ (asked, std::vector<juce::File> { existing });
    EXPECT_EQ (existing.loadFileAsString(), "an earlier sound") << "nothing is written before the answer";
    replace();
    EXPECT_EQ (existing.loadFileAsString().substring (0, 4), "VC2!");

    // "lead.tkpreset" typed: the chooser asked about that very file already.
    ASSERT_TRUE (existing.replaceWithText ("an earlier sound"));
    asked.clear();
    SoundBrowser::completePresetSave (browser, existing, recorder(), ask);
    EXPECT_TRUE (asked.empty());
    EXPECT_EQ (existing.loadFileAsString().substring (0, 4), "VC2!");

    // A new name asks nothing.
    SoundBrowser::completePresetSave (browser, folder.getChildFile ("pad"), recorder(), ask);
    EXPECT_TRUE (asked.empty());
    EXPECT_TRUE (folder.getChildFile ("pad.tkpreset").existsAsFile());
    EXPECT_TRUE (alerts.empty());
}

TEST_F (PresetsTest, a_readable_file_that_is_not_a_synth_state_changes_nothing_silently)
{
    // The effect's state carries IDs the synthesizer also has.
    juce::XmlElement effectState ("TovraKoltFX");
    // These IDs would match synthesizer parameters, so only the different root tag marks the block
    // as foreign; were it accepted, 0.123 would show up in the values.
    for (auto* id : { ids::drive, ids::filterCutoff, ids::chorusWet })
    {
        auto* param = effectState.createNewChildElement ("PARAM");
        param->setAttribute ("id", id);
        param->setAttribute ("value", 0.123);
    }
    juce::MemoryBlock effectBlock;
    juce::AudioProcessor::copyXmlToBinary (effectState, effectBlock);

    juce::MemoryBlock noise (400);
    juce::Random (3).fillBitsRandomly (noise.getData(), noise.getSize());

    // The text case is XML without the binary header, 12 bytes with no terminating zero, so it
    // isn't a state block even though it reads like one.
    const struct
    {
        const char* what;
        juce::MemoryBlock bytes;
    } cases[] = {
        { "effect state", effectBlock },
        { "random bytes", noise },
        { "text", juce::MemoryBlock ("<TovraKolt/>", 12) },
        { "empty file", {} },
    };

    setDistinctSound (processor);
    const auto before = parameterValues (processor);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = folder.getChildFile ("foreign.tkpreset");
        ASSERT_TRUE (file.deleteFile());
        // Creating the file separately makes the empty case a real file of zero length; appending
        // no bytes might leave no file, which would test the missing path instead. The old file is
        // deleted first because appendData would add to it.
        ASSERT_TRUE (file.create().wasOk());
        ASSERT_TRUE (file.appendData (c.bytes.getData(), c.bytes.getSize()));

        // Content that can be read but isn't a synth state counts as handled, so the result is
        // true and, unlike for an unreadable file, no alert follows.
        EXPECT_TRUE (loadPreset (processor, file, recorder()));
        EXPECT_EQ (parameterValues (processor), before);
    }
    EXPECT_TRUE (alerts.empty());
}

TEST_F (PresetsTest, a_cancelled_chooser_a_folder_or_a_missing_path_loads_nothing)
{
    setDistinctSound (processor);
    const auto before = parameterValues (processor);

    // An empty juce::File is what JUCE's file chooser returns when the user cancels.
    for (const auto& chosen : { juce::File(), folder, folder.getChildFile ("gone.tkpreset") })
    {
        SCOPED_TRACE (chosen.getFullPathName());
        EXPECT_FALSE (loadPreset (processor, chosen, recorder()));
    }
    savePreset (processor, juce::File(), synthPresetFormat, recorder());

    EXPECT_EQ (parameterValues (processor), before);
    EXPECT_TRUE (alerts.empty());
    // The folder was never written to, so a count of zero shows that saving to the empty path left
    // no stray file here.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST_F (PresetsTest, completions_after_the_editor_is_gone_touch_nothing)
{
    const auto preset = folder.getChildFile ("keep.tkpreset");
    savePreset (processor, preset, synthPresetFormat, recorder());
    // The sound changes after saving, so a load that still went through would alter the parameters
    // and be noticed.
    setDistinctSound (processor);
    const auto before = parameterValues (processor);

    auto editor = std::make_unique<TovraKoltAudioProcessorEditor> (processor);
    const juce::WeakReference<SoundBrowser> browser (&editor->soundBrowser);
    // The browser is a member of the editor and dies with it, which clears the weak reference. The
    // completions below receive that cleared reference, as happens when a file dialog outlives the
    // editor window.
    editor.reset();

    SoundBrowser::completePresetLoad (browser, preset, recorder());
    SoundBrowser::completePresetSave (browser, folder.getChildFile ("late"), recorder());

    EXPECT_EQ (parameterValues (processor), before);
    EXPECT_FALSE (folder.getChildFile ("late.tkpreset").exists());
    EXPECT_TRUE (alerts.empty());
}

TEST_F (PresetsTest, completions_with_a_live_editor_save_and_load_through_its_processor)
{
    // The untouched sound is the one saved, so the load after setDistinctSound has to bring back
    // exactly these values.
    const auto defaults = parameterValues (processor);
    TovraKoltAudioProcessorEditor editor (processor);
    const juce::WeakReference<SoundBrowser> browser (&editor.soundBrowser);

    SoundBrowser::completePresetSave (browser, folder.getChildFile ("init"), recorder());
    setDistinctSound (processor);
    SoundBrowser::completePresetLoad (browser, folder.getChildFile ("init.tkpreset"), recorder());

    EXPECT_EQ (parameterValues (processor), defaults);
    EXPECT_TRUE (alerts.empty());
}

//==============================================================================
class RandomizeTest : public SynthFixture
{
};

TEST_F (RandomizeTest, excluded_parameters_draw_nothing_and_the_others_take_the_draws_in_order)
{
    // The IDs are written out in full so that a change to the exclusion list has to be made here
    // too.
    const auto excluded = randomizeExcludedIds();
    EXPECT_EQ (std::set<juce::String> (excluded.begin(), excluded.end()),
               (std::set<juce::String> { "f_res", "a_vol", "h_wet", "h_time", "h_rate", "glide", "bend_range", "voice_mode",
                                         "lfo_shape", "lfo_rate", "lfo_pitch", "lfo_cutoff", "lfo_morph", "wheel_vib",
                                         "press_cut", "f_vel" }));

    setDistinctSound (processor);
    const auto before = parameterValues (processor);

    juce::Random random (2024);
    randomizeParameters (processor.parameters, random, excluded);

    // A second generator with the same seed replays the draws. The comparison holds only while
    // randomizing takes one nextFloat per included parameter, in getParameters order; a draw spent
    // on an excluded one would shift all that follow.
    juce::Random draws (2024);
    int randomized = 0;
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        const auto id = ranged->getParameterID();
        SCOPED_TRACE (id);

        if (excluded.contains (id))
        {
            EXPECT_EQ (processor.parameters.getRawParameterValue (id)->load(), before.at (id));
            continue;
        }

        const auto x = draws.nextFloat();
        ++randomized;
        // A choice maps the draw onto its indices by rounding: with four choices, 0.4 gives 0.4 *
        // 3 = 1.2 and so index 1. Other parameters take the draw as their normalised value.
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (ranged))
            EXPECT_EQ (choice->getIndex(), juce::roundToInt (x * (float) (choice->choices.size() - 1)));
        else
            EXPECT_NEAR (ranged->getValue(), x, 1.0e-5f);
    }
    // The count proves that the loop really compared parameters, and it must be adjusted when an
    // included parameter is added or removed.
    EXPECT_EQ (randomized, 31);
}

TEST_F (RandomizeTest, every_randomized_value_is_legal)
{
    // The round number is the seed, so the twenty rounds differ from one another but repeat on
    // each run.
    for (int round = 0; round < 20; ++round)
    {
        juce::Random random (round);
        randomizeParameters (processor.parameters, random, randomizeExcludedIds());

        for (auto* parameter : processor.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            const auto& range = ranged->getNormalisableRange();
            // The raw value is in the parameter's own units and not normalised to 0..1, so it can
            // be held against the range directly.
            const auto value = processor.parameters.getRawParameterValue (ranged->getParameterID())->load();
            SCOPED_TRACE (ranged->getParameterID());

            EXPECT_GE (value, range.start);
            EXPECT_LE (value, range.end);
            if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (ranged))
            {
                // A choice stores its index as a float, so it must be whole as well as within the
                // list; a fraction would be cut off by the cast below and go unnoticed.
                EXPECT_EQ (value, std::floor (value));
                EXPECT_LT ((int) value, choice->choices.size());
            }
        }
    }
}
} // namespace
} // namespace tovrakolt::test
