#pragma once

#include "tools/CommandLine.h"

#include <functional>
#include <memory>

namespace tovrakolt::render
{
// Exit statuses of the renderers.
enum ExitCode
{
    exitSuccess = 0,
    exitFailure = 1,
    exitUsage = 2,
    exitOutputReaderGone = 3, // OUT is a pipe or FIFO whose reader went away before the end
    // A stop by a signal exits with 128 + the signal's number: 129 for SIGHUP, 130 for SIGINT, 143
    // for SIGTERM.
};

// The whole program: parse, check the files, load, render and put the output in place. Returns the
// process exit code; errors are one line on stderr, warnings one line each before them.
int runTool (int argc, char* argv[], const ToolInfo& tool,
             const std::function<std::unique_ptr<juce::AudioProcessor>()>& createProcessor);
} // namespace tovrakolt::render
