/*
 * Renders the synthesizer's sound one sample at a time, as a model to hold the engine's output
 * against. processBlock gives each voice the new settings, splits the block at the note events,
 * and alternates between renderVoices, which adds the voices into the cleared channels, and
 * handle, which starts, moves and stops them; chorus and stereo widening then work on the sum. A
 * voice is free when its playingNote is negative, and render sets that once the amplitude envelope
 * is idle. prepare has to run before the first block, since it hands the sample rate to the
 * voices, envelopes, filters and chorus.
 */
#include "tests/synth/model/ReferenceSynth.h"

#include <stdexcept>
#include <xmmintrin.h>

namespace tovrakolt::reference
{
namespace
{
// The engine renders with denormals flushed to zero (and treated as zero on input); so does the model.
class FlushDenormals
{
public:
    // 0x8000 is the flush-to-zero bit and 0x0040 the denormals-are-zero bit; the other bits, such
    // as the rounding mode, stay as they were. The register belongs to the thread, so the object
    // must live on the thread that renders.
    FlushDenormals() : saved (_mm_getcsr()) { _mm_setcsr (saved | 0x8040u); }
    ~FlushDenormals() { _mm_setcsr (saved); }
    // A copy would restore the register a second time, at the wrong moment.
    FlushDenormals (const FlushDenormals&) = delete;
    FlushDenormals& operator= (const FlushDenormals&) = delete;

private:
    unsigned int saved;
};

Wave waveFrom (int index) noexcept
{
    switch (index)
    {
        case 1: return Wave::tri;
        case 2: return Wave::saw;
        case 3: return Wave::square;
        case 4: return Wave::noise;
        default: return Wave::sine;
    }
}

// Octave choice index 0..4 -> shift -2..+2.
float octaveShift (int index) noexcept { return static_cast<float> (index - 2); }
} // namespace

// Sets the pitch to glide towards and clears the key's aftertouch. It leaves playingNote to the
// caller.
void Voice::setPitch (int noteNumber, int noteChannel) noexcept
{
    const auto frequency = static_cast<float> (440.0 * std::pow (2.0, (noteNumber - 69) / 12.0));
    // Without glide, or with a current pitch of 10 Hz or less, the voice jumps to the new pitch.
    // Otherwise it slides from wherever it is, even halfway through an earlier glide. Key 60 gives
    // 440 * 2^(-9/12), about 261.63 Hz.
    if (! (settings.glide > 0.001f && currentFrequency > 10.0f))
        currentFrequency = frequency;
    targetFrequency = frequency;
    channel = noteChannel;
    aftertouch = 0;
}

// Relies on unsigned arithmetic wrapping at 2^32, so the sequence is the same on every run.
std::uint32_t nextRandom (std::uint32_t state) noexcept
{
    return state * 1664525u + 1013904223u;
}

// Drops the low 8 bits, because the 24 that remain fit a float exactly. The result runs from -1 up
// to just below 1: state 0 gives -1, and 0x80000000 gives 0.
float randomValue (std::uint32_t state) noexcept
{
    return static_cast<float> (static_cast<std::int32_t> (state >> 8)) / 8388608.0f - 1.0f;
}

// Seeds the random shape from the key, so the same key repeats the same sequence. The + 1 keeps
// key 0 from giving a product of zero.
void Voice::restartLfo (int noteNumber) noexcept
{
    lfoPhase = 0;
    lfoRandom = nextRandom (static_cast<std::uint32_t> (noteNumber + 1) * 2654435761u);
    lfoHeld = randomValue (lfoRandom);
}

// The phase is a 32-bit counter whose whole range is one cycle. It advances before it is read, so
// the first sample of a note is already one increment in.
float Voice::nextLfo (std::uint32_t increment) noexcept
{
    const std::uint32_t previous = lfoPhase;
    lfoPhase += increment;
    // A sum smaller than before means that the counter wrapped, so a new cycle begins and a new
    // random value is held for its length.
    if (lfoPhase < previous)
    {
        lfoRandom = nextRandom (lfoRandom);
        lfoHeld = randomValue (lfoRandom);
    }

    // The top 24 bits convert to float without rounding, which keeps p below 1.
    const float p = static_cast<float> (lfoPhase >> 8) / 16777216.0f;
    switch (static_cast<Lfo> (settings.lfo_shape))
    {
        case Lfo::sine: return cycleSine (p);
        // Starts at 0 and rises to 1 at a quarter, falls through 0 at the half to -1 at three
        // quarters, and returns to 0.
        case Lfo::triangle: return p < 0.25f ? p * 4.0f : p < 0.75f ? 2.0f - p * 4.0f : p * 4.0f - 4.0f;
        // Also starts at 0: it climbs towards 1 in the first half, drops to -1 and climbs back
        // towards 0.
        case Lfo::saw: return p < 0.5f ? p + p : (p + p) - 2.0f;
        case Lfo::square: return p < 0.5f ? 1.0f : -1.0f;
        case Lfo::random: return lfoHeld;
    }
    return 0.0f;
}

// Begins a note from a clean state: oscillators, filter memories, envelopes and LFO restart. The
// current frequency is not reset, so with glide on, the note slides from the last pitch this voice
// had.
void Voice::start (int noteNumber, float noteVelocity, int noteChannel, bool inTheCentre) noexcept
{
    velocity = noteVelocity;
    setPitch (noteNumber, noteChannel);
    centred = inTheCentre;

    for (auto* osc : { &osc1A, &osc1B, &osc2A, &osc2B })
        osc->restart();

    for (auto& s : ladder.s)
        s = 0.0f;
    svf.ic1 = 0.0f;
    svf.ic2 = 0.0f;

    // With negative depth the envelope skips its attack and starts at the top, where it closes the
    // filter furthest, then opens it while decaying. A depth of -0.5 at level 1 gives 2^(-2), a
    // quarter of the set cutoff.
    if (settings.f_depth < -0.001f)
    {
        filterEnvelope.stage = Stage::decay;
        filterEnvelope.level = 1.0f;
    }
    else
    {
        filterEnvelope.stage = Stage::attack;
        filterEnvelope.level = 0.0f;
    }
    ampEnvelope.stage = Stage::attack;
    ampEnvelope.level = 0.0f;
    restartLfo (noteNumber);
    sounding = true;
}

// Unlike start, this keeps the oscillators, the filter memories and the amplitude level as they
// are, because the voice is still sounding and a reset would make the waveform jump.
void Voice::retrigger (int noteNumber, float noteVelocity, int noteChannel) noexcept
{
    velocity = noteVelocity;
    setPitch (noteNumber, noteChannel);
    if (settings.f_depth < -0.001f)
    {
        filterEnvelope.stage = Stage::decay;
        filterEnvelope.level = 1.0f;
    }
    else
    {
        filterEnvelope.stage = Stage::attack;
    }
    ampEnvelope.stage = Stage::attack;
    restartLfo (noteNumber);
    sounding = true;
}

// Velocity, envelopes and LFO run on untouched; this is what makes a legato move.
void Voice::glideTo (int noteNumber, int noteChannel) noexcept
{
    setPitch (noteNumber, noteChannel);
}

void Voice::stop (bool allowTailOff) noexcept
{
    // With a tail the voice keeps its playingNote, so it counts as taken until render finds the
    // amplitude envelope idle.
    if (allowTailOff)
    {
        filterEnvelope.letGo();
        ampEnvelope.letGo();
        return;
    }
    // A stop without tail-off ends the sound too, not only the note.
    ampEnvelope.stage = Stage::idle;
    ampEnvelope.level = 0.0f;
    playingNote = -1;
    sounding = false;
}

// Adds to the channels instead of overwriting them, so the caller must clear them first.
void Voice::render (float* const* channels, int numChannels, int startSample, int numSamples,
                    const Controllers& controllers) noexcept
{
    if (! sounding && ampEnvelope.stage == Stage::idle)
    {
        playingNote = -1;
        return;
    }

    const Settings& p = settings;
    osc1A.shape = waveFrom (p.o1_wave_a);
    osc1B.shape = waveFrom (p.o1_wave_b);
    osc2A.shape = waveFrom (p.o2_wave_a);
    osc2B.shape = waveFrom (p.o2_wave_b);

    const auto rate = static_cast<float> (sampleRate);
    // Factors on the voice's pitch: octave index 3 means one octave up, a factor of 2. Detune is
    // in cents, so 1200 would be a further octave.
    const float ratio1A = std::pow (2.0f, octaveShift (p.o1_oct_a));
    const float ratio1B = std::pow (2.0f, p.o1_detune / 1200.0f + octaveShift (p.o1_oct_b));
    const float ratio2A = std::pow (2.0f, octaveShift (p.o2_oct_a));
    const float ratio2B = std::pow (2.0f, p.o2_detune / 1200.0f + octaveShift (p.o2_oct_b));
    // Share of the remaining distance covered per sample. The glide setting is a time constant:
    // after that many seconds about 63 % of the way is done. At 48 kHz and 0.05 s the share is
    // about 0.000417.
    const float glideStep = p.glide > 0.001f ? 1.0f - std::exp (-(1.0f / rate) / p.glide) : 1.0f;

    // Scales cycles per sample to the 32-bit phase: 1 Hz at 48 kHz is about 89478 per sample. The
    // LFO rate must stay below the sample rate for the result to fit.
    const auto lfoIncrement = static_cast<std::uint32_t> ((p.lfo_rate / rate) * 4294967296.0f);
    // Both in octaves.
    const float bend = ((p.bend_range * static_cast<float> (controllers.wheel - 8192)) / 8192.0f) / 12.0f;
    const float vibrato = (p.lfo_pitch + (static_cast<float> (controllers.modWheel) / 127.0f) * p.wheel_vib) / 12.0f;
    // The stronger of channel pressure and the key's own aftertouch counts; they do not add up.
    const float pressure = static_cast<float> (std::max (controllers.pressure, aftertouch));
    const float pressureOctaves = (pressure / 127.0f) * p.press_cut;
    // f_vel blends between full depth and depth scaled by velocity: with f_vel 0.5 and velocity
    // 0.5 the factor is 0.25 + 0.5 = 0.75.
    const float depth = p.f_depth * (p.f_vel * velocity + (1.0f - p.f_vel));
    const bool cutoffMoves = pressureOctaves != 0.0f || p.lfo_cutoff != 0.0f;

    float gainL = 1.0f, gainR = 1.0f;
    if (p.spread > 0.001f && ! centred)
    {
        // Voices with even and odd index lean to opposite sides. The squares of the two gains add
        // up to 1, so the power stays the same: full spread on an even voice gives sqrt(0.3) =
        // 0.548 left and sqrt(0.7) = 0.837 right.
        const float side = (index % 2 != 0) ? -1.0f : 1.0f;
        const float h = p.spread * side * 0.4f;
        gainL = std::sqrt ((1.0f - h) * 0.5f);
        gainR = std::sqrt ((1.0f + h) * 0.5f);
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const float lfo = nextLfo (lfoIncrement);
        currentFrequency = (targetFrequency - currentFrequency) * glideStep + currentFrequency;
        const float pitch = currentFrequency * powerOfTwo (bend + vibrato * lfo);
        const float morph1 = std::clamp (p.o1_morph + p.lfo_morph * lfo, 0.0f, 1.0f);
        const float morph2 = std::clamp (p.o2_morph + p.lfo_morph * lfo, 0.0f, 1.0f);

        const bool seriesSine = p.lfo_morph != 0.0f;
        // The second oscillator pair comes first, because its output shifts the first pair within
        // the same sample.
        const float a2 = osc2A.next (pitch * ratio2A, rate, 0.0f, seriesSine);
        const float b2 = osc2B.next (pitch * ratio2B, rate, 0.0f, seriesSine);
        const float out2 = b2 * morph2 + (1.0f - morph2) * a2;

        const float shift = out2 * p.fm;
        const float a1 = osc1A.next (pitch * ratio1A, rate, shift, seriesSine);
        const float b1 = osc1B.next (pitch * ratio1B, rate, shift, seriesSine);
        const float out1 = b1 * morph1 + (1.0f - morph1) * a1;

        // The more the second pair modulates, the less of it is heard directly: with fm at 1 it
        // drops out of the mix whatever osc_mix says.
        const float m = (1.0f - std::clamp (p.fm, 0.0f, 1.0f)) * p.osc_mix;
        const float mixed = (1.0f - m) * out1 + m * out2;

        // Drive 0 gives gain 1 and divisor 1; drive 1 gives gain 7 and divisor 1.6. Regrouping the
        // sums could change the rounding and so the last bit of the result.
        const float driven = saturate (mixed * (p.drive * 6.0f + 1.0f)) / ((p.drive * 0.6f + 0.4f) + 0.6f);

        filterEnvelope.next (p.f_att, p.f_dec, p.f_sus, p.f_rel, p.f_fade);
        // Full depth at envelope level 1 raises the cutoff by four octaves, from 500 Hz to 8000
        // Hz. Pressure and LFO then shift it further, also in octaves.
        float cutoff = (std::pow (2.0f, depth * filterEnvelope.level * 4.0f) * p.f_cut)
                     * powerOfTwo (pressureOctaves + p.lfo_cutoff * lfo);
        if (cutoff < 20.0f)
            cutoff = 20.0f;
        else
            cutoff = std::min (20000.0f, cutoff);

        ladder.curve = p.r_type;
        svf.curve = p.r_type;
        const float filtered = filterSample (ladder, svf, p.f_type, cutoff, p.f_res, cutoffMoves, driven);

        ampEnvelope.next (p.a_att, p.a_dec, p.a_sus, p.a_rel, p.a_fade);
        const float out = (p.a_vel * velocity + (1.0f - p.a_vel)) * (filtered * ampEnvelope.level) * p.a_vol * 0.5f;

        if (numChannels >= 1)
            channels[0][startSample + i] += out * gainL;
        if (numChannels >= 2)
            channels[1][startSample + i] += out * gainR;

        // Frees the voice on the very sample where the envelope runs out; the rest of the block
        // gets nothing from it.
        if (ampEnvelope.stage == Stage::idle)
        {
            playingNote = -1;
            sounding = false;
            break;
        }
    }
}

Synth::Synth()
{
    // The index decides which side the voice leans to when spread is on.
    for (int i = 0; i < static_cast<int> (voices.size()); ++i)
        voices[static_cast<std::size_t> (i)].index = i;
}

void Synth::prepare (double newSampleRate)
{
    // A change of rate cuts sounding voices off, tails included. Preparing again at the same rate
    // lets them sound on.
    if (sampleRate != newSampleRate)
    {
        for (auto& v : voices)
            v.stop (false);
        sampleRate = newSampleRate;
    }

    const auto rate = static_cast<float> (newSampleRate);
    for (auto& v : voices)
    {
        v.sampleRate = newSampleRate;
        v.filterEnvelope.sampleRate = rate;
        v.ampEnvelope.sampleRate = rate;
        v.ladder.sampleRate = rate;
        v.svf.sampleRate = rate;
    }
    chorus.prepare (newSampleRate);
}

void Synth::handle (const NoteEvent& event)
{
    // MIDI channels count from 1, so the channel must be at least 1 for this index to be valid.
    auto& channel = controllers[static_cast<std::size_t> (event.channel - 1)];
    switch (event.kind)
    {
        case NoteEvent::Kind::noteOn: noteOn (event); break;
        case NoteEvent::Kind::noteOff: noteOff (event); break;
        // For messages other than notes the event's fields are reused: noteNumber carries the
        // wheel position or the pressure, or for a controller its number, with the value in
        // velocity.
        case NoteEvent::Kind::pitchWheel: channel.wheel = event.noteNumber; break;
        case NoteEvent::Kind::channelPressure: channel.pressure = event.noteNumber; break;
        case NoteEvent::Kind::controller:
            if (event.noteNumber == 1)
                channel.modWheel = event.velocity;
            else if (event.noteNumber == 121)
                channel = Controllers {};
            break;
        case NoteEvent::Kind::aftertouch:
            for (auto& v : voices)
                if (v.playingNote == event.noteNumber && v.channel == event.channel)
                    v.aftertouch = event.velocity;
            break;
    }
}

void Synth::noteOn (const NoteEvent& event)
{
    const float velocity = static_cast<float> (event.velocity) * (1.0f / 127.0f);
    if (settings.voice_mode != 0)
    {
        // Taken before the new key joins the list, which would otherwise make it always true.
        const bool anotherHeld = ! held.empty();
        // Removing an earlier entry keeps each key in the list once, with the newest at the back,
        // where noteOff looks for it.
        held.erase (std::remove_if (held.begin(), held.end(),
                                    [&] (const HeldKey& k) { return k.channel == event.channel && k.note == event.noteNumber; }),
                    held.end());
        held.push_back ({ event.channel, event.noteNumber, velocity });

        // Also true while the voice is in its release, so a new key takes over the fading voice
        // instead of opening a second one.
        if (monoVoice >= 0 && voices[static_cast<std::size_t> (monoVoice)].playingNote >= 0)
        {
            auto& v = voices[static_cast<std::size_t> (monoVoice)];
            // In mode 2 a key struck while another is held only changes the pitch. The first key
            // after all are up gets new envelopes.
            if (settings.voice_mode == 2 && anotherHeld)
                v.glideTo (event.noteNumber, event.channel);
            else
                v.retrigger (event.noteNumber, velocity, event.channel);
            v.playingNote = event.noteNumber;
            return;
        }
        for (std::size_t i = 0; i < voices.size(); ++i)
        {
            if (voices[i].playingNote < 0)
            {
                monoVoice = static_cast<int> (i);
                voices[i].playingNote = event.noteNumber;
                voices[i].start (event.noteNumber, velocity, event.channel, true);
                return;
            }
        }
        throw std::logic_error ("the reference synth does not model voice stealing");
    }

    // Forgets what the single-voice modes kept. A voice they left sounding goes on as an ordinary
    // one and ends with its own note-off.
    held.clear();
    monoVoice = -1;
    // Striking a sounding key again releases the old voice, which fades while a new one starts.
    for (auto& v : voices)
        if (v.playingNote == event.noteNumber && v.channel == event.channel)
            v.stop (true);

    for (auto& v : voices)
    {
        // Fading voices still have a playingNote and are passed over, so many long tails can also
        // exhaust the voices and lead to the throw below.
        if (v.playingNote < 0)
        {
            v.playingNote = event.noteNumber;
            v.start (event.noteNumber, velocity, event.channel, false);
            return;
        }
    }
    throw std::logic_error ("the reference synth does not model voice stealing");
}

void Synth::noteOff (const NoteEvent& event)
{
    if (settings.voice_mode != 0)
    {
        held.erase (std::remove_if (held.begin(), held.end(),
                                    [&] (const HeldKey& k) { return k.channel == event.channel && k.note == event.noteNumber; }),
                    held.end());
        if (monoVoice >= 0)
        {
            auto& v = voices[static_cast<std::size_t> (monoVoice)];
            // Only the release of the sounding key changes the voice. With 60, 64 and 67 struck in
            // turn, releasing 67 goes back to 64, and releasing 60 after that merely shortens the
            // list.
            if (v.playingNote == event.noteNumber && v.channel == event.channel)
            {
                // Back to the newest key still held, without a new attack; or, with none, the release.
                if (held.empty())
                {
                    v.stop (true);
                }
                else if (held.back().note != v.playingNote || held.back().channel != v.channel)
                {
                    v.glideTo (held.back().note, held.back().channel);
                    v.playingNote = held.back().note;
                }
                return;
            }
        }
    }
    else
    {
        held.clear();
        monoVoice = -1;
    }

    // In the single-voice modes this is reached when the key is not the one the mono voice plays,
    // and ends voices left from polyphonic playing.
    for (auto& v : voices)
        if (v.playingNote == event.noteNumber && v.channel == event.channel)
            v.stop (true);
}

void Synth::renderVoices (float* const* channels, int numChannels, int startSample, int numSamples)
{
    if (numChannels <= 0)
        return;
    // The controllers are looked up for idle voices too, so each voice needs a valid channel even
    // before its first note.
    for (auto& v : voices)
        v.render (channels, numChannels, startSample, numSamples, controllers[static_cast<std::size_t> (v.channel - 1)]);
}

// The events must be sorted by sample position, as the loop walks through them once.
void Synth::processBlock (float* const* channels, int numChannels, int numSamples,
                          const std::vector<NoteEvent>& events, const Settings& newSettings)
{
    const FlushDenormals flush;

    for (int c = 0; c < numChannels; ++c)
        std::fill (channels[c], channels[c] + numSamples, 0.0f);

    // noteOn and noteOff read the synthesizer's copy and render reads the voices' copies, so both
    // must change together before the first event.
    settings = newSettings;
    for (auto& v : voices)
        v.settings = newSettings;

    // JUCE's Synthesiser: render up to each event and handle it there, except that an event
    // closer than the minimum sub-block (32 samples, or 1 before the first split) is handled
    // early, at the start of the pending sub-block.
    constexpr int minimumSubBlock = 32;
    int start = 0;
    int remaining = numSamples;
    bool firstEvent = true;
    std::size_t next = 0;
    for (; remaining > 0; ++next)
    {
        if (next == events.size())
        {
            renderVoices (channels, numChannels, start, remaining);
            remaining = 0;
            break;
        }
        const int toEvent = events[next].samplePosition - start;
        // An event at or past the end takes effect after the whole block has been rendered, and is
        // heard from the next block on.
        if (toEvent >= remaining)
        {
            renderVoices (channels, numChannels, start, remaining);
            handle (events[next]);
            ++next;
            break;
        }
        // After an event at 100 has split the block, one at 110 is only 10 samples on, so it is
        // handled at 100 as well. An event at sample 0 is handled without a split, and the next
        // one still counts as the first.
        if (toEvent < (firstEvent ? 1 : minimumSubBlock))
        {
            handle (events[next]);
            continue;
        }
        firstEvent = false;
        renderVoices (channels, numChannels, start, toEvent);
        handle (events[next]);
        start += toEvent;
        remaining -= toEvent;
    }
    // Handles what is left after the last sample, and all events of an empty block, so that no
    // note-off is lost.
    for (; next < events.size(); ++next)
        handle (events[next]);

    chorus.set (settings.h_wet, settings.h_time, settings.h_rate);
    if (numChannels >= 2 && settings.h_wet >= 0.0001f)
        chorus.run (channels[0], channels[1], numSamples, numChannels);

    if (settings.spread > 0.001f && numChannels >= 2)
    {
        // Widens the difference between the channels and leaves their sum alone: at full spread
        // the width is 2.5, and left 1 with right 0 becomes 1.75 and -0.75. Equal channels do not
        // change. It follows the chorus, so the chorus is widened too.
        const float width = settings.spread * 1.5f + 1.0f;
        for (int i = 0; i < numSamples; ++i)
        {
            const float l = channels[0][i];
            const float r = channels[1][i];
            const float mid = (l + r) * 0.5f;
            const float side = ((l - r) * 0.5f) * width;
            channels[0][i] = side + mid;
            channels[1][i] = mid - side;
        }
    }
}
} // namespace tovrakolt::reference
