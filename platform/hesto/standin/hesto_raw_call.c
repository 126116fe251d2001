/* The key and pointer callbacks called from C, with the raw condition (hesto_raw_call.h). */
#include "hesto_raw_call.h"

int HestoCallKey(HOA_KEY_CALLBACK_T callback, unsigned int key, uint32_t condition)
{
    return callback(key, (ADDON_KEY_COND_T)condition);
}

int HestoCallPointer(HOA_MOUSE_CALLBACK_T callback, int x, int y, unsigned int keyCode, uint32_t condition)
{
    return callback(x, y, keyCode, (ADDON_KEY_COND_T)condition);
}
