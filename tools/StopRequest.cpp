/*
 * Signal handlers record a stop signal in one flag, and callers poll it through
 * requestedStopSignal or throwIfStopped. A StopOnSignals object has to live around the work: its
 * constructor clears the flag and saves the previous handlers, its destructor puts them back.
 */
#include "tools/StopRequest.h"

#include <csignal>

namespace tovrakolt::render
{
namespace
{
// Of this type so that the handler can store it and normal code read it without a torn value.
volatile std::sig_atomic_t stopSignal = 0;

extern "C" void requestStop (int signalNumber) { stopSignal = signalNumber; }

// Shared by the whole process, so StopOnSignals objects must not overlap: a second would save the
// first one's handlers here.
struct sigaction previousInterrupt {}, previousTerminate {}, previousHangUp {}, previousBrokenPipe {};
} // namespace

StopOnSignals::StopOnSignals()
{
    stopSignal = 0;
    struct sigaction action {};
    action.sa_handler = requestStop;
    sigemptyset (&action.sa_mask);
    sigaction (SIGINT, &action, &previousInterrupt);
    sigaction (SIGTERM, &action, &previousTerminate);
    sigaction (SIGHUP, &action, &previousHangUp);

    // A reader of the output that goes away makes writing fail with EPIPE, which is reported.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset (&ignore.sa_mask);
    sigaction (SIGPIPE, &ignore, &previousBrokenPipe);
}

StopOnSignals::~StopOnSignals()
{
    sigaction (SIGINT, &previousInterrupt, nullptr);
    sigaction (SIGTERM, &previousTerminate, nullptr);
    sigaction (SIGHUP, &previousHangUp, nullptr);
    sigaction (SIGPIPE, &previousBrokenPipe, nullptr);
}

int requestedStopSignal() noexcept { return stopSignal; }

void throwIfStopped()
{
    if (const int signal = stopSignal; signal != 0)
        throw Stopped (signal);
}
} // namespace tovrakolt::render
