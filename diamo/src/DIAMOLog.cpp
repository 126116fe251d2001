/*
 * Writes one prefixed, length-capped log line to the standard output and flushes it.
 */
#include "DIAMOLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

void DIAMOEDK_log(const char* format, ...)
{
    static const char kPrefix[] = "[DIAMOEDK] ";
    // 11 prefix characters, then at most 2037 of text and the NUL, so 2049 bytes; vsnprintf gets
    // exactly the room after the prefix.
    char line[sizeof kPrefix - 1 + kDIAMOLogTextMax + 1];
    std::memcpy(line, kPrefix, sizeof kPrefix - 1);
    va_list args;
    va_start(args, format);
    std::vsnprintf(line + sizeof kPrefix - 1, kDIAMOLogTextMax + 1, format, args);
    va_end(args);
    std::fputs(line, stdout);  // as plain text, never as a format
    std::fflush(stdout);
}
