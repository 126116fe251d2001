// The four app-store extension classes that appstore_launcher registers with every stage window.
// Their instances come from the app-store extension library.
#ifndef LAUNCHER_APPSTORE_CLASSES_H
#define LAUNCHER_APPSTORE_CLASSES_H

#include <cstddef>

#include "Stagecraft.h"

// ContentsManager, ExitManager, DownloadManager, UtilManager: the order of registration.
constexpr std::size_t kAppstoreExtensionClassCount = 4;
extern const ae::stagecraft::ASExtensionClassInfo kAppstoreExtensionClasses[kAppstoreExtensionClassCount];

#endif  // LAUNCHER_APPSTORE_CLASSES_H
