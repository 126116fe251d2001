/*
 * Reads a settings file whole into a string, rejecting anything that is not a regular file, sizes
 * above 16 MiB and short reads.
 */
#include "settings/SettingsFileIO.h"

#include "base/RKFile.h"

#include <cstdint>
#include <vector>

namespace {

// Settings files hold a few keys; anything larger is not one.
constexpr int64_t kMaxFileSize = 16 * 1024 * 1024;

}  // namespace

bool ReadWholeFile(const char* path, RKString& text)
{
    RKFile file;
    if (!file.OpenRegular(path, "rb"))
        return false;
    const int64_t size = file.GetSize();
    if (size < 0 || size > kMaxFileSize)
        return false;
    // Cleared before the empty-file check, so a zero-byte file succeeds with an empty text, and a
    // failed read leaves the text empty.
    text = "";
    if (size == 0)
        return true;
    std::vector<char> buffer(static_cast<size_t>(size));
    if (file.Read(buffer.data(), size) != size)
        return false;
    text.assign(buffer.data(), static_cast<uint32_t>(size));
    return true;
}
