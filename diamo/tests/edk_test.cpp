// The extension class as a movie calls it: the method table, device queries, files and the
// media-control states.
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <sstream>
#include <thread>

#include "Base64Text.h"
#include "DIAMOEDK.h"
#include "DiamoFixture.h"
#include "FileText.h"

namespace {

using ae::stagecraft::ASValue;
using rtstandin::Runtime;
namespace fs = std::filesystem;

const std::string kDescriptor = Base64("http://127.0.0.1/game.m3u8|" + Base64("0123456789ABCDEF") + "|a=1");

// The plug-in's four files, the method that reads each and the text WriteEveryFile gives it.
const struct {
    const char* file;
    const char* getter;
    const char* text;
} kFiles[] = {
    {diamo::kPasscodeFile, "getPasscode", "123"},
    {diamo::kSessionKeyFile, "getSessionKey", "session-key"},
    {diamo::kResumeFile, "DIAMO_getResumeFile", "resume-file"},
    {diamo::kResumeTimeFile, "DIAMO_getResumeTime", "120"},
};

class EdkTest : public DiamoTest {
protected:
    void SetUp() override
    {
        DiamoTest::SetUp();
        window_ = Runtime::Get().NewWindow();
        window_->RegisterExtensionClass(diamo::edk::DIAMOEDK::ClassInfo());
        edk_ = Runtime::Get().Construct(window_, "com.diamo.DIAMOEDK");
        ASSERT_NE(edk_, nullptr);
    }

    std::string Call(const char* method, const std::vector<ASValue*>& args = {})
    {
        return Runtime::Describe(Runtime::Get().Call(edk_, method, args));
    }

    std::string MediaControl(int state, const std::string& descriptor, const char* start, const char* diff)
    {
        Runtime& rt = Runtime::Get();
        return Call("DIAMO_mediaControl", {rt.Int(state), rt.Str(descriptor.c_str()), rt.Str(start), rt.Str(diff)});
    }

    // "DIAMO_begin", then every worker waits in its first sleep.
    void BeginMovie()
    {
        Call("DIAMO_begin");
        clock_.Settle();
    }

    fs::path Path(const char* devicePath) const { return fs::path(diamo::FilePath(devicePath)); }

    // Writes the texts of kFiles through the methods that write them.
    void WriteEveryFile()
    {
        Runtime& rt = Runtime::Get();
        Call("setPasscode", {rt.Str("123")});
        Call("setSessionKey", {rt.Str("session-key")});
        MediaControl(5, "", "resume-file", "120");
    }

    ae::stagecraft::StageWindow* window_ = nullptr;
    ae::stagecraft::ASObject* edk_ = nullptr;
};

TEST_F(EdkTest, FifteenMemberMethodsInOrder)
{
    auto regs = Runtime::Get().Registrations();
    ASSERT_EQ(regs.size(), 1u);
    EXPECT_EQ(regs[0].className, "com.diamo.DIAMOEDK");
    EXPECT_FALSE(regs[0].firesEvents);
    EXPECT_EQ(regs[0].methods,
        (std::vector<std::string>{"getMac", "haltService", "getPasscode", "setPasscode", "deActivate", "DIAMO_start",
            "DIAMO_begin", "DIAMO_mediaControl", "DIAMO_getPlaytime_total", "DIAMO_getPlaystatus",
            "DIAMO_getResumeFile", "DIAMO_getResumeTime", "Network_status", "setSessionKey", "getSessionKey"}));
    EXPECT_EQ(regs[0].types, std::vector<int>(15, ae::stagecraft::ASExtensionClass::kMemberFunction));
}

TEST_F(EdkTest, MacAddressOfTheWiredInterface)
{
    HOA_NETWORK_SETTINGS_T settings{};
    const uint8_t mac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    std::memcpy(settings.mac, mac, sizeof mac);
    hestostandin::SetNetworkSettings(HOA_NETWORK_WIRED, settings);
    EXPECT_EQ(Call("getMac"), "\"001a2b3c4d5e\"");
    EXPECT_EQ(hestostandin::Calls().back().Line(), "HOA_IO_GetNetworkSettings 1");
    hestostandin::SetResult("HOA_IO_GetNetworkSettings", -1);
    EXPECT_EQ(Call("getMac"), "\"000000000000\"");  // never stack bytes
}

TEST_F(EdkTest, MenuLanguage)
{
    auto word = [](const char* l) {
        return static_cast<uint32_t>(static_cast<uint8_t>(l[0])) << 24 |
            static_cast<uint32_t>(static_cast<uint8_t>(l[1])) << 16 |
            static_cast<uint32_t>(static_cast<uint8_t>(l[2])) << 8;
    };
    const std::pair<const char*, const char*> cases[] = {
        {"FRE", "FRE"}, {"fre", "FRE"}, {"SPA", "SPA"}, {"spa", "SPA"}, {"deu", "ENG"}, {"ENG", "ENG"}, {"Fre", "ENG"}};
    for (const auto& c : cases) {
        hestostandin::SetLocale(word(c.first) | 0x7F);  // the lowest byte carries nothing
        EXPECT_EQ(Call("DIAMO_start"), "\"" + std::string(c.second) + "\"") << c.first;
    }
    hestostandin::SetResult("HOA_CTRL_GetLocaleInfo", -1);
    EXPECT_EQ(Call("DIAMO_start"), "\"ENG\"");
}

TEST_F(EdkTest, NetworkStatus)
{
    const std::pair<int, const char*> cases[] = {{0, "1"}, {1, "0"}, {2, "1"}, {3, "0"}};
    for (const auto& c : cases) {
        hestostandin::SetNetworkStatus(HOA_NETWORK_TYPE_ETHERNET, c.first);
        EXPECT_EQ(Call("Network_status"), c.second) << c.first;
    }
    hestostandin::SetNetworkStatus(HOA_NETWORK_TYPE_ETHERNET, 0);
    hestostandin::SetResult("HOA_IO_GetNetworkStatus", -1);
    EXPECT_EQ(Call("Network_status"), "0");
    EXPECT_EQ(hestostandin::Calls().back().Line(), "HOA_IO_GetNetworkStatus null");
}

TEST_F(EdkTest, WithoutAControllerNothingHappens)
{
    Runtime& rt = Runtime::Get();
    for (const char* method : {"haltService", "getPasscode", "deActivate", "DIAMO_getPlaytime_total",
             "DIAMO_getPlaystatus", "DIAMO_getResumeFile", "DIAMO_getResumeTime", "getSessionKey"})
        EXPECT_EQ(Call(method), "void") << method;
    EXPECT_EQ(Call("setPasscode", {rt.Str("123")}), "void");
    EXPECT_EQ(Call("setSessionKey", {rt.Str("k")}), "void");
    EXPECT_EQ(MediaControl(1, kDescriptor, "0", "0"), "void");
    EXPECT_FALSE(fs::exists(Path(diamo::kPasscodeFile)));
    EXPECT_TRUE(rt.Keys().empty());
    EXPECT_TRUE(vexapbstandin::Calls().empty());
}

TEST_F(EdkTest, CredentialFilesHoldTheTextOnlyForTheOwner)
{
    Runtime& rt = Runtime::Get();
    BeginMovie();
    Call("setPasscode", {rt.Str("123")});
    Call("setSessionKey", {rt.Str("session-key")});
    EXPECT_EQ(testkit::ReadFile(Path(diamo::kPasscodeFile)), "123");
    EXPECT_EQ(testkit::ReadFile(Path(diamo::kSessionKeyFile)), "session-key");
    for (const char* file : {diamo::kPasscodeFile, diamo::kSessionKeyFile})
        EXPECT_EQ(fs::status(Path(file)).permissions(), fs::perms::owner_read | fs::perms::owner_write) << file;
    EXPECT_EQ(Call("getPasscode"), "\"123\"");
    EXPECT_EQ(Call("getSessionKey"), "\"session-key\"");
    Call("setPasscode", {rt.Str("")});
    EXPECT_EQ(testkit::ReadFile(Path(diamo::kPasscodeFile)), "");
    EXPECT_EQ(Call("setPasscode"), "void");          // fewer arguments: nothing
    EXPECT_EQ(Call("DIAMO_getResumeTime"), "\"\"");  // missing file: the empty string
}

TEST_F(EdkTest, FilesAreNeverReachedThroughASymbolicLink)
{
    BeginMovie();
    fs::path victim = root_ / "victim";
    testkit::WriteFile(victim, "keep");
    fs::create_symlink(victim, Path(diamo::kResumeFile));
    MediaControl(5, "", "resume-file", "120");
    EXPECT_EQ(testkit::ReadFile(victim), "keep");
    EXPECT_EQ(Call("DIAMO_getResumeFile"), "\"\"");
    EXPECT_EQ(testkit::ReadFile(Path(diamo::kResumeTimeFile)), "120");
}

// Tells whether a file has been opened: inotify reports each open as it happens, so that an open
// of a moment, by a call that has already returned, is seen. Watching opens nothing.
class OpenWatch {
public:
    explicit OpenWatch(const fs::path& path) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        EXPECT_GE(fd_, 0);
        EXPECT_GE(::inotify_add_watch(fd_, path.c_str(), IN_OPEN | IN_DONT_FOLLOW), 0) << path;
    }
    ~OpenWatch()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    // Whether the file was opened since the watch began.
    bool Opened()
    {
        alignas(struct inotify_event) char events[4096];
        for (ssize_t n; (n = ::read(fd_, events, sizeof events)) > 0;) {
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const struct inotify_event*>(events + at);
                opened_ = opened_ || (event->mask & IN_OPEN) != 0;
                at += static_cast<ssize_t>(sizeof *event + event->len);
            }
        }
        return opened_;
    }

private:
    int fd_;
    bool opened_ = false;
};

// What a FIFO at a file's path saw of one call.
struct FifoOutcome {
    bool opened = false;   // the call opened it
    bool held = false;     // the call waited for a reader of it, until the rescue
    std::string received;  // what the call wrote into it
};

// Makes a FIFO at path and runs call (on this thread, the runtime's). With reader, the FIFO has a
// reader from the start. A call that opens the FIFO is seen as such at once; one that still waits
// for a reader after 10 s is freed then by a reader, and counts as held.
FifoOutcome WithFifo(const fs::path& path, bool reader, const std::function<void()>& call)
{
    FifoOutcome outcome;
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
    int fd = reader ? ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    OpenWatch watch(path);
    std::mutex mutex;
    std::condition_variable returned;
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (!returned.wait_for(lock, std::chrono::seconds(10), [&] { return done; })) {
            outcome.held = true;
            fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        }
    });
    call();
    outcome.opened = watch.Opened();
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    returned.notify_one();
    watchdog.join();
    char buffer[256];
    for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        outcome.received.append(buffer, static_cast<size_t>(n));
    if (fd >= 0)
        ::close(fd);
    return outcome;
}

TEST_F(EdkTest, AFifoAtAFilePathNeitherHoldsTheCallNorReceivesTheText)
{
    BeginMovie();
    for (const auto& fifo : kFiles) {
        for (bool reader : {false, true}) {
            SCOPED_TRACE(std::string(fifo.file) + (reader ? ", with a reader" : ", without a reader"));
            for (const auto& f : kFiles)
                fs::remove(Path(f.file));
            std::string answer;
            FifoOutcome outcome = WithFifo(Path(fifo.file), reader, [&] {
                WriteEveryFile();
                answer = Call(fifo.getter);
            });
            EXPECT_FALSE(outcome.opened);
            EXPECT_FALSE(outcome.held);
            EXPECT_EQ(outcome.received, "");
            EXPECT_EQ(answer, "\"\"");
            EXPECT_TRUE(fs::is_fifo(Path(fifo.file)));  // left as it is
            for (const auto& f : kFiles) {
                if (f.file != fifo.file) {
                    EXPECT_EQ(testkit::ReadFile(Path(f.file)), f.text) << f.file;  // written all the same
                }
            }
        }
    }
}

// A writer blocked in opening a FIFO for writing, until a reader opens it.
class WaitingWriter {
public:
    explicit WaitingWriter(const fs::path& fifo)
        : fifo_(fifo), thread_([this] {
              int fd = ::open(fifo_.c_str(), O_WRONLY | O_CLOEXEC);
              if (fd >= 0)
                  ::close(fd);
          })
    {
    }
    // Releases the writer (should it not have come to its open yet, it finds the reader there).
    ~WaitingWriter()
    {
        int reader = ::open(fifo_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        thread_.join();
        if (reader >= 0)
            ::close(reader);
    }
    WaitingWriter(const WaitingWriter&) = delete;
    WaitingWriter& operator=(const WaitingWriter&) = delete;

private:
    fs::path fifo_;
    std::thread thread_;
};

// The getters open nothing but a regular file, and only when it is at the name itself: a FIFO would
// release the writer waiting on it, a device would be opened.
TEST_F(EdkTest, GettersOpenNothingButTheRegularFileAtTheName)
{
    BeginMovie();
    const fs::path target = root_ / "target";
    for (const auto& f : kFiles) {
        SCOPED_TRACE(f.file);
        const fs::path path = Path(f.file);

        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        {
            WaitingWriter writer(path);
            OpenWatch watch(path);
            EXPECT_EQ(Call(f.getter), "\"\"");
            EXPECT_FALSE(watch.Opened()) << "a FIFO with a waiting writer";
        }
        fs::remove(path);

        // A device (the null device's numbers): only root may make one.
        if (::mknod(path.c_str(), S_IFCHR | 0600, ::makedev(1, 3)) == 0) {
            OpenWatch watch(path);
            EXPECT_EQ(Call(f.getter), "\"\"");
            EXPECT_FALSE(watch.Opened()) << "a device";
            fs::remove(path);
        } else {
            std::printf("[ NOTE     ] no device made: %s\n", std::strerror(errno));
        }

        testkit::WriteFile(target, "linked");
        fs::create_symlink(target, path);
        {
            OpenWatch watch(target);
            EXPECT_EQ(Call(f.getter), "\"\"");
            EXPECT_FALSE(watch.Opened()) << "a symbolic link";
        }
        fs::remove(path);
    }
}

// A file above the bound is not read, whatever its size; a file of the bound is read whole.
TEST_F(EdkTest, GettersReadAFileOfAtMostTheBound)
{
    BeginMovie();
    const std::string largest(diamo::kFileMaxBytes, 'k');
    const struct {
        const char* name;
        uint64_t size;  // the file holds the text, then a hole up to the size
        std::string text;
        std::string answer;
    } cases[] = {
        {"the bound", diamo::kFileMaxBytes, largest, largest},
        {"one byte above the bound", diamo::kFileMaxBytes + 1, largest + "k", ""},
        // Sizes that a cut to 32 bits makes small: with its terminator, a buffer of no bytes at
        // all, and a file of one byte.
        {"4 GiB less one byte", 0xFFFFFFFFull, "k", ""},
        {"4 GiB and one byte", 0x100000001ull, "k", ""},
    };
    for (const auto& f : kFiles) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(f.file) + ": " + c.name);
            const fs::path path = Path(f.file);
            testkit::WriteFile(path, c.text);
            ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(c.size)), 0) << std::strerror(errno);
            const std::string answer = Call(f.getter);
            EXPECT_EQ(answer.size(), c.answer.size() + 2);
            EXPECT_TRUE(answer == "\"" + c.answer + "\"");
            fs::remove(path);
        }
    }
}

// What a getter answers after a setter is the text set or the one before: a text the getter would
// refuse is refused by the setter, which says so in its log, and the old file stays.
TEST_F(EdkTest, SettersRefuseATextAboveTheBoundAndKeepTheOldFile)
{
    Runtime& rt = Runtime::Get();
    BeginMovie();
    const std::string largest(diamo::kFileMaxBytes, 'k');
    const std::string above = largest + "k";
    // Each file's setter with a text (the resume pair is written by media-control state 5, each
    // file with its own argument; the state's log shows both game times).
    const struct {
        const char* file;
        const char* getter;
        bool credential;
        std::function<void(const std::string&)> set;
    } kSetters[] = {
        {diamo::kPasscodeFile, "getPasscode", true,
            [&](const std::string& t) { Call("setPasscode", {rt.Str(t.c_str())}); }},
        {diamo::kSessionKeyFile, "getSessionKey", true,
            [&](const std::string& t) { Call("setSessionKey", {rt.Str(t.c_str())}); }},
        {diamo::kResumeFile, "DIAMO_getResumeFile", false,
            [&](const std::string& t) { MediaControl(5, "", t.c_str(), "0"); }},
        {diamo::kResumeTimeFile, "DIAMO_getResumeTime", false,
            [&](const std::string& t) { MediaControl(5, "", "0", t.c_str()); }},
    };
    for (const auto& f : kSetters) {
        SCOPED_TRACE(f.file);
        f.set("old");
        ASSERT_EQ(Call(f.getter), "\"old\"");
        testing::internal::CaptureStdout();
        f.set(above);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(Call(f.getter), "\"old\"");
        EXPECT_TRUE(testkit::ReadFile(Path(f.file)) == "old") << "the old file stays";
        EXPECT_NE(log.find(std::string(f.file) + " refused: 4097 bytes"), std::string::npos) << log;
        EXPECT_TRUE(!f.credential || log.find("kkkk") == std::string::npos) << "a credential is never logged";

        f.set(largest);  // the bound itself is written and read back whole
        EXPECT_TRUE(Call(f.getter) == "\"" + largest + "\"");
        fs::remove(Path(f.file));
    }
}

TEST_F(EdkTest, AFolderAtAFilePathIsNeitherReadNorReplaced)
{
    BeginMovie();
    for (const auto& f : kFiles)
        fs::create_directory(Path(f.file));
    WriteEveryFile();
    for (const auto& f : kFiles) {
        EXPECT_EQ(Call(f.getter), "\"\"") << f.getter;
        EXPECT_TRUE(fs::is_directory(Path(f.file))) << f.file;
    }
}

TEST_F(EdkTest, CredentialFilesThatExistBecomeTheOwnersAloneWithTheNewTextInAFreshFile)
{
    Runtime& rt = Runtime::Get();
    BeginMovie();
    const struct {
        const char* file;
        const char* setter;
        fs::perms mode;
    } cases[] = {
        {diamo::kPasscodeFile, "setPasscode", fs::perms(0644)},
        {diamo::kSessionKeyFile, "setSessionKey", fs::perms(0666)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        testkit::WriteFile(Path(c.file), "old");
        fs::permissions(Path(c.file), c.mode);
        // A reader that opened the file while everyone could.
        int early = ::open(Path(c.file).c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(early, 0);
        Call(c.setter, {rt.Str("new")});
        EXPECT_EQ(fs::status(Path(c.file)).permissions(), fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(testkit::ReadFile(Path(c.file)), "new");
        char seen[8] = {};
        EXPECT_EQ(::pread(early, seen, sizeof seen - 1, 0), 3);
        EXPECT_STREQ(seen, "old");
        ::close(early);
    }
}

// What a folder planted in place of the plug-in's own holds before and after the movie works on
// its files: the plug-in reads, writes and removes nothing there.
class PlantedFolderTest : public EdkTest {
protected:
    void ExpectUnused(const std::vector<fs::path>& folders)
    {
        BeginMovie();
        for (const auto& f : kFiles)
            EXPECT_EQ(Call(f.getter), "\"\"") << f.getter;
        WriteEveryFile();
        Call("deActivate");
        for (const auto& f : kFiles)
            EXPECT_EQ(testkit::ReadFile(Path(f.file)), "planted") << f.file;
        for (const fs::path& folder : folders) {
            auto entries = std::distance(fs::directory_iterator(folder), fs::directory_iterator());
            EXPECT_EQ(entries, 2) << folder;
        }
    }

    static void PlantEveryFile()
    {
        for (const auto& f : kFiles)
            testkit::WriteFile(fs::path(diamo::FilePath(f.file)), "planted");
    }
};

TEST_F(PlantedFolderTest, FoldersThatAreSymbolicLinksAreNotFollowed)
{
    std::vector<fs::path> targets;
    for (const char* folder : {"/tmp/DIAMO", "/mnt/data/diamo"}) {
        fs::path target = root_ / "elsewhere" / fs::path(folder).filename();
        fs::create_directories(target);
        fs::remove_all(Path(folder));
        fs::create_directory_symlink(target, Path(folder));
        targets.push_back(target);
    }
    PlantEveryFile();
    ExpectUnused(targets);
}

TEST_F(PlantedFolderTest, FoldersOfAnotherUserAreNotUsed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a folder to another user";
    PlantEveryFile();
    std::vector<fs::path> folders;
    for (const char* folder : {"/tmp/DIAMO", "/mnt/data/diamo"}) {
        ASSERT_EQ(::chown(Path(folder).c_str(), 4242, 4242), 0);
        folders.push_back(Path(folder));
    }
    ExpectUnused(folders);
}

TEST_F(EdkTest, DeActivateRemovesTheFourFilesInOrder)
{
    Runtime& rt = Runtime::Get();
    BeginMovie();
    Call("setPasscode", {rt.Str("1")});
    Call("setSessionKey", {rt.Str("2")});
    MediaControl(5, "", "file", "time");
    testing::internal::CaptureStdout();
    Call("deActivate");
    Call("deActivate");
    std::string out = testing::internal::GetCapturedStdout();
    std::string removed;
    for (const char* file :
        {diamo::kPasscodeFile, diamo::kResumeFile, diamo::kResumeTimeFile, diamo::kSessionKeyFile}) {
        EXPECT_FALSE(fs::exists(Path(file)));
        removed += std::string("[DIAMOEDK] remove ") + file + " success\n";
    }
    EXPECT_NE(out.find(removed), std::string::npos) << out;
    EXPECT_NE(out.find("[DIAMOEDK] remove file fail\n[DIAMOEDK] No such file or directory\n"), std::string::npos);
}

TEST_F(EdkTest, HaltServiceClosesTheControllerAndEndsTheMovie)
{
    BeginMovie();
    EXPECT_EQ(clock_.Workers(), 4);
    Call("haltService");
    EXPECT_EQ(diamo_pb_ctrl, nullptr);
    EXPECT_EQ(clock_.Workers(), 0);
    auto keys = Runtime::Get().Keys();
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_TRUE(keys[0].down);
    EXPECT_EQ(keys[0].key, AEKEY_TERMINATEANIMATION);
    EXPECT_FALSE(keys[0].repeat);
    EXPECT_EQ(keys[0].window, window_);
    Call("haltService");  // no controller: not even the key
    EXPECT_EQ(Runtime::Get().Keys().size(), 1u);
}

TEST_F(EdkTest, BeginReplacesTheController)
{
    BeginMovie();
    BeginMovie();
    EXPECT_NE(diamo_pb_ctrl, nullptr);
    auto names = vexapbstandin::CallNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "IVexaPb_Ctrl_Close"), 1);
    EXPECT_EQ(vexapbstandin::OpenPlayers(), 1);
}

TEST_F(EdkTest, StartStopAndResumeStates)
{
    BeginMovie();
    testing::internal::CaptureStdout();
    MediaControl(1, kDescriptor, "68400", "0");
    std::string out = testing::internal::GetCapturedStdout();
    auto features = vexapbstandin::Features();
    ASSERT_EQ(features.size(), 1u);
    EXPECT_EQ(features[0].url, "http://127.0.0.1/game.m3u8");
    EXPECT_EQ(features[0].query, "a=1");
    EXPECT_EQ(play_info.start_game_time, 68400u);
    EXPECT_TRUE(bStatus_in_game);
    EXPECT_EQ(out.find("a=1"), std::string::npos);  // the query is never logged
    EXPECT_EQ(out.find("0123456789ABCDEF"), std::string::npos);
    EXPECT_EQ(Events(), std::vector<std::string>{"buffer_start"});

    MediaControl(9, kDescriptor, "68400", "300");  // a start while buffering reaches no play
    EXPECT_TRUE(play_info.resume_game);
    EXPECT_EQ(play_info.resume_game_time, 300u);
    MediaControl(11, kDescriptor, "68400", "45");  // stop, then a new stream
    EXPECT_TRUE(play_info.bSwitchFeed);
    EXPECT_EQ(play_info.u4Switch_game_time, 45u);
    EXPECT_FALSE(play_info.play_from_beginning);
    MediaControl(4, kDescriptor, "68400", "0");
    EXPECT_TRUE(play_info.bJoinLiveGame);
    EXPECT_EQ(Events(), (std::vector<std::string>{"buffer_start", "buffer_start"}));
}

TEST_F(EdkTest, InvalidDescriptorStartsNothing)
{
    BeginMovie();
    size_t calls = vexapbstandin::Calls().size();
    MediaControl(1, "not*base64", "68400", "0");
    MediaControl(4, std::string(1024, 'A'), "68400", "0");
    EXPECT_EQ(vexapbstandin::Calls().size(), calls);
    EXPECT_EQ(play_info.start_game_time, 0u);
    EXPECT_FALSE(play_info.bJoinLiveGame);
    EXPECT_TRUE(Events().empty());
}

TEST_F(EdkTest, StatesThatDoNothingAndShortCalls)
{
    Runtime& rt = Runtime::Get();
    BeginMovie();
    size_t calls = vexapbstandin::Calls().size();
    for (int state : {0, 6, 7, 12, -1})
        EXPECT_EQ(MediaControl(state, kDescriptor, "1", "2"), "void") << state;
    Call("DIAMO_mediaControl", {rt.Int(1), rt.Str(kDescriptor.c_str()), rt.Str("1")});
    EXPECT_EQ(vexapbstandin::Calls().size(), calls);
    EXPECT_EQ(play_info.start_game_time, 0u);
}

struct SeekCase {
    const char* name;
    int state;
    const char* start;
    const char* diff;
    uint32_t streamStart;
    uint32_t duration;
    bool paused;
    std::vector<std::string> calls;  // player calls after the status query
};

TEST_F(EdkTest, SeekStates)
{
    const std::vector<std::string> seekAndPlay = {"IVexaPb_Ctrl_TimeSeek 70", "IVexaPb_Ctrl_ClearVideo",
        "IVexaPb_Ctrl_SetDisplayRectangle", "IVexaPb_Ctrl_Play 0"};
    const SeekCase cases[] = {
        {"normal game", 8, "100", "20", 50, 3600, false, {"IVexaPb_Ctrl_TimeSeek 70", "IVexaPb_Ctrl_ClearVideo"}},
        {"normal game, paused: the play follows", 8, "100", "20", 50, 3600, true, seekAndPlay},
        {"special game beyond the playlist", 8, "100", "20", 200, 3600, false, {}},
        {"special game", 8, "100", "20", 200, 90000, false, {"IVexaPb_Ctrl_TimeSeek 86320", "IVexaPb_Ctrl_ClearVideo"}},
        {"live point", 10, "0", "0", 0, 600, false, {"IVexaPb_Ctrl_TimeSeek 588", "IVexaPb_Ctrl_ClearVideo"}},
        {"live point under 12 s", 10, "0", "0", 0, 5, false, {}},
        {"live point under 12 s, paused", 10, "0", "0", 0, 5, true,
            {"IVexaPb_Ctrl_SetDisplayRectangle", "IVexaPb_Ctrl_Play 0"}},
    };
    for (const SeekCase& c : cases) {
        SCOPED_TRACE(c.name);
        BeginMovie();
        DIAMOPb_Ctrl& ctrl = *diamo_pb_ctrl;
        ctrl.DIAMO_PbCtrl_Play();
        Deliver(IVEXA_PB_CTRL_EVENT_BUFF_READY);
        if (c.paused)
            ctrl.DIAMO_PbCtrl_Pause();
        u4Start_ad_time = c.streamStart;
        u4LiveTotalDuration = c.duration;
        size_t before = vexapbstandin::Calls().size();
        MediaControl(c.state, "", c.start, c.diff);
        auto calls = vexapbstandin::Calls();
        std::vector<std::string> lines;
        for (size_t i = before + 1; i < calls.size(); ++i) {  // the first is the status query
            std::string line = calls[i].name;
            if (calls[i].name == "IVexaPb_Ctrl_TimeSeek" || calls[i].name == "IVexaPb_Ctrl_Play")
                line += " " + calls[i].args.at(1);
            if (calls[i].name != "IVexaPb_Ctrl_GetFeatureInfo")
                lines.push_back(line);
        }
        EXPECT_EQ(calls.at(before).name, "IVexaPb_Ctrl_GetState");
        EXPECT_EQ(lines, c.calls);
        IVEXA_PB_CTRL_STATE_T state{};
        ASSERT_EQ(IVexaPb_Ctrl_GetState(h_handle, &state), 0);
        EXPECT_EQ(state, IVEXA_PB_CTRL_STATE_PLAYING);  // a paused game plays on after its seek
    }
}

TEST_F(EdkTest, PauseAndResumeFollowThePlayStatus)
{
    BeginMovie();
    EXPECT_EQ(Call("DIAMO_getPlaystatus"), "0");
    MediaControl(1, kDescriptor, "0", "0");
    Deliver(IVEXA_PB_CTRL_EVENT_BUFF_READY);
    EXPECT_EQ(Call("DIAMO_getPlaystatus"), "1");
    MediaControl(2, "", "0", "0");
    EXPECT_EQ(Call("DIAMO_getPlaystatus"), "2");
    MediaControl(3, "", "0", "0");
    EXPECT_EQ(Call("DIAMO_getPlaystatus"), "1");
    vexapbstandin::SetPosition(65000);
    EXPECT_EQ(Call("DIAMO_getPlaytime_total"), "65");
    MediaControl(5, "", "resume", "65");
    EXPECT_EQ(Call("DIAMO_getPlaystatus"), "0");
    EXPECT_EQ(Call("DIAMO_getResumeFile"), "\"resume\"");
    EXPECT_EQ(Call("DIAMO_getResumeTime"), "\"65\"");
    EXPECT_FALSE(bStatus_in_game);
}

}  // namespace
