// Log set-up of the store: the switching of the six log areas (RKLogAreas.h, shared with the
// service client) and the target (InitWSLogs), and the scoped trace object that brackets an
// operation with "Entering" and "Exiting" lines.
#ifndef RKWSAE_LOG_H
#define RKWSAE_LOG_H

#include "AEKernel.h"
#include "RKLogAreas.h"
#include "RK_Log.h"

// One level-4 line to the area of a lookup (printf-style).
#define RKWSAE_TRACE(lookup, ...) RK_LogOutput((lookup).Get(), RK_LOG_LEVEL_TRACE, __VA_ARGS__)

class RKWSAELog {
public:
    using AreaInfo = RKLogAreas::AreaInfo;
    static constexpr int kAreaCount = RKLogAreas::kCount;
    // The six areas with their switch bits and ids (the table shared with the service client).
    static AreaInfo (&m_areainfos)[kAreaCount];

    // Registers the six areas and switches each by its bit of `mask`. target bit 0: console;
    // else bit 1: the file "log.txt" in `folder` ("./log.txt" for an empty folder). Answers 0 when a
    // target was set (or the library gave an unknown answer), 1 when no target bit is set, 3 or 2
    // when the library refused the file target, and 3 for a path too long for the 255-character
    // buffer. Runtime thread.
    static int InitWSLogs(unsigned mask, unsigned char target, const char* folder);

    // Logs "Entering class::operation" at level 4 now and "Exiting class::operation" when the scope ends.
    RKWSAELog(const char* className, const char* operation, int area);
    ~RKWSAELog();
    RKWSAELog(const RKWSAELog&) = delete;
    RKWSAELog& operator=(const RKWSAELog&) = delete;

private:
    AEString m_className;
    AEString m_operation;
    int m_area;
};

#endif  // RKWSAE_LOG_H
