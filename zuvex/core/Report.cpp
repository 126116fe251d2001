/*
 * Formats printf-style messages into a 512-byte stack buffer and passes them to the virtual sink;
 * vsnprintf truncates longer text and always terminates it.
 */
#include "Report.h"

#include <cstdarg>
#include <cstdio>

namespace zuvex {

void Report::DebugF(Domain domain, const char* format, ...)
{
    if (!DebugOn(domain))
        return;
    char line[512];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(line, sizeof line, format, ap);
    va_end(ap);
    Debug(domain, line);
}

void Report::ErrorF(const char* format, ...)
{
    char message[512];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(message, sizeof message, format, ap);
    va_end(ap);
    Error(message);
}

}  // namespace zuvex
