#include "app/StandaloneShell.h"

#include "app/HostTransport.h"
#include "app/KeyboardStrip.h"
#include "app/MidiInputAutoOpen.h"
#include "app/SettingsFile.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <csignal>
#include <vector>

#if JUCE_LINUX
 // JUCE's own, as its VST3 client uses it: runs the callback JUCE registered for a descriptor.
 #include <juce_events/native/juce_EventLoopInternal_linux.h>
#endif

namespace tovrakolt
{
namespace
{
constexpr const char* showKeyboardKey = "showKeyboard";
constexpr const char* tempoKey = "tempo";

// A request to end the program by signal (logging out, Ctrl+C in a terminal, kill) is a quit
// request like the window's close button: the sound is stored before the program ends.
volatile std::sig_atomic_t quitSignalReceived = 0;

void rememberQuitSignal (int)
{
    quitSignalReceived = 1;
}

// JUCE reads window events when its X connection's socket becomes readable. But while Xlib waits
// for a reply from the server (a repaint waiting until its image is drawn, a pointer query), it
// reads every event that has arrived meanwhile into a queue of its own, and those wait there until
// something else comes in on the socket: a click, or the release of a key playing a note, could
// wait until the mouse moved. So JUCE's reader is run every few milliseconds as well; it
// returns at once when Xlib holds no event. The X connection is the only descriptor a standalone
// program registers with JUCE's event loop.
void deliverHeldWindowEvents()
{
#if JUCE_LINUX
    for (const auto descriptor : juce::LinuxEventLoopInternal::getRegisteredFds())
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (descriptor);
#endif
}

void catchQuitSignals()
{
    struct sigaction action {};
    action.sa_handler = rememberQuitSignal;
    sigemptyset (&action.sa_mask);
    for (const auto signalNumber : { SIGTERM, SIGINT, SIGHUP })
        sigaction (signalNumber, &action, nullptr);
}

// Entries of the Options menu, in JUCE's numbering for the first four.
enum MenuItem
{
    audioSettingsItem = 1,
    saveStateItem,
    loadStateItem,
    resetItem,
    showKeyboardItem,
    tempoItem
};

// JUCE's own entries of the Options menu; each program's window adds its own after them.
void addStandardOptions (juce::PopupMenu& menu)
{
    menu.addItem (audioSettingsItem, TRANS ("Audio/MIDI Settings..."));
    menu.addSeparator();
    menu.addItem (saveStateItem, TRANS ("Save current state..."));
    menu.addItem (loadStateItem, TRANS ("Load a saved state..."));
    menu.addSeparator();
    menu.addItem (resetItem, TRANS ("Reset to default state"));
}

// Hands the processor the tempo kept in the settings file, if it has tempo-synced parts.
void applyStoredTempo (juce::StandalonePluginHolder& holder)
{
    auto* synced = dynamic_cast<TempoWithoutHost*> (holder.processor.get());
    if (synced != nullptr && holder.settings != nullptr)
        synced->getHostTransport().setTempoWithoutHost (holder.settings->getDoubleValue (tempoKey, HostTransport::defaultTempo));
}

// JUCE's standalone window with "Tempo..." in its Options menu: the tempo the processor's synced
// parts follow without a host, kept in the settings file.
class TempoWindow final : public juce::StandaloneFilterWindow
{
public:
    TempoWindow (const juce::String& title, juce::Colour background, std::unique_ptr<juce::StandalonePluginHolder> holder)
        : StandaloneFilterWindow (title, background, std::move (holder))
    {
        applyStoredTempo (*pluginHolder);
    }

private:
    void buttonClicked (juce::Button*) override
    {
        juce::PopupMenu menu;
        addStandardOptions (menu);
        menu.addSeparator();
        menu.addItem (tempoItem, "Tempo...");

        menu.showMenuAsync (juce::PopupMenu::Options(), [window = SafePointer<TempoWindow> (this)] (int result)
                            {
                                if (window == nullptr || result == 0)
                                    return;
                                if (result == tempoItem)
                                {
                                    window->askForTempo();
                                    return;
                                }
                                window->handleMenuResult (result);
                                // "Reset to default state" makes a new processor, which takes the tempo too.
                                applyStoredTempo (*window->pluginHolder);
                            });
    }

    void askForTempo()
    {
        auto* synced = dynamic_cast<TempoWithoutHost*> (pluginHolder->processor.get());
        if (synced == nullptr)
            return;

        tempoDialog = std::make_unique<juce::AlertWindow> (
            "Tempo",
            "Beats per minute of the synced LFO while no host plays it ("
                + juce::String (HostTransport::minimumTempo, 0) + " to " + juce::String (HostTransport::maximumTempo, 0) + "):",
            juce::MessageBoxIconType::NoIcon, this);
        tempoDialog->addTextEditor ("bpm", juce::String (synced->getHostTransport().getTempoWithoutHost(), 1));
        tempoDialog->addButton (TRANS ("OK"), 1, juce::KeyPress (juce::KeyPress::returnKey));
        tempoDialog->addButton (TRANS ("Cancel"), 0, juce::KeyPress (juce::KeyPress::escapeKey));
        tempoDialog->enterModalState (true, juce::ModalCallbackFunction::create ([window = SafePointer<TempoWindow> (this)] (int result)
                                                                                 {
                                                                                     if (window != nullptr)
                                                                                         window->takeTempo (result == 1);
                                                                                 }));
        // Typing replaces the tempo at once, and Return takes it.
        auto* field = tempoDialog->getTextEditor ("bpm");
        field->setSelectAllWhenFocused (true);
        field->grabKeyboardFocus();
    }

    // Anything but a number leaves the tempo as it was; a number is limited to the tempo range.
    void takeTempo (bool accepted)
    {
        const auto text = tempoDialog->getTextEditorContents ("bpm").trim();
        tempoDialog.reset();
        if (! accepted || text.isEmpty() || ! text.containsOnly ("0123456789.") || text.indexOfChar ('.') != text.lastIndexOfChar ('.'))
            return;

        if (auto* settings = pluginHolder->settings.get())
            settings->setValue (tempoKey, juce::jlimit (HostTransport::minimumTempo, HostTransport::maximumTempo, text.getDoubleValue()));
        applyStoredTempo (*pluginHolder);
    }

    std::unique_ptr<juce::AlertWindow> tempoDialog;
};

// JUCE's standalone window with the keyboard strip under the editor: the window leaves room for it
// below its content (the editor), and the strip plays into the holder's MIDI collector, the path
// the MIDI devices' notes take too.
class KeyboardWindow final : public juce::StandaloneFilterWindow
{
public:
    KeyboardWindow (const juce::String& title, juce::Colour background, std::unique_ptr<juce::StandalonePluginHolder> holder)
        : StandaloneFilterWindow (title, background, std::move (holder)),
          strip (keyboardState)
    {
        keyboardState.addListener (&pluginHolder->player.getMidiMessageCollector());
        Component::addChildComponent (strip);
        addKeyListener (&strip);

        const auto* settings = pluginHolder->settings.get();
        showKeyboard (settings == nullptr || settings->getBoolValue (showKeyboardKey, true));
        placeOnScreen();
    }

    ~KeyboardWindow() override
    {
        removeKeyListener (&strip);
        keyboardState.removeListener (&pluginHolder->player.getMidiMessageCollector());
    }

    juce::BorderSize<int> getContentComponentBorder() const override
    {
        auto border = StandaloneFilterWindow::getContentComponentBorder();
        if (keyboardShown)
            border.setBottom (border.getBottom() + KeyboardStrip::height);
        return border;
    }

    void resized() override
    {
        StandaloneFilterWindow::resized();
        if (const auto* content = getContentComponent())
            strip.setBounds (content->getX(), content->getBottom(), content->getWidth(), KeyboardStrip::height);
    }

    void activeWindowStatusChanged() override
    {
        StandaloneFilterWindow::activeWindowStatusChanged();
        if (! isActiveWindow())
            strip.releaseComputerKeys(); // their key-up events go to another window now
    }

private:
    // JUCE's Options menu with the keyboard's switch after its own entries.
    void buttonClicked (juce::Button*) override
    {
        juce::PopupMenu menu;
        addStandardOptions (menu);
        menu.addSeparator();
        menu.addItem (showKeyboardItem, "Show keyboard", true, keyboardShown);

        menu.showMenuAsync (juce::PopupMenu::Options(), [window = SafePointer<KeyboardWindow> (this)] (int result)
                            {
                                if (window == nullptr || result == 0)
                                    return;
                                if (result == showKeyboardItem)
                                    window->toggleKeyboard();
                                else
                                    window->handleMenuResult (result);
                            });
    }

    void toggleKeyboard()
    {
        showKeyboard (! keyboardShown);
        if (auto* settings = pluginHolder->settings.get())
            settings->setValue (showKeyboardKey, keyboardShown);
    }

    void showKeyboard (bool shouldShow)
    {
        if (! shouldShow)
            strip.releaseComputerKeys();
        keyboardShown = shouldShow;
        strip.setVisible (shouldShow);
        if (const auto* content = getContentComponent())
            setContentComponentSize (content->getWidth(), content->getHeight());
        resized();
    }

    // As JUCE places the window, for its final height: at the stored position moved into the
    // display it lies on, or centred on the main display.
    void placeOnScreen()
    {
        const auto& displays = juce::Desktop::getInstance().getDisplays();
        if (displays.displays.isEmpty())
            return;

        constexpr int noPosition = -100;
        const auto* settings = pluginHolder->settings.get();
        const auto x = settings != nullptr ? settings->getIntValue ("windowX", noPosition) : noPosition;
        const auto y = settings != nullptr ? settings->getIntValue ("windowY", noPosition) : noPosition;

        if (x != noPosition && y != noPosition)
        {
            const auto bounds = juce::Rectangle<int> (x, y, getWidth(), getHeight());
            setBounds (bounds.constrainedWithin (displays.getDisplayForRect (bounds)->userArea));
        }
        else
        {
            setBounds (displays.getPrimaryDisplay()->userArea.withSizeKeepingCentre (getWidth(), getHeight()));
        }
    }

    juce::MidiKeyboardState keyboardState;
    KeyboardStrip strip;
    bool keyboardShown = false;
};
} // namespace

StandaloneShell::StandaloneShell (Program programToRun)
    : program (std::move (programToRun)),
      quitSignalWatch ([this]
                       {
                           if (quitSignalReceived != 0)
                           {
                               quitSignalReceived = 0;
                               systemRequestedQuit();
                           }
                       }),
      heldWindowEvents (deliverHeldWindowEvents)
{
    juce::PropertiesFile::Options options;
    options.applicationName = program.name;
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
   #if JUCE_LINUX || JUCE_BSD
    options.folderName = "~/.config";
   #endif
    settings = std::make_unique<SettingsFile> (options);
}

StandaloneShell::~StandaloneShell() = default;

std::unique_ptr<juce::StandalonePluginHolder> StandaloneShell::createPluginHolder()
{
    // MIDI inputs are opened by MidiInputAutoOpen, which keeps the ones the user turned off closed.
    constexpr bool holderOpensMidiInputs = false;
    return std::make_unique<juce::StandalonePluginHolder> (settings.get(), false, juce::String(), nullptr,
                                                           juce::Array<juce::StandalonePluginHolder::PluginInOuts>(),
                                                           holderOpensMidiInputs);
}

void StandaloneShell::initialise (const juce::String&)
{
    juce::StandalonePluginHolder* holder = nullptr;
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
    {
        holderWithoutWindow = createPluginHolder();
        holder = holderWithoutWindow.get();
        applyStoredTempo (*holder);
    }
    else
    {
        const auto background = juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
        if (program.hasKeyboard)
            mainWindow = std::make_unique<KeyboardWindow> (program.name, background, createPluginHolder());
        else
            mainWindow = std::make_unique<TempoWindow> (program.name, background, createPluginHolder());
        mainWindow->setVisible (true);
        holder = mainWindow->pluginHolder.get();
        heldWindowEvents.startTimer (10);
    }

    midiInputs = std::make_unique<MidiInputAutoOpen> (holder->deviceManager, holder->settings.get());

    catchQuitSignals();
    quitSignalWatch.startTimerHz (10);
}

void StandaloneShell::shutdown()
{
    quitSignalWatch.stopTimer();
    heldWindowEvents.stopTimer();
    midiInputs = nullptr;
    holderWithoutWindow = nullptr;
    mainWindow = nullptr;
    settings->saveIfNeeded();
}

void StandaloneShell::systemRequestedQuit()
{
    if (holderWithoutWindow != nullptr)
        holderWithoutWindow->savePluginState();
    if (mainWindow != nullptr)
        mainWindow->pluginHolder->savePluginState();

    // Open dialogs are closed first; the request is repeated once they are gone.
    if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
    {
        juce::Timer::callAfterDelay (100, []
                                     {
                                         if (auto* app = juce::JUCEApplicationBase::getInstance())
                                             app->systemRequestedQuit();
                                     });
    }
    else
    {
        quit();
    }
}
} // namespace tovrakolt
