/*
 * Loads the bytes as the synth's state; a failed check aborts the process.
 */
#include "fuzz/StateFuzzing.h"
#include "synth/TovraKoltAudioProcessor.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    tovrakolt::fuzz::fuzzStateLoading<tovrakolt::TovraKoltAudioProcessor> (data, size);
    return 0;
}
