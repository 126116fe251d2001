/*
 * RKFile owns one stdio stream, closing it in the destructor and before each Open, and adds static
 * helpers for paths, folders and wildcards. Read and Write loop over short counts and retry after
 * EINTR, so a short result means end of file or a real error. OpenRegular goes through
 * OpenRegularFile, which refuses anything but a regular file before any truncation. CopyFile
 * combines that source check with RKFileReplacement, whose Commit is the last step of a copy.
 */
#include "base/RKFile.h"

#include "base/RKFileReplacement.h"

#include <cassert>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

const char RKFile::PATH_SEPERATOR = '/';

namespace {

const mode_t kFolderMode = 0755;
const size_t kCopyChunk = 1024;

// A folder that exists, or was created now (also by someone else meanwhile).
bool EnsureFolder(const char* path)
{
    struct stat st;
    if (stat(path, &st) == 0)
        return S_ISDIR(st.st_mode);
    if (mkdir(path, kFolderMode) == 0)
        return true;
    return errno == EEXIST && RKFile::FolderExist(path);
}

bool EndsWith(const std::string& s, const char* tail)
{
    const size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

}  // namespace

RKFile::~RKFile()
{
    Close();
}

bool RKFile::Open(const char* path, const char* mode)
{
    assert(path != nullptr && mode != nullptr);
    // Closing first means a reopen never leaks the previous stream.
    Close();
    m_file = std::fopen(path, mode);
    return m_file != nullptr;
}

bool RKFile::OpenRegular(const char* path, const char* mode)
{
    assert(path != nullptr && mode != nullptr && (mode[0] == 'r' || mode[0] == 'w'));
    Close();
    // "w" maps to O_WRONLY|O_CREAT without O_TRUNC. Truncation happens only after OpenRegularFile
    // has confirmed a regular file.
    const int fd = OpenRegularFile(path, mode[0] == 'r' ? O_RDONLY : O_WRONLY | O_CREAT);
    if (fd < 0)
        return false;
    m_file = fdopen(fd, mode);
    // If fdopen fails, the descriptor is closed here because no stream owns it.
    if (m_file == nullptr)
        close(fd);
    return m_file != nullptr;
}

int RKFile::OpenRegularFile(const char* path, int flags)
{
    assert(path != nullptr);
    // Non-blocking, so that opening a FIFO does not wait for its other end.
    const int fd = open(path, flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        return -1;
    struct stat st {};
    int error = 0;
    if (fstat(fd, &st) != 0)
        error = errno;
    else if (!S_ISREG(st.st_mode))
        error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 ||
        ((flags & O_ACCMODE) != O_RDONLY && ftruncate(fd, 0) != 0))
        error = errno;
    // The error is saved before close, and errno is set again after it, so the caller sees the
    // original cause.
    if (error != 0) {
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

void RKFile::Close()
{
    if (m_file != nullptr) {
        std::fclose(m_file);
        m_file = nullptr;
    }
}

// Returns the bytes read, or 0 for a closed file or a count of 0 or less. Example: count 100 with
// 40 bytes before end of file returns 40.
int64_t RKFile::Read(void* buf, int64_t count)
{
    if (m_file == nullptr || count <= 0)
        return 0;
    int64_t done = 0;
    while (done < count) {
        const size_t want = static_cast<size_t>(count - done);
        const size_t got = std::fread(static_cast<char*>(buf) + done, 1, want, m_file);
        done += static_cast<int64_t>(got);
        if (got == want)
            continue;
        if (std::feof(m_file))
            break;
        if (std::ferror(m_file) && errno == EINTR) {
            std::clearerr(m_file);
            continue;
        }
        break;
    }
    return done;
}

// Like Read, but without an end-of-file case: any short write other than EINTR stops the loop.
int64_t RKFile::Write(const void* buf, int64_t count)
{
    if (m_file == nullptr || count <= 0)
        return 0;
    int64_t done = 0;
    while (done < count) {
        const size_t want = static_cast<size_t>(count - done);
        const size_t put = std::fwrite(static_cast<const char*>(buf) + done, 1, want, m_file);
        done += static_cast<int64_t>(put);
        if (put == want)
            continue;
        if (std::ferror(m_file) && errno == EINTR) {
            std::clearerr(m_file);
            continue;
        }
        break;
    }
    return done;
}

bool RKFile::Flush()
{
    return m_file != nullptr && std::fflush(m_file) == 0;
}

bool RKFile::Seek(int64_t offset, int whence)
{
    return m_file != nullptr && fseeko(m_file, static_cast<off_t>(offset), whence) == 0;
}

int64_t RKFile::Position() const
{
    return m_file != nullptr ? static_cast<int64_t>(ftello(m_file)) : -1;
}

// The position is saved and restored around the seek to the end. Any failure gives 0, the same
// value as an empty file.
int64_t RKFile::GetSize() const
{
    if (m_file == nullptr)
        return 0;
    const off_t position = ftello(m_file);
    if (position < 0 || fseeko(m_file, 0, SEEK_END) != 0)
        return 0;
    const off_t size = ftello(m_file);
    fseeko(m_file, position, SEEK_SET);
    return size < 0 ? 0 : static_cast<int64_t>(size);
}

int64_t RKFile::GetSize(const char* path)
{
    assert(path != nullptr);
    RKFile file;
    // Failing to open gives 0, which cannot be told apart from an empty file.
    return file.Open(path, "r") ? file.GetSize() : 0;
}

// Only openable files count, so a file without read permission reports false. O_NONBLOCK keeps a
// FIFO from blocking the open.
bool RKFile::Exist(const char* path)
{
    assert(path != nullptr);
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

bool RKFile::Remove(const char* path)
{
    assert(path != nullptr);
    return std::remove(path) == 0;
}

bool RKFile::Rename(const char* oldPath, const char* newPath)
{
    assert(oldPath != nullptr && newPath != nullptr);
    return std::rename(oldPath, newPath) == 0;
}

bool RKFile::FolderExist(const char* path)
{
    assert(path != nullptr);
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool RKFile::CreateFolder(const char* path)
{
    assert(path != nullptr);
    const std::string whole(path);
    // The search starts at index 1, so the root '/' is never tried as an empty name. Example:
    // "/a/b/c" ensures "/a", then "/a/b", then the whole path.
    for (size_t slash = whole.find('/', 1); slash != std::string::npos; slash = whole.find('/', slash + 1)) {
        if (!EnsureFolder(whole.substr(0, slash).c_str()))
            return false;
    }
    return EnsureFolder(path);
}

// Keeps everything up to and including the last '/'. Examples: "/x/y.jpg" gives "/x/", "" gives
// "./", and "cache" gives "cache/", so a name without '/' is taken as a folder.
RKString RKFile::GetFolderName(const char* path)
{
    assert(path != nullptr);
    const char* slash = std::strrchr(path, PATH_SEPERATOR);
    if (slash != nullptr)
        return RKString(path, static_cast<uint32_t>(slash - path + 1));
    if (path[0] == '\0')
        return RKString("./");
    return RKString(path) + "/";
}

RKString RKFile::GetFileName(const char* path)
{
    assert(path != nullptr);
    const char* slash = std::strrchr(path, PATH_SEPERATOR);
    return RKString(slash != nullptr ? slash + 1 : path);
}

bool RKFile::RemoveWithWildcard(const char* pattern)
{
    assert(pattern != nullptr);
    // A pattern with no '?' or '*' is refused, so this never acts as a plain remove.
    if (std::strpbrk(pattern, "?*") == nullptr)
        return false;
    const RKString folder = GetFolderName(pattern);
    const RKString namePattern = GetFileName(pattern);
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return false;
    bool ok = true;
    while (const dirent* entry = readdir(dir)) {
        if (fnmatch(namePattern.c_str(), entry->d_name, FNM_PATHNAME | FNM_NOESCAPE) != 0)
            continue;
        const std::string full = std::string(folder.c_str()) + entry->d_name;
        // '*' also matches "." and "..", so these are skipped here by name.
        if (EndsWith(full, "/.") || EndsWith(full, "/.."))
            continue;
        // The first failed removal stops the scan, and entries already removed stay removed.
        if (std::remove(full.c_str()) != 0) {
            ok = false;
            break;
        }
    }
    closedir(dir);
    return ok;
}

RKString RKFile::CreateTempFileName(const char* path)
{
    assert(path != nullptr);
    // The file is created in the folder of path. mkstemp fills in the Xs with a unique name and
    // creates the file, which stays on disk, empty, after the descriptor is closed; the caller
    // must rename or remove it. Failure gives an empty name.
    std::string name = std::string(GetFolderName(path).c_str()) + "rkwsXXXXXX";
    const int fd = mkstemp(&name[0]);
    if (fd < 0)
        return RKString();
    close(fd);
    return RKString(name.c_str());
}

bool RKFile::CopyFile(const char* from, const char* to)
{
    assert(from != nullptr && to != nullptr);
    RKFile in;
    // The source must be a regular file.
    if (!in.OpenRegular(from, "rb"))
        return false;
    // A file copied onto itself (same path, a link, another name) is already there; replacing it
    // would break the link.
    struct stat src, dst;
    if (fstat(fileno(in.m_file), &src) == 0 && stat(to, &dst) == 0 && src.st_dev == dst.st_dev &&
        src.st_ino == dst.st_ino)
        return true;
    if (!RKFileReplacement::Replaceable(to))
        return false;
    RKFileReplacement out;
    if (!out.Begin(to))
        return false;
    char chunk[kCopyChunk];
    for (;;) {
        const int64_t n = in.Read(chunk, sizeof chunk);
        if (n > 0 && !out.Write(chunk, static_cast<size_t>(n)))
            return false;
        // A read shorter than a chunk means end of file or an error. A full last chunk costs one
        // more read returning 0.
        if (n < static_cast<int64_t>(sizeof chunk))
            break;
    }
    // A read error fails the copy; the target stays as it was.
    return !std::ferror(in.m_file) && out.Commit();
}
