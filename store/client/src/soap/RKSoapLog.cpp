/*
 * Holds the SOAP layer's log area ids and writes formatted lines into them. The three traffic
 * areas are registered once per process through a once-flag, and the proxy area through a lookup
 * object. Every output call formats into a fixed buffer before passing the text on.
 */
#include "soap/RKSoapLog.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "RKLogAreas.h"
#include "RK_Log.h"

int RECV_RKLogAreaID = -1;
int SENT_RKLogAreaID = -1;
int TEST_RKLogAreaID = -1;

namespace {

// The area name is resolved by the lookup object, and GetSoapProxyLogArea reads the id through
// Get.
RKLogAreas::Lookup g_proxyArea(&RKWS_SoapProxyLOG_AREA_NAME);
std::once_flag g_traceAreasOnce;

}  // namespace

int GetSoapProxyLogArea()
{
    return g_proxyArea.Get();
}

void soap_init_rk_log()
{
    std::call_once(g_traceAreasOnce, [] {
        RK_LogRegisterArea(RKWS_SoapRecvLOG_AREA_NAME, &RECV_RKLogAreaID);
        RK_LogRegisterArea(RKWS_SoapSentLOG_AREA_NAME, &SENT_RKLogAreaID);
        RK_LogRegisterArea(RKWS_SoapTestLOG_AREA_NAME, &TEST_RKLogAreaID);
    });
}

void RKLogOutputV(RKLogOutputConfig config, const char* format, va_list args)
{
    char line[512] = {0};
    std::vsnprintf(line, sizeof line, format, args);
    // The line is passed as the argument of "%s", so any '%' in it is printed as it is.
    RK_LogOutput(config.area, config.level, "%s", line);
}

void RKLogOutputwithConfig(RKLogOutputConfig config, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RKLogOutputV(config, format, args);
    va_end(args);
}
