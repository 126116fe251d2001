// Logging library of the video-store service ("libRK_Log.so").
//
// Lines are written into named log areas. An area is registered by name and gets an id that
// stays the same for the life of the process: every registration of one name yields the same id,
// so switching an area on or off reaches all code that writes into it. A newly registered area is
// off. Every line carries a level: 1 error, 4 trace, 8 detail.
//
// All lines go to the current target: the console (standard output, the default) or a file. A
// target is described by two words that RK_LogGetConsoleTarget / RK_LogGetFileTarget fill in and
// RK_LogSetTarget makes current for all areas.
//
// All calls may be made from any thread. Results: 0 success, non-zero failure.
#ifndef RK_LOG_H
#define RK_LOG_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    RK_LOG_LEVEL_ERROR = 1,
    RK_LOG_LEVEL_TRACE = 4,
    RK_LOG_LEVEL_DETAIL = 8,
};

// Answers of RK_LogGetFileTarget.
enum {
    RK_LOG_FILE_OK = 0,
    RK_LOG_FILE_BAD_ARGUMENT = 1,  // null or empty path, null word pointer, negative size
    RK_LOG_FILE_CANNOT_OPEN = 2,   // the file cannot be opened for writing
};

// Registers an area by name and writes its id to *id. 0: registered.
int RK_LogRegisterArea(const char* name, int* id);

// Switches an area on (1) or off (0). Non-zero for an unknown id.
int RK_LogActivateArea(int id, int on);

// Describes the console target.
int RK_LogGetConsoleTarget(uint32_t* word0, uint32_t* word1);

// Describes a file target. maxBytes: 0 lets the file grow without bound, otherwise the file is
// started afresh when a line would take it past that size. append: 1 keeps what the file holds,
// 0 empties it now. Answers RK_LOG_FILE_*.
int RK_LogGetFileTarget(const char* path, uint32_t* word0, uint32_t* word1, int maxBytes, int append);

// Makes a described target current for all areas. Non-zero for words that describe no target.
int RK_LogSetTarget(uint32_t word0, uint32_t word1);

// One printf-style line into an area at a level. Lines into an area that is off, or into an id
// that was never registered, are dropped. A line end is added when the text has none.
int RK_LogOutput(int area, int level, const char* format, ...) __attribute__((format(printf, 3, 4)));

// A block of raw bytes (need not be NUL-terminated) into an area at a level, as one line.
int RK_LogOutputwithLen(int area, int level, const char* data, size_t length);

#ifdef __cplusplus
}
#endif

#endif  // RK_LOG_H
