#pragma once

#include "synth/SynthSettings.h"
#include "synth/Tuning.h"

#include <cstdint>

namespace tovrakolt
{
// The sound of all 16 voices, kept side by side as a structure of arrays: lane n is voice n. Each
// voice plays two morphing oscillators with FM, drive, the multimode filter with its envelope and
// the amplitude envelope with velocity, output level, stereo spread and pitch glide, and its own LFO;
// the pitch wheel, mod wheel and pressure of the note's MIDI channel bend its pitch, add vibrato and
// open its filter. The per-sample
// chains of eight voices run together in one vector; the library functions (sine, exponential,
// power, tangent) are called lane by lane in tight loops, and only when their input changed.
// Every lane computes exactly what a voice computed on its own, operation for operation.
// The per-voice state of the bank, one array element per lane.
struct VoiceLanes
{
    static constexpr int count = 16;

    alignas (64) float currentFrequency[count]; // gliding base frequency, carried from note to note
    alignas (64) float targetFrequency[count];
    alignas (64) float noteVelocity[count];
    alignas (64) float phase[4][count];      // sub-oscillators 1A, 1B, 2A, 2B
    alignas (64) float integrator[4][count]; // triangle state, unclamped
    std::uint64_t noiseState[4][count];      // 48-bit noise generators, never reseeded
    alignas (64) std::int32_t filterStage[count];
    alignas (64) float filterLevel[count];
    alignas (64) std::int32_t ampStage[count];
    alignas (64) float ampLevel[count];
    alignas (64) float ladderStage[4][count];
    alignas (64) float svfIc1[count];
    alignas (64) float svfIc2[count];

    alignas (64) std::uint32_t lfoPhase[count];  // a whole cycle is 2^32
    alignas (64) std::uint32_t lfoRandom[count]; // the random wave's generator, started from the note
    alignas (64) float lfoHeld[count];           // the random wave's value for the current cycle
    alignas (64) std::int32_t channel[count];    // the note's MIDI channel, 0..15
    alignas (64) float notePressure[count];      // polyphonic aftertouch, 0..127

    // The last input (its bits) and result of each lane's library calls, so an unchanged input
    // skips the call.
    std::uint32_t powerInput[count];
    float powerResult[count];
    std::uint32_t expInput[count];
    float expResult[count];
    std::uint32_t tanInput[count];
    float tanResult[count];
};

// What a MIDI channel's controllers are set to.
struct ChannelControllers
{
    int pitchWheel = 8192;
    int modWheel = 0;
    int pressure = 0;
};

class VoiceBank
{
public:
    static constexpr int numLanes = VoiceLanes::count;
    using LaneMask = std::uint32_t; // bit n: lane n

    VoiceBank() noexcept;

    // The rate of the oscillators, envelopes, filters and glide. Notes in progress keep their state.
    void prepare (float newSampleRate) noexcept;
    float getSampleRate() const noexcept { return sampleRate; }

    // The settings for the coming block, the same for every lane.
    void setSettings (const SynthSettings& newSettings) noexcept { settings = newSettings; }
    const SynthSettings& getSettings() const noexcept { return settings; }

    // The frequency of each key for the notes started from now on; notes already sounding keep theirs.
    void setKeyFrequencies (const KeyFrequencies& frequencies) noexcept { keyFrequencies = frequencies; }
    bool keySounds (int midiNoteNumber) const noexcept { return keyFrequencies.sounds (midiNoteNumber); }

    // A note on a silent (or stolen) lane: everything starts afresh. A centred lane ignores Spread.
    // Channels are MIDI's, 1..16.
    void startNote (int lane, int midiNoteNumber, float velocity, int midiChannel, bool centred) noexcept;
    // A new note on a sounding lane of a monophonic line: the pitch moves (gliding when Glide is on),
    // both envelopes attack again from where they are and the LFO restarts, while the oscillators
    // and filters run on without a click.
    void retriggerNote (int lane, int midiNoteNumber, float velocity, int midiChannel) noexcept;
    // A legato note on a sounding lane: only the pitch moves.
    void changeNote (int lane, int midiNoteNumber, int midiChannel) noexcept;
    // With tail-off both envelopes release; without, the lane falls silent at once.
    void stopNote (int lane, bool allowTailOff) noexcept;
    bool isSounding (int lane) const noexcept { return (soundingLanes & laneBit (lane)) != 0; }

    // Controllers of a MIDI channel (1..16), for every note on it, sounding or still to come.
    void setPitchWheel (int midiChannel, int position) noexcept;       // 0..16383, centre 8192
    void setModWheel (int midiChannel, int value) noexcept;            // 0..127
    void setChannelPressure (int midiChannel, int value) noexcept;     // 0..127
    void resetControllers (int midiChannel) noexcept;                  // wheel centred, mod wheel and pressure 0
    // Polyphonic aftertouch of the lane's note, 0..127; a new note starts without.
    void setNotePressure (int lane, int value) noexcept;

    // What a lane carries from one note to the next (its noise generators and the frequency glide
    // starts from) goes back to how a new bank has it, in every lane that is not sounding: the
    // following notes then play as they would after a fresh start.
    void restartCarryOver() noexcept;

    // AVX2 is used where the processor has it; both builds give the same samples. Turning it off
    // lets the baseline build be checked on any machine.
    void useWideVectors (bool allowed) noexcept { wideVectors = allowed && __builtin_cpu_supports ("avx2"); }

    // Adds the next numSamples of the sounding lanes among `requested` into left and right (either may be
    // null), lane after lane in lane order for each sample. Returns the lanes whose amplitude
    // envelope ended in this call; they no longer sound.
    LaneMask render (float* left, float* right, int numSamples, LaneMask requested) noexcept;

    static constexpr int numChannels = 16;

private:
    static constexpr LaneMask laneBit (int lane) noexcept { return LaneMask { 1 } << lane; }

    // Sets the lane's target pitch; without glide the lane is there at once.
    void moveToNote (int lane, int midiNoteNumber, int midiChannel) noexcept;
    void restartLfo (int lane, int midiNoteNumber) noexcept;

    SynthSettings settings;
    KeyFrequencies keyFrequencies = KeyFrequencies::equalTemperament();
    float sampleRate = 44100.0f;
    LaneMask soundingLanes = 0;
    LaneMask centredLanes = 0;
    bool wideVectors;
    ChannelControllers controllers[numChannels];
    VoiceLanes state;
};
} // namespace tovrakolt
