// Whole-file reading and replacement for settings files.
#ifndef RKWS_SETTINGSFILEIO_H
#define RKWS_SETTINGSFILEIO_H

#include "base/RKString.h"

#include <cstddef>

// The whole content of path; false when it is no regular file (a folder, say) or cannot be opened
// or read in full.
bool ReadWholeFile(const char* path, RKString& text);

// Writes n bytes to a new owner-only (0600) file beside path, flushes it to storage and renames
// it over path. Only a regular file (after symbolic links) or nothing is replaced. On failure path
// keeps its old content (or stays absent) and false is returned.
bool ReplaceFileContents(const char* path, const void* data, size_t n);

#endif
