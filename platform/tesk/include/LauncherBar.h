/* Launcher-bar parser of the device ("libtesk.so"): the applications pinned to the launcher bar.
 * C linkage. Records keep the device's 32-bit layout (fields of 32 bits; sizes checked below on
 * 32-bit targets). */
#ifndef LAUNCHER_BAR_H
#define LAUNCHER_BAR_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#define LAUNCHER_BAR_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define LAUNCHER_BAR_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

/* An application's title in one language. */
typedef struct {
    char* app_name;
    char* description;
    char* lang;
} APP_TITLE_T;

typedef struct {
    uint32_t app_id;
    uint32_t file_size;
    APP_TITLE_T* title; /* title_cnt entries; may be null */
    char* file_name;
    char* icon_xsmall;
    char* icon_medium; /* file name within the application's folder */
    char* icon_xlarge;
    uint32_t storage;
    char* path; /* the application's folder below the installed-contents folder */
    uint32_t user_id;
    uint32_t installed_date;
    uint32_t app_type;
    uint32_t title_cnt;
} LAUNCHERBAR_APP_INFO_T;

typedef struct {
    int32_t num_apps;
    LAUNCHERBAR_APP_INFO_T* app_list; /* num_apps entries */
} APP_LAUNCHERBAR_T;

#if UINTPTR_MAX == 0xFFFFFFFFu
LAUNCHER_BAR_STATIC_ASSERT(sizeof(APP_TITLE_T) == 12, "title record is 12 bytes");
LAUNCHER_BAR_STATIC_ASSERT(offsetof(LAUNCHERBAR_APP_INFO_T, title) == 8, "title at byte 8");
LAUNCHER_BAR_STATIC_ASSERT(offsetof(LAUNCHERBAR_APP_INFO_T, icon_medium) == 20, "medium icon at byte 20");
LAUNCHER_BAR_STATIC_ASSERT(offsetof(LAUNCHERBAR_APP_INFO_T, path) == 32, "path at byte 32");
LAUNCHER_BAR_STATIC_ASSERT(sizeof(LAUNCHERBAR_APP_INFO_T) == 52, "application record is 52 bytes");
LAUNCHER_BAR_STATIC_ASSERT(sizeof(APP_LAUNCHERBAR_T) == 8, "launcher-bar record is 8 bytes");
#endif

/* Fills the record with the launcher bar's applications. The list and its texts belong to the
 * parser: they stay valid until the next call, and the caller never frees them. */
int32_t i4ParseLauncherbar(APP_LAUNCHERBAR_T* ptLauncherBar);

#undef LAUNCHER_BAR_STATIC_ASSERT

#ifdef __cplusplus
}
#endif

#endif /* LAUNCHER_BAR_H */
