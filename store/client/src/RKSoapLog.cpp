/*
 * Registers named areas with RK_Log and writes formatted messages to them. The proxy area is
 * registered on the first GetSoapProxyLogArea call and retried on later calls until
 * RK_LogRegisterArea returns 0; until then the call returns -1. soap_init_rk_log registers the
 * three trace areas once, into globals that read -1 before it runs. RKLogOutputwithConfig hands
 * its arguments to RKLogOutputV, which formats one bounded line for RK_LogOutput.
 */
#include "rk/RKSoapLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "RK_Log.h"

// These stay -1 until soap_init_rk_log has run.
int RECV_RKLogAreaID = -1;
int SENT_RKLogAreaID = -1;
int TEST_RKLogAreaID = -1;

namespace {

// The area names; the plug-in exports the same texts under the names RKWS_Soap*LOG_AREA_NAME.
const char kProxyArea[] = "soap_proxy";
const char kRecvArea[] = "soap_recv";
const char kSentArea[] = "soap_sent";
const char kTestArea[] = "soap_test";

std::atomic<int> g_proxyArea{-1};
std::atomic<bool> g_proxyAreaRegistered{false};
std::once_flag g_traceAreasOnce;

}  // namespace

int GetSoapProxyLogArea()
{
    if (!g_proxyAreaRegistered.load(std::memory_order_acquire)) {
        int id = -1;
        if (RK_LogRegisterArea(kProxyArea, &id) == 0) {
            g_proxyArea.store(id, std::memory_order_relaxed);
            // The release store publishes the flag only after the id is stored, pairing with the
            // acquire load above.
            g_proxyAreaRegistered.store(true, std::memory_order_release);
        }
    }
    return g_proxyArea.load(std::memory_order_relaxed);
}

void soap_init_rk_log()
{
    // call_once runs the registrations once even with concurrent callers. Their results are not
    // checked.
    std::call_once(g_traceAreasOnce, [] {
        RK_LogRegisterArea(kRecvArea, &RECV_RKLogAreaID);
        RK_LogRegisterArea(kSentArea, &SENT_RKLogAreaID);
        RK_LogRegisterArea(kTestArea, &TEST_RKLogAreaID);
    });
}

void RKLogOutputV(RKLogOutputConfig config, const char* format, va_list args)
{
    // Longer messages are cut to 511 characters plus the terminator.
    char line[512] = {0};
    std::vsnprintf(line, sizeof line, format, args);
    // Passing the line through "%s" keeps any '%' in the formatted text from being read as a
    // format again.
    RK_LogOutput(config.area, config.level, "%s", line);
}

void RKLogOutputwithConfig(RKLogOutputConfig config, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RKLogOutputV(config, format, args);
    va_end(args);
}
