// A fresh folder under TMPDIR, removed with everything in it when the object goes.
#ifndef REELIUM_TEMP_DIR_H
#define REELIUM_TEMP_DIR_H

#include "TempFiles.h"

struct TempDir : testkit::TempFolder {
    TempDir() : testkit::TempFolder("reelium_test") {}
};

#endif  // REELIUM_TEMP_DIR_H
