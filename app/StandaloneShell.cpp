#include "app/StandaloneShell.h"

#include "app/AudioDeviceWatch.h"
#include "app/FileDialog.h"
#include "app/HostTransport.h"
#include "app/KeyboardStrip.h"
#include "app/MidiInputAutoOpen.h"
#include "app/OptionsMenuEntries.h"
#include "app/PlayerTools.h"
#include "app/SettingsFile.h"
#include "app/StateBlock.h"
#include "app/ZoomSetting.h"
#include "ui/HeldWindowEvents.h"
#include "ui/MidiLearnMenus.h"
#include "ui/ZoomGrip.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <cmath>
#include <csignal>
#include <iostream>
#include <vector>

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

// JUCE's standalone window for either program, with the player's tools: the Options menu's Load
// and Reset are undo steps, and Reset keeps the processor (its history and the MIDI mappings); a
// corner to drag zooms the editor, which the window follows. For the synthesizer, the keyboard
// strip lies under the editor: the window leaves room for it below its content (the editor),
// scales it as the editor, and the strip plays into the holder's MIDI collector, the path the MIDI
// devices' notes take too. A status line in the title bar tells what the user must know, and "Load
// a saved state..." reads only what can be a sound. For a processor with tempo-synced parts,
// "Tempo..." sets the tempo they follow without a host, kept in the settings file.
class ProgramWindow final : public juce::StandaloneFilterWindow,
                            private juce::ComponentListener
{
public:
    ProgramWindow (const juce::String& title, juce::Colour background, std::unique_ptr<juce::StandalonePluginHolder> holder,
                   bool withKeyboard)
        : StandaloneFilterWindow (title, background, std::move (holder)),
          hasKeyboard (withKeyboard),
          strip (keyboardState),
          zoomGrip ([this] { return editor(); })
    {
        // The editor is resized by zooming it (the grip); JUCE's resizable border would also make
        // the window's frame wider.
        setResizable (false, false);
        Component::addAndMakeVisible (zoomGrip);
        zoomGrip.setAlwaysOnTop (true);
        if (auto* zoomed = editor())
            zoomed->addComponentListener (this);

        if (hasKeyboard)
        {
            keyboardState.addListener (&pluginHolder->player.getMidiMessageCollector());
            Component::addChildComponent (strip);
            addKeyListener (&strip);
            const auto* settings = pluginHolder->settings.get();
            showKeyboard (settings == nullptr || settings->getBoolValue (showKeyboardKey, true));
        }
        applyStoredTempo (*pluginHolder);
        placeOnScreen();
    }

    ~ProgramWindow() override
    {
        if (auto* zoomed = editor())
            zoomed->removeComponentListener (this);
        if (hasKeyboard)
        {
            removeKeyListener (&strip);
            keyboardState.removeListener (&pluginHolder->player.getMidiMessageCollector());
        }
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
            border.setBottom (border.getBottom() + juce::roundToInt (static_cast<float> (KeyboardStrip::height) * zoom()));
        return border;
    }

    void resized() override
    {
        StandaloneFilterWindow::resized();
        if (const auto* content = getContentComponent())
        {
            // Laid out at its own size and shown at the editor's zoom, from the content's bottom left.
            const auto scale = zoom();
            strip.setTransform (juce::AffineTransform::scale (scale).translated (static_cast<float> (content->getX()),
                                                                                 static_cast<float> (content->getBottom())));
            strip.setBounds (0, 0, juce::roundToInt (static_cast<float> (content->getWidth()) / scale), KeyboardStrip::height);
        }
        const auto inner = getLocalBounds().reduced (getBorderThickness().getLeft());
        zoomGrip.setBounds (inner.getRight() - ZoomGrip::size, inner.getBottom() - ZoomGrip::size, ZoomGrip::size, ZoomGrip::size);
    }

    void activeWindowStatusChanged() override
    {
        StandaloneFilterWindow::activeWindowStatusChanged();
        if (! isActiveWindow())
            strip.releaseComputerKeys(); // their key-up events go to another window now
    }

private:
    ZoomableEditor* editor() const
    {
        auto* processor = getAudioProcessor();
        return processor != nullptr ? dynamic_cast<ZoomableEditor*> (processor->getActiveEditor()) : nullptr;
    }

    float zoom() const
    {
        const auto* zoomed = editor();
        return zoomed != nullptr ? zoomed->getZoom() : 1.0f;
    }

    // A new zoom changes the editor's scale, and the strip follows it.
    void componentMovedOrResized (juce::Component&, bool, bool) override { resized(); }
    static constexpr juce::uint32 statusColour = 0xffffb02e; // amber, on the dark title bar
    static constexpr int statusLeft = 76;                     // right of the Options button

    // JUCE's Options menu, with the keyboard's switch after its own entries.
    void buttonClicked (juce::Button*) override
    {
        juce::PopupMenu menu;
        addStandardOptions (menu);
        if (hasKeyboard)
        {
            menu.addSeparator();
            menu.addItem (showKeyboardItem, "Show keyboard", true, keyboardShown);
        }
        if (synced() != nullptr)
        {
            menu.addSeparator();
            menu.addItem (tempoItem, "Tempo...");
        }
        // The program's own entries act by themselves; their results fall through handleMenuResult.
        if (auto* entries = dynamic_cast<OptionsMenuEntries*> (pluginHolder->processor.get()))
        {
            menu.addSeparator();
            entries->addOptionsMenuEntries (menu);
        }
        // The player's setup, as at the end of the header's sound menu.
        menu.addSeparator();
        if (auto* tools = playerToolsOf (*pluginHolder->processor))
            menu.addSubMenu ("MIDI controllers", createMidiControllersMenu (tools->midiLearn, *pluginHolder->processor));
        if (auto* zoomed = editor())
            menu.addSubMenu ("Zoom", zoomed->createZoomMenu());

        menu.showMenuAsync (juce::PopupMenu::Options(), [window = SafePointer<ProgramWindow> (this)] (int result)
                            {
                                if (window == nullptr || result == 0)
                                    return;
                                if (result == showKeyboardItem)
                                    window->toggleKeyboard();
                                else if (result == tempoItem)
                                    window->askForTempo();
                                else if (result == loadStateItem)
                                    window->chooseStateToLoad();
                                else if (result == resetItem)
                                    window->resetSound();
                                else
                                    window->handleMenuResult (result);
                            });
    }

    // As JUCE's own, but the file is read by the programs' guarded path (a FIFO or device would block
    // the window for good, a huge file take all memory) and the loaded state is one undo step.
    void chooseStateToLoad()
    {
        chooseFile (TRANS ("Load a saved state"), pluginHolder->getLastFile(), {},
                    juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                    [window = SafePointer<ProgramWindow> (this)] (const juce::File& chosen)
                    {
                        if (window != nullptr && chosen != juce::File())
                            window->loadStateFile (chosen);
                    });
    }

    void loadStateFile (const juce::File& file)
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
            loadState (*processor, data);
        }
    }

    // The sound of a new processor, taken in as one undo step by the running one.
    void resetSound()
    {
        const auto fresh = juce::createPluginFilterOfType (juce::AudioProcessor::wrapperType_Standalone);
        tovrakolt::resetSound (*getAudioProcessor(), *fresh);
    }

    // The processor, if it has tempo-synced parts.
    TempoWithoutHost* synced() const { return dynamic_cast<TempoWithoutHost*> (pluginHolder->processor.get()); }

    void askForTempo()
    {
        auto* tempoUser = synced();
        if (tempoUser == nullptr)
            return;

        tempoDialog = std::make_unique<juce::AlertWindow> (
            "Tempo",
            "Beats per minute of the synced LFO while no host plays it ("
                + juce::String (HostTransport::minimumTempo, 0) + " to " + juce::String (HostTransport::maximumTempo, 0) + "):",
            juce::MessageBoxIconType::NoIcon, this);
        tempoDialog->addTextEditor ("bpm", juce::String (tempoUser->getHostTransport().getTempoWithoutHost(), 1));
        tempoDialog->addButton (TRANS ("OK"), 1, juce::KeyPress (juce::KeyPress::returnKey));
        tempoDialog->addButton (TRANS ("Cancel"), 0, juce::KeyPress (juce::KeyPress::escapeKey));
        tempoDialog->enterModalState (true, juce::ModalCallbackFunction::create ([window = SafePointer<ProgramWindow> (this)] (int result)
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
            const auto& display = *displays.getDisplayForRect ({ x, y, getWidth(), getHeight() });
            fitZoomInto (display.userArea);
            setBounds (juce::Rectangle<int> (x, y, getWidth(), getHeight()).constrainedWithin (display.userArea));
        }
        else
        {
            fitZoomInto (displays.getPrimaryDisplay()->userArea);
            setBounds (displays.getPrimaryDisplay()->userArea.withSizeKeepingCentre (getWidth(), getHeight()));
        }
    }

    // A zoom chosen on a larger screen is made smaller until the window fits this one, so that its
    // title bar and Options button can be reached.
    void fitZoomInto (juce::Rectangle<int> area)
    {
        auto* zoomed = editor();
        const auto* content = getContentComponent();
        if (zoomed == nullptr || content == nullptr)
            return;

        const auto scaledWidth = static_cast<float> (content->getWidth());
        const auto scaledHeight = static_cast<float> (zoomed->getHeight() + (keyboardShown ? KeyboardStrip::height : 0)) * zoom();
        const auto fixedWidth = static_cast<float> (getWidth()) - scaledWidth;
        const auto fixedHeight = static_cast<float> (getHeight()) - scaledHeight;
        const auto fit = juce::jmin ((static_cast<float> (area.getWidth()) - fixedWidth) / scaledWidth,
                                     (static_cast<float> (area.getHeight()) - fixedHeight) / scaledHeight);
        if (fit < 1.0f)
            zoomed->setZoom (std::floor (zoom() * fit * 100.0f) / 100.0f);
    }

    const bool hasKeyboard;
    juce::MidiKeyboardState keyboardState;
    KeyboardStrip strip;
    ZoomGrip zoomGrip;
    bool keyboardShown = false;
    juce::String status;
    juce::ScopedMessageBox messageBox;
    std::unique_ptr<juce::AlertWindow> tempoDialog;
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
    // The editor keeps its zoom in this program's settings file.
    ZoomSetting::keepInStandaloneSettings (settings.get());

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
    ZoomSetting::keepInStandaloneSettings (nullptr);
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
