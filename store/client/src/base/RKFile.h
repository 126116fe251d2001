// RKFile: a standard-library file stream and static file and folder helpers.
#ifndef RK_FILE_H
#define RK_FILE_H

#include <cstdint>
#include <cstdio>

#include "base/RKString.h"

class RKFile {
public:
    static const char PATH_SEPERATOR;  // frozen: exported name ('/')

    RKFile() = default;
    ~RKFile();
    RKFile(const RKFile&) = delete;
    RKFile& operator=(const RKFile&) = delete;

    // Closes an open stream first, then opens path with the standard library's mode text.
    bool Open(const char* path, const char* mode);
    // The same for a whole file's content, with "rb" to read it or "wb" to replace it: only a
    // regular file is opened (or, to write, created when absent), whatever the file system; see
    // OpenRegularFile.
    bool OpenRegular(const char* path, const char* mode);
    void Close();
    bool IsOpen() const { return m_file != nullptr; }

    // Reads until count bytes arrived, the end of the file, or an error other than an interrupted
    // call; returns the bytes read.
    int64_t Read(void* buf, int64_t count);
    // Writes until count bytes went out or an error other than an interrupted call; returns the bytes
    // written.
    int64_t Write(const void* buf, int64_t count);
    bool Flush();
    bool Seek(int64_t offset, int whence);
    int64_t Position() const;  // -1 when closed
    int64_t GetSize() const;   // 0 when closed; the position is kept

    static int64_t GetSize(const char* path);  // 0 when the file cannot be opened
    // Can be opened for reading (a folder can); a FIFO is not waited on.
    static bool Exist(const char* path);
    // Opens path with the open(2) flags O_RDONLY, or O_WRONLY (with O_CREAT: created when absent,
    // mode 0666 less the umask), only when it names a regular file (after symbolic links): a folder
    // (errno EISDIR), a FIFO, a device or a socket is refused at once, without waiting for a peer
    // or reading or writing it. Writing empties the file once it is known to be regular. The
    // descriptor (close-on-exec, blocking) or -1.
    static int OpenRegularFile(const char* path, int flags);
    static bool Remove(const char* path);
    static bool Rename(const char* oldPath, const char* newPath);
    static bool FolderExist(const char* path);
    // Creates path and its missing parents (mode 0755). False when a part of it exists but is not a
    // directory, or a creation fails.
    static bool CreateFolder(const char* path);
    // The path up to and including its last '/'; a path without '/' is a folder itself: path + "/",
    // or "./" for the empty path.
    static RKString GetFolderName(const char* path);
    // The part after the last '/', or the whole path.
    static RKString GetFileName(const char* path);
    // Deletes the entries of one folder that match a pattern with '?' or '*' in its file-name part.
    // False when the folder cannot be read or a deletion fails.
    static bool RemoveWithWildcard(const char* pattern);
    // Creates an empty, uniquely named file "rkwsXXXXXX" in GetFolderName(path) and returns its path
    // (the empty text when it cannot be created).
    static RKString CreateTempFileName(const char* path);
    // Copies from to to: the copy is made as a new file beside to and replaces it whole
    // (RKFileReplacement), so that to is never written through a symbolic link (a dangling one
    // included) and the copy has the mode of a settings file (0600). False when from names no
    // regular file or cannot be read, to names something other than a regular file or nothing, or
    // the copy cannot be written in full; to then stays as it was.
    static bool CopyFile(const char* from, const char* to);

private:
    FILE* m_file = nullptr;
};

#endif
