// Log areas of the store: the six area names and their switch bits, their set-up and target
// (InitWSLogs), the per-unit lazy lookup of an area id, and the scoped trace object that brackets
// an operation with "Entering" and "Exiting" lines.
#ifndef RKWSAE_LOG_H
#define RKWSAE_LOG_H

#include <atomic>

#include "AEKernel.h"
#include "RK_Log.h"

extern const char* const RKWSAELOG_AREA_NAME;          // "RK_WSAE"
extern const char* const RKWSAE_CFGLOG_AREA_NAME;      // "RK_WSCFGAE"
extern const char* const RKWS_SoapProxyLOG_AREA_NAME;  // "soap_proxy"
extern const char* const RKWS_SoapRecvLOG_AREA_NAME;   // "soap_recv"
extern const char* const RKWS_SoapSentLOG_AREA_NAME;   // "soap_sent"
extern const char* const RKWS_SoapTestLOG_AREA_NAME;   // "soap_test"

enum RKLogLevel { kRKLogError = 1, kRKLogTrace = 4, kRKLogDetail = 8 };

// The id of one named area, registered on first use; a failed registration is tried again on the
// next use. One instance per compilation unit that logs; safe on any thread (two threads on the
// first use may both register the name, which yields the same id).
class RKLogAreaLookup {
public:
    explicit constexpr RKLogAreaLookup(const char* const* name) : m_name(name) {}
    int Get();

private:
    const char* const* m_name;
    std::atomic<int> m_id{-1};
    std::atomic<bool> m_registered{false};
};

class RKWSAELog {
public:
    struct AreaInfo {
        const char* name;
        unsigned bit;
        int id;  // -1 until registered
    };
    static constexpr int kAreaCount = 6;
    static AreaInfo m_areainfos[kAreaCount];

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
