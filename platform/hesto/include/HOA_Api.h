/* Add-on host API of the device ("libhesto.so.1"): registration with the add-on manager, focus,
 * TV, display, media, storage, file and network services. C linkage; every call returns 0 on
 * success. Records keep the device's 32-bit layout on every target (fixed-width fields, offsets
 * checked below). */
#ifndef HOA_API_H
#define HOA_API_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#define HOA_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define HOA_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

/* ---- Messages and key conditions handed to the application's callbacks ---- */

typedef enum {
    HOA_MSG_FOCUS_IN = 1,
    HOA_MSG_FOCUS_OUT = 2,
    HOA_MSG_EXECUTE = 3,
    HOA_MSG_TERMINATE = 4,
    HOA_MSG_HOST_EVENT = 5,
    HOA_MSG_SERVICE_EVENT = 6,
    HOA_MSG_OTHERAPPSTATUSCHANGED = 7,
    HOA_MSG_STOPLOADING = 8,
    HOA_MSG_UC_EVENT = 9,
    HOA_MSG_APP_EXITCODE = 10
} MSG_TYPE;

typedef enum {
    ADDON_KEY_PRESS = 0,
    ADDON_KEY_RELEASE = 1,
    ADDON_KEY_REPEAT = 2, /* handled as a press */
    ADDON_KEY_POINTER_MOVE = 3,
    ADDON_KEY_SWING = 4,
    ADDON_KEY_GESTURE = 5,
    ADDON_KEY_POINTER_MOVE_2 = 6
} ADDON_KEY_COND_T;

/* Host event submessage that the applications name. */
enum { HOST_EVT_NETWORK_INET_DISABLED = 0xF015 };

/* Message callback: the payload is size bytes without a terminating NUL; returns 0. */
typedef int (*HOA_MSG_CALLBACK_T)(MSG_TYPE msg, unsigned int submessage, unsigned char* data, unsigned short size);
/* Key callback: 1 when the application handled the key, 0 to leave it to the platform. */
typedef int (*HOA_KEY_CALLBACK_T)(unsigned int key, ADDON_KEY_COND_T condition);
/* Pointer callback. */
typedef int (*HOA_MOUSE_CALLBACK_T)(int x, int y, unsigned int keyCode, ADDON_KEY_COND_T condition);

/* The callbacks given at registration; an absent one is null. */
typedef struct {
    HOA_MSG_CALLBACK_T pfnMsgHandler;
    HOA_KEY_CALLBACK_T pfnKeyEvent;
    HOA_MOUSE_CALLBACK_T pfnMouseEvent;
} HOA_APP_CALLBACKS_T;

/* ---- Application management ---- */

/* The applications pass 1, 5 and 8 as the first three arguments. The callbacks then arrive on
 * the library's own threads until HOA_APP_DeregisterFromMgr. */
int HOA_APP_RegisterToMgrEx(uint32_t appType, uint32_t param1, uint32_t param2, const HOA_APP_CALLBACKS_T* callbacks);
int HOA_APP_DeregisterFromMgr(int32_t exitCode);
int HOA_APP_RegisterToUpCtrl(void);
int HOA_APP_DeregisterFromUpCtrl(void);
int HOA_APP_SetReady(void);
int HOA_APP_RequestFocus(void);

enum { HOA_APP_RELEASE_FOCUS_CLOSE_ALL = 0, HOA_APP_RELEASE_FOCUS_HOME_KEY = 7 };
int HOA_APP_ReleaseFocus(uint32_t reason);

/* ---- Host control ---- */

enum { HOA_CTRL_MSG_HOST_LOADINGICON_OFF = 164 };

int HOA_CTRL_SwitchToOSD(uint32_t param1, uint32_t param2);
int HOA_CTRL_SendMessage(uint32_t message, uint32_t param);
/* Menu language (type 1): three letters in the upper three bytes, the first letter highest. */
int HOA_CTRL_GetLocaleInfo(uint32_t type, uint32_t* locale);
int HOA_CTRL_SetScreensaverOff(uint32_t off);

/* ---- TV ---- */

int HOA_TV_GetDisplayMode(uint32_t* mode);
int HOA_TV_SetDisplayMode(uint32_t mode);
int HOA_TV_SetAVBlock(uint32_t video, uint32_t audio);
int HOA_TV_ResetAVBlock(void);

/* ---- Media ---- */

/* Play information: a non-zero first word means media is playing. */
typedef struct {
    uint32_t playing;     /* byte 0 */
    uint32_t reserved[7]; /* bytes 4-31 */
} HOA_MEDIA_PLAY_INFO_T;
HOA_STATIC_ASSERT(sizeof(HOA_MEDIA_PLAY_INFO_T) == 32, "play-info record is 32 bytes");

int HOA_MEDIA_Initialize(uint32_t param);
int HOA_MEDIA_GetPlayInfo(uint32_t channel, HOA_MEDIA_PLAY_INFO_T* info);
int HOA_MEDIA_StopStream(void);
int HOA_MEDIA_EndChannel(uint32_t channel);

/* ---- Storage, files and network ---- */

enum {
    HOA_STORAGE_INTERNAL_FLASH = 0x1,
    HOA_STORAGE_INTERNAL_HDD = 0x2,
    HOA_STORAGE_USB1 = 0x10,
    HOA_STORAGE_USB2 = 0x20,
    HOA_STORAGE_USB3 = 0x40,
    HOA_STORAGE_USB4 = 0x80
};
enum { HOA_STORAGE_PATH_MAX = 256 };

int HOA_IO_GetAvailableStorage(uint32_t* mask);
/* One storage bit; *length is the buffer size (256) on entry. Fills a NUL-terminated path. */
int HOA_IO_GetStoragePath(uint32_t storage, uint16_t* length, char* path);

enum { HOA_NETWORK_WIRED = 1, HOA_NETWORK_WIRELESS = 2 };

/* Network settings. Addresses are 32-bit words with the first octet in the lowest byte. */
typedef struct {
    uint32_t ipAddress;  /* byte 0 */
    uint32_t netmask;    /* byte 4 */
    uint32_t gateway;    /* byte 8 */
    uint32_t dns1;       /* byte 12 */
    uint32_t dns2;       /* byte 16 */
    uint8_t mac[6];      /* byte 20 */
    uint8_t unused[2];   /* bytes 26-27 carry nothing */
    uint32_t dhcpServer; /* byte 28 */
    uint32_t dhcpOn;     /* byte 32: 1 = on */
} HOA_NETWORK_SETTINGS_T;
HOA_STATIC_ASSERT(offsetof(HOA_NETWORK_SETTINGS_T, mac) == 20, "MAC address at byte 20");
HOA_STATIC_ASSERT(offsetof(HOA_NETWORK_SETTINGS_T, dhcpServer) == 28, "DHCP server at byte 28");
HOA_STATIC_ASSERT(offsetof(HOA_NETWORK_SETTINGS_T, dhcpOn) == 32, "DHCP-on word at byte 32");
HOA_STATIC_ASSERT(sizeof(HOA_NETWORK_SETTINGS_T) == 36, "network settings record is 36 bytes");

int HOA_IO_GetNetworkSettings(uint32_t type, HOA_NETWORK_SETTINGS_T* settings);
int HOA_IO_SetNetworkSettings(uint32_t type, const HOA_NETWORK_SETTINGS_T* settings);

/* Network type: 1 Ethernet, 2 wireless. Status: 3 network connected, 2 network disconnected,
 * 1 link connected, anything else link disconnected. */
enum { HOA_NETWORK_TYPE_ETHERNET = 1, HOA_NETWORK_TYPE_WIRELESS = 2 };
enum {
    HOA_NETWORK_LINK_DISCONNECTED = 0,
    HOA_NETWORK_LINK_CONNECTED = 1,
    HOA_NETWORK_DISCONNECTED = 2,
    HOA_NETWORK_CONNECTED = 3
};
/* host: an address text to probe, or null for the device's own state. */
int HOA_IO_GetNetworkStatus(const char* host, int* type, int* status);
int HOA_IO_GetWirelessNetworkStatus(signed char* strength);

int HOA_IO_CopyFile(const char* source, const char* destination);
int HOA_IO_MoveFile(const char* source, const char* destination);
int HOA_IO_DeleteFile(const char* path, uint32_t param);

#undef HOA_STATIC_ASSERT

#ifdef __cplusplus
}
#endif

#endif /* HOA_API_H */
