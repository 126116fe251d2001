// Whole-file reading of settings files.
#ifndef RKWS_SETTINGSFILEIO_H
#define RKWS_SETTINGSFILEIO_H

#include "base/RKString.h"

// The whole content of path; false when it is no regular file (a folder, say) or cannot be opened
// or read in full. Settings files are replaced whole with RKFileReplacement (base/).
bool ReadWholeFile(const char* path, RKString& text);

#endif
