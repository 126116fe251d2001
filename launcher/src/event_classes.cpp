// The ActionScript event classes under which the launcher hands device events to the movie;
// exported for the libraries in the process, which dispatch under the same names.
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
