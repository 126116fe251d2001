// generic_launcher: the launcher of the other add-on applications.
#include "launcher.h"

namespace {
const LauncherVariant::Version kVersions[] = {{2, 2}};
}

const LauncherVariant kLauncher = {
    kGenericLauncher,
    kVersions,
    1,
    "[KUVO]",
    "\n [KUVO] ",
    true,
    true,
    nullptr,
    0,
};
