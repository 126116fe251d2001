/*
 * Opens the folder of one of the plug-in's files and keeps the file's own name, refusing a folder
 * that is a link or has another owner.
 */
#include "DIAMOFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace diamo {

FileFolder::FileFolder(const char* path)
{
    std::string full = FilePath(path);
    // "/tmp/DIAMO/resume_file.dat" splits into the folder "/tmp/DIAMO" and the name
    // "resume_file.dat", after FileRoot's prefix.
    size_t slash = full.rfind('/');
    name_ = full.substr(slash + 1);
    full.resize(slash);
    fd_ = ::open(full.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd_ < 0) {
        error_ = errno;
        return;
    }
    struct stat st;
    if (::fstat(fd_, &st) != 0 || (st.st_uid != ::geteuid() && st.st_uid != 0)) {
        error_ = EACCES;
        ::close(fd_);
        fd_ = -1;
    }
}

FileFolder::~FileFolder()
{
    if (fd_ >= 0)
        ::close(fd_);
}

}  // namespace diamo
