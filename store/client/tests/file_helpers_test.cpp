/*
 * Checks the RK_WS file helpers against real files in a fresh temporary folder: the md5sum digest
 * line, removal, copying, folder names, existence checks and folder creation. The expected digest
 * line comes from the system md5sum run as a child process. The actual one comes from
 * RK_WS_checkRKSWFmd5sum through DigestLine, which copies out the result and releases it on every
 * call. Folders and FIFOs are tested in each root that rktest::PrivateTmpfs offers, under a time
 * limit, so a call that blocks shows up as a failure rather than a hang.
 */
#include "RK_WS_Settings.h"

#include "ChildProcess.h"
#include "NonRegularFiles.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Path(name) and m_Dir, inherited from TempFolderTest, give the locations inside the test's folder
// that every test below uses.
class FileHelpersTest : public TempFolderTest {
protected:
    // What the md5sum program prints for path (run directly, without a shell).
    static std::string Md5sumOutput(const std::string& path)
    {
        testkit::ChildOptions md5sum;
        // The "--" ends md5sum's option parsing, so a path that begins with a dash is still read
        // as a file name.
        md5sum.args = {"--", path};
        md5sum.native = true;
        // A 60-second limit keeps a stuck md5sum from hanging the test run.
        testkit::ChildRun run = testkit::RunChild("md5sum", md5sum, std::chrono::seconds(60));
        // A non-zero exit or a timeout gives a fixed text that no real digest line equals, so a
        // broken md5sum fails the comparison instead of matching some partial output.
        return run.status == 0 && !run.timedOut ? run.out : "md5sum failed";
    }

    // Holds a copy of what one digest call returned, so the RK_WS_String can be released before
    // the test looks at the values.
    struct Digest {
        RK_WS_Status status;
        bool tagged;
        std::string text;
        uint32_t length;
    };
    static Digest DigestLine(const char* path)
    {
        RK_WS_String out{};
        Digest d;
        d.status = RK_WS_checkRKSWFmd5sum(path, &out);
        // Counts as tagged only when a type tag is present and says string; a null tag gives false
        // instead of a crash.
        d.tagged = out.typeTag && *out.typeTag == RK_WS_TAG_STRING;
        // "<null>" keeps a null text apart from an empty one, which the unreadable-file test
        // expects.
        d.text = out.text ? out.text : "<null>";
        d.length = out.length;
        // The release is checked after every call, including the null-path call, so the helper
        // must leave a releasable output even when it fails.
        EXPECT_EQ(RK_WS_OK, RK_WS_release(&out));
        return d;
    }
};

TEST_F(FileHelpersTest, DigestLineMatchesMd5sumForEmptyAndLargeFiles)
{
    const std::string empty = Path("empty.swf");
    testkit::WriteFile(empty, "");
    std::string big;
    // Appends one byte per step until the size reaches 3 * 1024 * 1024 + 12345 = 3158073 bytes.
    // That is an odd count, so it is no whole number of any power-of-two block. Each byte is the
    // top 8 bits of a 32-bit product, so the content keeps changing along the file.
    for (unsigned i = 0; big.size() < 3 * 1024 * 1024 + 12345; ++i)
        big += static_cast<char>((i * 2654435761u) >> 24);
    const std::string large = Path("movie.swf");
    testkit::WriteFile(large, big);

    // Each result must be md5sum's whole output (digest, two spaces, path, newline), and length
    // must count exactly the bytes of that text.
    for (const std::string& path : {empty, large}) {
        const Digest d = DigestLine(path.c_str());
        EXPECT_EQ(RK_WS_OK, d.status);
        EXPECT_TRUE(d.tagged);
        EXPECT_EQ(Md5sumOutput(path), d.text) << path;
        EXPECT_EQ(d.text.size(), d.length);
    }
    // Also pins the empty file's line as a literal, so a faulty md5sum on the test machine cannot
    // hide a faulty helper.
    EXPECT_EQ("d41d8cd98f00b204e9800998ecf8427e  " + empty + "\n", DigestLine(empty.c_str()).text);
}

TEST_F(FileHelpersTest, DigestPathWithShellCharactersNamesOneFile)
{
    // Relative paths from inside the temp folder: a shell would leave "pwned" there.
    const fs::path cwd = fs::current_path();
    // A relative name is resolved in the temp folder. The old directory is restored before any
    // ASSERT runs, so an early return cannot leave the process working inside the temp folder.
    fs::current_path(m_Dir);
    // The name holds a semicolon, $(), backticks, a pipe, &, a redirect, glob characters and both
    // quote kinds. Any shell that parsed it would run "touch pwned" in the current folder.
    const std::string odd = "my movie; touch pwned $(touch pwned) `touch pwned` | & > * ? ' \".swf";
    testkit::WriteFile(odd, "flash bytes");
    const Digest d = DigestLine(odd.c_str());
    const std::string expected = Md5sumOutput(odd);
    const std::string empty = "./a b.swf";
    testkit::WriteFile(empty, "");
    const Digest relative = DigestLine(empty.c_str());
    const std::string expectedRelative = Md5sumOutput(empty);
    fs::current_path(cwd);

    EXPECT_EQ(RK_WS_OK, d.status);
    EXPECT_EQ(expected, d.text);
    // A name of n bytes gives a line of 32 + 2 + n + 1 bytes. This is an ASSERT because substr(32)
    // below would throw on a shorter text.
    ASSERT_EQ(32 + 2 + odd.size() + 1, d.text.size());
    EXPECT_EQ("  " + odd + "\n", d.text.substr(32));
    // pwned is looked for both in the temp folder, where the relative calls ran, and in the
    // original working directory.
    EXPECT_FALSE(fs::exists(Path("pwned")));
    EXPECT_FALSE(fs::exists(cwd / "pwned"));

    // The path is printed exactly as given.
    EXPECT_EQ(expectedRelative, relative.text);
    // The "./" prefix and the space come back unchanged, so the helper does not normalise the path
    // it prints.
    EXPECT_EQ("d41d8cd98f00b204e9800998ecf8427e  ./a b.swf\n", relative.text);
}

TEST_F(FileHelpersTest, DigestOfWhatCannotBeReadIsEmptyWithSuccess)
{
    // Both a missing file and a folder count as unreadable. Each must give success with a tagged,
    // empty text of length 0, not an error status.
    for (const std::string& path : {Path("absent.swf"), m_Dir}) {
        const Digest d = DigestLine(path.c_str());
        EXPECT_EQ(RK_WS_OK, d.status) << path;
        EXPECT_TRUE(d.tagged) << path;
        EXPECT_EQ("", d.text) << path;
        EXPECT_EQ(0u, d.length) << path;
    }
    // Only a null path is rejected. Even then the output carries its string tag, so the release in
    // DigestLine still works.
    const Digest none = DigestLine(nullptr);
    EXPECT_EQ(RK_WS_ERR_INVALID_PARAMETER, none.status);
    EXPECT_TRUE(none.tagged);
}

TEST_F(FileHelpersTest, RemoveFileReportsWhatItCouldNotDelete)
{
    const std::string file = Path("settings.xml");
    testkit::WriteFile(file, "x");
    EXPECT_EQ(RK_WS_OK, RK_WS_removeFile(file.c_str()));
    EXPECT_FALSE(fs::exists(file));
    // Removing something that is not there counts as done. This holds for a missing file, a
    // missing folder, and a path below a regular file.
    EXPECT_EQ(RK_WS_OK, RK_WS_removeFile(file.c_str()));                  // absent
    EXPECT_EQ(RK_WS_OK, RK_WS_removeFile(Path("no/such/file").c_str()));  // absent folder
    EXPECT_EQ(RK_WS_OK, RK_WS_removeFile((file + "/below").c_str()));     // below a non-folder

    // A file that cannot be read is still removed.
    testkit::WriteFile(file, "x");
    // Mode 0 takes every permission off the file. Unlinking depends on the folder's write
    // permission, not the file's, so the removal still succeeds.
    chmod(file.c_str(), 0);
    EXPECT_EQ(RK_WS_OK, RK_WS_removeFile(file.c_str()));
    EXPECT_FALSE(fs::exists(file));

    // A folder with content cannot be deleted (whoever runs the test).
    fs::create_directory(Path("full"));
    testkit::WriteFile(Path("full/inside"), "x");
    // A folder that still has an entry is not deleted, and its content stays in place.
    EXPECT_EQ(RK_WS_ERR_FILE, RK_WS_removeFile(Path("full").c_str()));
    EXPECT_TRUE(fs::exists(Path("full/inside")));

    // A null path is a parameter error, unlike an absent one.
    EXPECT_EQ(RK_WS_ERR_INVALID_PARAMETER, RK_WS_removeFile(nullptr));
}

// A deletion that fails is a file error and leaves the entry: a folder that is not empty fails for
// every user (root included); a read-only folder stops every user but root.
TEST_F(FileHelpersTest, RemoveFileThatCannotBeDeletedFails)
{
    fs::create_directory(Path("full"));
    testkit::WriteFile(Path("full/file"), "x");
    EXPECT_EQ(RK_WS_ERR_FILE, RK_WS_removeFile(Path("full").c_str()));
    EXPECT_TRUE(fs::exists(Path("full/file")));

    fs::create_directory(Path("ro"));
    testkit::WriteFile(Path("ro/file"), "x");
    // 0555 removes write permission from the folder, so its entries cannot be unlinked.
    chmod(Path("ro").c_str(), 0555);
    // Root ignores the folder's write permission, so the read-only case is checked only for other
    // users.
    if (geteuid() != 0) {
        EXPECT_EQ(RK_WS_ERR_FILE, RK_WS_removeFile(Path("ro/file").c_str()));
        EXPECT_TRUE(fs::exists(Path("ro/file")));
    }
}

TEST_F(FileHelpersTest, CopyFileReplacesTheTarget)
{
    testkit::WriteFile(Path("from"), "new content");
    testkit::WriteFile(Path("to"), "old content that is longer");
    // The target's old content is longer than the new one. Reading back exactly "new content"
    // shows that no tail of the old bytes is left.
    EXPECT_EQ(RK_WS_OK, RK_WS_copyFile(Path("from").c_str(), Path("to").c_str()));
    EXPECT_EQ("new content", testkit::ReadFile(Path("to")));
    // Unlike removal, a missing source or a missing target folder is a file error.
    EXPECT_EQ(RK_WS_ERR_FILE, RK_WS_copyFile(Path("absent").c_str(), Path("to2").c_str()));
    EXPECT_EQ(RK_WS_ERR_FILE, RK_WS_copyFile(Path("from").c_str(), Path("no/folder/to").c_str()));
    EXPECT_EQ(RK_WS_ERR_INVALID_PARAMETER, RK_WS_copyFile(nullptr, Path("to").c_str()));
    EXPECT_EQ(RK_WS_ERR_INVALID_PARAMETER, RK_WS_copyFile(Path("from").c_str(), nullptr));
}

// The copy is a new file that replaces the target whole: it never writes through a link there
// (dangling or not), and it has the mode of a settings file whatever stood there before.
TEST_F(FileHelpersTest, CopyFileMakesTheTargetNewNeverThroughALink)
{
    testkit::WriteFile(Path("from"), "token and device id");
    testkit::WriteFile(Path("other"), "another file");
    // Each case puts something different where the copy will land, before the copy runs.
    const struct {
        const char* kind;
        std::function<void(const std::string& to)> make;
    } cases[] = {
        {"nothing", [](const std::string&) {}},
        {"a dangling link", [&](const std::string& to) { ASSERT_EQ(0, symlink(Path("pointed").c_str(), to.c_str())); }},
        {"a link to another file",
            [&](const std::string& to) { ASSERT_EQ(0, symlink(Path("other").c_str(), to.c_str())); }},
        {"a file anyone may read",
            [&](const std::string& to) {
                testkit::WriteFile(to, "old content that is longer");
                ASSERT_EQ(0, chmod(to.c_str(), 0644));
            }},
    };
    int i = 0;
    for (const auto& c : cases) {
        // Gives each case a fresh target, to0 to to3, so the cases cannot affect one another.
        const std::string to = Path("to" + std::to_string(i++));
        c.make(to);
        EXPECT_EQ(RK_WS_OK, RK_WS_copyFile(Path("from").c_str(), to.c_str())) << c.kind;
        struct stat st {};
        ASSERT_EQ(0, lstat(to.c_str(), &st)) << c.kind;
        EXPECT_TRUE(S_ISREG(st.st_mode)) << c.kind << ": a file, not a link";
        // The mode must be 0600 every time, including the case that had a 0644 file in place
        // first.
        EXPECT_EQ(0600u, st.st_mode & 07777) << c.kind;
        EXPECT_EQ("token and device id", testkit::ReadFile(to)) << c.kind;
        // symlink_status also sees a dangling link, so this fails if anything at all was made at
        // the place the dangling link pointed to.
        EXPECT_FALSE(fs::exists(fs::symlink_status(Path("pointed"))))
            << c.kind << ": nothing made where a link pointed";
        // The file the second link pointed to keeps its content, so the copy did not follow the
        // link.
        EXPECT_EQ("another file", testkit::ReadFile(Path("other"))) << c.kind;
    }
    // After all cases, the folder holds only the two sources and four targets. No temporary file
    // and no "pointed" entry may be left behind.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(m_Dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"from", "other", "to0", "to1", "to2", "to3"}), names) << "no temporary file";
}

// A folder or a FIFO where a whole file is read or replaced answers the same on every file system
// and at once: no copy from or onto it, no digest line of it; a FIFO exists without a writer.
TEST_F(FileHelpersTest, PathsThatNameNoRegularFileAnswerTheSameOnEveryFileSystem)
{
    // Roots(m_Dir) gives the folders to test in, and the loop repeats every check in each one.
    const rktest::PrivateTmpfs tmpfs(Path("tmpfs"));
    for (const std::string& root : tmpfs.Roots(m_Dir)) {
        const std::vector<rktest::NonRegularFile> files = rktest::MakeNonRegularFiles(root);
        const std::string plain = root + "/plain.xml", copy = root + "/copy.xml";
        testkit::WriteFile(plain, "content");
        for (const rktest::NonRegularFile& file : files) {
            RK_WS_Status from = RK_WS_OK, onto = RK_WS_OK;
            Digest digest{};
            bool exists = false;
            // All four calls run inside rktest::ReturnsInTime. A call that blocks, as opening a
            // FIFO that has no writer can, fails this expectation instead of hanging the test.
            EXPECT_TRUE(rktest::ReturnsInTime(
                [&] {
                    from = RK_WS_copyFile(file.path.c_str(), copy.c_str());
                    onto = RK_WS_copyFile(plain.c_str(), file.path.c_str());
                    digest = DigestLine(file.path.c_str());
                    // The status is not checked here, only the flag it writes.
                    RK_WS_fileExist(file.path.c_str(), &exists);
                },
                files))
                << file.kind;
            EXPECT_EQ(RK_WS_ERR_FILE, from) << file.kind;
            EXPECT_EQ(RK_WS_ERR_FILE, onto) << file.kind;
            // A non-regular path is treated as unreadable: success with an empty line, as for a
            // missing file.
            EXPECT_EQ(RK_WS_OK, digest.status) << file.kind;
            EXPECT_EQ("", digest.text) << file.kind;
            // fileExist reports any entry, not only regular files, so both folders and FIFOs count
            // as existing.
            EXPECT_TRUE(exists) << file.kind;
            EXPECT_TRUE(file.StillThere()) << file.kind;
            // A failed copy from a non-regular source must not leave copy.xml behind.
            EXPECT_FALSE(fs::exists(copy)) << file.kind;
        }
    }
}

TEST_F(FileHelpersTest, FolderNameOfPaths)
{
    const struct {
        const char* path;
        const char* folder;
    } cases[] = {{"movie.swf", "movie.swf/"}, {"/mnt/app/movie.swf", "/mnt/app/"}, {"", "./"}, {"/x", "/"}};
    for (const auto& c : cases) {
        RK_WS_String out{};
        EXPECT_EQ(RK_WS_OK, RK_WS_getFolderName(c.path, &out));
        ASSERT_NE(nullptr, out.typeTag);
        EXPECT_EQ(RK_WS_TAG_STRING, *out.typeTag);
        EXPECT_STREQ(c.folder, out.text);
        // length counts the bytes of the text without the terminating NUL.
        EXPECT_EQ(strlen(c.folder), out.length);
        RK_WS_release(&out);
    }
    RK_WS_String out{};
    // A null path fails, but the output still gets a type tag, so the release below has something
    // valid to act on.
    EXPECT_EQ(RK_WS_ERR_INVALID_PARAMETER, RK_WS_getFolderName(nullptr, &out));
    EXPECT_NE(nullptr, out.typeTag);
    RK_WS_release(&out);
}

TEST_F(FileHelpersTest, ExistenceAndFolderCreation)
{
    testkit::WriteFile(Path("file"), "x");
    struct {
        std::string path;
        bool file;
        bool folder;
    } cases[] = {{Path("file"), true, false}, {m_Dir, true, true}, {Path("absent"), false, false}};
    for (const auto& c : cases) {
        // Each flag starts at the opposite of the expected answer, so the check only passes if the
        // call actually wrote it.
        bool exists = !c.file;
        EXPECT_EQ(RK_WS_OK, RK_WS_fileExist(c.path.c_str(), &exists));
        EXPECT_EQ(c.file, exists) << c.path;
        exists = !c.folder;
        EXPECT_EQ(RK_WS_OK, RK_WS_folderExist(c.path.c_str(), &exists));
        EXPECT_EQ(c.folder, exists) << c.path;
    }

    // The trailing slash is accepted, and all three missing levels are created in one call.
    EXPECT_EQ(RK_WS_OK, RK_WS_createFolder(Path("a/b/c/").c_str()));
    EXPECT_TRUE(fs::is_directory(Path("a/b/c")));
    // A path below a regular file cannot become a folder, so this is a file error.
    EXPECT_EQ(RK_WS_ERR_FILE, RK_WS_createFolder(Path("file/sub").c_str()));

    bool exists = false;
    EXPECT_EQ(RK_WS_ERR_INVALID_PARAMETER, RK_WS_fileExist(nullptr, &exists));
    EXPECT_EQ(RK_WS_ERR_INVALID_PARAMETER, RK_WS_folderExist(nullptr, &exists));
    // A null output pointer is rejected like a null path.
    EXPECT_EQ(RK_WS_ERR_INVALID_PARAMETER, RK_WS_fileExist(Path("file").c_str(), nullptr));
    EXPECT_EQ(RK_WS_ERR_INVALID_PARAMETER, RK_WS_createFolder(nullptr));
}

}  // namespace
