#pragma once

#include <cstdint>

namespace tovrakolt
{
// Where the host's song stands at the start of a block, as plain numbers for the sound engines.
// Modulators that run by themselves (the chorus' sweep, the effect's LFO) restart from it when the
// transport starts or jumps, so a song exported twice, or from a later position, sounds the same.
struct SongPosition
{
    bool playing = false;         // the host's transport runs; false in the standalone programs
    bool moved = false;           // playing started, or jumped, at this block
    std::int64_t sample = 0;      // samples since the song's start, when playing
    double quarterNotes = 0.0;    // the same position in quarter notes, when playing
    double beatsPerMinute = 120.0; // the host's tempo, or the program's own without a host
};
} // namespace tovrakolt
