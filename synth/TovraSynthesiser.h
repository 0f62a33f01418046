#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace tovrakolt
{
// The framework's Synthesiser with its own voice stealing, which picks exactly the voice the
// framework's would (oldest first; the lowest and highest held notes are protected) but does not
// touch the heap: the framework's version frees and regrows its candidate list on every steal.
class TovraSynthesiser : public juce::Synthesiser
{
public:
    // Room for this many voices is set aside now, so stealing never allocates.
    explicit TovraSynthesiser (int maximumVoices);

protected:
    juce::SynthesiserVoice* findVoiceToSteal (juce::SynthesiserSound* soundToPlay, int midiChannel,
                                              int midiNoteNumber) const override;

private:
    mutable std::vector<juce::SynthesiserVoice*> stealCandidates;
};
} // namespace tovrakolt
