#pragma once

// Parameter IDs of both programs. They are shared by the parameter layouts, the processors, the
// editors' attachments, presets and the saved state tree; a parameter of the same meaning in both
// programs has the same ID.
namespace tovrakolt::ids
{
// Oscillators (synthesizer)
inline constexpr const char* o1WaveA = "o1_wave_a";
inline constexpr const char* o1OctA = "o1_oct_a";
inline constexpr const char* o1WaveB = "o1_wave_b";
inline constexpr const char* o1OctB = "o1_oct_b";
inline constexpr const char* o1Morph = "o1_morph";
inline constexpr const char* o1Detune = "o1_detune";
inline constexpr const char* o2WaveA = "o2_wave_a";
inline constexpr const char* o2OctA = "o2_oct_a";
inline constexpr const char* o2WaveB = "o2_wave_b";
inline constexpr const char* o2OctB = "o2_oct_b";
inline constexpr const char* o2Morph = "o2_morph";
inline constexpr const char* o2Detune = "o2_detune";
inline constexpr const char* oscMix = "osc_mix";
inline constexpr const char* fm = "fm";
inline constexpr const char* spread = "spread";
inline constexpr const char* glide = "glide";

// The LFO's wave and free rate (both programs)
inline constexpr const char* lfoShape = "lfo_shape";
inline constexpr const char* lfoRate = "lfo_rate";

// Playing: wheels, pressure, voice mode and what the LFO moves (synthesizer)
inline constexpr const char* bendRange = "bend_range";
inline constexpr const char* voiceMode = "voice_mode";
inline constexpr const char* lfoPitch = "lfo_pitch";
inline constexpr const char* lfoCutoff = "lfo_cutoff";
inline constexpr const char* lfoMorph = "lfo_morph";
inline constexpr const char* wheelVibrato = "wheel_vib";
inline constexpr const char* pressureCutoff = "press_cut";
inline constexpr const char* filterVelocity = "f_vel";

// Drive and filter (both programs)
inline constexpr const char* drive = "drive";
inline constexpr const char* filterCutoff = "f_cut";
inline constexpr const char* filterResonance = "f_res";
inline constexpr const char* filterType = "f_type";
inline constexpr const char* resonanceCurve = "r_type";

// Filter envelope (synthesizer)
inline constexpr const char* filterAttack = "f_att";
inline constexpr const char* filterDecay = "f_dec";
inline constexpr const char* filterSustain = "f_sus";
inline constexpr const char* filterRelease = "f_rel";
inline constexpr const char* filterFade = "f_fade";
inline constexpr const char* filterDepth = "f_depth";

// Amplifier (synthesizer)
inline constexpr const char* ampVolume = "a_vol";
inline constexpr const char* ampVelocity = "a_vel";
inline constexpr const char* ampAttack = "a_att";
inline constexpr const char* ampDecay = "a_dec";
inline constexpr const char* ampSustain = "a_sus";
inline constexpr const char* ampRelease = "a_rel";
inline constexpr const char* ampFade = "a_fade";

// Chorus (both programs)
inline constexpr const char* chorusWet = "h_wet";
inline constexpr const char* chorusTime = "h_time";
inline constexpr const char* chorusRate = "h_rate";

// Triggered filter envelope (effect)
inline constexpr const char* envelopeOn = "env_on";
inline constexpr const char* envelopeAttack = "env_atk";
inline constexpr const char* envelopeDecay = "env_dcy";
inline constexpr const char* envelopeSustain = "env_sus";
inline constexpr const char* envelopeRelease = "env_rel";
inline constexpr const char* envelopeAmount = "env_amt";
inline constexpr const char* envelopeMidi = "env_midi";
inline constexpr const char* envelopeRetrigger = "env_rtg";

// Cutoff LFO (effect)
inline constexpr const char* lfoSync = "lfo_sync";
inline constexpr const char* lfoDivision = "lfo_div";
inline constexpr const char* lfoDepth = "lfo_depth";

// Output (effect)
inline constexpr const char* mix = "mix";
inline constexpr const char* outputGain = "out_gain";
} // namespace tovrakolt::ids
