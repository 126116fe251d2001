// A fresh folder under /tmp, removed with everything in it when the object goes.
#ifndef REELIUM_TEMP_DIR_H
#define REELIUM_TEMP_DIR_H

#include <stdlib.h>

#include <filesystem>
#include <string>

class TempDir {
public:
    TempDir()
    {
        std::string pattern = "/tmp/reelium_test_XXXXXX";
        if (mkdtemp(&pattern[0]) != nullptr)
            m_Path = pattern;
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_Path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_Path; }
    std::string Path(const std::string& name) const { return m_Path + "/" + name; }

private:
    std::string m_Path;
};

#endif  // REELIUM_TEMP_DIR_H
