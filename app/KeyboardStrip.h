#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

namespace tovrakolt
{
// The on-screen keyboard of the standalone synthesizer: a piano strip played with the mouse (the
// lower on a key it is hit, the louder) and, through its KeyListener side, with the computer
// keyboard: A W S E D F T G Y H U J K O L P ; play the notes from a C upwards, Z and X shift them an
// octave down or up. Every note goes into the MidiKeyboardState it is given.
class KeyboardStrip final : public juce::Component,
                            public juce::KeyListener
{
public:
    static constexpr int height = 84;
    static constexpr int computerKeyVelocity = 100; // of 127; the mouse gives 1 to 127 by position

    explicit KeyboardStrip (juce::MidiKeyboardState& state);
    ~KeyboardStrip() override;

    // The note the A key plays (its C); the other letters follow it.
    int getComputerKeyBaseNote() const { return 12 * computerKeyOctave; }
    void shiftComputerKeyOctave (int octaves);

    // Ends every note held on the computer keyboard, for when key releases can no longer arrive.
    void releaseComputerKeys();

    juce::MidiKeyboardComponent& getPianoKeys();

    // Keys that reach the window without being used by any control play here.
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;
    bool keyStateChanged (bool isKeyDown, juce::Component* originatingComponent) override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    class PianoKeys;

    void showComputerKeyOctave();

    std::unique_ptr<PianoKeys> pianoKeys;
    juce::TextButton octaveDownButton { "< Z" }, octaveUpButton { "X >" };
    juce::Label octaveCaption, octaveLabel;
    int computerKeyOctave = 5; // A plays C4, MIDI note 60

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyboardStrip)
};
} // namespace tovrakolt
