#include "synth/TovraSynthesiser.h"

#include <algorithm>

namespace tovrakolt
{
TovraSynthesiser::TovraSynthesiser (int maximumVoices)
{
    stealCandidates.reserve (static_cast<std::size_t> (maximumVoices));
}

juce::SynthesiserVoice* TovraSynthesiser::findVoiceToSteal (juce::SynthesiserSound* soundToPlay, int,
                                                           int midiNoteNumber) const
{
    // The lowest and highest sounding notes that are still held (or sustained) are protected.
    juce::SynthesiserVoice* low = nullptr;
    juce::SynthesiserVoice* top = nullptr;

    stealCandidates.clear();
    for (auto* voice : voices)
    {
        if (! voice->canPlaySound (soundToPlay))
            continue;

        stealCandidates.push_back (voice);
        if (! voice->isPlayingButReleased())
        {
            const int note = voice->getCurrentlyPlayingNote();
            if (low == nullptr || note < low->getCurrentlyPlayingNote())
                low = voice;
            if (top == nullptr || note > top->getCurrentlyPlayingNote())
                top = voice;
        }
    }

    // Oldest first; every voice started at a different count, so the order is unique.
    std::sort (stealCandidates.begin(), stealCandidates.end(),
               [] (const juce::SynthesiserVoice* a, const juce::SynthesiserVoice* b) { return a->wasStartedBefore (*b); });

    // With a single note held, only the lowest counts as protected.
    if (top == low)
        top = nullptr;

    const auto unprotected = [low, top] (const juce::SynthesiserVoice* voice) { return voice != low && voice != top; };

    // The oldest voice already playing this pitch, then the oldest released one, then the oldest
    // without a finger on it, then the oldest unprotected one.
    for (auto* voice : stealCandidates)
        if (voice->getCurrentlyPlayingNote() == midiNoteNumber)
            return voice;
    for (auto* voice : stealCandidates)
        if (unprotected (voice) && voice->isPlayingButReleased())
            return voice;
    for (auto* voice : stealCandidates)
        if (unprotected (voice) && ! voice->isKeyDown())
            return voice;
    for (auto* voice : stealCandidates)
        if (unprotected (voice))
            return voice;

    // Only protected voices are left: the top note gives way before the bass note.
    return top != nullptr ? top : low;
}
} // namespace tovrakolt
