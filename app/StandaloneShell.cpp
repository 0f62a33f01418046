#include "app/StandaloneShell.h"

#include "app/AudioDeviceWatch.h"
#include "app/FileDialog.h"
#include "app/KeyboardStrip.h"
#include "app/MidiInputAutoOpen.h"
#include "app/SettingsFile.h"
#include "app/StateBlock.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <csignal>
#include <iostream>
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
    showKeyboardItem
};

// JUCE's standalone window, with the synthesizer's keyboard strip under the editor (the window
// leaves room for it below its content, and the strip plays into the holder's MIDI collector, the
// path the MIDI devices' notes take too), a status line in the title bar, and a "Load a saved
// state..." that reads only what can be a sound.
class ProgramWindow final : public juce::StandaloneFilterWindow
{
public:
    ProgramWindow (const juce::String& title, juce::Colour background, std::unique_ptr<juce::StandalonePluginHolder> holder,
                   bool withKeyboard)
        : StandaloneFilterWindow (title, background, std::move (holder)),
          hasKeyboard (withKeyboard),
          strip (keyboardState)
    {
        if (! hasKeyboard)
            return;
        keyboardState.addListener (&pluginHolder->player.getMidiMessageCollector());
        Component::addChildComponent (strip);
        addKeyListener (&strip);

        const auto* settings = pluginHolder->settings.get();
        showKeyboard (settings == nullptr || settings->getBoolValue (showKeyboardKey, true));
        placeOnScreen();
    }

    ~ProgramWindow() override
    {
        if (! hasKeyboard)
            return;
        removeKeyListener (&strip);
        keyboardState.removeListener (&pluginHolder->player.getMidiMessageCollector());
    }

    // A short text the user must see (no audio device, a lost JACK server), drawn in the title bar
    // between the Options button and the title; empty for none.
    void setStatus (const juce::String& text)
    {
        if (text == status)
            return;
        status = text;
        repaint (getTitleBarArea());
    }

    void paint (juce::Graphics& g) override
    {
        {
            const juce::Graphics::ScopedSaveState titleBar (g);
            StandaloneFilterWindow::paint (g);
        }
        if (status.isEmpty())
            return;
        const auto bar = getTitleBarArea();
        g.setColour (juce::Colour (statusColour));
        g.setFont (juce::Font (juce::FontOptions (juce::Font::getDefaultMonospacedFontName(), 12.0f, juce::Font::bold)));
        g.drawText (status, bar.withLeft (statusLeft).withWidth (bar.getWidth() / 2 - statusLeft - 60),
                    juce::Justification::centredLeft, true);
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
        if (const auto* content = getContentComponent(); content != nullptr && hasKeyboard)
            strip.setBounds (content->getX(), content->getBottom(), content->getWidth(), KeyboardStrip::height);
    }

    void activeWindowStatusChanged() override
    {
        StandaloneFilterWindow::activeWindowStatusChanged();
        if (! isActiveWindow())
            strip.releaseComputerKeys(); // their key-up events go to another window now
    }

private:
    static constexpr juce::uint32 statusColour = 0xffffb02e; // amber, on the dark title bar
    static constexpr int statusLeft = 76;                     // right of the Options button

    // JUCE's Options menu, with the keyboard's switch after its own entries.
    void buttonClicked (juce::Button*) override
    {
        juce::PopupMenu menu;
        menu.addItem (audioSettingsItem, TRANS ("Audio/MIDI Settings..."));
        menu.addSeparator();
        menu.addItem (saveStateItem, TRANS ("Save current state..."));
        menu.addItem (loadStateItem, TRANS ("Load a saved state..."));
        menu.addSeparator();
        menu.addItem (resetItem, TRANS ("Reset to default state"));
        if (hasKeyboard)
        {
            menu.addSeparator();
            menu.addItem (showKeyboardItem, "Show keyboard", true, keyboardShown);
        }

        menu.showMenuAsync (juce::PopupMenu::Options(), [window = SafePointer<ProgramWindow> (this)] (int result)
                            {
                                if (window == nullptr || result == 0)
                                    return;
                                if (result == showKeyboardItem)
                                    window->toggleKeyboard();
                                else if (result == loadStateItem)
                                    window->chooseStateToLoad();
                                else
                                    window->handleMenuResult (result);
                            });
    }

    void chooseStateToLoad()
    {
        chooseFile (TRANS ("Load a saved state"), pluginHolder->getLastFile(), {},
                    juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                    [window = SafePointer<ProgramWindow> (this)] (const juce::File& chosen)
                    {
                        if (window != nullptr && chosen != juce::File())
                            window->loadState (chosen);
                    });
    }

    // As JUCE's holder loads a state file, but the file is read by the programs' guarded path: a
    // FIFO or device would block the window for good, a huge file take all memory.
    void loadState (const juce::File& file)
    {
        if (auto* settings = pluginHolder->settings.get())
            settings->setValue ("lastStateFile", file.getFullPathName());

        juce::MemoryBlock data;
        if (const auto read = readStateFile (file, data); read.failed())
        {
            const auto options = juce::MessageBoxOptions::makeOptionsOk (
                juce::MessageBoxIconType::WarningIcon, TRANS ("Error whilst loading"),
                TRANS ("Couldn't read from the specified file!") + "\n\n" + read.getErrorMessage());
            messageBox = juce::AlertWindow::showScopedAsync (options, nullptr);
        }
        else if (auto* processor = getAudioProcessor())
        {
            processor->setStateInformation (data.getData(), static_cast<int> (data.getSize()));
        }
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

    const bool hasKeyboard;
    juce::MidiKeyboardState keyboardState;
    KeyboardStrip strip;
    bool keyboardShown = false;
    juce::String status;
    juce::ScopedMessageBox messageBox;
};

// One line on stderr, for a program started from a terminal.
void tellOnTerminal (const juce::String& programName, const juce::String& sentence)
{
    std::cerr << programName << ": " << sentence << std::endl;
}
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
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
    {
        tellOnTerminal (program.name, "cannot open its window: no X display could be reached (DISPLAY is \""
                                          + juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}) + "\")");
        setApplicationReturnValue (1);
        quit();
        return;
    }

    const auto background = juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    auto window = std::make_unique<ProgramWindow> (program.name, background, createPluginHolder(), program.hasKeyboard);
    const juce::Component::SafePointer<ProgramWindow> statusLine (window.get());
    mainWindow = std::move (window);
    mainWindow->setVisible (true);
    heldWindowEvents.startTimer (10);
    auto* holder = mainWindow->pluginHolder.get();

    midiInputs = std::make_unique<MidiInputAutoOpen> (holder->deviceManager, holder->settings.get());
    audioWatch = std::make_unique<AudioDeviceWatch> (
        holder->deviceManager,
        [statusLine] (const juce::String& text)
        {
            if (statusLine != nullptr)
                statusLine->setStatus (text);
        },
        [name = program.name] (const juce::String& sentence) { tellOnTerminal (name, sentence); });

    if (settings->noticeOnOpening().isNotEmpty())
        tellOnTerminal (program.name, settings->noticeOnOpening());
    if (const auto why = settings->whySettingsCannotBeStored(); why.isNotEmpty())
    {
        const auto problem = "settings cannot be stored: " + why + ".";
        const juce::String advice ("The sound and the device setup will not be kept when the program ends. \"Save current "
                                   "state...\" in the Options menu keeps the sound in a file of your choice.");
        tellOnTerminal (program.name, "the " + problem + " " + advice);
        juce::AlertWindow::showAsync (juce::MessageBoxOptions::makeOptionsOk (juce::MessageBoxIconType::WarningIcon, "Settings not stored",
                                                                              "The " + problem + "\n\n" + advice),
                                      nullptr);
    }

    catchQuitSignals();
    quitSignalWatch.startTimerHz (10);
}

void StandaloneShell::shutdown()
{
    quitSignalWatch.stopTimer();
    heldWindowEvents.stopTimer();
    audioWatch = nullptr;
    midiInputs = nullptr;
    mainWindow = nullptr;
    if (! settings->saveIfNeeded())
        tellOnTerminal (program.name, "the settings could not be stored in " + settings->getFile().getFullPathName()
                                          + "; the sound and the device setup are not kept");
}

void StandaloneShell::systemRequestedQuit()
{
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
