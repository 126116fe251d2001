// A fresh folder for one test (testkit::TempFolder, under TMPDIR), removed with everything in
// it afterwards; whole files as text come from the kit (testkit::ReadFile, testkit::WriteFile).
#ifndef RKWS_TESTS_TEMPFOLDER_H
#define RKWS_TESTS_TEMPFOLDER_H

#include <gtest/gtest.h>

#include <string>

#include "FileText.h"
#include "TempFiles.h"

class TempFolderTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return m_Dir + "/" + name; }

    testkit::TempFolder m_Folder{"rkws_test"};
    std::string m_Dir = m_Folder.Path();
};

#endif
