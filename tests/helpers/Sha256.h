#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// SHA-256, for fingerprints of rendered audio that a test compares bit for bit.
namespace tovrakolt::test
{
class Sha256
{
public:
    Sha256();

    void add (const void* data, std::size_t numBytes);

    // Lower-case hex digest of everything added; the object is spent afterwards.
    std::string finishHex();

private:
    void compressBlock (const std::uint8_t* block);

    std::array<std::uint32_t, 8> hash;
    std::array<std::uint8_t, 64> pending {};
    std::size_t pendingBytes = 0;
    std::uint64_t totalBytes = 0;
};
} // namespace tovrakolt::test
