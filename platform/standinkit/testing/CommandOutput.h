// The standard output of a shell command, for tests that look at built files with the system's
// tools (nm, readelf).
#ifndef STANDINKIT_COMMAND_OUTPUT_H
#define STANDINKIT_COMMAND_OUTPUT_H

#include <cstdio>
#include <string>

namespace standinkit {

// Empty when the command cannot be started.
inline std::string CommandOutput(const std::string& command)
{
    std::string text;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        text.append(buffer, n);
    pclose(pipe);
    return text;
}

}  // namespace standinkit

#endif  // STANDINKIT_COMMAND_OUTPUT_H
