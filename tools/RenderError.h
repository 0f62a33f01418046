#pragma once

#include <juce_core/juce_core.h>

#include <stdexcept>

namespace tovrakolt::render
{
// Something about the files or the rendering went wrong. what() is the single line shown on stderr,
// in UTF-8. The tool exits with 1.
class RenderError : public std::runtime_error
{
public:
    explicit RenderError (const juce::String& message) : std::runtime_error (message.toStdString()) {}
};

// The command line itself is wrong: an unknown option, a malformed or out-of-range value, a wrong
// number of file names, an output that would overwrite an input. The tool exits with 2.
class UsageError : public RenderError
{
public:
    using RenderError::RenderError;
};
// OUT is a pipe or FIFO whose reader went away before the rendering was complete. The tool exits
// with 3.
class OutputReaderGone : public RenderError
{
public:
    using RenderError::RenderError;
};
} // namespace tovrakolt::render
