// A fresh folder for one test (standinkit::TempFolder, under TMPDIR), removed with everything in
// it afterwards, and small whole-file helpers.
#ifndef RKWS_TESTS_TEMPFOLDER_H
#define RKWS_TESTS_TEMPFOLDER_H

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "TempFiles.h"

class TempFolderTest : public ::testing::Test {
protected:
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

    standinkit::TempFolder m_Folder{"rkws_test"};
    std::string m_Dir = m_Folder.Path();
};

#endif
