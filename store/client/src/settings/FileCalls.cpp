// File helpers of the C API and the digest line of the SWF check. None needs a service handle.
#include "RK_WS_Settings.h"

#include "base/RKFile.h"
#include "base/RKString.h"
#include "base/RKUtilities.h"

#include <openssl/evp.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include <fcntl.h>
#include <unistd.h>
#include "records/RKRecords.h"
#include "base/RKGuard.h"

namespace {

// The line md5sum prints for the file: 32 lower-case hex digits, two blanks, the path as given
// and a line feed. The file is read here; the path never reaches a shell or another program.
// Empty when the path names no regular file or the file cannot be opened or read.
RKString Md5Line(const char* path)
{
    const int fd = RKFile::OpenRegularFile(path, O_RDONLY);
    if (fd < 0)
        return RKString();
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> md(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    bool ok = md && EVP_DigestInit_ex2(md.get(), EVP_md5(), nullptr) == 1;
    unsigned char chunk[65536];
    while (ok) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got == 0)
            break;
        if (got < 0) {
            ok = errno == EINTR;
            continue;
        }
        ok = EVP_DigestUpdate(md.get(), chunk, static_cast<size_t>(got)) == 1;
    }
    close(fd);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned digestLen = 0;
    if (!ok || EVP_DigestFinal_ex(md.get(), digest, &digestLen) != 1)
        return RKString();

    RKString line = RKUtilities::HexDigits(digest, digestLen);
    line += "  ";
    line += path;
    line += '\n';
    return line;
}

}  // namespace

extern "C" {

RK_WS_Status RK_WS_removeFile(const char* path)
{
    return RKGuard([&]() -> RK_WS_Status {
        if (!path)
            return RK_WS_ERR_INVALID_PARAMETER;
        // A path that names nothing has nothing to remove; a file that exists but cannot be deleted
        // (even one that cannot be read) is a failure.
        if (RKFile::Remove(path) || errno == ENOENT || errno == ENOTDIR)
            return RK_WS_OK;
        return RK_WS_ERR_FILE;
    });
}

RK_WS_Status RK_WS_copyFile(const char* from, const char* to)
{
    return RKGuard([&]() -> RK_WS_Status {
        if (!from || !to)
            return RK_WS_ERR_INVALID_PARAMETER;
        return RKFile::CopyFile(from, to) ? RK_WS_OK : RK_WS_ERR_FILE;
    });
}

RK_WS_Status RK_WS_getFolderName(const char* path, RK_WS_String* out)
{
    return RKGuard([&]() -> RK_WS_Status {
        if (!out)
            return RK_WS_ERR_INVALID_PARAMETER;
        RK_WS_tagRecord(*out, RK_WS_TAG_STRING);
        if (!path)
            return RK_WS_ERR_INVALID_PARAMETER;
        RKUtilities::SetText(*out, RKFile::GetFolderName(path).c_str());
        return RK_WS_OK;
    });
}

RK_WS_Status RK_WS_folderExist(const char* path, bool* exists)
{
    return RKGuard([&]() -> RK_WS_Status {
        if (!path || !exists)
            return RK_WS_ERR_INVALID_PARAMETER;
        *exists = RKFile::FolderExist(path);
        return RK_WS_OK;
    });
}

RK_WS_Status RK_WS_createFolder(const char* path)
{
    return RKGuard([&]() -> RK_WS_Status {
        if (!path)
            return RK_WS_ERR_INVALID_PARAMETER;
        return RKFile::CreateFolder(path) ? RK_WS_OK : RK_WS_ERR_FILE;
    });
}

RK_WS_Status RK_WS_fileExist(const char* path, bool* exists)
{
    return RKGuard([&]() -> RK_WS_Status {
        if (!path || !exists)
            return RK_WS_ERR_INVALID_PARAMETER;
        *exists = RKFile::Exist(path);
        return RK_WS_OK;
    });
}

RK_WS_Status RK_WS_checkRKSWFmd5sum(const char* path, RK_WS_String* out)
{
    return RKGuard([&]() -> RK_WS_Status {
        if (!out)
            return RK_WS_ERR_INVALID_PARAMETER;
        RK_WS_tagRecord(*out, RK_WS_TAG_STRING);
        if (!path)
            return RK_WS_ERR_INVALID_PARAMETER;
        RKUtilities::SetText(*out, Md5Line(path).c_str());
        return RK_WS_OK;
    });
}

}  // extern "C"
