/*
 * Joins a JUCE piano keyboard with octave controls and routes the window's key events to it. Note
 * letters are claimed in keyPressed but sounded through keyStateChanged, while Z and X change
 * computerKeyOctave. That octave is the source for the key mapping, the drawn letters, the label
 * and the scroll position, and showComputerKeyOctave brings them all in line after a shift or a
 * resize.
 */
#include "app/KeyboardStrip.h"

#include "ui/Palette.h"

namespace tovrakolt
{
namespace
{
const juce::Colour stripBackground { 0xFF1C2230u };
const juce::Colour captionGrey { 0xFF8DAABBu };

constexpr int octaveControlsWidth = 96;
constexpr float whiteKeyWidth = 19.0f;
constexpr int lowestKeyShown = 36; // C2: with the strip as wide as the editor, C2 to beyond C7
constexpr int lowestOctave = 0;
constexpr int highestOctave = 9; // the top mapped key, 16 semitones up, stays below MIDI note 128

// Letters typed into a text box are text, not notes.
bool isTyping()
{
    return dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()) != nullptr;
}

// The letters from the lowest note up, as the computer keyboard lies: white keys on the middle row,
// black keys above them.
constexpr std::string_view noteLetters { "awsedftgyhujkolp;" };
} // namespace

// The piano keys themselves; the keys the computer keyboard reaches carry their letter.
class KeyboardStrip::PianoKeys final : public juce::MidiKeyboardComponent
{
public:
    explicit PianoKeys (juce::MidiKeyboardState& keyboardState)
        : MidiKeyboardComponent (keyboardState, horizontalKeyboard)
    {
        // Names note 60 C4, matching the octave number used for the strip's label.
        setOctaveForMiddleC (4);
        setVelocity (1.0f, true);
        setKeyWidth (whiteKeyWidth);
        setLowestVisibleKey (lowestKeyShown);
        setColour (keyDownOverlayColourId, palette::accent);
        setColour (mouseOverKeyOverlayColourId, palette::accentLight.withAlpha (0.35f));
        setColour (shadowColourId, juce::Colours::black.withAlpha (0.4f));
        setColour (textLabelColourId, juce::Colour (0xFF3A4250u));
        // The strip sees every key the window is offered; taking focus would only hide keys from
        // the controls of the editor.
        setWantsKeyboardFocus (false);
    }

    // Used for drawing the letters only; the notes played follow the base class's own octave
    // setting, so the two must change together.
    int baseNote = 60;

    // Computer keys play at one fixed velocity; the mouse keeps its position-dependent one.
    bool keyStateChanged (bool isKeyDown) override
    {
        // Mouse and computer keys share one velocity setting in the base class, so it becomes
        // 100/127, about 0.79, for this call and is put back for the next click.
        setVelocity (static_cast<float> (computerKeyVelocity) / 127.0f, false);
        const auto used = MidiKeyboardComponent::keyStateChanged (isKeyDown);
        setVelocity (1.0f, true);
        return used;
    }

    // Borrows the base class's reaction to losing focus, which ends the notes in use. The keys do
    // not take focus themselves, so that event cannot be relied on to arrive.
    void releaseComputerKeys() { MidiKeyboardComponent::focusLost (focusChangedDirectly); }

    // The highest key seen whole, left of the scroll button.
    int highestVisibleKey() const
    {
        const auto right = static_cast<float> (getWidth() - getScrollButtonWidth());
        auto note = getLowestVisibleKey();
        // Tests the right edge of the next key, so the result is never below the lowest visible
        // key, even in a strip with no width.
        while (note < 127 && getRectangleForKey (note + 1).getRight() <= right)
            ++note;
        return note;
    }

    juce::String getWhiteNoteText (int note) override
    {
        const auto letter = letterFor (note);
        return letter.isNotEmpty() ? letter : MidiKeyboardComponent::getWhiteNoteText (note);
    }

    void drawBlackNote (int note, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver,
                        juce::Colour fill) override
    {
        // The base class paints the key first; drawn earlier, the letter would be covered.
        MidiKeyboardComponent::drawBlackNote (note, g, area, isDown, isOver, fill);
        if (const auto letter = letterFor (note); letter.isNotEmpty())
        {
            g.setColour (juce::Colours::white.withAlpha (0.85f));
            g.setFont (palette::monospacedFont (juce::jmin (11.0f, area.getWidth())));
            g.drawText (letter, area.removeFromBottom (area.getWidth() + 2.0f), juce::Justification::centred, false);
        }
    }

private:
    juce::String letterFor (int note) const
    {
        const auto offset = note - baseNote;
        // With a base note of 60 the 17 letters cover notes 60 to 76: note 61 has offset 1 and
        // shows W, note 77 has no letter.
        if (offset < 0 || offset >= static_cast<int> (noteLetters.size()))
            return {};
        return juce::String::charToString (static_cast<juce::juce_wchar> (noteLetters[static_cast<size_t> (offset)]))
            .toUpperCase();
    }
};

KeyboardStrip::KeyboardStrip (juce::MidiKeyboardState& state)
    : pianoKeys (std::make_unique<PianoKeys> (state))
{
    addAndMakeVisible (*pianoKeys);

    for (auto* button : { &octaveDownButton, &octaveUpButton })
    {
        // Clicking an octave button leaves the keyboard focus where it was.
        button->setWantsKeyboardFocus (false);
        addAndMakeVisible (*button);
    }
    octaveDownButton.setTooltip ("Computer keys an octave down (Z)");
    octaveUpButton.setTooltip ("Computer keys an octave up (X)");
    octaveDownButton.onClick = [this] { shiftComputerKeyOctave (-1); };
    octaveUpButton.onClick = [this] { shiftComputerKeyOctave (1); };

    octaveCaption.setText ("OCTAVE", juce::dontSendNotification);
    for (auto* label : { &octaveCaption, &octaveLabel })
    {
        label->setJustificationType (juce::Justification::centred);
        label->setFont (palette::monospacedFont (11.0f));
        label->setColour (juce::Label::textColourId, captionGrey);
        addAndMakeVisible (*label);
    }

    showComputerKeyOctave();
}

// Defined here because destroying the unique_ptr needs the complete PianoKeys type, which the
// header only declares.
KeyboardStrip::~KeyboardStrip() = default;

juce::MidiKeyboardComponent& KeyboardStrip::getPianoKeys()
{
    return *pianoKeys;
}

void KeyboardStrip::shiftComputerKeyOctave (int octaves)
{
    // At either end the limited octave equals the current one, so the call returns without cutting
    // off held notes.
    const auto octave = juce::jlimit (lowestOctave, highestOctave, computerKeyOctave + octaves);
    if (octave == computerKeyOctave)
        return;

    // A key held across the shift would be released in the new octave and leave its note hanging.
    releaseComputerKeys();
    computerKeyOctave = octave;
    showComputerKeyOctave();
}

void KeyboardStrip::showComputerKeyOctave()
{
    pianoKeys->setKeyPressBaseOctave (computerKeyOctave);
    pianoKeys->baseNote = getComputerKeyBaseNote();
    octaveLabel.setText ("A = " + juce::MidiMessage::getMidiNoteName (getComputerKeyBaseNote(), true, true, 4),
                         juce::dontSendNotification);
    octaveDownButton.setEnabled (computerKeyOctave > lowestOctave);
    octaveUpButton.setEnabled (computerKeyOctave < highestOctave);

    // Keep the letters' notes in sight.
    const auto top = getComputerKeyBaseNote() + static_cast<int> (noteLetters.size()) - 1;
    // Scrolls only when a lettered key is out of sight. Going down, base note 24 with 36 as the
    // lowest key shown scrolls to 24. Going up, a top letter at 112 with 100 as the highest
    // visible key moves the lowest key up by 12. Before the first layout the width is 0 and
    // nothing can be measured, so the upward case waits for resized().
    if (getComputerKeyBaseNote() < pianoKeys->getLowestVisibleKey())
        pianoKeys->setLowestVisibleKey (getComputerKeyBaseNote());
    else if (pianoKeys->getWidth() > 0 && top > pianoKeys->highestVisibleKey())
        pianoKeys->setLowestVisibleKey (pianoKeys->getLowestVisibleKey() + top - pianoKeys->highestVisibleKey());
    // Changing baseNote redraws nothing by itself, and the letters move even when the keyboard
    // does not scroll.
    pianoKeys->repaint();
}

void KeyboardStrip::releaseComputerKeys()
{
    pianoKeys->releaseComputerKeys();
}

bool KeyboardStrip::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    const auto modifiers = key.getModifiers();
    // Leaves shortcuts such as Ctrl+Z to others instead of taking them as an octave shift.
    if (modifiers.isCommandDown() || modifiers.isAltDown() || modifiers.isCtrlDown())
        return false;

    const auto character = juce::CharacterFunctions::toLowerCase (static_cast<juce::juce_wchar> (key.getKeyCode()));
    // Codes from 128 up must go before the cast to char below: 353, for instance, could be cut to
    // 97, the letter a.
    if (character >= 128 || isTyping())
        return false;
    if (character == 'z' || character == 'x')
    {
        shiftComputerKeyOctave (character == 'z' ? -1 : 1);
        return true;
    }
    // Claims the note letters without playing them, since the key state change starts the note.
    return noteLetters.find (static_cast<char> (character)) != std::string_view::npos;
}

bool KeyboardStrip::keyStateChanged (bool isKeyDown, juce::Component*)
{
    // One call serves presses and releases: the base class looks up which mapped keys are down and
    // starts or ends their notes.
    return ! isTyping() && pianoKeys->keyStateChanged (isKeyDown);
}

void KeyboardStrip::paint (juce::Graphics& g)
{
    g.fillAll (stripBackground);
    g.setColour (palette::accentDark.withAlpha (0.6f));
    g.fillRect (0, 0, getWidth(), 1);
}

void KeyboardStrip::resized()
{
    // Keeps the children off the one-pixel line that paint() draws along the top.
    auto area = getLocalBounds().withTrimmedTop (1);
    auto controls = area.removeFromLeft (octaveControlsWidth).reduced (8, 6);
    octaveCaption.setBounds (controls.removeFromTop (18));
    auto buttons = controls.removeFromTop (26);
    // The controls are 96 - 2 * 8 = 80 pixels wide, so each button gets 40 less 2, with a gap of 4
    // between them.
    octaveDownButton.setBounds (buttons.removeFromLeft (buttons.getWidth() / 2).withTrimmedRight (2));
    octaveUpButton.setBounds (buttons.withTrimmedLeft (2));
    octaveLabel.setBounds (controls.removeFromTop (22));
    pianoKeys->setBounds (area.withTrimmedRight (2).withTrimmedBottom (2));
    // The range of visible keys depends on the new width, so the letters may need scrolling into
    // view again.
    showComputerKeyOctave();
}
} // namespace tovrakolt
