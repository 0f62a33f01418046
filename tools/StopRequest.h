#pragma once

#include <exception>

// Ctrl-C (SIGINT), a termination request (SIGTERM) or a closed terminal (SIGHUP) stops a rendering
// at the next safe point, so that temporary files are removed and the tool exits with 128 + the
// signal's number. SIGPIPE is ignored meanwhile, so that a write to a pipe without a reader fails
// with an error that can be reported instead of ending the tool silently.
namespace tovrakolt::render
{
class Stopped : public std::exception
{
public:
    explicit Stopped (int signalNumber) : signal (signalNumber) {}
    const char* what() const noexcept override { return "stopped"; }

    const int signal;
};

// Installed without SA_RESTART, so that a read or write blocked on a pipe or FIFO returns and the
// request is seen. The previous handlers come back with the object's end.
class StopOnSignals
{
public:
    StopOnSignals();
    ~StopOnSignals();

    StopOnSignals (const StopOnSignals&) = delete;
    StopOnSignals& operator= (const StopOnSignals&) = delete;
};

// 0, or the signal that asked to stop.
int requestedStopSignal() noexcept;

// Throws Stopped once a stop was requested.
void throwIfStopped();
} // namespace tovrakolt::render
