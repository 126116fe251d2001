// scripts/check-install on trees staged from this build: the tree as staged passes; a tree in which
// one deliverable is replaced by a library that needs a library no image provides (another version
// of one it provides too), or that carries a soname where none belongs (or none where one belongs),
// fails with that one problem, named with the file.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "TempFiles.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

struct Case {
    const char* name;
    const char* deliverable;  // the staged file replaced, or null
    const char* replacement;
    std::string problem;  // what the check reports, or empty when it passes
};

const Case kCases[] = {
    {"AsStaged", nullptr, nullptr, ""},
    {"APlugInNeedingADebianLibraryNoImageProvides", "lib/libreelium_plugin.so", NEEDS_OUTSIDE,
        "lib/libreelium_plugin.so needs " OUTSIDE_SONAME ": neither staged, a device platform library nor a system "
        "library of the image"},
    {"APlugInNeedingAStandIn", "lib/libdiamo_plugin.so", NEEDS_STANDIN,
        "lib/libdiamo_plugin.so needs libIAEKernel.so: neither staged"},
    {"APlugInWithASoname", "lib/libdiamo_plugin.so", WITH_SONAME,
        "lib/libdiamo_plugin.so: carries the soname libinstall_with_soname.so, but it is opened by path"},
    {"ALibraryOthersNeedWithoutASoname", "lib/libwv_crypto.so", WITHOUT_SONAME,
        "lib/libwv_crypto.so: carries no soname; others need it as libwv_crypto.so"},
    {"APlugInNeedingAnotherOpenSsl", "lib/libreelium_plugin.so", NEEDS_LIBSSL_SO_1_1,
        "lib/libreelium_plugin.so needs libssl.so.1.1: neither staged, a device platform library nor a system "
        "library of the image (it has libssl.so.3)"},
    {"APlugInNeedingAnotherDirectFb", "lib/libdiamo_plugin.so", NEEDS_LIBDIRECTFB_1_2_SO_0,
        "lib/libdiamo_plugin.so needs libdirectfb-1.2.so.0: neither staged, a device platform library nor a system "
        "library of the image (it has libdirectfb-1.7.so.7)"},
};

// A case is shown by its name.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

testkit::ChildRun RunTool(const std::string& program, std::vector<std::string> args)
{
    testkit::ChildOptions options;
    options.args = std::move(args);
    options.native = true;
    return testkit::RunChild(program, options, 300s);
}

class CheckInstallTest : public ::testing::TestWithParam<Case> {};

TEST_P(CheckInstallTest, ChecksTheStagedTree)
{
    const Case& c = GetParam();
    testkit::TempFolder image("check-install-test");
    const testkit::ChildRun staged = RunTool(CMAKE_PROGRAM, {"--install", BUILD_DIR, "--prefix", image.Path()});
    ASSERT_EQ(staged.status, 0) << staged.out << staged.err;
    if (c.deliverable != nullptr)
        fs::copy_file(c.replacement, image.Path(c.deliverable), fs::copy_options::overwrite_existing);

    const testkit::ChildRun check = RunTool("/bin/bash", {CHECK_INSTALL, BUILD_DIR, image.Path()});
    if (c.problem.empty()) {
        EXPECT_EQ(check.status, 0) << check.err;
        EXPECT_NE(check.out.find("the 9 deliverables staged as expected"), std::string::npos) << check.out;
        return;
    }
    EXPECT_EQ(check.status, 1) << check.out;
    EXPECT_NE(check.err.find(c.problem), std::string::npos) << check.err;
    EXPECT_NE(check.err.find(": 1 problem(s) in the staged tree"), std::string::npos) << check.err;
}

INSTANTIATE_TEST_SUITE_P(Trees, CheckInstallTest, ::testing::ValuesIn(kCases),
    [](const ::testing::TestParamInfo<Case>& row) { return std::string(row.param.name); });

}  // namespace
