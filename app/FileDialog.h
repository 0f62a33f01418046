#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tovrakolt
{
// Asks the user for a file, as juce::FileChooser::launchAsync does with the same title, starting
// place, patterns ("*.tkpreset"; empty for any file) and FileBrowserComponent flags, and calls
// `chosen` with the file, or with File() when the user cancels. The system's dialog (zenity or
// kdialog) is used where there is one. JUCE's own dialog, used otherwise, opened the file
// highlighted in its list rather than a name typed into its file name box, since the box took the
// highlighted name again when it lost the focus to the Open button; here the typed name wins.
void chooseFile (const juce::String& title, const juce::File& start, const juce::String& patterns, int flags,
                 std::function<void (const juce::File& chosen)> chosen);
} // namespace tovrakolt
