// appstore_launcher: the launcher of the application store.
#include "appstore_classes.h"
#include "launcher.h"

namespace {
const LauncherVariant::Version kVersions[] = {{1, 2}, {2, 2}};
}

// Initialised by position in LauncherVariant's declared order; the count 2 must match the entries
// in kVersions.
const LauncherVariant kLauncher = {
    kAppstoreLauncher,
    kVersions,
    2,
    "[Appstore_Launcher]",
    "[Appstore_launcher]  1 ",
    false,
    false,
    kAppstoreExtensionClasses,
    kAppstoreExtensionClassCount,
};
