// Add-on manager messages and the ActionScript event classes under which the launcher hands
// device events to the movie.
#include "launcher.h"

namespace {
char kTovanEvent[] = "TovanEvent";
char kTovanAPPEvent[] = "TovanAPPEvent";
char kTovanTVAppsEvent[] = "TovanTVAppsEvent";
char kTovanAppInstallEvent[] = "TovanAppInstallEvent";
char kTovanTESKServerEvent[] = "TovanTESKServerEvent";
char kTovanMureloEvent[] = "TovanMureloEvent";
}  // namespace

char* g_pTovanEvent = kTovanEvent;
char* g_pTovanAPPEvent = kTovanAPPEvent;
char* g_pTovanTVAppsEvent = kTovanTVAppsEvent;
char* g_pTovanAppInstallEvent = kTovanAppInstallEvent;
char* g_pTovanTESKServerEvent = kTovanTESKServerEvent;
char* g_pTovanMureloEvent = kTovanMureloEvent;

std::atomic<bool> g_focused{false};
std::atomic<bool> g_popupShown{false};

// Messages are accepted from the registration on; none of them is acted on yet.
int MsgHandlerCallback(MSG_TYPE msg, unsigned int submessage, unsigned char* data, unsigned short size)
{
    return 0;
}
