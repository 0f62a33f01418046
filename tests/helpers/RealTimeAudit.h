#pragma once

#include <cstddef>
#include <ostream>

// Watches what the audio thread calls while it renders. Linking RealTimeAudit.cpp into a test
// executable interposes the C and C++ heap functions, the pthread locks and the file calls; each
// call made on a thread that has an audit running is counted there. Under a sanitizer, which owns
// the heap and the locks itself, only heap use is counted (through the sanitizer's allocator hooks).
namespace tovrakolt::test
{
struct RealTimeViolations
{
    int allocations = 0;    // operator new, malloc, calloc, realloc, aligned allocations
    int deallocations = 0;  // operator delete and free of a non-null pointer
    int locks = 0;          // mutexes, read-write and spin locks outside the permitted objects
    int fileOperations = 0; // opening, reading or writing files

    int total() const noexcept { return allocations + deallocations + locks + fileOperations; }
};

std::ostream& operator<< (std::ostream& out, const RealTimeViolations& violations);

// Counts on the calling thread from construction until finish() (or destruction).
class RealTimeAudit
{
public:
    RealTimeAudit() noexcept;
    ~RealTimeAudit();

    RealTimeViolations finish() noexcept;

    RealTimeAudit (const RealTimeAudit&) = delete;
    RealTimeAudit& operator= (const RealTimeAudit&) = delete;

private:
    bool running = true;
};

// Locks whose mutex lies inside [object, object + size) are not counted: the framework's own objects
// that may lock on the audio thread by design (the Synthesiser's critical sections). Process-wide;
// lasts until the returned scope ends.
class PermittedLocks
{
public:
    PermittedLocks (const void* object, std::size_t size) noexcept;
    ~PermittedLocks();

    PermittedLocks (const PermittedLocks&) = delete;
    PermittedLocks& operator= (const PermittedLocks&) = delete;

private:
    int slot;
};

// False in sanitizer builds, where only heap use is counted.
bool auditSeesLocksAndFiles() noexcept;
} // namespace tovrakolt::test
