/*
 * Times a separate render process from spawn to exit on a generated WAV file. The input is written
 * once, the command line is built for the chosen settings, and each iteration then starts one
 * child and waits for it. Wall time drives the benchmark's own timing, while the child's CPU time
 * is added up separately; both are finally divided by the stereo frames rendered.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// POSIX leaves this declaration to the program; passing it to posix_spawn gives the child this
// process's environment.
extern char** environ;

// tovrakoltfx-render as a whole process on a one-minute piece: start-up, reading, processing and writing
// (run by hand, not by ctest).
namespace
{
constexpr int sampleRate = 48000;
constexpr int seconds = 60;
constexpr double frames = static_cast<double> (sampleRate) * seconds;

void writeLittleEndian (std::FILE* file, std::uint32_t value, int numBytes)
{
    // Lowest byte first, whatever the host's byte order: 48000 (0xBB80) in four bytes becomes 80
    // BB 00 00.
    for (int i = 0; i < numBytes; ++i)
        std::fputc (static_cast<int> ((value >> (8 * i)) & 0xffu), file);
}

// A minute of drum-like hits over two quiet sines, as a 32-bit float stereo WAV file.
std::string writeOneMinutePiece()
{
    // The process id keeps benchmarks running at the same time from sharing files.
    const std::string path = "/tmp/tovrakoltfx-bench-" + std::to_string (getpid()) + ".wav";
    std::FILE* file = std::fopen (path.c_str(), "wb");
    if (file == nullptr)
        return {};

    const auto dataBytes = static_cast<std::uint32_t> (frames * 2 * sizeof (float));
    std::fputs ("RIFF", file);
    // The RIFF size leaves out its own first 8 bytes: 36 bytes of remaining header plus 23040000
    // of samples.
    writeLittleEndian (file, 36 + dataBytes, 4);
    std::fputs ("WAVEfmt ", file);
    writeLittleEndian (file, 16, 4);
    writeLittleEndian (file, 3, 2); // IEEE float
    writeLittleEndian (file, 2, 2);
    writeLittleEndian (file, sampleRate, 4);
    // Bytes per second, then bytes per frame: two channels of four bytes make 8. Both must change
    // with the channel count or sample format.
    writeLittleEndian (file, sampleRate * 8, 4);
    writeLittleEndian (file, 8, 2);
    writeLittleEndian (file, 32, 2);
    std::fputs ("data", file);
    writeLittleEndian (file, dataBytes, 4);

    unsigned int state = 1u;
    std::vector<float> frame (2);
    for (int i = 0; i < static_cast<int> (frames); ++i)
    {
        state = state * 1664525u + 1013904223u;
        const float noise = static_cast<float> (state >> 8) / 8388608.0f - 1.0f;
        // A hit starts every 12000 frames, a quarter second, and has decayed to exp (-6), about
        // 0.0025, when the next begins. With the sine's 0.2 added, the left channel stays within
        // full scale.
        const float hit = 0.8f * noise * std::exp (-static_cast<float> (i % 12000) / 2000.0f);
        const float t = static_cast<float> (i) / sampleRate;
        frame[0] = hit + 0.2f * std::sin (6.2831855f * 220.0f * t);
        frame[1] = 0.9f * hit + 0.2f * std::sin (6.2831855f * 330.0f * t);
        std::fwrite (frame.data(), sizeof (float), 2, file);
    }
    std::fclose (file);
    return path;
}

double toSeconds (const timeval& time) { return static_cast<double> (time.tv_sec) + static_cast<double> (time.tv_usec) * 1.0e-6; }

// Settings: 0 the defaults; 1 the AUTO envelope with the chorus on.
void renderToolOneMinute (benchmark::State& state)
{
    const auto input = writeOneMinutePiece();
    const std::string output = input + ".out.wav";
    std::vector<std::string> command { TOVRAKOLTFX_RENDER_PATH, "--tail", "0" };
    if (state.range (0) == 1)
        for (const char* setting : { "env_on=on", "h_wet=0.5" })
            command.insert (command.end(), { "--set", setting });
    command.insert (command.end(), { input, output });
    // These pointers refer into the strings held by command, so command must be complete before
    // this and stay unchanged until the last spawn.
    std::vector<char*> argv;
    for (auto& part : command)
        argv.push_back (part.data());
    argv.push_back (nullptr);

    double cpuSeconds = 0.0, wallSeconds = 0.0;
    for (auto _ : state)
    {
        timespec start {}, end {};
        clock_gettime (CLOCK_MONOTONIC, &start);
        pid_t pid = 0;
        // posix_spawn takes argv[0] as a path without searching PATH, and returns an error number
        // rather than setting errno.
        if (posix_spawn (&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        {
            state.SkipWithError ("cannot start tovrakoltfx-render");
            break;
        }
        int status = 0;
        rusage usage {};
        // Reaps this child and reports its own usage, so earlier iterations don't leak into the
        // CPU figure.
        wait4 (pid, &status, 0, &usage);
        clock_gettime (CLOCK_MONOTONIC, &end);
        if (! WIFEXITED (status) || WEXITSTATUS (status) != 0)
        {
            state.SkipWithError ("tovrakoltfx-render failed");
            break;
        }
        const double wall = static_cast<double> (end.tv_sec - start.tv_sec) + static_cast<double> (end.tv_nsec - start.tv_nsec) * 1.0e-9;
        state.SetIterationTime (wall);
        wallSeconds += wall;
        cpuSeconds += toSeconds (usage.ru_utime) + toSeconds (usage.ru_stime);
    }
    // Reached after a failed run too, since the error branches leave the loop by break rather than
    // return.
    std::remove (input.c_str());
    std::remove (output.c_str());

    // CPU time of the process (user and system) per stereo frame; wall time counts waits for the disk
    // and for a core on a shared machine as well.
    const auto totalFrames = static_cast<double> (state.iterations()) * frames;
    // Five runs of 2880000 frames make 14400000, so 0.72 s of CPU time in total would show as 50
    // ns.
    state.counters["cpuNsPerStereoFrame"] = cpuSeconds * 1.0e9 / totalFrames;
    state.counters["wallNsPerStereoFrame"] = wallSeconds * 1.0e9 / totalFrames;
}
// UseManualTime makes the reported time the one passed to SetIterationTime.
BENCHMARK (renderToolOneMinute)->ArgName ("settings")->Arg (0)->Arg (1)->UseManualTime()->Iterations (5)->Unit (benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
