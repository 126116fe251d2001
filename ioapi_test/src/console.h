// The console test of the add-on host API's storage, file and network calls. These functions are
// exported under their own names (exports.dynamic).
#ifndef IOAPI_CONSOLE_H
#define IOAPI_CONSOLE_H

#include <cstdint>

#include "HOA_Api.h"

extern "C" {

// One pass of the menu: shows it, reads one command letter and runs its test. Answers the test's
// result, 0 for a letter without a test, or -1 when the program is to stop (the exit letter, the
// end of the input or a test whose combined result is -1).
int Run(void);

// Prints the key and whether it went down; leaves every key to the platform (answers 0).
int KeyEventCallback(unsigned int key, ADDON_KEY_COND_T condition);

// The tests. Each answers the result of its host calls, combined with bitwise OR.
int TEST_IO_GetAvailableStorage(void);
int TEST_IO_GetStoragePath(void);
int TEST_IO_GetNetworkSettings(uint32_t type);
int TEST_IO_SetNetworkSettings(void);
int TEST_IO_GetNetworkStatus(void);
int TEST_IO_CopyFile(void);
int TEST_IO_DeleteFile(void);
int TEST_IO_MoveFile(void);

}  // extern "C"

#endif  // IOAPI_CONSOLE_H
