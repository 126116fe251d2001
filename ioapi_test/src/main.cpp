// ioapi_test: an interactive console test of the add-on host API's storage, file and network
// calls. It registers as an add-on application with a key callback only, then runs the menu until
// the exit letter, the end of its input or a test whose combined result is -1.
#include "console.h"

int main()
{
    const HOA_APP_CALLBACKS_T callbacks = {nullptr, KeyEventCallback, nullptr};
    HOA_APP_RegisterToMgrEx(1, 5, 8, &callbacks);
    HOA_APP_SetReady();
    HOA_APP_RequestFocus();
    while (Run() != -1) {}
    HOA_APP_DeregisterFromMgr(0);
    return 0;
}
