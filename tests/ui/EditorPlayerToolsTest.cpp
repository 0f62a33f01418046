/*
 * Opens each processor with its real editor, then works the controls through their menu actions,
 * onClick handlers and synthetic controller messages, comparing menus, tooltips, pixels and saved
 * state with what is expected. EditorTest holds the processor, the editor and its sound browser;
 * the two fixtures built on it call open() in SetUp, before anything else touches them.
 * ControlLearnTest runs once per pairing of program and kind of control, HeaderTest once per
 * program. Nothing here runs a message loop, so tests deliver controller reports and history
 * changes by hand before they look at the result.
 */
#include "app/StateBlock.h"
#include "app/UserPresets.h"
#include "fx/TovraKoltFXAudioProcessorEditor.h"
#include "synth/TovraKoltAudioProcessorEditor.h"
#include "tests/app/PlayerToolsTestSupport.h"
#include "tests/helpers/GuiTestSupport.h"
#include "tests/helpers/ScopedEnvironment.h"
#include "ui/MidiLearnMenus.h"
#include "ui/NamedControls.h"
#include "ui/Palette.h"
#include "ui/SoundBrowser.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <vector>

// What both editors give a player around the sound, in-process: MIDI learn on every kind of control,
// the list of learned controllers, undo and redo in the header, and the steppers going on through
// the player's own sounds.
namespace tovrakolt::test
{
namespace
{
// Goes through CharPointer_UTF8 because juce::String reads a plain char pointer as ASCII.
const juce::String emDash { juce::CharPointer_UTF8 ("\xe2\x80\x94") };

// What a player sees of one menu item, as a plain value, so that whole menus can be compared with
// a literal list in one EXPECT_EQ.
struct ItemLook
{
    juce::String text;
    bool enabled, ticked;
    bool operator== (const ItemLook& other) const { return text == other.text && enabled == other.enabled && ticked == other.ticked; }
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in ItemLook's namespace. A
// disabled, unticked "CC 74" prints as "CC 74 (disabled)".
void PrintTo (const ItemLook& item, std::ostream* out)
{
    *out << item.text << (item.enabled ? "" : " (disabled)") << (item.ticked ? " (ticked)" : "");
}

// Lists the top level in menu order. Separators are left out, so expected lists don't depend on
// them, and a submenu counts as one item because the iterator doesn't descend.
std::vector<ItemLook> looksOf (const juce::PopupMenu& menu)
{
    std::vector<ItemLook> looks;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (! it.getItem().isSeparator)
            looks.push_back ({ it.getItem().text, it.getItem().isEnabled, it.getItem().isTicked });
    return looks;
}

// Returns the first match on the top level, or null. The pointer leads into the menu itself, so
// the menu has to outlive it.
const juce::PopupMenu::Item* itemWithText (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == text)
            return &it.getItem();
    return nullptr;
}

// Searches depth first: a child is tested before its own descendants, and those before the next
// sibling. The parent itself is never a candidate. Without a predicate the first control of the
// type wins, so the order in which the editor adds its children decides which one a test gets.
template <typename Control>
Control* findChild (juce::Component& parent, const std::function<bool (Control&)>& wanted = [] (Control&) { return true; })
{
    for (auto* child : parent.getChildren())
    {
        if (auto* control = dynamic_cast<Control*> (child); control != nullptr && wanted (*control))
            return control;
        if (auto* inner = findChild<Control> (*child, wanted))
            return inner;
    }
    return nullptr;
}

// Deliberately no testing::Test, so that each fixture can combine it with a TestWithParam of its
// own parameter type.
class EditorTest
{
protected:
    // The order matters: the editor is made by the processor, and the browser is looked up inside
    // the finished editor.
    void open (const Program& program)
    {
        processor = program.create();
        editor.reset (processor->createEditor());
        editor->setVisible (true);
        browser = &findBrowser();
    }

    // Defined below the class; throws std::bad_cast if the editor is neither of the two known
    // types.
    SoundBrowser& findBrowser();

    MidiLearn& learn() { return toolsOf (*processor).midiLearn; }
    UndoHistory& history() { return toolsOf (*processor).undoHistory; }

    // Finds a button by its title, not by its visible text. It throws because an ASSERT can't be
    // used in a function that returns a value.
    juce::TextButton& button (const juce::String& title)
    {
        auto* found = findChild<juce::TextButton> (*editor, [&title] (juce::TextButton& b) { return b.getTitle() == title; });
        if (found == nullptr)
            throw std::runtime_error ("no button " + title.toStdString());
        return *found;
    }

    // One controller message as the audio thread meets it, then the message thread's report.
    void playController (int number, int value)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, number, value), 0);
        // Handling comes first: the report passes on what handling the buffer has left to tell, so
        // a test sees the control and the mapping change only after both calls.
        learn().handleControllers (midi);
        learn().reportControllerChanges();
    }

    // Members are destroyed from the bottom up: the editor goes before the processor that made it,
    // and JUCE itself is shut down last. Keep this order.
    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<juce::AudioProcessor> processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    // Not owned; points into the editor and is valid only as long as that is.
    SoundBrowser* browser = nullptr;
};

SoundBrowser& EditorTest::findBrowser()
{
    if (auto* synthEditor = dynamic_cast<TovraKoltAudioProcessorEditor*> (editor.get()))
        return synthEditor->soundBrowser;
    return dynamic_cast<TovraKoltFXAudioProcessorEditor&> (*editor).soundBrowser;
}

// ---- MIDI learn on the controls ----

enum class Kind
{
    knob,
    comboBox,
    toggle
};

// The program is held by pointer, so it must outlive the registered test cases; the globals used
// below do.
struct LearnCase
{
    const Program* program;
    Kind kind;
};

void PrintTo (const LearnCase& c, std::ostream* out)
{
    *out << c.program->name << (c.kind == Kind::knob ? " knob" : c.kind == Kind::comboBox ? " combo box" : " switch");
}

// A control of either kind, seen through what the test needs of it.
struct ControlUnderTest
{
    // Both pointers lead into the editor, and the functions below capture the control by pointer,
    // so none of them may be used once the editor is gone.
    juce::Component* component;
    ControllerLearning* learning;
    std::function<juce::String()> tooltip;
    // Whether the control stands at the top of its range: a knob at its maximum, a combo box on
    // its last item, a switch turned on.
    std::function<bool()> showsMaximum;
};

class ControlLearnTest : public EditorTest,
                         public testing::TestWithParam<LearnCase>
{
protected:
    // A fatal failure here makes GoogleTest skip the test body, so the tests can use the control
    // without checking it again.
    void SetUp() override
    {
        open (*GetParam().program);
        control = find (GetParam().kind);
        ASSERT_NE (control.component, nullptr);
    }

    // Takes the first control of the kind in the editor's child order and wraps it, so that one
    // test body serves all three classes. An editor without such a control yields a null
    // component, which SetUp turns into a failure.
    ControlUnderTest find (Kind kind)
    {
        switch (kind)
        {
            case Kind::knob:
                if (auto* slider = findChild<NamedSlider> (*editor))
                    return { slider, &slider->learning, [slider] { return slider->getTooltip(); },
                             [slider] { return slider->getValue() == slider->getMaximum(); } };
                break;
            case Kind::comboBox:
                if (auto* box = findChild<NamedComboBox> (*editor))
                    return { box, &box->learning, [box] { return box->getTooltip(); },
                             [box] { return box->getSelectedItemIndex() == box->getNumItems() - 1; } };
                break;
            case Kind::toggle:
                if (auto* toggle = findChild<NamedToggle> (*editor))
                    return { toggle, &toggle->learning, [toggle] { return toggle->getTooltip(); },
                             [toggle] { return toggle->getToggleState(); } };
                break;
        }
        return { nullptr, nullptr, {}, {} };
    }

    // Builds a fresh menu for each choice, since enabled and ticked states are those of the moment
    // the menu was made. The menu is kept in a local because the item points into it until its
    // action has run.
    void choose (const juce::String& itemText)
    {
        const auto menu = control.learning->createMenu();
        const auto* item = itemWithText (menu, itemText);
        ASSERT_NE (item, nullptr) << itemText;
        ASSERT_TRUE (item->isEnabled) << itemText;
        item->action();
    }

    bool showsWaitingOutline()
    {
        // Samples one pixel just inside the left edge, halfway down, where the outline runs. The
        // tolerance of 8 allows for small deviations in the drawn colour.
        const auto image = renderComponent (*control.component);
        return channelDifference (image.getPixelAt (1, image.getHeight() / 2), palette::learning) <= 8;
    }

    ControlUnderTest control;
};

// The right-click menu learns the next controller for the control's own parameter, shows it waits
// until then, names the controller once mapped, and forgets it.
TEST_P (ControlLearnTest, theMenuLearnsTheNextControllerShowsItAndForgetsIt)
{
    // Also the state expected again at the end, after the controller has been forgotten.
    const std::vector<ItemLook> unmapped { { "Learn MIDI controller", true, false }, { "Forget MIDI controller", false, false } };
    EXPECT_EQ (looksOf (control.learning->createMenu()), unmapped);
    EXPECT_FALSE (showsWaitingOutline());

    choose ("Learn MIDI controller");
    // The test doesn't know which parameter the found control belongs to; it learns the ID from
    // what the menu item has set waiting.
    const auto parameterId = learn().learningParameter();
    ASSERT_TRUE (parameterId.isNotEmpty());
    EXPECT_TRUE (control.learning->isWaiting());
    EXPECT_TRUE (showsWaitingOutline());
    EXPECT_EQ (looksOf (control.learning->createMenu()),
               (std::vector<ItemLook> { { "Learn MIDI controller", true, true }, { "Forget MIDI controller", false, false } }));

    // Chosen again while waiting, it stops; once more, it waits again.
    choose ("Learn MIDI controller");
    EXPECT_EQ (learn().learningParameter(), juce::String());
    choose ("Learn MIDI controller");
    EXPECT_EQ (learn().learningParameter(), parameterId);

    // 127 is the highest controller value, so the mapped parameter goes to the top of its range,
    // which is what showsMaximum() looks for.
    playController (74, 127);
    EXPECT_EQ (learn().controllerFor (parameterId), 74);
    EXPECT_FALSE (control.learning->isWaiting());
    EXPECT_FALSE (showsWaitingOutline());
    EXPECT_TRUE (control.showsMaximum()) << "the controller moves this control's own parameter";
    EXPECT_EQ (looksOf (control.learning->createMenu()),
               (std::vector<ItemLook> { { "Learn MIDI controller", true, false }, { "Forget MIDI controller", true, false }, { "CC 74", false, false } }));
    // Kept for later: the tooltip without a controller is known only after forgetting, and then
    // this one must equal it plus the dash and "CC 74".
    const auto mappedTooltip = control.tooltip();

    choose ("Forget MIDI controller");
    EXPECT_EQ (learn().controllerFor (parameterId), MidiLearn::noController);
    EXPECT_EQ (looksOf (control.learning->createMenu()), unmapped);
    const auto plainTooltip = control.tooltip();
    EXPECT_FALSE (plainTooltip.contains (emDash)) << plainTooltip;
    EXPECT_EQ (mappedTooltip, plainTooltip + " " + emDash + " CC 74");

    // Mapped directly this time, not through the menu: the tooltip has to follow the mapping
    // however it came about.
    ASSERT_TRUE (learn().map (7, parameterId));
    EXPECT_EQ (control.tooltip(), plainTooltip + " " + emDash + " CC 7");
}

// A pairing whose control the editor lacks would fail in SetUp, so list only those that exist.
INSTANTIATE_TEST_SUITE_P (BothEditors, ControlLearnTest,
                          testing::Values (LearnCase { &synth, Kind::knob }, LearnCase { &synth, Kind::comboBox },
                                           LearnCase { &effect, Kind::knob }, LearnCase { &effect, Kind::comboBox },
                                           LearnCase { &effect, Kind::toggle }));

// ---- The header: learned controllers, undo and redo, the steppers ----

class HeaderTest : public EditorTest,
                   public testing::TestWithParam<Program>
{
protected:
    void SetUp() override { open (GetParam()); }
};

// The index must be within the processor's parameter list and name a ranged parameter, because the
// result of the cast is dereferenced unchecked.
juce::RangedAudioParameter& nthParameter (juce::AudioProcessor& processor, int index)
{
    return *dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index]);
}

// Walks the whole tree of menus. An item that opens a submenu contributes only that submenu's
// items, and an ID of 0, JUCE's value for no ID, is skipped so that such items don't count as
// duplicates.
void collectItemIds (const juce::PopupMenu& menu, std::vector<int>& ids)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        if (it.getItem().subMenu != nullptr)
            collectItemIds (*it.getItem().subMenu, ids);
        else if (it.getItem().itemID != 0)
            ids.push_back (it.getItem().itemID);
    }
}

// The sound menu ends with the player's setup: the learned controllers, one line each in the
// processor's parameter order, and a way to forget them all; no item shares an ID with another.
TEST_P (HeaderTest, theSoundMenuListsTheLearnedControllersAndForgetsThemAll)
{
    // Rebuilds the sound menu on each call, checks that its last two submenus are the expected
    // ones, and returns a copy of the controllers' submenu. A copy is needed because the sound
    // menu dies with this call.
    const auto controllersMenu = [this]
    {
        const auto menu = browser->createSoundMenu();
        std::vector<juce::String> subMenus;
        juce::PopupMenu found;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().subMenu != nullptr)
            {
                subMenus.push_back (it.getItem().text);
                if (it.getItem().text == "MIDI controllers")
                    found = *it.getItem().subMenu;
            }
        EXPECT_GE (subMenus.size(), 2u);
        EXPECT_EQ (std::vector<juce::String> (subMenus.end() - 2, subMenus.end()), (std::vector<juce::String> { "MIDI controllers", "Zoom" }));
        return found;
    };

    EXPECT_EQ (looksOf (controllersMenu()),
               (std::vector<ItemLook> { { "No controllers learned", false, false }, { "Forget all MIDI controllers", false, false } }));

    auto& first = nthParameter (*processor, 0);
    auto& third = nthParameter (*processor, 2);
    // The later parameter is mapped first, so the order expected below can't simply be the order
    // of mapping.
    ASSERT_TRUE (learn().map (74, third.paramID));
    ASSERT_TRUE (learn().map (1, first.paramID));
    const auto menu = controllersMenu();
    EXPECT_EQ (looksOf (menu), (std::vector<ItemLook> { { "CC 1: " + first.getName (100), false, false },
                                                        { "CC 74: " + third.getName (100), false, false },
                                                        { "Forget all MIDI controllers", true, false } }));

    // Collected while two controllers are mapped, so their lines are in the menu too. A set drops
    // duplicates, so the sizes agree only if no ID occurs twice.
    std::vector<int> ids;
    collectItemIds (browser->createSoundMenu(), ids);
    EXPECT_EQ (std::set<int> (ids.begin(), ids.end()).size(), ids.size()) << "every item of the sound menu has an ID of its own";

    itemWithText (menu, "Forget all MIDI controllers")->action();
    EXPECT_TRUE (learn().getMappings().empty());
}

// Undo and redo sit in the header's free space, are enabled only when there is a step to take
// back or do again, name it, and put back exactly the sound before and after it.
TEST_P (HeaderTest, undoAndRedoButtonsFollowTheHistoryAndPutBackTheSoundExactly)
{
    auto& undo = button ("Undo");
    auto& redo = button ("Redo");
    // Searched as a plain juce::Button, since button() finds nothing but text buttons.
    auto* soundName = findChild<juce::Button> (*editor, [] (juce::Button& b) { return b.getTitle() == "Sound"; });
    ASSERT_NE (soundName, nullptr);
    const auto previousArea = button ("Previous sound").getBounds();
    for (const auto area : { undo.getBounds(), redo.getBounds() })
    {
        // Together with the check after the loop, this fixes the order from left to right: sound
        // name, undo, redo, previous sound. Bounds are relative to the parent, so the comparison
        // relies on the buttons sharing one.
        EXPECT_GE (area.getX(), soundName->getRight());
        EXPECT_LE (area.getRight(), previousArea.getX());
        EXPECT_LE (area.getBottom(), 34) << "within the header";
    }
    EXPECT_LE (undo.getRight(), redo.getX());
    EXPECT_FALSE (undo.isEnabled());
    EXPECT_FALSE (redo.isEnabled());

    auto& parameter = nthParameter (*processor, 1);
    const auto before = stateOf (*processor);
    // The gesture brackets the change as a player's drag does, giving the history a beginning and
    // an end for the step.
    parameter.beginChangeGesture();
    // Jumps to the farther end: 0.7 goes to 0 and 0.5 goes to 1. The value thus moves by at least
    // half the range, whatever the default is.
    parameter.setValueNotifyingHost (parameter.getValue() > 0.5f ? 0.0f : 1.0f);
    parameter.endChangeGesture();
    const auto after = stateOf (*processor);
    // Delivers the history's pending notice at once; the buttons' state and tooltips are checked
    // only after it.
    history().dispatchPendingMessages();
    EXPECT_TRUE (undo.isEnabled());
    EXPECT_FALSE (redo.isEnabled());
    EXPECT_EQ (undo.getTooltip(), "Undo: " + parameter.getName (64));

    undo.onClick();
    history().dispatchPendingMessages();
    EXPECT_EQ (stateOf (*processor), before);
    EXPECT_FALSE (undo.isEnabled());
    EXPECT_TRUE (redo.isEnabled());
    EXPECT_EQ (redo.getTooltip(), "Redo: " + parameter.getName (64));

    redo.onClick();
    history().dispatchPendingMessages();
    EXPECT_EQ (stateOf (*processor), after);
    EXPECT_TRUE (undo.isEnabled());
    EXPECT_FALSE (redo.isEnabled());
}

// "<" and ">" go from the last factory sound on through the player's sounds, in the sound menu's
// order, and around; a sound chosen from the menu is where they go on from.
TEST_P (HeaderTest, theSteppersGoOnThroughThePlayersSoundsAndAround)
{
    // Declared before the variable below, which takes its path as value.
    const juce::TemporaryFile scratch;
    const ScopedEnvironment dataHome ("XDG_DATA_HOME", scratch.getFile().getFullPathName().toStdString());
    const auto folder = browser->userSoundFolder();
    // Stops the test before it writes anything if the folder isn't the scratch one, so that a
    // player's real sounds are never touched.
    ASSERT_TRUE (folder.isAChildOf (scratch.getFile()));
    const auto extension = dynamic_cast<TovraKoltAudioProcessor*> (processor.get()) != nullptr ? ".tkpreset" : ".tkfxpreset";

    // Two sounds of the player's, told apart by one parameter.
    std::vector<juce::MemoryBlock> sounds;
    for (const auto* path : { "Alpha", "Pads/Beta" })
    {
        auto source = GetParam().create();
        // The first sound gets 0.1 and the second 0.9, so their states differ and a step to the
        // wrong one shows.
        nthParameter (*source, 1).setValueNotifyingHost (sounds.empty() ? 0.1f : 0.9f);
        sounds.push_back (soundStateOf (*source));
        const auto file = folder.getChildFile (juce::String (path) + extension);
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (file.replaceWithData (sounds.back().getData(), sounds.back().getSize()));
    }
    const auto inMenuOrder = scanPresetFolder (folder, extension).allSounds();
    ASSERT_EQ (inMenuOrder.size(), 2u);
    // Translates a position in the menu into the expected state by file name, so the test holds
    // whether the scan puts the subfolder or the loose sound first.
    const auto soundOf = [&] (size_t userIndex) { return inMenuOrder[userIndex].getFileNameWithoutExtension() == "Alpha" ? sounds[0] : sounds[1]; };

    const auto lastFactory = processor->getNumPrograms() - 1;
    processor->setCurrentProgram (lastFactory);
    auto& previous = button ("Previous sound");
    auto& next = button ("Next sound");
    EXPECT_EQ (previous.getTooltip(), "Previous sound");
    EXPECT_EQ (next.getTooltip(), "Next sound");

    constexpr int factory = 0, user = 1;
    // Each step starts where the one before it ended. From the last factory sound, three steps
    // forward pass both player's sounds and wrap to factory sound 0; four steps back retrace that
    // and end one before the last factory sound.
    const struct
    {
        juce::TextButton* button;
        int where, index;
    } steps[] = {
        { &next, user, 0 },     { &next, user, 1 },     { &next, factory, 0 }, { &previous, user, 1 },
        { &previous, user, 0 }, { &previous, factory, lastFactory }, { &previous, factory, lastFactory - 1 },
    };
    for (const auto& step : steps)
    {
        step.button->onClick();
        const auto now = soundStateOf (*processor);
        if (step.where == user)
            EXPECT_EQ (now, soundOf ((size_t) step.index)) << "user sound " << step.index;
        else
        {
            EXPECT_EQ (processor->getCurrentProgram(), step.index);
            // The index alone doesn't show which sound is loaded, so the state must also differ
            // from both of the player's sounds.
            EXPECT_TRUE (now != sounds[0] && now != sounds[1]) << "factory sound " << step.index;
        }
    }

    // The steps above ended among the factory sounds. Choosing the first player's sound moves the
    // starting point, so the next step has to reach the second.
    browser->runSoundMenuItem (SoundBrowser::firstUserSoundItemId);
    next.onClick();
    EXPECT_EQ (soundStateOf (*processor), soundOf (1)) << "on from the sound chosen in the menu";
    // The path has become a folder with files in it, which TemporaryFile's own plain delete would
    // leave behind.
    scratch.getFile().deleteRecursively();
}

INSTANTIATE_TEST_SUITE_P (BothEditors, HeaderTest, testing::Values (synth, effect),
                          [] (const auto& instance) { return std::string (instance.param.name); });
} // namespace
} // namespace tovrakolt::test
