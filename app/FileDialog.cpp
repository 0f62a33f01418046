#include "app/FileDialog.h"

#include <memory>

namespace tovrakolt
{
namespace
{
// JUCE's file browser and dialog box, as JUCE's FileChooser builds them when the system has no
// dialog of its own, with the typed name kept.
class BuiltInFileDialog final : private juce::FileBrowserListener
{
public:
    BuiltInFileDialog (const juce::String& title, const juce::File& start, const juce::String& patterns, int flags,
                       std::function<void (const juce::File&)> chosenCallback)
        : filter (patterns.containsNonWhitespaceChars() ? patterns : "*", {}, {}),
          browser (flags, start, &filter, nullptr),
          box (title, {}, browser, (flags & juce::FileBrowserComponent::warnAboutOverwriting) != 0,
               browser.findColour (juce::AlertWindow::backgroundColourId), nullptr),
          chosen (std::move (chosenCallback))
    {
        browser.addListener (this);
    }

    ~BuiltInFileDialog() override { browser.removeListener (this); }

    // The dialog lives as long as its modal state: the callback that ends it owns it.
    static void launch (std::shared_ptr<BuiltInFileDialog> dialog)
    {
        auto& box = dialog->box;
        box.centreWithDefaultSize (nullptr);
        box.enterModalState (true, juce::ModalCallbackFunction::create ([dialog] (int result) { dialog->finish (result); }), false);
    }

private:
    void finish (int result)
    {
        const auto confirmed = result != 0 && browser.getNumSelectedFiles() > 0;
        chosen (confirmed ? browser.getSelectedFile (0) : juce::File());
    }

    // Typing into the name box announces a change of selection as well. A file still highlighted
    // in the list then is unhighlighted, so that it cannot take the box's text back.
    void selectionChanged() override
    {
        if (browser.isSaveMode())
            return;
        const auto highlighted = browser.getHighlightedFile();
        if (highlighted.existsAsFile() && browser.getSelectedFile (0) != highlighted)
            browser.deselectAllFiles();
    }

    void fileClicked (const juce::File&, const juce::MouseEvent&) override {}
    void fileDoubleClicked (const juce::File&) override {}
    void browserRootChanged (const juce::File&) override {}

    juce::WildcardFileFilter filter;
    juce::FileBrowserComponent browser;
    juce::FileChooserDialogBox box;
    std::function<void (const juce::File&)> chosen;
};
} // namespace

void chooseFile (const juce::String& title, const juce::File& start, const juce::String& patterns, int flags,
                 std::function<void (const juce::File& chosen)> chosen)
{
    if (juce::FileChooser::isPlatformDialogAvailable())
    {
        // The chooser keeps itself alive through its own completion handler until that has run.
        auto chooser = std::make_shared<juce::FileChooser> (title, start, patterns, true);
        chooser->launchAsync (flags, [chooser, chosen] (const juce::FileChooser& fc) { chosen (fc.getResult()); });
        return;
    }
    BuiltInFileDialog::launch (std::make_shared<BuiltInFileDialog> (title, start, patterns, flags, std::move (chosen)));
}
} // namespace tovrakolt
