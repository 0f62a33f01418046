#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// SHA-256 (FIPS 180-4) for fingerprints of rendered audio; the JUCE modules the project builds do not
// include one.
namespace tovrakolt::test
{
class Sha256
{
public:
    Sha256();

    void add (const void* data, std::size_t numBytes);

    // The digest as 64 lower-case hex digits. Ends the hashing; add nothing afterwards.
    std::string finishHex();

private:
    void compressBlock (const std::uint8_t* block);

    std::uint32_t state[8];
    std::uint8_t pending[64];
    std::size_t numPending = 0;
    std::uint64_t totalBytes = 0;
};
} // namespace tovrakolt::test
