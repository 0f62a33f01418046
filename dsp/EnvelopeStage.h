#pragma once

#include <cstdint>

namespace tovrakolt
{
// Stages of both envelopes: the synthesizer voice's FadeEnvelope and the effect's FilterEnvelope.
enum class EnvelopeStage : std::int32_t
{
    Idle = 0,
    Attack = 1,
    Decay = 2,
    Sustain = 3,
    Release = 4
};
} // namespace tovrakolt
