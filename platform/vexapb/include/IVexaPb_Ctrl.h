/* Media player control of the device ("libvexapb_ctrl.so.1"): opens the device player for a
 * stream given by URL (HLS) or for data that the caller pushes into player buffers, plays,
 * pauses, seeks and stops it, and reports player events to one callback. C linkage; every call
 * returns 0 on success.
 *
 * Records keep the device's 32-bit layout: fixed-width fields; records that carry pointers have
 * their byte offsets checked for 32-bit builds only (pointers are wider on a 64-bit host). */
#ifndef IVEXAPB_CTRL_H
#define IVEXAPB_CTRL_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#define IVEXAPB_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define IVEXAPB_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

#if UINTPTR_MAX == 0xFFFFFFFFu
#define IVEXAPB_STATIC_ASSERT_32(cond, msg) IVEXAPB_STATIC_ASSERT(cond, msg)
#else
#define IVEXAPB_STATIC_ASSERT_32(cond, msg)
#endif

/* ---- Results ---- */

enum {
    IVEXA_PB_CTRL_OK = 0,
    IVEXA_PB_CTRL_FAIL = -1,
    IVEXA_PB_CTRL_BUFFER_PENDING = -100 /* IVexaPb_Ctrl_GetBuffer: no buffer free yet */
};

/* ---- Opening ---- */

/* Source of the stream (first argument after the handle of IVexaPb_Ctrl_Open). */
enum {
    IVEXA_PB_CTRL_SRC_URL = 1, /* the player fetches the stream named in the feature record */
    IVEXA_PB_CTRL_SRC_PUSH = 3 /* the caller pushes the stream into player buffers */
};

/* Player states (IVexaPb_Ctrl_GetState). */
typedef enum {
    IVEXA_PB_CTRL_STATE_CLOSED = 0,
    IVEXA_PB_CTRL_STATE_OPENED = 1,
    IVEXA_PB_CTRL_STATE_READY = 2, /* stream or media information given */
    IVEXA_PB_CTRL_STATE_STOPPED = 3,
    IVEXA_PB_CTRL_STATE_PLAYING = 5,
    IVEXA_PB_CTRL_STATE_PAUSED = 6
} IVEXA_PB_CTRL_STATE_T;

/* ---- Events ---- */

typedef enum {
    IVEXA_PB_CTRL_EVENT_EOS = 7,         /* end of the stream */
    IVEXA_PB_CTRL_EVENT_PLAY_DONE = 9,   /* the player plays again after a seek */
    IVEXA_PB_CTRL_EVENT_BUFF_READY = 12, /* a push buffer is free, or buffering has ended */
    IVEXA_PB_CTRL_EVENT_HLS_NFY = 16     /* HLS notification: data is the address of an
                                            IVEXA_PB_CTRL_HLS_NFY_T, valid during the call */
} IVEXA_PB_CTRL_EVENT_T;

/* The event callback, called on the player's own thread; returns 0. The data word is as wide as
 * an address (32 bits on the device). */
typedef int (*IVEXA_PB_CTRL_NFY_FCT)(IVEXA_PB_CTRL_EVENT_T event, void* tag, uintptr_t data);

/* HLS notification kinds (byte 4 of the record). */
typedef enum {
    IVEXA_PB_CTRL_HLS_CB_BR_INFO = 0,
    IVEXA_PB_CTRL_HLS_CB_EVENT = 1,
    IVEXA_PB_CTRL_HLS_CB_CHG_BR_OK = 2,
    IVEXA_PB_CTRL_HLS_CB_STATUS = 3,
    IVEXA_PB_CTRL_HLS_CB_CONTENT_INFO = 4,
    IVEXA_PB_CTRL_HLS_CB_PLAYLIST_INFO = 5
} IVEXA_PB_CTRL_HLS_CB_TYPE_T;

/* Stream events (IVEXA_PB_CTRL_HLS_CB_EVENT). */
typedef enum {
    IVEXA_PB_CTRL_HLS_EVENT_END_OF_PLAYLIST = 0,
    IVEXA_PB_CTRL_HLS_EVENT_END_OF_PROGARM = 1,  // frozen: the player's own name
    IVEXA_PB_CTRL_HLS_EVENT_END_OF_MEDIAFILE_DOWNLOAD = 2,
    IVEXA_PB_CTRL_HLS_EVENT_START_OF_SEEK = 3
} IVEXA_PB_CTRL_HLS_EVENT_CODE_T;

enum { IVEXA_PB_CTRL_HLS_BR_MAX = 32, IVEXA_PB_CTRL_PROGRAM_ID_LEN = 32 };

typedef struct {
    uint32_t u4Bitrate;                             /* bits per second */
    char szProgramId[IVEXA_PB_CTRL_PROGRAM_ID_LEN]; /* NUL-terminated */
} IVEXA_PB_CTRL_HLS_BR_ENTRY_T;

typedef struct {
    uint32_t u4Reserved; /* byte 0 */
    uint32_t eType;      /* byte 4: IVEXA_PB_CTRL_HLS_CB_TYPE_T */
    union {              /* byte 8 */
        struct {
            uint32_t u4Num;                                                 /* byte 8 */
            IVEXA_PB_CTRL_HLS_BR_ENTRY_T atEntry[IVEXA_PB_CTRL_HLS_BR_MAX]; /* byte 12 */
        } tBrInfo;
        struct {
            uint32_t eEvent; /* byte 8: IVEXA_PB_CTRL_HLS_EVENT_CODE_T */
        } tEvent;
        struct {
            int32_t eStatus;  /* byte 8: negative on a failure */
            int32_t eErrType; /* byte 12 */
            int32_t i4Err;    /* byte 16 */
            int32_t i4Code;   /* byte 20 */
        } tStatus;
        struct {
            char szTitle[513];     /* byte 8 */
            char szDateTime[32];   /* byte 521: e.g. 2012-05-01T19:05:30Z */
            char szEncryption[11]; /* byte 553 */
            uint32_t u4Duration;   /* byte 564 */
            uint32_t u4Sequence;   /* byte 568 */
        } tContent;
        struct {
            float fTotalDuration;   /* byte 8: seconds */
            uint32_t ePlaylistType; /* byte 12 */
        } tPlaylist;
    } u;
} IVEXA_PB_CTRL_HLS_NFY_T;
IVEXAPB_STATIC_ASSERT(offsetof(IVEXA_PB_CTRL_HLS_NFY_T, eType) == 4, "kind at byte 4");
IVEXAPB_STATIC_ASSERT(offsetof(IVEXA_PB_CTRL_HLS_NFY_T, u.tBrInfo.atEntry) == 12, "bit-rate entries at 12");
IVEXAPB_STATIC_ASSERT(sizeof(IVEXA_PB_CTRL_HLS_BR_ENTRY_T) == 36, "bit-rate entry is 36 bytes");
IVEXAPB_STATIC_ASSERT(offsetof(IVEXA_PB_CTRL_HLS_NFY_T, u.tStatus.i4Code) == 20, "status code at 20");
IVEXAPB_STATIC_ASSERT(offsetof(IVEXA_PB_CTRL_HLS_NFY_T, u.tContent.szDateTime) == 521, "date-time at 521");
IVEXAPB_STATIC_ASSERT(offsetof(IVEXA_PB_CTRL_HLS_NFY_T, u.tContent.szEncryption) == 553, "encryption at 553");
IVEXAPB_STATIC_ASSERT(offsetof(IVEXA_PB_CTRL_HLS_NFY_T, u.tContent.u4Duration) == 564, "duration at 564");
IVEXAPB_STATIC_ASSERT(offsetof(IVEXA_PB_CTRL_HLS_NFY_T, u.tContent.u4Sequence) == 568, "sequence at 568");
IVEXAPB_STATIC_ASSERT(offsetof(IVEXA_PB_CTRL_HLS_NFY_T, u.tPlaylist.ePlaylistType) == 12, "playlist type at 12");

/* ---- Records of a URL stream ---- */

/* Feature record (IVexaPb_Ctrl_SetFeatureParam): the stream and how to fetch it. The player
 * copies what it needs during the call. 88 bytes on the device; zero where not named. */
typedef struct {
    uint32_t u4Type;           /* byte 0: 1 */
    char* pszUrl;              /* byte 4: main URL, NUL-terminated */
    uint32_t u4UrlLen;         /* byte 8: its length in characters */
    uint32_t au4Reserved1[4];  /* bytes 12-27 */
    char* pszUserAgent;        /* byte 28: NUL-terminated */
    uint32_t au4Reserved2[5];  /* bytes 32-51 */
    char* pszQuery;            /* byte 52: HTTP query sent with the stream's requests */
    uint32_t u4Reserved3;      /* byte 56 */
    uint8_t* pu1FingerPrint;   /* byte 60 */
    uint32_t u4FingerPrintLen; /* byte 64: bytes at pu1FingerPrint */
    uint32_t u4BufferSize1;    /* byte 68 */
    uint32_t u4BufferSize2;    /* byte 72 */
    uint32_t u4BufferSize3;    /* byte 76 */
    uint32_t au4Reserved4[2];  /* bytes 80-87 */
} IVEXA_PB_CTRL_FEATURE_PARAM_T;
IVEXAPB_STATIC_ASSERT_32(offsetof(IVEXA_PB_CTRL_FEATURE_PARAM_T, pszUrl) == 4, "URL at byte 4");
IVEXAPB_STATIC_ASSERT_32(offsetof(IVEXA_PB_CTRL_FEATURE_PARAM_T, u4UrlLen) == 8, "URL length at byte 8");
IVEXAPB_STATIC_ASSERT_32(offsetof(IVEXA_PB_CTRL_FEATURE_PARAM_T, pszUserAgent) == 28, "user agent at byte 28");
IVEXAPB_STATIC_ASSERT_32(offsetof(IVEXA_PB_CTRL_FEATURE_PARAM_T, pszQuery) == 52, "query at byte 52");
IVEXAPB_STATIC_ASSERT_32(offsetof(IVEXA_PB_CTRL_FEATURE_PARAM_T, pu1FingerPrint) == 60, "fingerprint at byte 60");
IVEXAPB_STATIC_ASSERT_32(offsetof(IVEXA_PB_CTRL_FEATURE_PARAM_T, u4FingerPrintLen) == 64, "its length at 64");
IVEXAPB_STATIC_ASSERT_32(offsetof(IVEXA_PB_CTRL_FEATURE_PARAM_T, u4BufferSize1) == 68, "sizes from byte 68");
IVEXAPB_STATIC_ASSERT_32(sizeof(IVEXA_PB_CTRL_FEATURE_PARAM_T) == 88, "feature record is 88 bytes");

/* Variant command (IVexaPb_Ctrl_SendFeatureCmd): switch to one HLS variant. 44 bytes. */
typedef struct {
    uint32_t u4Type;                                /* byte 0: 1 */
    uint32_t u4Cmd;                                 /* byte 4: 1 */
    uint32_t u4Bitrate;                             /* byte 8 */
    char szProgramId[IVEXA_PB_CTRL_PROGRAM_ID_LEN]; /* byte 12 */
} IVEXA_PB_CTRL_FEATURE_CMD_T;
IVEXAPB_STATIC_ASSERT(sizeof(IVEXA_PB_CTRL_FEATURE_CMD_T) == 44, "variant command is 44 bytes");

/* Download-speed query (IVexaPb_Ctrl_GetFeatureInfo). 20 bytes. */
typedef struct {
    uint32_t u4Type;         /* byte 0: 1 */
    uint32_t u4Info;         /* byte 4: 1 */
    uint32_t u4Result;       /* byte 8: bytes per second, filled by the player */
    uint32_t au4Reserved[2]; /* bytes 12-19: 0 */
} IVEXA_PB_CTRL_FEATURE_INFO_T;
IVEXAPB_STATIC_ASSERT(sizeof(IVEXA_PB_CTRL_FEATURE_INFO_T) == 20, "download-speed query is 20 bytes");

/* Display rectangle in 1/10000 of the screen. */
typedef struct {
    uint32_t u4X;
    uint32_t u4Y;
    uint32_t u4W;
    uint32_t u4H;
} IVEXA_PB_CTRL_RECT_T;

/* ---- Records of a pushed stream ---- */

enum { IVEXA_PB_CTRL_PUSH_BUFFER_SIZE = 0x20000 }; /* 128 KiB */

/* Media information (IVexaPb_Ctrl_SetMediaInfo): what the pushed data holds; zero where not
 * named. 256 bytes. */
typedef struct {
    uint32_t u4MediaType;      /* byte 0 */
    uint8_t au1Reserved1[20];  /* bytes 4-23 */
    uint32_t u4VideoType;      /* byte 24 */
    uint8_t u1Reserved2;       /* byte 28 */
    uint8_t u1VideoStreamId;   /* byte 29: PES stream id */
    uint8_t au1Reserved3[130]; /* bytes 30-159 */
    uint32_t u4AudioType;      /* byte 160 */
    uint8_t u1Reserved4;       /* byte 164 */
    uint8_t u1AudioStreamId;   /* byte 165: PES stream id */
    uint8_t au1Reserved5[90];  /* bytes 166-255 */
} IVEXA_PB_CTRL_MEDIA_INFO_T;
IVEXAPB_STATIC_ASSERT(offsetof(IVEXA_PB_CTRL_MEDIA_INFO_T, u4VideoType) == 24, "video type at 24");
IVEXAPB_STATIC_ASSERT(offsetof(IVEXA_PB_CTRL_MEDIA_INFO_T, u1VideoStreamId) == 29, "video stream id at 29");
IVEXAPB_STATIC_ASSERT(offsetof(IVEXA_PB_CTRL_MEDIA_INFO_T, u4AudioType) == 160, "audio type at 160");
IVEXAPB_STATIC_ASSERT(offsetof(IVEXA_PB_CTRL_MEDIA_INFO_T, u1AudioStreamId) == 165, "audio stream id at 165");
IVEXAPB_STATIC_ASSERT(sizeof(IVEXA_PB_CTRL_MEDIA_INFO_T) == 256, "media information is 256 bytes");

/* ---- Calls ---- */

int IVexaPb_Ctrl_Init(void);
int IVexaPb_Ctrl_Terminate(void);

/* Opens a player: source (IVEXA_PB_CTRL_SRC_*), mode and flags; *handle receives its handle. */
int IVexaPb_Ctrl_Open(int* handle, uint32_t source, uint32_t mode, uint32_t flags);
/* Ends the player's events (no callback runs after it returns) and closes it. */
int IVexaPb_Ctrl_Close(int handle);
/* One callback per player; tag is handed back with every event. */
int IVexaPb_Ctrl_RegCallback(int handle, void* tag, IVEXA_PB_CTRL_NFY_FCT callback);

int IVexaPb_Ctrl_SetFeatureParam(int handle, const IVEXA_PB_CTRL_FEATURE_PARAM_T* param);
int IVexaPb_Ctrl_SendFeatureCmd(int handle, const IVEXA_PB_CTRL_FEATURE_CMD_T* cmd);
int IVexaPb_Ctrl_GetFeatureInfo(int handle, IVEXA_PB_CTRL_FEATURE_INFO_T* info);
int IVexaPb_Ctrl_SetDisplayRectangle(
    int handle, const IVEXA_PB_CTRL_RECT_T* source, const IVEXA_PB_CTRL_RECT_T* display);

int IVexaPb_Ctrl_Play(int handle, uint32_t param);
int IVexaPb_Ctrl_Pause(int handle);
int IVexaPb_Ctrl_Stop(int handle);
int IVexaPb_Ctrl_TimeSeek(int handle, uint32_t seconds);
int IVexaPb_Ctrl_ClearVideo(int handle);
int IVexaPb_Ctrl_GetState(int handle, IVEXA_PB_CTRL_STATE_T* state);
/* Position in milliseconds and in bytes. */
int IVexaPb_Ctrl_GetCurrentPos(int handle, uint32_t* milliseconds, uint64_t* bytes);

/* Push mode. */
int IVexaPb_Ctrl_SetEngineParam(int handle, const uint32_t* param);
/* Null clears the media information. */
int IVexaPb_Ctrl_SetMediaInfo(int handle, const IVEXA_PB_CTRL_MEDIA_INFO_T* info);
/* Hands out a free push buffer of size bytes: 0, or IVEXA_PB_CTRL_BUFFER_PENDING when none is free
 * yet; IVEXA_PB_CTRL_EVENT_BUFF_READY follows for each pending request once a buffer is free. */
int IVexaPb_Ctrl_GetBuffer(int handle, uint32_t size, void** buffer);
/* Gives a filled buffer to the player, which frees it once it has played it. */
int IVexaPb_Ctrl_SendData(int handle, uint32_t size, void* buffer);

#undef IVEXAPB_STATIC_ASSERT_32
#undef IVEXAPB_STATIC_ASSERT

#ifdef __cplusplus
}
#endif

#endif /* IVEXAPB_CTRL_H */
