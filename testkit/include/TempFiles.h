// Temporary folders and files for tests, fuzz targets, benchmarks and test-side helpers. They are
// made under TMPDIR (or /tmp when it is unset or empty), so that a run can give them a folder of
// their own and see that nothing is left in it.
#ifndef TESTKIT_TEMP_FILES_H
#define TESTKIT_TEMP_FILES_H

#include <stdlib.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace testkit {

// The folder temporary folders and files go in: TMPDIR, or /tmp.
inline std::string TempRoot()
{
    const char* root = std::getenv("TMPDIR");
    return root != nullptr && *root != '\0' ? root : "/tmp";
}

// Removes path with everything in it, first giving back the owner's permissions that a test took
// away, so that all of it can go. Errors are ignored.
inline void RemoveAll(const std::filesystem::path& path)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path, ec)))
        return;
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add | fs::perm_options::nofollow, ec);
    for (auto it = fs::recursive_directory_iterator(path, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (!it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path, ec);
}

// A fresh folder "<TempRoot()>/<prefix>.XXXXXX", removed with everything in it (RemoveAll) when
// the object goes. Throws std::system_error when it cannot be made.
class TempFolder {
public:
    explicit TempFolder(const std::string& prefix = "test")
    {
        std::string pattern = TempRoot() + "/" + prefix + ".XXXXXX";
        if (::mkdtemp(&pattern[0]) == nullptr)
            throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
        path_ = pattern;
    }
    ~TempFolder() { RemoveAll(path_); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return path_; }
    // A name inside the folder.
    std::string Path(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// A fresh file "<TempRoot()>/<prefix>.XXXXXX", opened for reading and writing (mode 0600): its
// descriptor and path. The caller closes and removes it. Throws std::system_error when it cannot be
// made.
struct TempFile {
    int fd;
    std::string path;
};

inline TempFile MakeTempFile(const std::string& prefix)
{
    std::string pattern = TempRoot() + "/" + prefix + ".XXXXXX";
    int fd = ::mkstemp(&pattern[0]);
    if (fd < 0)
        throw std::system_error(errno, std::generic_category(), "mkstemp " + pattern);
    return {fd, pattern};
}

}  // namespace testkit

#endif  // TESTKIT_TEMP_FILES_H
