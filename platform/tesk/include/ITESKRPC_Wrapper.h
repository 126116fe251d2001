/* Content-provider launcher of the device, reached through its RPC wrapper ("libtesk.so"):
 * initialise the wrapper, open a control handle, start a content provider, return to the home
 * menu, switch to the firmware upgrade. C linkage. */
#ifndef ITESKRPC_WRAPPER_H
#define ITESKRPC_WRAPPER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t HANDLE_T;

typedef enum { ITESK_RPC_OK = 0, ITESK_RPC_FAILED = -1, ITESK_RPC_INV_ARG = -2 } ITESK_RPC_ERRCODE_T;

ITESK_RPC_ERRCODE_T ITESKRPC_Wrapper_Init(void);
ITESK_RPC_ERRCODE_T ITESKRPC_Wrapper_Terminate(void);

/* Fills *phHandle with the control handle the other calls take. */
ITESK_RPC_ERRCODE_T ITESKRPC_Wrapper_Open(HANDLE_T* phHandle);
ITESK_RPC_ERRCODE_T ITESKRPC_Wrapper_Close(HANDLE_T hHandle);

/* Starts the content provider of the given index. */
ITESK_RPC_ERRCODE_T ITESKRPC_Wrapper_SkyvaneCP_Exec(HANDLE_T hHandle, int32_t i4CpIndex);
/* Back to the home menu. */
ITESK_RPC_ERRCODE_T ITESKRPC_Wrapper_Skyvane_Return(HANDLE_T hHandle);
/* Hands over to the firmware upgrade process. */
ITESK_RPC_ERRCODE_T ITESKRPC_Wrapper_FW_Upgrade(HANDLE_T hHandle);

#ifdef __cplusplus
}
#endif

#endif /* ITESKRPC_WRAPPER_H */
