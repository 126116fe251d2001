/* The key and pointer callbacks called as the add-on manager calls them: from C, with the key
 * condition as a plain 32-bit value, also one that names no condition. (In C++ such a value is
 * out of the enumeration's range; C hands it over as it is.) */
#ifndef HESTO_RAW_CALL_H
#define HESTO_RAW_CALL_H

#include <stdint.h>

#include "HOA_Api.h"

#ifdef __cplusplus
extern "C" {
#endif

int HestoCallKey(HOA_KEY_CALLBACK_T callback, unsigned int key, uint32_t condition);
int HestoCallPointer(HOA_MOUSE_CALLBACK_T callback, int x, int y, unsigned int keyCode, uint32_t condition);

#ifdef __cplusplus
}
#endif

#endif /* HESTO_RAW_CALL_H */
