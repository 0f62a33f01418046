#pragma once

#include <array>

namespace tovrakolt
{
// The keys a monophonic line remembers, oldest first: notes whose keys are down, and notes whose keys
// are up but which the sustain pedal of their channel holds. The room is fixed; when it is full, the
// oldest note is forgotten.
class HeldNotes
{
public:
    struct Note
    {
        int channel = 0;
        int number = 0;
        float velocity = 0.0f;
        bool keyDown = false;
    };

    static constexpr int capacity = 64;

    bool empty() const noexcept { return count == 0; }
    const Note* newest() const noexcept { return count > 0 ? &notes[count - 1] : nullptr; }

    // The note becomes the newest, whether or not it was held already.
    void press (int channel, int number, float velocity) noexcept
    {
        if (const int index = find (channel, number); index >= 0)
            erase (index);
        else if (count == capacity)
            erase (0);
        notes[count++] = { channel, number, velocity, true };
    }

    // The key went up: the note is forgotten unless the pedal holds it.
    void release (int channel, int number, bool pedalHolds) noexcept
    {
        if (const int index = find (channel, number); index >= 0)
        {
            if (pedalHolds)
                notes[index].keyDown = false;
            else
                erase (index);
        }
    }

    // The channel's pedal went up: the notes it held are forgotten.
    void liftPedal (int channel) noexcept
    {
        for (int i = count - 1; i >= 0; --i)
            if (notes[i].channel == channel && ! notes[i].keyDown)
                erase (i);
    }

    // Forgets the notes of a channel, or of every channel for 0.
    void clear (int channel) noexcept
    {
        for (int i = count - 1; i >= 0; --i)
            if (channel <= 0 || notes[i].channel == channel)
                erase (i);
    }

private:
    int find (int channel, int number) const noexcept
    {
        for (int i = 0; i < count; ++i)
            if (notes[i].channel == channel && notes[i].number == number)
                return i;
        return -1;
    }

    void erase (int index) noexcept
    {
        for (int i = index; i + 1 < count; ++i)
            notes[i] = notes[i + 1];
        --count;
    }

    std::array<Note, capacity> notes {};
    int count = 0;
};
} // namespace tovrakolt
