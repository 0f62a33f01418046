#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

// A private JACK server for end-to-end tests of the programs' audio: jackd with the dummy driver
// under a name of its own (programs reach it through JACK_DEFAULT_SERVER), and a client of the
// test that records what other clients play at their output ports. The server is stopped by its
// process id; nothing else is ever signalled.
namespace tovrakolt::test
{
using namespace std::chrono_literals;

// Two channels of recorded audio.
struct Recording
{
    int sampleRate = 0;
    std::vector<float> left, right;
};

class JackSession
{
public:
    JackSession (int sampleRate = 48000, int periodSize = 256);
    ~JackSession();

    JackSession (const JackSession&) = delete;
    JackSession& operator= (const JackSession&) = delete;

    bool isReady() const { return client != nullptr; }
    const std::string& error() const { return lastError; }
    const std::string& serverName() const { return name; }
    std::string environmentEntry() const { return "JACK_DEFAULT_SERVER=" + name; }

    // Stops the server (as a crash or a restart by the user would) and starts it again under the
    // same name, with the recorder. Returns whether it is ready again.
    bool restart();

    // Waits (bounded) until another client than the server's own "system" offers at least two
    // audio output ports, and connects the first two to the recorder's inputs. Returns their names.
    std::vector<std::string> connectRecorderToProgram (std::chrono::milliseconds timeout);

    // Records what reaches the recorder from now on (at most maximumLength) until stopRecording().
    void startRecording (std::chrono::milliseconds maximumLength = 10s);
    Recording stopRecording();
    Recording record (std::chrono::milliseconds length);

private:
    struct Client;
    static int process (unsigned int frames, void* session);
    void start();
    void stop();

    std::string name, lastError, logFile;
    pid_t serverPid = -1;
    Client* client = nullptr;
    int rate = 0, period = 0;

    std::vector<float> bufferLeft, bufferRight;
    std::atomic<bool> recording { false };
    std::atomic<std::size_t> recorded { 0 };
};
} // namespace tovrakolt::test
