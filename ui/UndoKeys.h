#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace tovrakolt
{
// The keys of a processor's undo history, for its editor: Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y
// redo. Other keys pass on (to the keyboard strip, say).
class UndoKeys final : public juce::KeyListener
{
public:
    explicit UndoKeys (juce::AudioProcessor& owner) : processor (owner) {}

    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;

private:
    juce::AudioProcessor& processor;
};
} // namespace tovrakolt
