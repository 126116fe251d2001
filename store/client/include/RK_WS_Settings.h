/*
 * RK_WS_Settings.h - settings files and file helpers of the video-store service client's C API.
 * None of these calls needs a service handle.
 */
#ifndef RK_WS_SETTINGS_H
#define RK_WS_SETTINGS_H

#include "RK_WS.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Settings files ------------------------------------------------------------------------ */

/* Reads one key of a settings file into out (tagged as a string before any check). With
   enciphered the stored value is deciphered. RK_WS_ERR_FILE: the file cannot be read;
   RK_WS_ERR_SETTING_NOT_FOUND: empty file or no such key; RK_WS_ERR_SETTING_DAMAGED: the
   enciphered value fails its check or cannot be deciphered. */
RK_WS_API RK_WS_Status RK_WS_readSetting(const char* file, const char* key, RK_WS_String* out, bool enciphered);
/* Sets one key of a settings file (created owner-only, with its folder, when absent). The file is
   replaced as a whole: a failed write leaves the old file. An empty value is valid. */
RK_WS_API RK_WS_Status RK_WS_writeSetting(const char* file, const char* key, const char* value, bool encipher);
/* Whether file holds settings as RK_WS_readSetting reads them: it reads and parses whole, with at
   least one key. An absent, empty, cut or garbled file holds none, nor does anything other than a
   regular file. */
RK_WS_API RK_WS_Status RK_WS_holdsSettings(const char* file, bool* holds);
/* Copies from to to unless to exists already (then nothing is done). */
RK_WS_API RK_WS_Status RK_WS_createEnvXML(const char* from, const char* to);
/* Deletes path when it exists; always RK_WS_OK for a path. */
RK_WS_API RK_WS_Status RK_WS_deleteEnvXML(const char* path);

/* ---- File helpers -------------------------------------------------------------------------- */

/* RK_WS_OK also when there is nothing to remove; RK_WS_ERR_FILE when the deletion fails. */
RK_WS_API RK_WS_Status RK_WS_removeFile(const char* path);
/* Copies from to to as a new file, owner-only, that replaces to as a whole (never written through
   a link at to). RK_WS_ERR_FILE when from is no regular file or cannot be read, when to names
   something other than a regular file or nothing, or when the copy cannot be written; to then
   stays as it was. */
RK_WS_API RK_WS_Status RK_WS_copyFile(const char* from, const char* to);
/* The path up to and including its last "/" (a path without "/" is taken as a folder). */
RK_WS_API RK_WS_Status RK_WS_getFolderName(const char* path, RK_WS_String* out);
RK_WS_API RK_WS_Status RK_WS_folderExist(const char* path, bool* exists);
/* Creates the folder and its missing parents (mode 0755). */
RK_WS_API RK_WS_Status RK_WS_createFolder(const char* path);
/* Whether path can be opened for reading. */
RK_WS_API RK_WS_Status RK_WS_fileExist(const char* path, bool* exists);
/* The md5sum line of the file: 32 lower-case hex digits, two blanks, path as given, line feed.
   The empty text (with RK_WS_OK) when the file cannot be read. */
RK_WS_API RK_WS_Status RK_WS_checkRKSWFmd5sum(const char* path, RK_WS_String* out);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* RK_WS_SETTINGS_H */
