// Paths that name no regular file, for the tests of whole-file reads and replacements: a folder and
// a FIFO, on the temporary folder's own file system and on a tmpfs, where a folder's size reads
// differently.
//
//   rktest::PrivateTmpfs tmpfs(Path("tmpfs"));
//   for (const std::string& root : tmpfs.Roots(m_Dir))
//       for (const rktest::NonRegularFile& file : rktest::MakeNonRegularFiles(root))
//           EXPECT_TRUE(rktest::ReturnsInTime([&] { ... file.path ... }, {file})) << file.kind;
#ifndef RKWS_TESTS_NON_REGULAR_FILES_H
#define RKWS_TESTS_NON_REGULAR_FILES_H

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace rktest {

// A fresh tmpfs mounted on folder (made here) in a private mount namespace of the calling thread
// and of the threads it starts from then on, so that the machine's own mounts are never touched;
// unmounted by the destructor. Where the process may not mount, nothing is mounted and Roots()
// leaves it out (the test says so in its output).
class PrivateTmpfs {
public:
    explicit PrivateTmpfs(const std::string& folder) : m_Folder(folder)
    {
        if (mkdir(folder.c_str(), 0700) != 0 || unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=1m,mode=0700") != 0) {
            std::printf("[ NOTE     ] no tmpfs in a private mount namespace: %s\n", std::strerror(errno));
            return;
        }
        m_Mounted = true;
    }
    ~PrivateTmpfs()
    {
        if (m_Mounted)
            umount2(m_Folder.c_str(), MNT_DETACH);
    }
    PrivateTmpfs(const PrivateTmpfs&) = delete;
    PrivateTmpfs& operator=(const PrivateTmpfs&) = delete;

    // The folders to check: own (on its own file system) and the tmpfs when it is mounted.
    std::vector<std::string> Roots(const std::string& own) const
    {
        std::vector<std::string> roots = {own};
        if (m_Mounted)
            roots.push_back(m_Folder);
        return roots;
    }

private:
    std::string m_Folder;
    bool m_Mounted = false;
};

struct NonRegularFile {
    std::string kind;  // "a folder on ROOT", "a FIFO on ROOT"
    std::string path;
    bool fifo;
    // Whether path still names what was made there.
    bool StillThere() const
    {
        struct stat st;
        return lstat(path.c_str(), &st) == 0 && (fifo ? S_ISFIFO(st.st_mode) : S_ISDIR(st.st_mode));
    }
};

// A folder (holding one file, so that it cannot be removed as an empty one) and a FIFO in root.
inline std::vector<NonRegularFile> MakeNonRegularFiles(const std::string& root)
{
    std::vector<NonRegularFile> files = {
        {"a folder on " + root, root + "/folder.xml", false}, {"a FIFO on " + root, root + "/fifo.xml", true}};
    EXPECT_EQ(0, mkdir(files[0].path.c_str(), 0700));
    EXPECT_EQ(0, close(open((files[0].path + "/keep").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600)));
    EXPECT_EQ(0, mkfifo(files[1].path.c_str(), 0600));
    return files;
}

// Runs call (on the calling thread) while a watchdog waits up to 10 s for it to return. A call that
// still waits then (on a FIFO of files, to be opened or read) is released: the FIFOs get a reader
// and writers that close at once. Returns whether the call returned in time; one that cannot be
// released ends the test program.
inline bool ReturnsInTime(const std::function<void()>& call, const std::vector<NonRegularFile>& files)
{
    std::mutex mutex;
    std::condition_variable changed;
    bool returned = false;
    bool late = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (changed.wait_for(lock, std::chrono::seconds(10), [&] { return returned; }))
            return;
        late = true;
        std::vector<int> readers;
        for (const NonRegularFile& file : files)
            if (file.fifo)
                readers.push_back(open(file.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        for (int round = 0;
             round < 100 && !changed.wait_for(lock, std::chrono::milliseconds(100), [&] { return returned; });
             ++round) {
            for (const NonRegularFile& file : files) {
                const int writer = file.fifo ? open(file.path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC) : -1;
                if (writer >= 0)
                    close(writer);
            }
        }
        if (!returned) {
            std::fprintf(stderr, "a call on a file that is no regular file waits for good\n");
            std::abort();
        }
        for (int reader : readers)
            if (reader >= 0)
                close(reader);
    });
    call();
    {
        std::lock_guard<std::mutex> lock(mutex);
        returned = true;
    }
    changed.notify_all();
    watchdog.join();
    return !late;
}

}  // namespace rktest

#endif  // RKWS_TESTS_NON_REGULAR_FILES_H
