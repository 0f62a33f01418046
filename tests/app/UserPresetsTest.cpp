/*
 * Checks where each program's user sounds live, how a folder tree of them is listed, and what
 * loading one file does to a running synthesizer. The tests work below a temporary root that
 * write() fills, with the environment variables pointed into it where a path depends on them. The
 * loading test runs from a table: a row's function makes the file's bytes, loadSoundFile is given
 * that file, and the row's message decides whether one undo step or no change at all is expected.
 */
#include "app/StateBlock.h"
#include "app/UserFolders.h"
#include "app/UserPresets.h"
#include "tests/app/PlayerToolsTestSupport.h"
#include "tests/helpers/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <unistd.h>

// The player's own sound folder on real folders and files.
namespace tovrakolt::test
{
namespace
{
class UserPresetsTest : public testing::Test
{
protected:
    juce::File write (const juce::String& relativePath, const juce::MemoryBlock& content = {})
    {
        const auto file = root.getChildFile (relativePath);
        EXPECT_TRUE (file.create().wasOk()); // with its folders; replaceWithData deletes instead of writing nothing
        if (! content.isEmpty())
        {
            EXPECT_TRUE (file.replaceWithData (content.getData(), content.getSize()));
        }
        return file;
    }

    // Declared first so that JUCE is up before the other members are made and is shut down after
    // they are gone.
    juce::ScopedJuceInitialiser_GUI juce;
    juce::TemporaryFile scratch;
    // TemporaryFile only picks a free name, so root does not exist until something is created
    // below it. It is initialised from scratch and has to stay declared after it.
    juce::File root = scratch.getFile();

    // By now root is usually a folder with content, which scratch's own clean-up of a single file
    // would leave behind. Links are deleted as links, not followed, so the one that points back to
    // root does no harm.
    void TearDown() override { root.deleteRecursively(); }
};

TEST_F (UserPresetsTest, theFolderFollowsXdgDataHomeElseTheHomeFolderAndIsMadeWhenNeeded)
{
    {
        const ScopedEnvironment data ("XDG_DATA_HOME", root.getChildFile ("data").getFullPathName().toStdString());
        EXPECT_EQ (userPresetFolder ("TovraKolt"), root.getChildFile ("data/TovraKolt/Presets"));
        EXPECT_EQ (userPresetFolder ("TovraKoltFX"), root.getChildFile ("data/TovraKoltFX/Presets"));

        // Asking for the path, as the lines above did, creates nothing; the folder appears only
        // with the create call.
        EXPECT_FALSE (userPresetFolder ("TovraKolt").exists());
        EXPECT_TRUE (createUserPresetFolder ("TovraKolt").wasOk());
        EXPECT_TRUE (userPresetFolder ("TovraKolt").isDirectory());
        EXPECT_TRUE (createUserPresetFolder ("TovraKolt").wasOk()) << "an existing folder is fine";
    }

    const ScopedEnvironment home ("HOME", root.getChildFile ("home").getFullPathName().toStdString());
    // The XDG rules accept only absolute paths, so an empty and a relative value both count as
    // unset and lead to .local/share below HOME.
    for (const auto* unusable : { "", "relative/data" })
    {
        const ScopedEnvironment data ("XDG_DATA_HOME", unusable);
        EXPECT_EQ (userPresetFolder ("TovraKoltFX"), root.getChildFile ("home/.local/share/TovraKoltFX/Presets")) << unusable;
    }
    const ScopedEnvironment config ("XDG_CONFIG_HOME", "");
    EXPECT_EQ (userConfigFolder ("TovraKolt"), root.getChildFile ("home/.config/TovraKolt"));

    // A file where the folder should be is reported, not replaced.
    const ScopedEnvironment data ("XDG_DATA_HOME", root.getChildFile ("blocked").getFullPathName().toStdString());
    // This plain file sits where the parent of Presets has to be, so the folder below it cannot be
    // made.
    write ("blocked/TovraKolt");
    EXPECT_TRUE (createUserPresetFolder ("TovraKolt").failed());
    EXPECT_TRUE (root.getChildFile ("blocked/TovraKolt").existsAsFile());
}

TEST_F (UserPresetsTest, subFoldersBecomeSubMenusAndSoundsComeInNameOrder)
{
    // notes.txt has the wrong ending, and .hidden.tkpreset and the .git folder are left out for
    // their leading dot. Empty holds no sound and gets no menu, while Leads stays because its
    // sub-folder Mono has one. Saw.TKPRESET shows that the ending matches in either case.
    for (const auto* path : { "Zeta.tkpreset", "alpha.tkpreset", "Bass 10.tkpreset", "Bass 2.tkpreset", "notes.txt",
                              ".hidden.tkpreset", "Pads/Warm.tkpreset", "Pads/Airy.tkpreset", "Empty/readme.txt",
                              ".git/kept.tkpreset", "Leads/Mono/Saw.TKPRESET" })
        write (path);
    // A scan that followed this link would find Pads inside Pads without end.
    ASSERT_EQ (symlink (root.getFullPathName().toRawUTF8(), root.getChildFile ("Pads/Back to the top").getFullPathName().toRawUTF8()), 0);

    const auto folder = scanPresetFolder (root, ".tkpreset");

    const auto names = [] (const std::vector<juce::File>& files)
    {
        juce::StringArray result;
        for (const auto& file : files)
            result.add (file.getFileName());
        return result;
    };
    // Case is ignored and digits compare as numbers: alpha comes before Zeta although 'Z' has the
    // lower character code, and Bass 2 before Bass 10 although '1' sorts before '2'.
    EXPECT_EQ (names (folder.sounds), juce::StringArray ({ "alpha.tkpreset", "Bass 2.tkpreset", "Bass 10.tkpreset", "Zeta.tkpreset" }));
    ASSERT_EQ (folder.subFolders.size(), 2u);
    EXPECT_EQ (folder.subFolders[0].name, "Leads");
    ASSERT_EQ (folder.subFolders[0].subFolders.size(), 1u);
    EXPECT_EQ (names (folder.subFolders[0].subFolders[0].sounds), juce::StringArray ({ "Saw.TKPRESET" }));
    EXPECT_EQ (folder.subFolders[1].name, "Pads");
    EXPECT_TRUE (folder.subFolders[1].subFolders.empty()) << "the link back to the top is not listed again";
    EXPECT_EQ (names (folder.subFolders[1].sounds), juce::StringArray ({ "Airy.tkpreset", "Warm.tkpreset" }));

    // Depth first, with sub-folders before a folder's own sounds: Leads/Mono, then Pads, then the
    // four files at the top.
    EXPECT_EQ (names (folder.allSounds()),
               juce::StringArray ({ "Saw.TKPRESET", "Airy.tkpreset", "Warm.tkpreset", "alpha.tkpreset", "Bass 2.tkpreset",
                                    "Bass 10.tkpreset", "Zeta.tkpreset" }));

    EXPECT_TRUE (scanPresetFolder (root.getChildFile ("missing"), ".tkpreset").isEmpty());
}

// A file in the menu, and what loading it must give.
struct SoundFileCase
{
    // Also becomes the test's name in GoogleTest, so it must be unique and free of spaces and
    // punctuation.
    const char* name;
    std::function<juce::MemoryBlock()> content; // none: the file is gone
    const char* message;                        // empty when the file loads
};

void PrintTo (const SoundFileCase& c, std::ostream* out) { *out << c.name; }

// Gives every parameter the same normalised value and adds a mapping of controller 20. The saved
// block therefore carries a player's setup of its own, which loading must not bring in.
juce::MemoryBlock soundOf (std::unique_ptr<juce::AudioProcessor> processor, float normalised)
{
    for (auto* parameter : processor->getParameters())
        parameter->setValueNotifyingHost (normalised);
    toolsOf (*processor).midiLearn.map (20, "drive");
    return stateOf (*processor);
}

juce::MemoryBlock textBlock (const char* text)
{
    return juce::MemoryBlock (text, std::strlen (text));
}

// Unpacks a real state, doubles one attribute and packs it again, so that nothing but the repeated
// id can be the reason for refusal.
juce::MemoryBlock withRepeatedAttribute()
{
    const auto state = soundOf (createSynth(), 0.3f);
    auto text = xmlFromStateBlock (state.getData(), (int) state.getSize())->toString (juce::XmlElement::TextFormat().singleLine());
    text = text.replaceFirstOccurrenceOf ("id=\"drive\"", "id=\"drive\" id=\"f_cut\"");
    juce::MemoryOutputStream out;
    // The block's header is the four marker bytes and a little-endian 32-bit count, which here
    // includes the closing zero written after the text.
    out.write ("VC2!", 4);
    out.writeInt ((int) text.getNumBytesAsUTF8() + 1);
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);
    return out.getMemoryBlock();
}

const SoundFileCase soundFileCases[] = {
    { "SoundOfThisProgram", [] { return soundOf (createSynth(), 0.3f); }, "" },
    { "Gone", {}, "Sound.tkpreset is no longer there." },
    { "Empty", [] { return juce::MemoryBlock(); }, "Sound.tkpreset is not a saved sound or state." },
    { "Text", [] { return textBlock ("C4 E4 G4\n"); }, "Sound.tkpreset is not a saved sound or state." },
    { "SoundOfTheEffect", [] { return soundOf (createEffect(), 0.3f); },
      "Sound.tkpreset is a sound of TovraKoltFX, not of TovraKolt." },
    { "AttributeTwice", withRepeatedAttribute, "Sound.tkpreset names an attribute twice in one element." },
};

class SoundFileTest : public UserPresetsTest,
                      public testing::WithParamInterface<SoundFileCase>
{
};

TEST_P (SoundFileTest, loadsAsOneStepKeepingTheMappingsOrChangesNothingAndSaysWhy)
{
    const auto& c = GetParam();
    const auto file = root.getChildFile ("Sound.tkpreset");
    // Without a function no file is made, which is the Gone row; the Empty row does create one, of
    // zero bytes.
    if (c.content)
        write ("Sound.tkpreset", c.content());

    auto processor = createSynth();
    // Differs from the file's mapping of controller 20 to drive, so the check after loading shows
    // whose mapping survived. It has to precede the snapshot, or the comparison for failed loads
    // would not match.
    toolsOf (*processor).midiLearn.map (74, "f_cut");
    const auto before = stateOf (*processor);

    const auto result = loadSoundFile (*processor, file);

    const std::vector<MidiLearn::Mapping> mappings { { 74, "f_cut" } };
    EXPECT_EQ (toolsOf (*processor).midiLearn.getMappings(), mappings);
    if (juce::String (c.message).isEmpty())
    {
        EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
        // Calling content() again builds the same sound afresh. Its mapping is stripped before
        // comparing, because the processor keeps its own.
        EXPECT_EQ (soundStateOf (*processor), withoutPlayerSetup (c.content()));
        // Many parameters change, yet a single undo must take the whole load back.
        EXPECT_EQ (toolsOf (*processor).undoHistory.numUndoSteps(), 1);
        EXPECT_EQ (toolsOf (*processor).undoHistory.undoName(), "Sound");
    }
    else
    {
        EXPECT_EQ (result.getErrorMessage(), c.message);
        // Compares the complete state, so a refused file may not leave even one parameter or
        // mapping altered.
        EXPECT_EQ (stateOf (*processor), before);
        EXPECT_FALSE (toolsOf (*processor).undoHistory.canUndo());
    }
}

INSTANTIATE_TEST_SUITE_P (Files, SoundFileTest, testing::ValuesIn (soundFileCases),
                          [] (const auto& instance) { return std::string (instance.param.name); });
} // namespace
} // namespace tovrakolt::test
