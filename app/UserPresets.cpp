/*
 * Builds the tree of the player's sound files for the menu and loads a chosen file into a
 * processor. One scan shares a set of resolved paths through its whole recursion, which ends link
 * loops and repeated folders. Loading checks the file step by step and touches the processor only
 * once its bytes are accepted as a state.
 */
#include "app/UserPresets.h"

#include "app/PlayerTools.h"
#include "app/StateBlock.h"
#include "app/UserFolders.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <set>
#include <string>

namespace tovrakolt
{
namespace
{
// The scanned folder is level 0, so eight levels below it are read and a ninth comes back empty.
constexpr int deepestLevel = 8;

bool inNameOrder (const juce::File& a, const juce::File& b)
{
    return a.getFileName().compareNatural (b.getFileName()) < 0;
}

// The folder's path with every link resolved, so that a folder reached twice is seen as one.
std::string realPathOf (const juce::File& folder)
{
    // With a missing folder or a broken link realpath fails, and the empty string makes scan()
    // return an empty folder.
    char resolved[PATH_MAX];
    return realpath (folder.getFullPathName().toRawUTF8(), resolved) != nullptr ? std::string (resolved) : std::string();
}

PresetFolder scan (const juce::File& folder, const juce::String& extension, int level, std::set<std::string>& seen)
{
    PresetFolder result { folder.getFileName(), {}, {} };
    const auto path = realPathOf (folder);
    // The path is inserted last, so a folder refused for its depth is not marked as seen and can
    // still be listed through a shorter way.
    if (level > deepestLevel || path.empty() || ! seen.insert (path).second)
        return result;

    auto children = folder.findChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, false);
    std::sort (children.begin(), children.end(), inNameOrder);
    for (const auto& child : children)
    {
        if (child.isDirectory())
        {
            auto sub = scan (child, extension, level + 1, seen);
            // Sub-folders are finished first, so a chain of folders without sounds vanishes from
            // the bottom up.
            if (! sub.isEmpty())
                result.subFolders.push_back (std::move (sub));
        }
        else if (child.hasFileExtension (extension))
            result.sounds.push_back (child);
    }
    return result;
}
} // namespace

std::vector<juce::File> PresetFolder::allSounds() const
{
    std::vector<juce::File> files;
    // Sub-folders come before the folder's own files, the order in which the menu shows them.
    for (const auto& sub : subFolders)
    {
        const auto inside = sub.allSounds();
        files.insert (files.end(), inside.begin(), inside.end());
    }
    files.insert (files.end(), sounds.begin(), sounds.end());
    return files;
}

PresetFolder scanPresetFolder (const juce::File& folder, const juce::String& extension)
{
    std::set<std::string> seen;
    return scan (folder, extension, 0, seen);
}

juce::Result createUserPresetFolder (const juce::String& programName)
{
    return userPresetFolder (programName).createDirectory();
}

juce::Result loadSoundFile (juce::AudioProcessor& processor, const juce::File& file)
{
    const auto name = file.getFileName();
    // The menu may come from an earlier scan, so a file deleted since gets its own message.
    if (! file.existsAsFile())
        return juce::Result::fail (name + " is no longer there.");

    // Read by the guarded path: a FIFO or device in the folder would block, a huge file take memory.
    juce::MemoryBlock state;
    if (const auto read = readStateFile (file, state); read.failed())
        return read;

    // The cast cannot overflow, since readStateFile accepts at most maxStateBlockBytes.
    if (const auto problem = whyNotAStateOf (processor, state.getData(), static_cast<int> (state.getSize())); problem.isNotEmpty())
        return juce::Result::fail (name + " " + problem + ".");

    // A file "Bass 2.tkpreset" gives the change the name "Bass 2".
    changeWholeSound (processor, file.getFileNameWithoutExtension(), [&] { loadSound (processor, state); });
    return juce::Result::ok();
}
} // namespace tovrakolt
