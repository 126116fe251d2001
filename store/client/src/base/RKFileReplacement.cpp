/*
 * Carries one replacement from Begin through any number of Write calls to Commit or Discard,
 * keeping the target path, the temporary path, its descriptor and a failure flag that stays set. A
 * failed Write marks the replacement so that Commit refuses it. Commit and the destructor both end
 * in Discard, which removes whatever temporary file is still named.
 */
#include "base/RKFileReplacement.h"

#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

RKFileReplacement::~RKFileReplacement()
{
    Discard();
}

bool RKFileReplacement::Begin(const char* target, const char* tempPrefix)
{
    assert(target != nullptr && (tempPrefix == nullptr || std::strchr(tempPrefix, '/') == nullptr));
    // Dropping an earlier replacement first means a second Begin never leaks its descriptor or its
    // temporary file.
    Discard();
    // The temporary file lies in the target's own folder, so that the rename stays on one file
    // system and replaces the target in one step.
    const char* slash = std::strrchr(target, '/');
    const size_t folder = slash != nullptr ? static_cast<size_t>(slash - target + 1) : 0;
    std::string temp(target, folder);
    // For target "conf/a.ini" and no prefix the template is "conf/a.ini.tmpXXXXXX"; mkostemp
    // replaces the six X in place.
    temp += tempPrefix != nullptr ? std::string(tempPrefix) : std::string(target + folder) + ".tmp";
    temp += "XXXXXX";
    const int fd = mkostemp(&temp[0], O_CLOEXEC);
    if (fd < 0)
        return false;
    m_Target = target;
    m_Temp = temp;
    m_Fd = fd;
    m_Failed = false;
    return true;
}

bool RKFileReplacement::Write(const void* data, size_t n)
{
    if (m_Fd < 0 || m_Failed)
        return false;
    const char* bytes = static_cast<const char*>(data);
    while (n > 0) {
        const ssize_t written = write(m_Fd, bytes, n);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            m_Failed = true;
            return false;
        }
        bytes += written;
        n -= static_cast<size_t>(written);
    }
    return true;
}

bool RKFileReplacement::Commit()
{
    if (m_Fd < 0)
        return false;
    bool ok = !m_Failed && fsync(m_Fd) == 0;
    // close runs even after a failed write or fsync, so the descriptor is always released, and a
    // failed close also fails the commit.
    ok = close(m_Fd) == 0 && ok;
    m_Fd = -1;
    ok = ok && Replaceable(m_Target.c_str()) && std::rename(m_Temp.c_str(), m_Target.c_str()) == 0;
    // Clearing the temporary path after a successful rename keeps the following Discard from
    // unlinking the file that now sits at the target.
    if (ok)
        m_Temp.clear();
    Discard();
    return ok;
}

void RKFileReplacement::Discard()
{
    if (m_Fd >= 0)
        close(m_Fd);
    if (!m_Temp.empty())
        unlink(m_Temp.c_str());
    m_Fd = -1;
    m_Failed = false;
    m_Target.clear();
    m_Temp.clear();
}

bool RKFileReplacement::Replaceable(const char* target)
{
    struct stat st;
    return stat(target, &st) == 0 ? S_ISREG(st.st_mode) : errno == ENOENT;
}

bool RKFileReplacement::ReplaceContents(const char* target, const void* data, size_t n)
{
    RKFileReplacement file;
    return file.Begin(target) && file.Write(data, n) && file.Commit();
}
