// Remote-control keys and pointer input from the add-on manager.
#include "launcher.h"

std::atomic<unsigned int> g_StoreLastKey{0};
std::atomic<bool> g_pointerActive{false};

int KeyEventCallback(unsigned int key, ADDON_KEY_COND_T condition)
{
    g_StoreLastKey.store(key);
    if (condition > ADDON_KEY_GESTURE)
        return 0;
    return AddonFlashProcessKeyEvent(key, condition);
}

// No key is mapped onto the runtime yet: every key is left to the platform.
int AddonFlashProcessKeyEvent(unsigned int key, ADDON_KEY_COND_T condition)
{
    return 0;
}

// Pointer input is not passed on yet.
int MouseEventCallback(int x, int y, unsigned int keyCode, ADDON_KEY_COND_T condition)
{
    return 0;
}
