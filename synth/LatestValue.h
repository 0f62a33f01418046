#pragma once

#include <array>
#include <atomic>

namespace tovrakolt
{
// Hands values from one writing thread to one reading thread (the audio thread) without locks,
// waits or allocation on either side: three slots, one the writer fills, one the reader holds and
// one between them, swapped atomically. The reader always gets the latest value published; values
// published in between are skipped.
template <typename Value>
class LatestValue
{
public:
    // Writer: fill this slot, then publish it.
    Value& slotToWrite() noexcept { return slots[writing]; }

    void publish() noexcept
    {
        writing = middle.exchange (writing | freshFlag, std::memory_order_acq_rel) & indexMask;
    }

    // Reader: the value published since the last call, or nullptr when there is none. It stays
    // valid until the next call.
    const Value* takeNew() noexcept
    {
        if ((middle.load (std::memory_order_relaxed) & freshFlag) == 0)
            return nullptr;
        reading = middle.exchange (reading, std::memory_order_acq_rel) & indexMask;
        return &slots[reading];
    }

private:
    static constexpr int indexMask = 3;
    static constexpr int freshFlag = 4;

    std::array<Value, 3> slots {};
    int writing = 0;
    std::atomic<int> middle { 1 };
    int reading = 2;
};
} // namespace tovrakolt
