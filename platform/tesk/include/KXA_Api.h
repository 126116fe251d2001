/* Premium agent of the device ("libtesk.so"): content providers, the premium home screen's
 * resources, location, weather, notices, account and option codes. C linkage; every call returns
 * a _KXA_RETCODE (KXAR_OK on success).
 *
 * Texts handed out through char** belong to the agent: they stay valid until the next call that
 * hands out the same text, and the caller never frees them. A failed call leaves its out values
 * as they were. */
#ifndef KXA_API_H
#define KXA_API_H

#include <stdint.h>

#include "ITESKRPC_Wrapper.h"

#ifdef __cplusplus
extern "C" {
#define KXA_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define KXA_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

enum _KXA_RETCODE { KXAR_OK = 0, KXAR_FAILED = -1, KXAR_INV_ARG = -2 };

/* Paths of the premium home screen's resources. */
typedef struct {
    char* pszSkyvaneBgImgPath;
    char* pszWeatherBgImgPath;
    char* pszSkyvaneDirPath;
} KXA_BG_INFO_T;

#if UINTPTR_MAX == 0xFFFFFFFFu
KXA_STATIC_ASSERT(sizeof(KXA_BG_INFO_T) == 12, "background-info record is 12 bytes");
#endif

/* hRpc: the content-provider launcher's control handle (ITESKRPC_Wrapper_Open). */
int32_t KXA_i4Init(HANDLE_T hRpc);
void KXA_vUninit(void);

/* Index of the on-screen-display language in the agent's list of 34 languages. */
int32_t KXA_i4GetOsdLang(int32_t* pi4Index);
int32_t KXA_i4GetLocation(char** ppszCity);
int32_t KXA_i4GetCelsiusTemp(char** ppszTemperature);
int32_t KXA_i4GetLoginId(char** ppszLoginId);
/* Fills the three paths (texts of the agent). */
int32_t KXA_i4GetSkyvaneUIResPath(KXA_BG_INFO_T* ptBgInfo);

/* Content providers: their number, the movie of one, which one is active, whether the platform
 * supports one. */
int32_t KXA_i4GetCpNr(int32_t* pi4Count);
int32_t KXA_i4GetCpSwfPath(int32_t i4Index, char** ppszSwfPath);
int32_t KXA_i4GetActiveCp(int32_t* pi4Index);
int32_t KXA_i4SetActiveCp(int32_t i4Index);
int32_t KXA_i4PlatformSupportCp(int32_t i4Index);

int32_t KXA_i4GetNoticeListNum(int32_t* pi4Count);
int32_t KXA_i4GetNoticeTitle(int32_t i4Index, char** ppszTitle);
int32_t KXA_i4GetNoticeContent(int32_t i4Index, char** ppszContent);

/* Option codes: search and app-store options, and whether the app store is enabled. */
int32_t KXA_i4GetteskOption(uint8_t* pu1SearchOption, uint8_t* pu1TovanAppOption);
int32_t KXA_i4GetTovanAppsOptioncode(uint8_t* pu1EnableTovanApp);

#undef KXA_STATIC_ASSERT

#ifdef __cplusplus
}
#endif

#endif /* KXA_API_H */
