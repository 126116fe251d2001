// Whole-file replacement on real files: the target holds its old content or the whole new one,
// never a part, and no temporary file stays behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "FileSizeLimit.h"
#include "NonRegularFiles.h"
#include "TempFolder.h"
#include "base/RKFileReplacement.h"

namespace {

namespace fs = std::filesystem;

class FileReplacementTest : public TempFolderTest {
protected:
    // The names in a folder, sorted.
    static std::vector<std::string> Names(const std::string& folder)
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::vector<std::string> Names() const { return Names(m_Dir); }

    static unsigned Mode(const std::string& path)
    {
        struct stat st {};
        return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }

    // The descriptor flags of the process's open descriptor of path; -1 when none is open.
    static int DescriptorFlags(const std::string& path)
    {
        for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
            std::error_code ec;
            if (fs::read_symlink(entry.path(), ec) == path)
                return fcntl(std::stoi(entry.path().filename().string()), F_GETFD);
        }
        return -1;
    }
};

TEST_F(FileReplacementTest, ReplacesTheWholeFileOrCreatesIt)
{
    const struct {
        const char* name;
        bool exists;
        std::string before;
        std::string after;
    } cases[] = {
        {"absent target", false, "", "new content"},
        {"longer old content", true, std::string(10000, 'o'), "short"},
        {"shorter old content", true, "old", std::string(70000, 'n')},
        {"empty new content", true, "old", ""},
        {"bytes of every value", true, "old", std::string("a\0b\xff\n", 5)},
    };
    for (const auto& c : cases) {
        const std::string target = Path("settings.xml");
        fs::remove(target);
        if (c.exists)
            testkit::WriteFile(target, c.before);
        EXPECT_TRUE(RKFileReplacement::ReplaceContents(target.c_str(), c.after.data(), c.after.size())) << c.name;
        EXPECT_EQ(c.after, testkit::ReadFile(target)) << c.name;
        EXPECT_EQ(0600u, Mode(target)) << c.name;
        EXPECT_EQ(std::vector<std::string>{"settings.xml"}, Names()) << c.name;
    }
}

// Until the commit the new content lies in a temporary file of its own beside the target, named
// after the target or with the given prefix, open close-on-exec.
TEST_F(FileReplacementTest, TheTargetKeepsItsOldContentUntilTheCommit)
{
    const struct {
        const char* prefix;
        std::string tempName;  // the temporary file's name without its six unique characters
    } cases[] = {{nullptr, "image.jpg.tmp"}, {"rkws", "rkws"}};
    for (const auto& c : cases) {
        const std::string target = Path("image.jpg");
        testkit::WriteFile(target, "old");
        RKFileReplacement file;
        ASSERT_TRUE(file.Begin(target.c_str(), c.prefix)) << c.tempName;
        const std::string temp = file.TempPath();
        EXPECT_EQ(m_Dir + "/", temp.substr(0, m_Dir.size() + 1)) << c.tempName;
        EXPECT_EQ(c.tempName.size() + 6, fs::path(temp).filename().string().size()) << c.tempName;
        EXPECT_EQ(c.tempName, fs::path(temp).filename().string().substr(0, c.tempName.size())) << c.tempName;
        EXPECT_EQ(0600u, Mode(temp)) << c.tempName;
        EXPECT_EQ(FD_CLOEXEC, DescriptorFlags(temp) & FD_CLOEXEC) << c.tempName;

        EXPECT_TRUE(file.Write("new ", 4)) << c.tempName;
        EXPECT_TRUE(file.Write("content", 7)) << c.tempName;
        EXPECT_EQ("old", testkit::ReadFile(target)) << c.tempName;
        EXPECT_TRUE(file.Commit()) << c.tempName;
        EXPECT_EQ("new content", testkit::ReadFile(target)) << c.tempName;
        EXPECT_EQ(std::vector<std::string>{"image.jpg"}, Names()) << c.tempName;
        EXPECT_EQ(-1, DescriptorFlags(temp)) << c.tempName;
        EXPECT_EQ("", file.TempPath()) << c.tempName;
    }
}

TEST_F(FileReplacementTest, ADroppedReplacementLeavesTheTargetAsItWas)
{
    const std::string target = Path("image.jpg");
    testkit::WriteFile(target, "old");
    {
        RKFileReplacement dropped;
        ASSERT_TRUE(dropped.Begin(target.c_str()));
        EXPECT_TRUE(dropped.Write("new", 3));
        dropped.Discard();
        EXPECT_FALSE(dropped.Commit());  // nothing begun any more
        ASSERT_TRUE(dropped.Begin(target.c_str(), "rkws"));
        EXPECT_TRUE(dropped.Write("newer", 5));
        // A second Begin drops the first replacement.
        const std::string first = dropped.TempPath();
        ASSERT_TRUE(dropped.Begin(target.c_str()));
        EXPECT_FALSE(fs::exists(first));
        EXPECT_TRUE(dropped.Write("newest", 6));
        EXPECT_EQ(2u, Names().size());
    }  // dropped when it goes
    EXPECT_EQ("old", testkit::ReadFile(target));
    EXPECT_EQ(std::vector<std::string>{"image.jpg"}, Names());

    RKFileReplacement never;
    EXPECT_FALSE(never.Write("x", 1));
    EXPECT_FALSE(never.Commit());
}

// A path that names no regular file (a folder, a FIFO) is not replaced, at once and on every file
// system, and the temporary file goes again.
TEST_F(FileReplacementTest, OnlyARegularFileOrNothingIsReplaced)
{
    const rktest::PrivateTmpfs tmpfs(Path("tmpfs"));
    for (const std::string& root : tmpfs.Roots(m_Dir)) {
        const std::vector<rktest::NonRegularFile> files = rktest::MakeNonRegularFiles(root);
        const std::vector<std::string> before = Names(root);
        for (const rktest::NonRegularFile& file : files) {
            bool replaced = true;
            EXPECT_TRUE(rktest::ReturnsInTime(
                [&] { replaced = RKFileReplacement::ReplaceContents(file.path.c_str(), "new", 3); }, files))
                << file.kind;
            EXPECT_FALSE(replaced) << file.kind;
            EXPECT_TRUE(file.StillThere()) << file.kind;
            EXPECT_EQ(before, Names(root)) << file.kind;
        }
    }
}

// A replacement whose content cannot be written whole (here the file-size limit, which holds for
// every user, root included) fails, leaves the target as it was and removes its temporary file;
// so does one whose temporary file cannot be made.
TEST_F(FileReplacementTest, AFailedReplacementLeavesTheTargetAsItWasAndNoTemporaryFile)
{
    const std::string target = Path("settings.xml");
    testkit::WriteFile(target, "old");
    const std::string big(4096, 'n');
    EXPECT_TRUE(rktest::HoldsUnderFileSizeLimit(64, [&] {
        const bool whole = RKFileReplacement::ReplaceContents(target.c_str(), big.data(), big.size());
        RKFileReplacement streamed;
        const bool begun = streamed.Begin(target.c_str(), "rkws");
        const bool written = streamed.Write(big.data(), 32) && streamed.Write(big.data(), big.size());
        const bool committed = streamed.Commit();
        return !whole && begun && !written && !committed;
    }));
    EXPECT_EQ("old", testkit::ReadFile(target));
    EXPECT_EQ(std::vector<std::string>{"settings.xml"}, Names());

    EXPECT_FALSE(RKFileReplacement::ReplaceContents(Path("missing/settings.xml").c_str(), "new", 3));
    EXPECT_EQ(std::vector<std::string>{"settings.xml"}, Names());
}

}  // namespace
