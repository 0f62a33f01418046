// How the synthesizer answers a keyboard player, measured on its sound: the pitch wheel, vibrato
// from the mod wheel and the LFO, the LFO on the cutoff and the morph and its shapes, pressure and
// velocity on the filter, and Mono and Legato lines with glide and the sustain pedal.

#include "tests/synth/SynthPlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace tovrakolt::test
{
namespace
{
// Every time in seconds below becomes a sample index through this one rate, so messages and
// measuring windows share the same time axis.
constexpr double rate = PlayedSynth::sampleRate;

// Rounds instead of truncating: a product such as 0.29 * 100 comes out just below 29 in double,
// and a plain cast would land one sample early.
int sampleAt (double seconds) { return static_cast<int> (std::lround (seconds * rate)); }

// The cast picks JUCE's overload with a velocity of 0 to 127. The other overload takes a float
// from 0 to 1, and a plain int would be ambiguous between the two.
TimedMessage noteOn (double seconds, int note, int velocity = 100, int channel = 1)
{
    return { sampleAt (seconds), juce::MidiMessage::noteOn (channel, note, static_cast<juce::uint8> (velocity)) };
}
TimedMessage noteOff (double seconds, int note, int channel = 1)
{
    return { sampleAt (seconds), juce::MidiMessage::noteOff (channel, note) };
}
// Positions are the raw 14-bit values of MIDI: 0 is fully down, 8192 at rest, 16383 fully up.
TimedMessage wheel (double seconds, int position, int channel = 1)
{
    return { sampleAt (seconds), juce::MidiMessage::pitchWheel (channel, position) };
}
TimedMessage modWheel (double seconds, int value) { return { sampleAt (seconds), juce::MidiMessage::controllerEvent (1, 1, value) }; }
// Channel pressure is one value for all notes of a channel, while notePressure below addresses a
// single key. The filter cases depend on the difference.
TimedMessage pressure (double seconds, int value, int channel = 1)
{
    return { sampleAt (seconds), juce::MidiMessage::channelPressureChange (channel, value) };
}
TimedMessage notePressure (double seconds, int note, int value)
{
    return { sampleAt (seconds), juce::MidiMessage::aftertouchChange (1, note, value) };
}
TimedMessage pedal (double seconds, bool down)
{
    return { sampleAt (seconds), juce::MidiMessage::controllerEvent (1, 64, down ? 127 : 0) };
}

// Copies a stretch of the sound. The end is clamped to the samples there are, so a window reaching
// past the end comes back shorter, but the start is not: it must lie within the sound, or the two
// iterators would be in the wrong order.
std::vector<float> window (const std::vector<float>& samples, double fromSeconds, double seconds)
{
    const auto from = static_cast<std::size_t> (sampleAt (fromSeconds));
    const auto to = std::min (samples.size(), from + static_cast<std::size_t> (sampleAt (seconds)));
    return { samples.begin() + static_cast<long> (from), samples.begin() + static_cast<long> (to) };
}

// For windows in which a single pitched note sounds; bands of noise are measured with centreOf
// instead.
double hzOf (const std::vector<float>& samples) { return crossingFrequency (samples.data(), samples.size(), rate); }

// The centre of a narrow band of noise, from the period its autocorrelation repeats at (its zero
// crossings would count the band-pass's skirts too).
double centreOf (const std::vector<float>& samples) { return estimatePitch (samples.data(), samples.size(), rate, 150.0, 8000.0); }
// Signed and logarithmic: 880 against 440 gives 1200, 220 against 440 gives -1200. Both
// frequencies must be above zero.
double centsFrom (double hz, double reference) { return 1200.0 * std::log2 (hz / reference); }

// A measured curve: values over time.
struct Curve
{
    // Two parallel lists: values[i] was measured at seconds[i]. They must stay equally long and in
    // order of time. The spacing may be uneven, as cycles differ in length and frames can be left
    // out.
    std::vector<double> seconds, values;

    // Both extremes dereference the iterator they find, so the curve must hold at least one value.
    double largest() const { return *std::max_element (values.begin(), values.end()); }
    double smallest() const { return *std::min_element (values.begin(), values.end()); }

    // Cycles per second, from the first to the last upward crossing of the level.
    double cyclesPerSecond (double level) const
    {
        std::vector<double> crossings;
        // A straight line between two neighbouring values places the crossing between their times:
        // -0.2 at 0.10 s and 0.6 at 0.14 s cross zero at 0.10 + 0.04 * 0.2 / 0.8 = 0.11 s. With <
        // on the left and >= on the right, a value exactly on the level counts once, and the
        // divisor is above zero.
        for (std::size_t i = 1; i < values.size(); ++i)
            if (values[i - 1] < level && values[i] >= level)
                crossings.push_back (seconds[i - 1] + (seconds[i] - seconds[i - 1]) * (level - values[i - 1]) / (values[i] - values[i - 1]));
        // n crossings enclose n - 1 whole cycles, so six crossings spread over one second mean 5
        // Hz. Fewer than two enclose none, and the early 0 avoids dividing by an empty span.
        return crossings.size() < 2 ? 0.0 : static_cast<double> (crossings.size() - 1) / (crossings.back() - crossings.front());
    }

    // The rate of the strongest periodic swing between 0.2 and 25 Hz, from the curve's spectrum
    // searched in steps of 0.01 Hz; robust against single wrong values of a noisy measurement.
    double strongestRate() const
    {
        // The mean is taken out first. A constant offset, such as a morph resting at 0.5, would
        // otherwise leak into the lowest rates and could outweigh the swing itself.
        double mean = 0.0;
        for (const double v : values)
            mean += v / static_cast<double> (values.size());
        double best = 0.0, bestRate = 0.0;
        // Frames of 0.02 s give 50 values a second, which cannot tell a rate above 25 Hz from its
        // mirror image below, so searching such a curve further would find each swing twice.
        for (double hz = 0.2; hz < 25.0; hz += 0.01)
        {
            // The curve is compared with a cosine and a sine of this rate. The sum of the squares
            // does not depend on where in its cycle the swing starts. Using each value's own time
            // keeps the result right when frames are missing.
            double re = 0.0, im = 0.0;
            for (std::size_t i = 0; i < values.size(); ++i)
            {
                re += (values[i] - mean) * std::cos (6.283185307179586 * hz * seconds[i]);
                im += (values[i] - mean) * std::sin (6.283185307179586 * hz * seconds[i]);
            }
            // Strictly greater, starting from zero: an empty curve sums to zero at each rate and
            // so returns 0.
            if (re * re + im * im > best)
            {
                best = re * re + im * im;
                bestRate = hz;
            }
        }
        return bestRate;
    }

    // Each value replaced by the median of it and its neighbours, `reach` to either side.
    Curve smoothed (std::size_t reach) const
    {
        // Starts as a copy, so the first and last `reach` values, which lack neighbours on one
        // side, stay as measured. A curve shorter than 2 * reach + 1 comes back unchanged.
        Curve out { seconds, values };
        // The condition adds reach to i instead of subtracting it from the size, which is unsigned
        // and would wrap around for a short curve.
        for (std::size_t i = reach; i + reach < values.size(); ++i)
        {
            // Read from the original values, not from `out`, so a value already replaced does not
            // influence its neighbours.
            std::vector<double> around (values.begin() + static_cast<long> (i - reach), values.begin() + static_cast<long> (i + reach + 1));
            // Of 2 * reach + 1 values the median has index reach once sorted, and nth_element puts
            // just that one in place. With a reach of 1, the values 0.1, 3.0, 0.2 give 0.2: the
            // outlier vanishes, where an average would have spread it.
            std::nth_element (around.begin(), around.begin() + static_cast<long> (reach), around.end());
            out.values[i] = around[reach];
        }
        return out;
    }
};

// The pitch, cycle by cycle, in semitones from the reference.
Curve semitonesFrom (const std::vector<float>& samples, double fromSeconds, double reference)
{
    Curve curve;
    // Must not exceed the number of samples, since the length passed on below is an unsigned
    // difference.
    const auto from = static_cast<std::size_t> (sampleAt (fromSeconds));
    for (const auto& cycle : cycleFrequencies (samples.data() + from, samples.size() - from, rate))
    {
        // The measurement starts at `from` and counts its times from there. Adding the offset
        // brings them back to the time of the whole render, which the LFO tests need to compute
        // positions within a cycle.
        curve.seconds.push_back (fromSeconds + cycle.seconds);
        curve.values.push_back (centsFrom (cycle.hz, reference) / 100.0);
    }
    return curve;
}

// A curve from a measurement over each frame of the given length; frames it cannot measure (not a
// finite number) are left out.
Curve framesOf (const std::vector<float>& samples, double fromSeconds, double frameSeconds,
                const std::function<double (const std::vector<float>&)>& measure)
{
    Curve curve;
    // Frames lie end to end without overlap, and one that would reach past the end of the sound is
    // not measured.
    for (double t = fromSeconds; t + frameSeconds <= static_cast<double> (samples.size()) / rate; t += frameSeconds)
    {
        const double value = measure (window (samples, t, frameSeconds));
        // The logarithm of zero is minus infinity and zero divided by zero is not a number. One
        // such value would spoil the extremes as well as every sum of strongestRate.
        if (! std::isfinite (value))
            continue;
        // Stamped with the middle of the frame, because the value stands for the whole frame
        // rather than for its start.
        curve.seconds.push_back (t + 0.5 * frameSeconds);
        curve.values.push_back (value);
    }
    return curve;
}

// The base of all fixtures here. Its helpers only set parameters, so the tests call them before
// they render.
class Playing : public PlayedSynth
{
protected:
    // White noise through the band-pass at full resonance: a narrow band whose pitch is the cutoff.
    void useNoiseThroughNarrowBandPass (float cutoff)
    {
        set (ids::o1WaveA, 4.0f);
        set (ids::filterType, 3.0f);
        set (ids::filterResonance, 1.0f);
        set (ids::filterCutoff, cutoff);
    }

    // The filter envelope at full level from the note's first milliseconds on.
    void holdFilterEnvelopeOpen (float depth)
    {
        // With attack and decay of a millisecond and full sustain, the envelope is a constant
        // while the key is held. The depth then becomes a fixed shift of the cutoff that can be
        // measured as one number.
        set (ids::filterDepth, depth);
        set (ids::filterAttack, 0.001f);
        set (ids::filterDecay, 0.001f);
        set (ids::filterSustain, 1.0f);
        set (ids::filterFade, 0.5f);
    }
};

//==============================================================================
struct BendCase
{
    float range;
    int wheelPosition;
    // The wheel has 8192 steps below its rest but 8191 above. Fully up therefore falls just short
    // of the range: 2 * 8191 / 8192 semitones are 199.9756 cents, while fully down gives exactly
    // -200.
    double cents;
};

void PrintTo (const BendCase& c, std::ostream* os) { *os << c.range << " semitones, wheel at " << c.wheelPosition; }

class PitchWheel : public Playing, public ::testing::WithParamInterface<BendCase>
{
};

TEST_P (PitchWheel, bendsBySemitonesOfItsRangeAsFarAsTheWheelMoves)
{
    const auto& c = GetParam();
    set (ids::bendRange, c.range);
    // Note 69 is 440 Hz. The wheel moves after the note has started and the window opens 0.1 s
    // later, so the bend has to reach a note that is already sounding.
    const auto out = render (sampleAt (0.6), { noteOn (0.0, 69), wheel (0.1, c.wheelPosition) });
    EXPECT_NEAR (centsFrom (hzOf (window (out.left, 0.2, 0.4)), 440.0), c.cents, 0.5);
}

// semitones = range * (position - 8192) / 8192
INSTANTIATE_TEST_SUITE_P (Ranges, PitchWheel,
                          ::testing::Values (BendCase { 2.0f, 16383, 199.9756 }, BendCase { 2.0f, 0, -200.0 },
                                             BendCase { 7.0f, 12288, 350.0 }, BendCase { 12.0f, 0, -1200.0 },
                                             BendCase { 24.0f, 16383, 2399.707 }, BendCase { 24.0f, 4096, -1200.0 },
                                             BendCase { 0.0f, 16383, 0.0 }, BendCase { 12.0f, 8192, 0.0 }));

TEST_F (Playing, theWheelMovesEverySoundingNoteOfItsChannelAtOnce)
{
    // With a range of 12 and the wheel fully down, each bent note lands on exactly the note an
    // octave below.
    set (ids::bendRange, 12.0f);
    // The notes' odd harmonics (the drive's) stay clear of the others' fundamentals.
    const auto out = render (sampleAt (0.5), { noteOn (0.0, 57), noteOn (0.0, 62), noteOn (0.0, 76, 100, 2),
                                               wheel (0.2, 0) });
    // The first window ends at the sample where the wheel moves; the second begins 10 ms after it.
    const auto before = window (out.left, 0.1, 0.1), after = window (out.left, 0.21, 0.1);
    for (const int note : { 57, 62 })
    {
        SCOPED_TRACE (note);
        EXPECT_GT (amplitudeOf (before, noteHz (note)), 0.2);
        // The old pitch must be gone, not merely joined by the lower one.
        EXPECT_LT (amplitudeOf (after, noteHz (note)), 0.01);
        EXPECT_GT (amplitudeOf (after, noteHz (note - 12)), 0.2) << "an octave down within 10 ms";
    }
    EXPECT_GT (amplitudeOf (after, noteHz (76)), 0.2) << "channel 2 is not bent";
}

// The wheel bends the gliding pitch: the note glides as it would, an octave lower.
TEST_F (Playing, theWheelBendsOnTopOfGlide)
{
    // The wheel at rest comes first and confirms the plain glide; the second pass differs in the
    // wheel alone.
    for (const int position : { 8192, 0 })
    {
        SCOPED_TRACE (position);
        // Each pass needs a voice that has not played yet, since the expected curve starts from
        // 440 Hz again. The settings follow the restart in both passes.
        restart();
        set (ids::glide, 0.3f);
        set (ids::bendRange, 12.0f);
        // The voice's first note glides from 440 Hz down to 220 Hz.
        const auto out = render (sampleAt (0.7), { wheel (0.0, position), noteOn (0.0, 57) });
        // Twelve semitones down is half the frequency.
        const double bent = position == 0 ? 0.5 : 1.0;
        // The glide closes in on its target exponentially with a time constant of 0.3 s: 220 + 220
        // * e^(-0.2 / 0.3) is about 333 Hz at 0.2 s, and about 250 Hz at 0.6 s. The window is
        // centred on t, so the fall before and after it roughly cancels out.
        for (const double t : { 0.2, 0.6 })
            EXPECT_NEAR (hzOf (window (out.left, t - 0.01, 0.02)) / ((220.0 + 220.0 * std::exp (-t / 0.3)) * bent), 1.0, 0.01) << t;
    }
}

//==============================================================================
struct VibratoCase
{
    float lfoPitch, wheelVibrato;
    int modWheel;
    float lfoRate;
    // The LFO's own depth and the wheel's share add up: lfoPitch + wheelVibrato * modWheel / 127.
    // An LFO pitch of 0.5 with the wheel fully up on 1.0 gives 1.5 semitones.
    double semitones; // either way
};

void PrintTo (const VibratoCase& c, std::ostream* os)
{
    *os << "LFO pitch " << c.lfoPitch << ", wheel " << c.modWheel << " of " << c.wheelVibrato << " at " << c.lfoRate << " Hz";
}

class Vibrato : public Playing, public ::testing::WithParamInterface<VibratoCase>
{
};

TEST_P (Vibrato, swingsThePitchByTheLfoAndTheWheelsDepthAtTheLfosRate)
{
    const auto& c = GetParam();
    set (ids::lfoPitch, c.lfoPitch);
    set (ids::wheelVibrato, c.wheelVibrato);
    set (ids::lfoRate, c.lfoRate);
    // The mod wheel stands before the note at the same sample, so the vibrato has its full depth
    // from the note's start. Note 81 is 880 Hz, which gives several hundred pitch values a second.
    const auto out = render (sampleAt (1.3), { modWheel (0.0, c.modWheel), noteOn (0.0, 81) });

    const auto pitch = semitonesFrom (out.left, 0.05, 880.0);
    // The tolerance is one percent of the swing plus a fixed 0.01, which keeps it above zero for
    // the case without vibrato.
    EXPECT_NEAR (pitch.largest(), c.semitones, 0.01 + 0.01 * c.semitones);
    EXPECT_NEAR (pitch.smallest(), -c.semitones, 0.01 + 0.01 * c.semitones);
    // A steady pitch has no rate; its crossings of zero would be measuring noise.
    if (c.semitones > 0.0)
    {
        EXPECT_NEAR (pitch.cyclesPerSecond (0.0), c.lfoRate, 0.01 * c.lfoRate);
    }
}

INSTANTIATE_TEST_SUITE_P (DepthsAndRates, Vibrato,
                          ::testing::Values (VibratoCase { 1.0f, 0.5f, 0, 5.0f, 1.0 },
                                             VibratoCase { 0.0f, 2.0f, 127, 6.0f, 2.0 },
                                             VibratoCase { 0.0f, 2.0f, 64, 6.0f, 2.0 * 64 / 127.0 },
                                             VibratoCase { 0.5f, 1.0f, 127, 3.0f, 1.5 },
                                             VibratoCase { 0.25f, 0.5f, 0, 12.0f, 0.25 },
                                             VibratoCase { 0.0f, 0.5f, 0, 5.0f, 0.0 }));

//==============================================================================
// Each shape as a vibrato of one semitone at 2 Hz, against the wave it should be: the LFO starts with
// the note, rising through its centre (the square at its top).
struct ShapeCase
{
    const char* name;
    float index;
    // Takes the position within the cycle, from 0 up to 1, and returns the expected pitch in
    // semitones, from -1 to 1.
    double (*wave) (double cyclePosition);
};

void PrintTo (const ShapeCase& c, std::ostream* os) { *os << c.name; }

class LfoShape : public Playing, public ::testing::WithParamInterface<ShapeCase>
{
};

TEST_P (LfoShape, drawsItsWave)
{
    const auto& c = GetParam();
    constexpr double lfoRate = 2.0;
    set (ids::lfoShape, c.index);
    set (ids::lfoRate, static_cast<float> (lfoRate));
    set (ids::lfoPitch, 1.0f);
    const auto out = render (sampleAt (2.1), { noteOn (0.0, 81) });

    const auto pitch = semitonesFrom (out.left, 0.0, 880.0);
    // Counts matching cycles instead of requiring every one to match. About 1850 cycles of 880 Hz
    // fit into 2.1 s, so the two percent allowed are some 37 of them, while the square jumps about
    // eight times in that span.
    std::size_t close = 0;
    for (std::size_t i = 0; i < pitch.values.size(); ++i)
    {
        // The fractional part of the elapsed cycles: at 0.8 s and 2 Hz, 1.6 cycles have passed and
        // the position is 0.6. This holds because the note, and with it the LFO, starts at time
        // zero.
        const double position = pitch.seconds[i] * lfoRate - std::floor (pitch.seconds[i] * lfoRate);
        close += std::abs (pitch.values[i] - c.wave (position)) < 0.03 ? 1 : 0;
    }
    // Only the cycles across a jump of the saw or the square blend both sides.
    EXPECT_GT (static_cast<double> (close) / static_cast<double> (pitch.values.size()), 0.98);
}

// The triangle's three pieces meet at 1 for p = 0.25 and at -1 for p = 0.75. The names become
// parts of the test names, so GoogleTest needs them unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P (
    Shapes, LfoShape,
    ::testing::Values (ShapeCase { "Sine", 0.0f, [] (double p) { return std::sin (6.283185307179586 * p); } },
                       ShapeCase { "Triangle", 1.0f, [] (double p) { return p < 0.25 ? 4.0 * p : p < 0.75 ? 2.0 - 4.0 * p : 4.0 * p - 4.0; } },
                       ShapeCase { "Saw", 2.0f, [] (double p) { return p < 0.5 ? 2.0 * p : 2.0 * p - 2.0; } },
                       ShapeCase { "Square", 3.0f, [] (double p) { return p < 0.5 ? 1.0 : -1.0; } }),
    [] (const auto& instance) { return std::string (instance.param.name); });

// The random wave holds one value per cycle. A note plays the same values each time it is played,
// another note other values.
TEST_F (Playing, randomLfoHoldsANewValueEachCycleTheSameForTheSameNote)
{
    constexpr double lfoRate = 4.0;
    set (ids::lfoShape, 4.0f);
    set (ids::lfoRate, static_cast<float> (lfoRate));
    set (ids::lfoPitch, 1.0f);

    // The value held in each of the first six cycles, from the middle half of each.
    const auto heldValues = [&] (int note, double start)
    {
        // Six cycles at 4 Hz last 1.5 s, so the key is let go just after the last one that is
        // read. The helper is called several times on the same synthesizer, so each note has to
        // end.
        const auto out = render (sampleAt (start + 1.6), { noteOn (start, note), noteOff (start + 1.55, note) });
        const auto pitch = semitonesFrom (out.left, start, noteHz (note));
        std::vector<double> held;
        for (int cycle = 0; cycle < 6; ++cycle)
        {
            std::vector<double> inside;
            for (std::size_t i = 0; i < pitch.values.size(); ++i)
            {
                // Counted from the note's start, not from the render's, and relative to the cycle
                // being read. The quarters next to the jumps are left out, as pitch cycles there
                // may blend two values.
                const double position = (pitch.seconds[i] - start) * lfoRate - cycle;
                if (position > 0.25 && position < 0.75)
                    inside.push_back (pitch.values[i]);
            }
            // Needs at least one value inside. At 880 Hz the middle half of a cycle, 0.125 s,
            // holds about 110.
            const auto [low, high] = std::minmax_element (inside.begin(), inside.end());
            EXPECT_LT (*high - *low, 0.01) << "cycle " << cycle << " of note " << note << " does not hold";
            EXPECT_LE (std::abs (*low), 1.0);
            // Either end would do, since the two have just been checked to lie within 0.01 of each
            // other.
            held.push_back (*low);
        }
        return held;
    };

    const auto first = heldValues (81, 0.0);
    // Six values have five neighbouring pairs. One pair may lie close together, as random values
    // sometimes do.
    int changes = 0;
    for (std::size_t i = 1; i < first.size(); ++i)
        changes += std::abs (first[i] - first[i - 1]) > 0.05 ? 1 : 0;
    EXPECT_GE (changes, 4) << "the held value should change from cycle to cycle";

    // Starting 0.3 s into its render shows that the values follow the note and not its place in
    // the sound.
    const auto again = heldValues (81, 0.3);
    for (std::size_t i = 0; i < first.size(); ++i)
        EXPECT_NEAR (again[i], first[i], 0.01) << "cycle " << i;

    // The same start as the repetition before, so the note number is what differs.
    const auto other = heldValues (76, 0.3);
    int differing = 0;
    for (std::size_t i = 0; i < first.size(); ++i)
        differing += std::abs (other[i] - first[i]) > 0.05 ? 1 : 0;
    EXPECT_GE (differing, 4);
}

//==============================================================================
struct SwingCase
{
    // The depth is in octaves either way: 1.5 around 1000 Hz sweeps from about 354 to 2828 Hz,
    // well inside the 150 to 8000 Hz that centreOf searches.
    float rate, depth;
};

void PrintTo (const SwingCase& c, std::ostream* os) { *os << c.depth << " at " << c.rate << " Hz"; }

class CutoffLfo : public Playing, public ::testing::WithParamInterface<SwingCase>
{
};

// The cutoff, heard as the pitch of a narrow band of noise, swings by the LFO's octaves at its rate.
TEST_P (CutoffLfo, swingsTheCutoffByItsOctavesAtItsRate)
{
    const auto& c = GetParam();
    useNoiseThroughNarrowBandPass (1000.0f);
    set (ids::lfoCutoff, c.depth);
    set (ids::lfoRate, c.rate);
    const auto out = render (sampleAt (2.2), { noteOn (0.0, 60) });

    // Taken as a logarithm, so that equal swings up and down give equal numbers and can be
    // compared with the depth directly: 2000 Hz is 1, 500 Hz is -1.
    const auto octaves = framesOf (out.left, 0.1, 0.02, [] (const std::vector<float>& frame) { return std::log2 (centreOf (frame) / 1000.0); });
    EXPECT_GT (octaves.values.size(), 78u) << "three quarters of the 105 frames must be measurable";
    // Read from the unsmoothed curve, since single wrong frames hardly move the strongest rate.
    EXPECT_NEAR (octaves.strongestRate(), c.rate, 0.03 * c.rate);
    // A single frame can mistake the noise's period; the swing's ends are read from the median of three.
    const auto smoothed = octaves.smoothed (1);
    EXPECT_NEAR (smoothed.largest(), c.depth, 0.15);
    EXPECT_NEAR (smoothed.smallest(), -c.depth, 0.15);
}

INSTANTIATE_TEST_SUITE_P (Rates, CutoffLfo, ::testing::Values (SwingCase { 1.0f, 1.5f }, SwingCase { 4.0f, 1.0f }));

struct MorphCase
{
    float morph, depth, rate;
};

void PrintTo (const MorphCase& c, std::ostream* os) { *os << c.morph << " +- " << c.depth << " at " << c.rate << " Hz"; }

class MorphLfo : public Playing, public ::testing::WithParamInterface<MorphCase>
{
};

// OSC1 morphs between a sine and a sine an octave up, so the morph is the upper octave's share.
TEST_P (MorphLfo, swingsTheMorphWithinItsRangeAtItsRate)
{
    const auto& c = GetParam();
    set (ids::o1OctB, 3.0f);
    set (ids::o1Morph, c.morph);
    set (ids::lfoMorph, c.depth);
    set (ids::lfoRate, c.rate);
    const auto out = render (sampleAt (2.1), { noteOn (0.0, 69) });

    // The upper octave as a share of both, so the note's overall level cancels out. At 440 Hz a
    // frame of 0.02 s holds about nine cycles.
    const auto share = framesOf (out.left, 0.05, 0.02, [] (const std::vector<float>& frame)
    {
        const auto low = amplitudeAt (frame.data(), frame.size(), 440.0, rate);
        const auto high = amplitudeAt (frame.data(), frame.size(), 880.0, rate);
        return high / (low + high);
    });
    // The morph stops at 0 and 1. Around 0.5 with a depth of 0.4 it swings from 0.1 to 0.9; around
    // 0 with a depth of 0.5 the lower half is cut flat and the rest reaches 0.5. The cut swing
    // still repeats at the LFO's rate.
    EXPECT_NEAR (share.largest(), std::min (1.0f, c.morph + c.depth), 0.05);
    EXPECT_NEAR (share.smallest(), std::max (0.0f, c.morph - c.depth), 0.05);
    EXPECT_NEAR (share.strongestRate(), c.rate, 0.03 * c.rate);
}

INSTANTIATE_TEST_SUITE_P (Ranges, MorphLfo, ::testing::Values (MorphCase { 0.5f, 0.4f, 2.0f }, MorphCase { 0.0f, 0.5f, 5.0f }));

//==============================================================================
struct FilterCase
{
    const char* name;
    // Pressure Cutoff is in octaves at full pressure. Filter velocity is the part of the depth
    // that velocity scales: with 0.5, a velocity of 32 and a depth of 0.25, the shift is 4 * 0.25
    // * (0.5 * 32 / 127 + 0.5), about 0.63 octaves, or 772 Hz.
    float pressureCutoff, filterVelocity, depth;
    int velocity;
    std::vector<TimedMessage> controllers;
    double cutoff; // Hz, from 500 Hz
};

void PrintTo (const FilterCase& c, std::ostream* os) { *os << c.name; }

class FilterOpening : public Playing, public ::testing::WithParamInterface<FilterCase>
{
};

TEST_P (FilterOpening, pressureAndVelocityMoveTheCutoff)
{
    const auto& c = GetParam();
    useNoiseThroughNarrowBandPass (500.0f);
    holdFilterEnvelopeOpen (c.depth);
    set (ids::pressureCutoff, c.pressureCutoff);
    set (ids::filterVelocity, c.filterVelocity);
    auto messages = c.controllers;
    // The note goes to the front to keep the messages in order of time; the controllers begin at
    // 0.05 s.
    messages.insert (messages.begin(), noteOn (0.0, 60, c.velocity));
    const auto out = render (sampleAt (0.8), messages);
    // One steady cutoff is measured over half a second instead of 20 ms frames, which permits a
    // much tighter tolerance than the swinging cutoff has.
    EXPECT_NEAR (centreOf (window (out.left, 0.3, 0.5)) / c.cutoff, 1.0, 0.03);
}

// The cutoff is 500 Hz * 2^(pressure / 127 * Pressure Cutoff) * 2^(4 * F Depth * (Flt Vel * velocity / 127 + 1 - Flt Vel)).
INSTANTIATE_TEST_SUITE_P (
    Cases, FilterOpening,
    ::testing::Values (
        FilterCase { "NoPressure", 2.0f, 0.0f, 0.0f, 100, {}, 500.0 },
        FilterCase { "FullChannelPressure", 2.0f, 0.0f, 0.0f, 100, { pressure (0.05, 127) }, 2000.0 },
        FilterCase { "HalfChannelPressure", 2.0f, 0.0f, 0.0f, 100, { pressure (0.05, 64) }, 500.0 * std::exp2 (2.0 * 64 / 127) },
        FilterCase { "TheNotesOwnAftertouch", 2.0f, 0.0f, 0.0f, 100, { notePressure (0.05, 60, 127) }, 2000.0 },
        FilterCase { "AnotherNotesAftertouch", 2.0f, 0.0f, 0.0f, 100, { notePressure (0.05, 61, 127) }, 500.0 },
        FilterCase { "AnotherChannelsPressure", 2.0f, 0.0f, 0.0f, 100, { pressure (0.05, 127, 2) }, 500.0 },
        FilterCase { "TheHarderOfChannelAndNotePressure", 2.0f, 0.0f, 0.0f, 100,
                     { pressure (0.05, 64), notePressure (0.05, 60, 127) }, 2000.0 },
        FilterCase { "PressureWithoutPressureCutoff", 0.0f, 0.0f, 0.0f, 100, { pressure (0.05, 127) }, 500.0 },
        FilterCase { "FullVelocityFullDepth", 0.0f, 1.0f, 0.25f, 127, {}, 1000.0 },
        FilterCase { "SoftVelocityLessDepth", 0.0f, 1.0f, 0.25f, 32, {}, 500.0 * std::exp2 (32.0 / 127) },
        FilterCase { "HalfFilterVelocity", 0.0f, 0.5f, 0.25f, 32, {}, 500.0 * std::exp2 (0.5 * 32 / 127 + 0.5) },
        FilterCase { "WithoutFilterVelocityVelocityLeavesTheFilter", 0.0f, 0.0f, 0.25f, 32, {}, 1000.0 }),
    [] (const auto& instance) { return std::string (instance.param.name); });

//==============================================================================
// Checks of a monophonic line: which note sounds (or silence, -1) at a time.
struct Check
{
    double seconds;
    int note;
};

struct LineCase
{
    const char* name;
    float mode; // 1 Mono, 2 Legato
    std::vector<TimedMessage> messages;
    // In order of time and not empty, because the last check decides how much is rendered.
    std::vector<Check> checks;
};

void PrintTo (const LineCase& c, std::ostream* os) { *os << c.name; }

class MonophonicLine : public Playing, public ::testing::WithParamInterface<LineCase>
{
};

TEST_P (MonophonicLine, playsTheNewestHeldNote)
{
    const auto& c = GetParam();
    set (ids::voiceMode, c.mode);
    // The last window is 0.05 s long; the extra 0.01 s keeps it whole.
    const auto out = render (sampleAt (c.checks.back().seconds + 0.06), c.messages);
    for (const auto& check : c.checks)
    {
        SCOPED_TRACE (testing::Message() << "at " << check.seconds << " s");
        const auto heard = window (out.left, check.seconds, 0.05);
        if (check.note < 0)
        {
            EXPECT_LT (rms (heard), 1.0e-5);
        }
        else
        {
            // 0.3 percent is about 5 cents, far less than the 6 percent between neighbouring
            // notes, so a wrong note cannot pass.
            EXPECT_NEAR (hzOf (heard) / noteHz (check.note), 1.0, 0.003);
        }
    }
}

// Checks sit between the messages, and those for silence wait 0.2 s after the last release so that
// its tail has died away. In the second line, 64 is released at 0.6 s while 67 sounds: 67
// continues, and when it ends at 0.8 s the line goes to 60, skipping 64. With the pedal, a key let
// go still counts as held until the pedal lifts.
INSTANTIATE_TEST_SUITE_P (
    Lines, MonophonicLine,
    ::testing::Values (
        LineCase { "TheNewestOfThreeKeysSoundsAndReleasesReturnToTheNewestStillHeld", 1.0f,
                   { noteOn (0.0, 60), noteOn (0.2, 64), noteOn (0.4, 67), noteOff (0.6, 67), noteOff (0.8, 64), noteOff (1.0, 60) },
                   { { 0.1, 60 }, { 0.3, 64 }, { 0.5, 67 }, { 0.7, 64 }, { 0.9, 60 }, { 1.2, -1 } } },
        LineCase { "ReleasingAKeyThatDoesNotSoundChangesNothing", 1.0f,
                   { noteOn (0.0, 60), noteOn (0.2, 64), noteOn (0.4, 67), noteOff (0.6, 64), noteOff (0.8, 67), noteOff (1.0, 60) },
                   { { 0.7, 67 }, { 0.9, 60 }, { 1.2, -1 } } },
        LineCase { "LegatoReturnsAsMonoDoes", 2.0f,
                   { noteOn (0.0, 60), noteOn (0.2, 64), noteOff (0.4, 64), noteOff (0.6, 60) },
                   { { 0.3, 64 }, { 0.5, 60 }, { 0.8, -1 } } },
        LineCase { "ThePedalKeepsAReleasedKeySounding", 1.0f,
                   { pedal (0.0, true), noteOn (0.1, 60), noteOff (0.3, 60), pedal (0.6, false) },
                   { { 0.5, 60 }, { 0.8, -1 } } },
        LineCase { "ANewerKeyReleasedWithThePedalDownSoundsOnUntilThePedalLifts", 1.0f,
                   { pedal (0.0, true), noteOn (0.1, 60), noteOff (0.2, 60), noteOn (0.4, 64), noteOff (0.6, 64), pedal (0.8, false) },
                   { { 0.3, 60 }, { 0.7, 64 }, { 1.0, -1 } } },
        LineCase { "LiftingThePedalReturnsToAKeyStillDown", 1.0f,
                   { noteOn (0.0, 60), pedal (0.1, true), noteOn (0.2, 64), noteOff (0.4, 64), pedal (0.6, false), noteOff (0.9, 60) },
                   { { 0.5, 64 }, { 0.7, 60 }, { 1.1, -1 } } },
        LineCase { "LegatoOverAPedalHeldNoteFollowsTheNewestKey", 2.0f,
                   { pedal (0.0, true), noteOn (0.1, 60), noteOff (0.2, 60), noteOn (0.4, 67), noteOff (0.6, 67), pedal (0.8, false) },
                   { { 0.3, 60 }, { 0.5, 67 }, { 0.7, 67 }, { 1.0, -1 } } }),
    [] (const auto& instance) { return std::string (instance.param.name); });

TEST_F (Playing, aReturnGlidesWhenGlideIsOn)
{
    set (ids::voiceMode, 1.0f);
    set (ids::glide, 0.1f);
    const auto out = render (sampleAt (1.6), { noteOn (0.0, 60), noteOn (0.3, 72), noteOff (0.8, 72) });
    // Covers 10 to 30 ms after the release. With a time constant of 0.1 s, the pitch 20 ms into
    // the fall from 523 to 262 Hz is about 476 Hz, between the two bounds. A jump straight to note
    // 60 would fail the lower one.
    const auto justAfter = hzOf (window (out.left, 0.81, 0.02));
    EXPECT_GT (justAfter, noteHz (62)) << "still on its way down";
    EXPECT_LT (justAfter, noteHz (71));
    // Seven time constants after the release, less than 0.1 percent of the way is left.
    EXPECT_NEAR (hzOf (window (out.left, 1.5, 0.05)) / noteHz (60), 1.0, 0.003);
}

TEST_F (Playing, aMonophonicLineSitsInTheCentreWhateverTheSpread)
{
    for (const float mode : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (mode);
        restart();
        set (ids::spread, 1.0f);
        set (ids::voiceMode, mode);
        // Several notes: a polyphonic synthesizer would have spread them over both sides.
        const auto out = render (sampleAt (0.5), { noteOn (0.0, 60), noteOn (0.1, 64), noteOff (0.2, 64), noteOn (0.3, 67) });
        // Two silent sides would also be equal, so the line must be heard first.
        EXPECT_GT (rms (out.left), 0.1);
        // Compares sample for sample, without a tolerance: both sides must carry identical values.
        EXPECT_EQ (out.left, out.right);
    }
    // The counter-check: with the same spread, a single polyphonic note must differ between the
    // sides, or the equality above would prove nothing. The loop ends in Legato, so this depends
    // on the restart to leave that mode.
    restart();
    set (ids::spread, 1.0f);
    const auto poly = render (sampleAt (0.2), { noteOn (0.0, 60) });
    EXPECT_NE (poly.left, poly.right);
}

//==============================================================================
// A second note 0.5 s after the first, when both envelopes have decayed to a sustain of 0.25: does
// its attack begin again?
struct RetriggerCase
{
    const char* name;
    float mode; // 0 Poly, 1 Mono, 2 Legato
    // What happens between the two notes, in order of time and before 0.5 s.
    std::vector<TimedMessage> messages;
    bool attacksAgain;
};

void PrintTo (const RetriggerCase& c, std::ostream* os) { *os << c.name; }

class Retrigger : public Playing, public ::testing::WithParamInterface<RetriggerCase>
{
};

TEST_P (Retrigger, aNewNoteAttacksAgainOnlyWhereItShould)
{
    const auto& c = GetParam();
    // Attack and decay are over long before 0.45 s, so the first note rests at a quarter of its
    // peak. The release of 1 s keeps a note let go at 0.3 s audible at 0.5 s: the cases after a
    // release therefore test whether a key is held, not whether the voice is silent.
    set (ids::voiceMode, c.mode);
    set (ids::ampAttack, 0.02f);
    set (ids::ampDecay, 0.05f);
    set (ids::ampSustain, 0.25f);
    set (ids::ampRelease, 1.0f);
    // The first note goes to the front and the second to the back, so the case's own messages fall
    // between them.
    auto messages = c.messages;
    messages.insert (messages.begin(), noteOn (0.0, 60));
    messages.push_back (noteOn (0.5, 67));
    const auto out = render (sampleAt (0.6), messages);

    // The new attack peaks at 0.52 s, in the middle of the first window; the second window ends as
    // the new note arrives. A fresh attack climbs from 0.25 towards 1, a ratio of up to about 4,
    // while a line that carries on stays at 1.
    const auto rise = rms (window (out.left, 0.51, 0.02)) / rms (window (out.left, 0.45, 0.05));
    if (c.attacksAgain)
    {
        EXPECT_GT (rise, 2.0);
    }
    else
    {
        EXPECT_NEAR (rise, 1.0, 0.1);
    }
    // In Poly both notes may sound together, so there is no single pitch to read.
    if (c.mode > 0.0f)
    {
        EXPECT_NEAR (hzOf (window (out.left, 0.55, 0.05)) / noteHz (67), 1.0, 0.003) << "the line moves to the new note";
    }
}

// In two of the Legato cases the first key is already up when the second note comes. What
// separates them is the pedal: a note it holds still counts as held, so the line is carried on
// without an attack.
INSTANTIATE_TEST_SUITE_P (
    Modes, Retrigger,
    ::testing::Values (RetriggerCase { "MonoOverAHeldKey", 1.0f, {}, true },
                       RetriggerCase { "LegatoOverAHeldKey", 2.0f, {}, false },
                       RetriggerCase { "LegatoOverAKeyThePedalHolds", 2.0f, { pedal (0.1, true), noteOff (0.2, 60) }, false },
                       RetriggerCase { "LegatoAfterEveryKeyWasReleased", 2.0f, { noteOff (0.3, 60) }, true },
                       RetriggerCase { "MonoAfterEveryKeyWasReleased", 1.0f, { noteOff (0.3, 60) }, true },
                       RetriggerCase { "PolyOnAVoiceOfItsOwn", 0.0f, {}, true }),
    [] (const auto& instance) { return std::string (instance.param.name); });
} // namespace
} // namespace tovrakolt::test
