#include "settings/SettingsFileIO.h"

#include "base/RKFile.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Settings files hold a few keys; anything larger is not one.
constexpr int64_t kMaxFileSize = 16 * 1024 * 1024;

bool WriteAll(int fd, const char* data, size_t n)
{
    while (n > 0) {
        const ssize_t written = write(fd, data, n);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        n -= static_cast<size_t>(written);
    }
    return true;
}

}  // namespace

bool ReadWholeFile(const char* path, RKString& text)
{
    RKFile file;
    if (!file.OpenRegular(path, "rb"))
        return false;
    const int64_t size = file.GetSize();
    if (size < 0 || size > kMaxFileSize)
        return false;
    text = "";
    if (size == 0)
        return true;
    std::vector<char> buffer(static_cast<size_t>(size));
    if (file.Read(buffer.data(), size) != size)
        return false;
    text.assign(buffer.data(), static_cast<uint32_t>(size));
    return true;
}

bool ReplaceFileContents(const char* path, const void* data, size_t n)
{
    // Only a file is replaced: a folder, a FIFO or a device at path stays as it is.
    struct stat st;
    if (stat(path, &st) == 0 ? !S_ISREG(st.st_mode) : errno != ENOENT)
        return false;
    // mkstemp creates the file with mode 0600 in the same folder, so the rename stays on one file
    // system and replaces path in one step.
    std::string temp = std::string(path) + ".tmpXXXXXX";
    const int fd = mkostemp(&temp[0], O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = WriteAll(fd, static_cast<const char*>(data), n) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && std::rename(temp.c_str(), path) == 0;
    if (!ok)
        unlink(temp.c_str());
    return ok;
}
