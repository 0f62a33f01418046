#include "synth/TovraVoice.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace tovrakolt
{
namespace
{
float* channelStart (juce::AudioBuffer<float>& buffer, int channel, int startSample)
{
    return buffer.getNumChannels() > channel ? buffer.getWritePointer (channel, startSample) : nullptr;
}
} // namespace

bool TovraVoice::canPlaySound (juce::SynthesiserSound* sound)
{
    return dynamic_cast<TovraSound*> (sound) != nullptr;
}

int TovraVoice::currentChannel() const
{
    // The framework records the note's channel before it starts the voice, and only answers whether
    // the voice plays a given channel.
    for (int channel = 1; channel <= VoiceBank::numChannels; ++channel)
        if (isPlayingChannel (channel))
            return channel;
    return 1;
}

void TovraVoice::startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound*, int)
{
    const int channel = currentChannel();
    switch (std::exchange (nextStart, NoteStart::fresh))
    {
        case NoteStart::fresh: bank.startNote (voiceIndex, midiNoteNumber, velocity, channel, false); break;
        case NoteStart::freshInTheCentre: bank.startNote (voiceIndex, midiNoteNumber, velocity, channel, true); break;
        case NoteStart::retrigger: bank.retriggerNote (voiceIndex, midiNoteNumber, velocity, channel); break;
        case NoteStart::legato: bank.changeNote (voiceIndex, midiNoteNumber, channel); break;
    }
}

void TovraVoice::stopNote (float, bool allowTailOff)
{
    // The framework stops a voice before it gives it a note; a monophonic line's next note takes over
    // the sound instead.
    if (! allowTailOff && (nextStart == NoteStart::retrigger || nextStart == NoteStart::legato))
        return;

    bank.stopNote (voiceIndex, allowTailOff);
    // A hard stop (all notes off, sample-rate change, stealing) must not leave the voice sounding
    // without a note, so the bank silences the lane at once as well.
    if (! allowTailOff)
        clearCurrentNote();
}

void TovraVoice::aftertouchChanged (int newAftertouchValue)
{
    bank.setNotePressure (voiceIndex, newAftertouchValue);
}

void TovraVoice::renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples)
{
    const auto ended = bank.render (channelStart (outputBuffer, 0, startSample), channelStart (outputBuffer, 1, startSample),
                                    numSamples, VoiceBank::LaneMask { 1 } << voiceIndex);
    if (ended != 0 || ! bank.isSounding (voiceIndex))
        clearCurrentNote();
}

TovraSynthesiser::TovraSynthesiser()
{
    for (int lane = 0; lane < VoiceBank::numLanes; ++lane)
        addVoice (new TovraVoice (bank, lane));
    addSound (new TovraSound());
    stealCandidates.reserve (static_cast<std::size_t> (VoiceBank::numLanes));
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

bool TovraSynthesiser::playsMonophonically()
{
    if (bank.getSettings().voice_mode != VoiceMode::poly)
        return true;
    // Back to polyphonic play: the line's voice goes on as any voice does, until its key is released.
    heldNotes.clear (0);
    monoVoice = nullptr;
    return false;
}

bool TovraSynthesiser::monoVoiceSounds() const
{
    return monoVoice != nullptr && monoVoice->isVoiceActive();
}

void TovraSynthesiser::handOver (TovraVoice& voice, TovraVoice::NoteStart start, const HeldNotes::Note& note)
{
    voice.nextStart = start;
    startVoice (&voice, sounds.getObjectPointerUnchecked (0), note.channel, note.number, note.velocity);
    // A note that only the pedal holds has its key up.
    voice.setKeyDown (note.keyDown);
}

void TovraSynthesiser::followHeldNotes()
{
    if (! monoVoiceSounds())
        return;

    const auto* newest = heldNotes.newest();
    if (newest == nullptr)
    {
        monoVoice->setKeyDown (false);
        stopVoice (monoVoice, 0.0f, true);
    }
    else if (newest->number != monoVoice->getCurrentlyPlayingNote() || ! monoVoice->isPlayingChannel (newest->channel))
    {
        // Back to the newest note still held, gliding there without a new attack.
        handOver (*monoVoice, TovraVoice::NoteStart::legato, *newest);
    }
    else
    {
        monoVoice->setKeyDown (newest->keyDown);
    }
}

void TovraSynthesiser::noteOn (int midiChannel, int midiNoteNumber, float velocity)
{
    if (! bank.keySounds (midiNoteNumber))
        return;
    if (! playsMonophonically())
    {
        juce::Synthesiser::noteOn (midiChannel, midiNoteNumber, velocity);
        return;
    }

    const juce::ScopedLock sl (lock);
    const bool anotherHeld = ! heldNotes.empty();
    heldNotes.press (midiChannel, midiNoteNumber, velocity);

    if (monoVoiceSounds())
    {
        // Legato glides on while a key (or the pedal) still holds the line; Mono starts every note anew.
        const bool legato = bank.getSettings().voice_mode == VoiceMode::legato && anotherHeld;
        handOver (*monoVoice, legato ? TovraVoice::NoteStart::legato : TovraVoice::NoteStart::retrigger,
                  *heldNotes.newest());
        return;
    }

    auto* sound = sounds.getObjectPointerUnchecked (0);
    monoVoice = static_cast<TovraVoice*> (findFreeVoice (sound, midiChannel, midiNoteNumber, isNoteStealingEnabled()));
    if (monoVoice != nullptr)
    {
        monoVoice->nextStart = TovraVoice::NoteStart::freshInTheCentre;
        startVoice (monoVoice, sound, midiChannel, midiNoteNumber, velocity);
    }
}

void TovraSynthesiser::noteOff (int midiChannel, int midiNoteNumber, float velocity, bool allowTailOff)
{
    if (! playsMonophonically())
    {
        juce::Synthesiser::noteOff (midiChannel, midiNoteNumber, velocity, allowTailOff);
        return;
    }

    const juce::ScopedLock sl (lock);
    const bool pedalHolds = midiChannel >= 1 && midiChannel <= VoiceBank::numChannels && sustainPedalDown[midiChannel - 1];
    heldNotes.release (midiChannel, midiNoteNumber, pedalHolds);

    if (monoVoiceSounds() && monoVoice->getCurrentlyPlayingNote() == midiNoteNumber && monoVoice->isPlayingChannel (midiChannel))
        followHeldNotes();
    else
        juce::Synthesiser::noteOff (midiChannel, midiNoteNumber, velocity, allowTailOff); // a voice left from polyphonic play
}

void TovraSynthesiser::allNotesOff (int midiChannel, bool allowTailOff)
{
    const juce::ScopedLock sl (lock);
    heldNotes.clear (midiChannel);
    // The framework forgets every channel's pedal here.
    std::fill (std::begin (sustainPedalDown), std::end (sustainPedalDown), false);
    juce::Synthesiser::allNotesOff (midiChannel, allowTailOff);
}

void TovraSynthesiser::handleSustainPedal (int midiChannel, bool isDown)
{
    if (midiChannel >= 1 && midiChannel <= VoiceBank::numChannels)
        sustainPedalDown[midiChannel - 1] = isDown;

    if (! isDown && playsMonophonically())
    {
        const juce::ScopedLock sl (lock);
        heldNotes.liftPedal (midiChannel);
        followHeldNotes();
    }
    juce::Synthesiser::handleSustainPedal (midiChannel, isDown);
}

void TovraSynthesiser::handlePitchWheel (int midiChannel, int wheelValue)
{
    bank.setPitchWheel (midiChannel, wheelValue);
    juce::Synthesiser::handlePitchWheel (midiChannel, wheelValue);
}

void TovraSynthesiser::handleController (int midiChannel, int controllerNumber, int controllerValue)
{
    constexpr int modWheel = 1, resetAllControllers = 121;
    if (controllerNumber == modWheel)
        bank.setModWheel (midiChannel, controllerValue);
    else if (controllerNumber == resetAllControllers)
        bank.resetControllers (midiChannel);
    juce::Synthesiser::handleController (midiChannel, controllerNumber, controllerValue);
}

void TovraSynthesiser::handleChannelPressure (int midiChannel, int channelPressureValue)
{
    bank.setChannelPressure (midiChannel, channelPressureValue);
    juce::Synthesiser::handleChannelPressure (midiChannel, channelPressureValue);
}

void TovraSynthesiser::renderVoices (juce::AudioBuffer<float>& outputAudio, int startSample, int numSamples)
{
    const auto ended = bank.render (channelStart (outputAudio, 0, startSample), channelStart (outputAudio, 1, startSample),
                                    numSamples, ~VoiceBank::LaneMask { 0 });
    for (int lane = 0; lane < VoiceBank::numLanes; ++lane)
        if (((ended >> lane) & 1u) != 0)
            static_cast<TovraVoice*> (voices.getUnchecked (lane))->noteHasEnded();
}
} // namespace tovrakolt
