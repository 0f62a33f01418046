/*
 * Loads the bytes as the effect's state, into one processor kept between inputs.
 */
#include "fuzz/StateFuzzing.h"
#include "fx/TovraKoltFXAudioProcessor.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    tovrakolt::fuzz::fuzzStateLoading<tovrakolt::TovraKoltFXAudioProcessor> (data, size);
    return 0;
}
