/*
 * Runs a jackd child process with the dummy driver and, in the test's own process, a JACK client
 * that copies two input channels into memory. start() forks the server, retries until it accepts
 * the client, and activates process(), which JACK then calls for each period. stop() undoes this
 * in reverse, client first and server last, and restart() is the two in sequence. The test thread
 * and the callback share the two buffers, the flag that permits writing and the count of frames
 * written. A caller checks isReady(), connects the program's ports, and then brackets the sound
 * with startRecording() and stopRecording().
 */
#include "tests/helpers/JackSession.h"

#include <jack/jack.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

namespace tovrakolt::test
{
namespace
{
using Clock = std::chrono::steady_clock;

// Polls instead of blocking, so the wait has a limit. The process is checked before the clock, so
// a timeout of 0ms still makes one check and returns at once. A true result means the child has
// been reaped and its id must not be used again.
bool waitForExit (pid_t pid, std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    for (;;)
    {
        int status = 0;
        const auto result = waitpid (pid, &status, WNOHANG);
        // A negative result, such as for an id that is no longer a child, also counts as gone,
        // since waiting longer would change nothing.
        if (result == pid || result < 0)
            return true;
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for (20ms);
    }
}

void stopServer (pid_t pid)
{
    // kill() takes 0 and negative ids as process groups or as all processes, so the -1 that marks
    // "no server" must not reach it.
    if (pid <= 0)
        return;
    kill (pid, SIGTERM);
    if (! waitForExit (pid, 5s))
    {
        // SIGKILL cannot be caught, and the second wait reaps the child, so that it does not stay
        // behind as a zombie.
        kill (pid, SIGKILL);
        waitForExit (pid, 5s);
    }
}

std::vector<std::string> portNames (jack_client_t* client, unsigned long flags)
{
    std::vector<std::string> names;
    // A null result means that no port matches and gives an empty list. The names are copied
    // before the array is freed.
    if (const auto** ports = jack_get_ports (client, nullptr, JACK_DEFAULT_AUDIO_TYPE, flags))
    {
        for (auto** port = ports; *port != nullptr; ++port)
            names.emplace_back (*port);
        jack_free (ports);
    }
    return names;
}
} // namespace

// Defined here so that the header needs no JACK types.
struct JackSession::Client
{
    jack_client_t* handle = nullptr;
    jack_port_t* inputs[2] {};
};

// The process id and the clock's digits keep the server names of test programs running side by
// side apart. A failed start does not throw: it shows in isReady() and error().
JackSession::JackSession (int sampleRate, int periodSize)
    : name ("tovrakolt-test-" + std::to_string (getpid()) + "-" + std::to_string (Clock::now().time_since_epoch().count() % 1000000)),
      rate (sampleRate), period (periodSize)
{
    start();
}

JackSession::~JackSession()
{
    stop();
}

bool JackSession::restart()
{
    stop();
    lastError.clear();
    start();
    return isReady();
}

void JackSession::start()
{
    const auto sampleRate = rate;
    const auto periodSize = period;
    char logTemplate[] = "/tmp/tovrakolt-jackd-XXXXXX";
    const auto log = mkstemp (logTemplate);
    logFile = logTemplate;

    serverPid = fork();
    if (serverPid == 0)
    {
        // From here to execlp this is the child: its output goes to the log, and the descriptors
        // inherited from the test program are closed so that the server does not hold them open.
        const auto nullFd = open ("/dev/null", O_RDONLY);
        dup2 (nullFd, 0);
        dup2 (log, 1);
        dup2 (log, 2);
        for (int fd = 3; fd < 1024; ++fd)
            close (fd);
        const auto rateText = std::to_string (sampleRate);
        const auto periodText = std::to_string (periodSize);
        // No real-time scheduling: the dummy driver keeps time by itself, and a test machine may not grant it.
        execlp ("jackd", "jackd", "--no-realtime", "-n", name.c_str(), "-d", "dummy", "-r", rateText.c_str(),
                "-p", periodText.c_str(), static_cast<char*> (nullptr));
        // Reached only if execlp failed. _exit leaves without running the test program's exit
        // handlers; the parent sees the child end and stops trying to connect.
        _exit (127);
    }
    if (log >= 0)
        close (log);
    if (serverPid < 0)
    {
        lastError = "cannot start jackd";
        return;
    }

    // The attempts below fail until the server is up; libjack would print each failure.
    jack_set_error_function ([] (const char*) {});
    jack_set_info_function ([] (const char*) {});

    // The server accepts clients once it has started its driver.
    const auto deadline = Clock::now() + 15s;
    jack_client_t* handle = nullptr;
    while (handle == nullptr && Clock::now() < deadline)
    {
        // Ends the loop early when jackd has died, instead of using up the 15 seconds.
        if (waitForExit (serverPid, 0ms))
        {
            serverPid = -1; // reaped: it ended by itself
            break;
        }
        // JackNoStartServer keeps libjack from launching a server by itself, and JackServerName
        // makes it read the name passed as the last argument.
        jack_status_t status {};
        handle = jack_client_open ("tovrakolt-recorder", static_cast<jack_options_t> (JackNoStartServer | JackServerName),
                                   &status, name.c_str());
        if (handle == nullptr)
            std::this_thread::sleep_for (200ms);
    }
    if (handle == nullptr)
    {
        lastError = "jackd did not accept a client (see " + logFile + ")";
        return;
    }

    // The client and its ports must be in place before jack_activate, because process() reads them
    // from then on.
    client = new Client { handle, {} };
    client->inputs[0] = jack_port_register (handle, "in_left", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    client->inputs[1] = jack_port_register (handle, "in_right", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    jack_set_process_callback (handle, &JackSession::process, this);
    if (client->inputs[0] == nullptr || client->inputs[1] == nullptr || jack_activate (handle) != 0)
    {
        lastError = "cannot activate the recorder";
        jack_client_close (handle);
        delete client;
        client = nullptr;
        return;
    }
    // From here on the rate is what the server reports; it sizes the buffers and labels the
    // recordings.
    rate = static_cast<int> (jack_get_sample_rate (handle));
}

void JackSession::stop()
{
    recording.store (false);
    if (client != nullptr)
    {
        // JACK makes no more process calls after this returns, so the ports can go away with the
        // client.
        jack_deactivate (client->handle);
        jack_client_close (client->handle);
        delete client;
        client = nullptr;
    }
    stopServer (serverPid);
    serverPid = -1;
    unlink (logFile.c_str());
}

int JackSession::process (unsigned int frames, void* data)
{
    auto& session = *static_cast<JackSession*> (data);
    if (! session.recording.load())
        return 0;

    const auto* left = static_cast<const float*> (jack_port_get_buffer (session.client->inputs[0], frames));
    const auto* right = static_cast<const float*> (jack_port_get_buffer (session.client->inputs[1], frames));
    const auto start = session.recorded.load();
    // Clamps to the room left. With 52800 frames and periods of 256, 206 full periods fill 52736,
    // the next one copies 64, and later ones copy 0.
    const auto count = std::min<std::size_t> (frames, session.bufferLeft.size() - start);
    std::copy (left, left + count, session.bufferLeft.begin() + static_cast<std::ptrdiff_t> (start));
    std::copy (right, right + count, session.bufferRight.begin() + static_cast<std::ptrdiff_t> (start));
    // Stored after the copies, so whoever reads the count finds that many samples written.
    session.recorded.store (start + count);
    return 0;
}

std::vector<std::string> JackSession::connectRecorderToProgram (std::chrono::milliseconds timeout)
{
    if (! isReady())
        return {};

    const auto deadline = Clock::now() + timeout;
    for (;;)
    {
        std::vector<std::string> programPorts;
        for (const auto& port : portNames (client->handle, JackPortIsOutput))
            if (port.rfind ("system:", 0) != 0 && port.rfind ("tovrakolt-recorder:", 0) != 0)
                programPorts.push_back (port);

        // A program registers its ports before its client is active, and JACK refuses to connect the
        // ports of an inactive client, so a refused connection is tried again until the deadline.
        if (programPorts.size() >= 2)
        {
            programPorts.resize (2);
            auto connected = true;
            for (int channel = 0; channel < 2 && connected; ++channel)
            {
                const auto result = jack_connect (client->handle, programPorts[static_cast<std::size_t> (channel)].c_str(),
                                                  jack_port_name (client->inputs[channel]));
                // EEXIST means the pair is already connected, for example by an earlier round in
                // which the second channel was refused.
                connected = result == 0 || result == EEXIST;
            }
            if (connected)
                return programPorts;
        }
        if (Clock::now() >= deadline)
            return {};
        std::this_thread::sleep_for (200ms);
    }
}

void JackSession::startRecording (std::chrono::milliseconds maximumLength)
{
    // The buffers are replaced below, so a callback that is still writing into them has to end
    // first.
    if (recording.exchange (false))
        std::this_thread::sleep_for (50ms); // let a running process callback finish
    const auto frames = static_cast<std::size_t> (rate) * static_cast<std::size_t> (maximumLength.count()) / 1000;
    bufferLeft.assign (frames, 0.0f);
    bufferRight.assign (frames, 0.0f);
    recorded.store (0);
    // Raised last, because the callback uses the buffers and the count as soon as it sees the
    // flag.
    recording.store (true);
}

Recording JackSession::stopRecording()
{
    recording.store (false);
    // A process callback that started before the flag changed may still be writing.
    std::this_thread::sleep_for (50ms);
    const auto frames = static_cast<std::ptrdiff_t> (recorded.load());
    return { rate, { bufferLeft.begin(), bufferLeft.begin() + frames }, { bufferRight.begin(), bufferRight.begin() + frames } };
}

Recording JackSession::record (std::chrono::milliseconds length)
{
    // The extra second leaves room for a sleep that lasts longer than asked, so the end is not cut
    // off.
    startRecording (length + 1s);
    std::this_thread::sleep_for (length);
    return stopRecording();
}
} // namespace tovrakolt::test
