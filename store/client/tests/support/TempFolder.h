// A fresh folder under /tmp for one test, removed with everything in it afterwards, and small
// whole-file helpers.
#ifndef RKWS_TESTS_TEMPFOLDER_H
#define RKWS_TESTS_TEMPFOLDER_H

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <stdlib.h>

class TempFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = "/tmp/rkws_test_XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(&pattern[0]));
        m_Dir = pattern;
    }
    void TearDown() override
    {
        namespace fs = std::filesystem;
        std::error_code ec;
        // Give back the permissions a test took away, so that everything can be removed.
        fs::permissions(m_Dir, fs::perms::owner_all, fs::perm_options::add, ec);
        for (auto it = fs::recursive_directory_iterator(m_Dir, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(m_Dir, ec);
    }

    std::string Path(const std::string& name) const { return m_Dir + "/" + name; }

    static void WriteFile(const std::string& path, const std::string& content)
    {
        std::ofstream(path, std::ios::binary) << content;
    }
    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::string m_Dir;
};

#endif
