/*
 * Exercises the RKFile helpers against a real temporary folder: path splitting, folder creation,
 * wildcard removal, copying, stream reads and writes, rename and remove, and temp-file naming. The
 * RKFileTest fixture holds a TempFolder and builds every path under it through Path. Write and
 * Read go through the testkit helpers. Entries lists what is left in the folder, so a test can
 * check exactly which names survived. Name splitting needs no folder and runs as a plain test over
 * a table of cases.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <dirent.h>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "FileText.h"
#include "TempFiles.h"
#include "base/RKFile.h"

namespace {

class RKFileTest : public testing::Test {
protected:
    // m_dir already ends with a slash, so a name joins straight on, and a name may itself hold
    // subfolders such as "a/b/".
    std::string Path(const std::string& name) const { return m_dir + name; }

    void Write(const std::string& name, const std::string& content) const { testkit::WriteFile(Path(name), content); }

    std::string Read(const std::string& name) const { return testkit::ReadFile(Path(name)); }

    // The names come back as a sorted set, so comparisons do not depend on the order readdir
    // returns them in. If the folder cannot be opened, the loop never runs and the set is empty.
    std::set<std::string> Entries() const
    {
        std::set<std::string> names;
        DIR* dir = opendir(m_dir.c_str());
        // The condition folds the null check into the loop, so readdir is only ever called on an
        // open directory.
        while (const dirent* e = dir ? readdir(dir) : nullptr) {
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.insert(e->d_name);
        }
        if (dir)
            closedir(dir);
        return names;
    }

    // m_folder is declared before m_dir, so it is constructed first; m_dir reads its path in its
    // own initializer, and swapping the two declarations would read a folder not yet constructed.
    testkit::TempFolder m_folder{"rkfile"};
    std::string m_dir = m_folder.Path() + "/";
};

// Each row is one path with the folder part and the file part RKFile must split it into; the
// folder part keeps its trailing separator.
struct NameCase {
    const char* path;
    const char* folder;
    const char* file;
};

// A path with no separator comes back both as the folder (with "/" appended) and as the file name.
// The empty path gives "./" and an empty name, and a trailing separator leaves the file name
// empty.
const NameCase kNameCases[] = {
    {"abc", "abc/", "abc"},
    {"", "./", ""},
    {"/x", "/", "x"},
    {"a/b/c.xml", "a/b/", "c.xml"},
    {"a/b/", "a/b/", ""},
    {"./f", "./", "f"},
};

TEST(RKFileNames, FolderAndFileName)
{
    EXPECT_EQ('/', RKFile::PATH_SEPERATOR);
    for (const NameCase& c : kNameCases) {
        // The path is streamed on failure so the failing row shows in the output.
        EXPECT_STREQ(c.folder, RKFile::GetFolderName(c.path).c_str()) << c.path;
        EXPECT_STREQ(c.file, RKFile::GetFileName(c.path).c_str()) << c.path;
    }
}

// CreateFolder creates missing parents, accepts a path with or without a trailing slash, and
// returns true when the folder already exists.
TEST_F(RKFileTest, CreateFolderMakesParents)
{
    EXPECT_TRUE(RKFile::CreateFolder(Path("a/b/").c_str()));
    EXPECT_TRUE(RKFile::FolderExist(Path("a").c_str()));
    EXPECT_TRUE(RKFile::FolderExist(Path("a/b").c_str()));
    EXPECT_TRUE(RKFile::CreateFolder(Path("a/b").c_str()));  // exists already
    EXPECT_TRUE(RKFile::CreateFolder(Path("a/c/d").c_str()));
    EXPECT_TRUE(RKFile::FolderExist(Path("a/c/d").c_str()));
    struct stat st;
    ASSERT_EQ(0, stat(Path("a/c").c_str(), &st));
    // umask can only be read by setting it, so it is set to 0 and restored at once. The expected
    // mode is 0755 with the mask bits cleared: under mask 022 it stays 0755, under 077 it becomes
    // 0700.
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(0755u & ~mask, st.st_mode & 0777u);
}

TEST_F(RKFileTest, CreateFolderFailsOnPlainFiles)
{
    Write("plain", "x");
    // The plain file sits on each path either as the last part or as a parent, and every form must
    // fail. The empty path fails too, and the file's content must stay "x".
    const std::string cases[] = {Path("plain"), Path("plain/"), Path("plain/sub"), Path("plain/sub/")};
    for (const std::string& path : cases)
        EXPECT_FALSE(RKFile::CreateFolder(path.c_str())) << path;
    EXPECT_FALSE(RKFile::CreateFolder(""));
    EXPECT_EQ("x", Read("plain"));
}

TEST_F(RKFileTest, RemoveWithWildcard)
{
    // ".hidden.tmp" tests that "*" also matches a leading dot. "c1.tmpx" survives "*.tmp" because
    // the pattern must match the whole name, and is then taken by "c?.tmp?".
    for (const char* name : {"a.tmp", "b.tmp", ".hidden.tmp", "keep.xml", "c1.tmpx"})
        Write(name, "x");
    EXPECT_TRUE(RKFile::RemoveWithWildcard(Path("*.tmp").c_str()));
    EXPECT_EQ((std::set<std::string>{"keep.xml", "c1.tmpx"}), Entries());  // "*" matches a leading dot
    EXPECT_TRUE(RKFile::RemoveWithWildcard(Path("c?.tmp?").c_str()));
    EXPECT_EQ((std::set<std::string>{"keep.xml"}), Entries());
    EXPECT_TRUE(RKFile::RemoveWithWildcard(Path("*.none").c_str()));  // no match
    // A missing folder gives false, while a pattern with no match counts as success.
    EXPECT_FALSE(RKFile::RemoveWithWildcard(Path("missing/*").c_str()));
    EXPECT_FALSE(RKFile::RemoveWithWildcard(Path("keep.xml").c_str()));  // no wildcard
    EXPECT_EQ((std::set<std::string>{"keep.xml"}), Entries());
}

TEST_F(RKFileTest, RemoveWithWildcardStopsOnAFailedDeletion)
{
    ASSERT_TRUE(RKFile::CreateFolder(Path("full/inner").c_str()));  // a folder that is not empty
    // "f*" matches "full", a folder that still holds "inner", so its removal fails and the call
    // returns false.
    EXPECT_FALSE(RKFile::RemoveWithWildcard(Path("f*").c_str()));
    EXPECT_TRUE(RKFile::FolderExist(Path("full/inner").c_str()));
}

TEST_F(RKFileTest, CopyFileReplacesContent)
{
    // With i * 7 and 7 coprime to 256, each run of 256 values covers every byte including zero, so
    // the copy is checked as binary. The target starts longer (5000 bytes), so a copy that left
    // the old tail behind would not compare equal.
    std::string big;
    for (int i = 0; i < 3000; ++i)
        big += static_cast<char>(i * 7);
    Write("from", big);
    Write("to", std::string(5000, 'o'));
    EXPECT_TRUE(RKFile::CopyFile(Path("from").c_str(), Path("to").c_str()));
    EXPECT_EQ(big, Read("to"));
    Write("empty", "");
    EXPECT_TRUE(RKFile::CopyFile(Path("empty").c_str(), Path("to").c_str()));
    EXPECT_EQ("", Read("to"));
}

TEST_F(RKFileTest, CopyFileOntoItselfKeepsTheFile)
{
    Write("same", "content");
    // The symlink names the same file by another path; copying onto the file itself or onto the
    // link must succeed and leave "content" as it was.
    ASSERT_EQ(0, symlink(Path("same").c_str(), Path("link").c_str()));
    for (const char* target : {"same", "link"}) {
        EXPECT_TRUE(RKFile::CopyFile(Path("same").c_str(), Path(target).c_str())) << target;
        EXPECT_EQ("content", Read("same")) << target;
    }
}

TEST_F(RKFileTest, CopyFileFailures)
{
    Write("from", std::string(4096, 'x'));
    EXPECT_FALSE(RKFile::CopyFile(Path("missing").c_str(), Path("to").c_str()));
    EXPECT_FALSE(RKFile::Exist(Path("to").c_str()));  // the target is not touched
    // The other failures are a target inside a missing folder, a write to /dev/full, and a folder
    // given as the source.
    EXPECT_FALSE(RKFile::CopyFile(Path("from").c_str(), Path("no/such/to").c_str()));
    EXPECT_FALSE(RKFile::CopyFile(Path("from").c_str(), "/dev/full"));  // full disk: short write
    ASSERT_TRUE(RKFile::CreateFolder(Path("dir").c_str()));
    EXPECT_FALSE(RKFile::CopyFile(Path("dir").c_str(), Path("to").c_str()));  // read error
}

TEST_F(RKFileTest, StreamOperations)
{
    RKFile f;
    char buf[16] = {};
    // Before Open, the object reports position -1 and size 0, reads return 0, and Flush fails.
    EXPECT_EQ(-1, f.Position());
    EXPECT_EQ(0, f.GetSize());
    EXPECT_EQ(0, f.Read(buf, sizeof buf));
    EXPECT_FALSE(f.Flush());

    ASSERT_TRUE(f.Open(Path("s").c_str(), "wb"));
    EXPECT_EQ(10, f.Write("0123456789", 10));
    EXPECT_TRUE(f.Flush());
    EXPECT_EQ(10, f.Position());
    // The 10 bytes written through the first handle must be on disk for the reader opened on the
    // same object.
    ASSERT_TRUE(f.Open(Path("s").c_str(), "rb"));  // closes the writer first
    EXPECT_TRUE(f.Seek(4, SEEK_SET));
    EXPECT_EQ(10, f.GetSize());
    EXPECT_EQ(4, f.Position());             // GetSize keeps the position
    // From position 4 of a 10-byte file, a 16-byte read returns only the 6 remaining bytes.
    EXPECT_EQ(6, f.Read(buf, sizeof buf));  // stops at the end of the file
    EXPECT_EQ(std::string("456789"), std::string(buf, 6));
    EXPECT_EQ(0, f.Read(buf, 0));
    f.Close();
    EXPECT_EQ(-1, f.Position());

    EXPECT_EQ(10, RKFile::GetSize(Path("s").c_str()));
    // The static GetSize gives 0 for a missing file, the same as for an empty one.
    EXPECT_EQ(0, RKFile::GetSize(Path("missing").c_str()));
}

TEST_F(RKFileTest, ExistRemoveRename)
{
    Write("a", "1");
    EXPECT_TRUE(RKFile::Exist(Path("a").c_str()));
    EXPECT_TRUE(RKFile::Rename(Path("a").c_str(), Path("b").c_str()));
    EXPECT_FALSE(RKFile::Exist(Path("a").c_str()));
    EXPECT_TRUE(RKFile::Exist(Path("b").c_str()));
    // FolderExist is false for a plain file, so it tells files and folders apart.
    EXPECT_FALSE(RKFile::FolderExist(Path("b").c_str()));
    EXPECT_TRUE(RKFile::Remove(Path("b").c_str()));
    // A second Remove and a Rename of the now missing name both fail.
    EXPECT_FALSE(RKFile::Remove(Path("b").c_str()));
    EXPECT_FALSE(RKFile::Rename(Path("b").c_str(), Path("c").c_str()));
}

TEST_F(RKFileTest, CreateTempFileName)
{
    // The temp file goes into the folder of the given path and is named "rkws" plus six more
    // characters. It is created empty, and each call returns a different name.
    const RKString first = RKFile::CreateTempFileName(Path("cache.db").c_str());
    const RKString second = RKFile::CreateTempFileName(Path("cache.db").c_str());
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first, second);
    EXPECT_EQ(0, std::string(first.c_str()).rfind(Path("rkws"), 0)) << first.c_str();
    EXPECT_EQ(std::string(Path("rkws")).size() + 6, first.length());
    EXPECT_TRUE(RKFile::Exist(first.c_str()));
    EXPECT_EQ(0, RKFile::GetSize(first.c_str()));
    // A path whose folder does not exist gives an empty name.
    EXPECT_TRUE(RKFile::CreateTempFileName(Path("missing/x").c_str()).empty());
}

}  // namespace
