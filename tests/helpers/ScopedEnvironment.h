#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace tovrakolt::test
{
// Sets an environment variable (an empty value unsets it) until the scope ends, then puts back
// what was there.
class ScopedEnvironment
{
public:
    ScopedEnvironment (const char* variableToSet, const std::string& value) : variable (variableToSet)
    {
        if (const char* old = std::getenv (variable))
            previous = old;
        if (value.empty())
            unsetenv (variable);
        else
            setenv (variable, value.c_str(), 1);
    }

    ~ScopedEnvironment()
    {
        if (previous)
            setenv (variable, previous->c_str(), 1);
        else
            unsetenv (variable);
    }

    ScopedEnvironment (const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator= (const ScopedEnvironment&) = delete;

private:
    const char* variable;
    std::optional<std::string> previous;
};
} // namespace tovrakolt::test
