// Service handles: set-up checks, environment choice, copies and the cache they open, without a
// network (every service host is a loopback address that refuses connections).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <string>

#include "HandleTestSupport.h"
#include "RawDatabase.h"
#include "TempFolder.h"
#include "handle/HandleSetup.h"
#include "handle/RKHandleImpl.h"

namespace {

// Runs once at static initialisation, before any test, so the global environment and BaseURL use
// the same port.
const int kRefusingPort = rktest::RefusingPort();

class RefusingHostsEnvironment : public ::testing::Environment {
public:
    // gtest runs this once before the first test. From then on, every call that needs the service
    // fails to connect instead of reaching a network.
    void SetUp() override { rktest::PointServiceHostsAtRefusingPeers(kRefusingPort); }
};
// gtest takes ownership of the new environment. The constant only exists so the registration
// happens at static initialisation.
const ::testing::Environment* const kEnvironment = ::testing::AddGlobalTestEnvironment(new RefusingHostsEnvironment);

std::string BaseURL(int host, const char* path)
{
    // Builds the expected service base URL for host index host on the refusing port, for example
    // host 0 with "/api/".
    return "https://" + rktest::RefusingHost(host, kRefusingPort) + path;
}

bool Empty(const RK_WS_Handle& h)
{
    // A failed initialize must leave the handle in this state, with both pointers null.
    return h.typeTag == nullptr && h.instance == nullptr;
}

class HandleTest : public TempFolderTest {
protected:
    void TearDown() override
    {
        // Releasing an empty handle returns OK, as SetupChecks shows, so tests that already
        // released a handle can still get here.
        RK_WS_release(&handle_);
        RK_WS_release(&copy_);
        TempFolderTest::TearDown();
    }
    RK_WS_Status Init(const RK_WS_SetupParams& p)
    {
        // Releasing first lets one test call Init several times without keeping the previous
        // handle or its cache open.
        RK_WS_release(&handle_);
        return RK_WS_initialize(&handle_, &p);
    }
    // This is only valid after a successful Init, because instance is null otherwise.
    RK_WS_SetupParams2& Params() { return handle_.instance->m_Params; }
    RK_WS_SetupParams FileCache(unsigned data = 7, unsigned limit = 0)
    {
        RK_WS_SetupParams p = rktest::ValidSetup();
        p.CacheType = 2;
        p.CacheData = data;
        p.CacheLimit = limit;
        // CachePath points into cacheFolder_, so the returned params stay valid only while the
        // fixture lives and until the next FileCache call.
        cacheFolder_ = Path("cache/store");
        p.CachePath = cacheFolder_.c_str();
        return p;
    }

    RK_WS_Handle handle_ = {};
    RK_WS_Handle copy_ = {};
    std::string cacheFolder_;
};

struct SetupCase {
    const char* name;
    std::function<void(RK_WS_SetupParams&)> change;
    RK_WS_Status status;
};

// 351 characters. Skipping the first one gives 350, the longest device ID that SetupChecks
// accepts.
const std::string kLongID(351, 'd');

// A cache of the type with the limit (all three kinds of data).
std::function<void(RK_WS_SetupParams&)> WithCache(int type, uint32_t limit, const char* folder = "")
{
    // Captures by value, so the folder pointer and the numbers remain valid after WithCache
    // returns.
    return [=](RK_WS_SetupParams& p) {
        p.CacheType = type;
        p.CacheData = 7;
        p.CacheLimit = limit;
        p.CachePath = folder;
    };
}

TEST_F(HandleTest, SetupChecks)
{
    // Each case changes one field of a valid set-up. No cache ignores the limit, while a memory
    // cache needs at least 358400. A null folder for the file cache is a parameter error, but an
    // empty folder is a cache-folder error. Type 9 is a cache-open error.
    const SetupCase cases[] = {
        {"valid", [](RK_WS_SetupParams&) {}, RK_WS_OK},
        {"no key", [](RK_WS_SetupParams& p) { p.APIKey = nullptr; }, RK_WS_ERR_INVALID_PARAMETER},
        {"empty key", [](RK_WS_SetupParams& p) { p.APIKey = ""; }, RK_WS_ERR_INVALID_PARAMETER},
        {"no device", [](RK_WS_SetupParams& p) { p.DestinationUniqueID = nullptr; }, RK_WS_ERR_INVALID_PARAMETER},
        {"empty device", [](RK_WS_SetupParams& p) { p.DestinationUniqueID = ""; }, RK_WS_ERR_INVALID_PARAMETER},
        {"no user", [](RK_WS_SetupParams& p) { p.UserName = nullptr; }, RK_WS_ERR_INVALID_PARAMETER},
        {"empty password", [](RK_WS_SetupParams& p) { p.Password = ""; }, RK_WS_ERR_INVALID_PARAMETER},
        {"device of 350", [](RK_WS_SetupParams& p) { p.DestinationUniqueID = kLongID.c_str() + 1; }, RK_WS_OK},
        {"device of 351", [](RK_WS_SetupParams& p) { p.DestinationUniqueID = kLongID.c_str(); },
            RK_WS_ERR_INVALID_PARAMETER},
        {"no cache, small limit", WithCache(0, 100), RK_WS_OK},
        {"memory cache, small limit", WithCache(1, 100), RK_WS_ERR_INVALID_PARAMETER},
        {"memory cache, 358399", WithCache(1, 358399), RK_WS_ERR_INVALID_PARAMETER},
        {"memory cache, 358400", WithCache(1, 358400), RK_WS_OK},
        {"file cache without folder", WithCache(2, 0, nullptr), RK_WS_ERR_INVALID_PARAMETER},
        {"file cache, empty folder", WithCache(2, 0, ""), RK_WS_ERR_CACHE_FOLDER},
        {"no such cache type", WithCache(9, 0), RK_WS_ERR_CACHE_OPEN},
    };
    for (const SetupCase& c : cases) {
        RK_WS_SetupParams p = rktest::ValidSetup();
        c.change(p);
        EXPECT_EQ(c.status, Init(p)) << c.name;
        // Every failure leaves the handle empty, and every success leaves it filled.
        EXPECT_EQ(c.status != RK_WS_OK, Empty(handle_)) << c.name;
        EXPECT_EQ(RK_WS_OK, RK_WS_release(&handle_)) << c.name;
        // A second release, now on an empty handle, must still return OK.
        EXPECT_EQ(RK_WS_OK, RK_WS_release(&handle_)) << c.name;
    }
    // Null params or a null handle are rejected, and the handle stays empty.
    EXPECT_EQ(RK_WS_ERR_INVALID_PARAMETER, RK_WS_initialize(&handle_, nullptr));
    EXPECT_TRUE(Empty(handle_));
    const RK_WS_SetupParams p = rktest::ValidSetup();
    EXPECT_EQ(RK_WS_ERR_INVALID_PARAMETER, RK_WS_initialize(nullptr, &p));
}

TEST_F(HandleTest, CacheFolderThatCannotBeMade)
{
    const std::string file = Path("file");
    testkit::WriteFile(file, "x");
    RK_WS_SetupParams p = FileCache();
    // The folder path names a regular file, so the cache folder cannot be made there.
    p.CachePath = file.c_str();
    EXPECT_EQ(RK_WS_ERR_CACHE_FOLDER, Init(p));
    EXPECT_TRUE(Empty(handle_));
}

struct EnvCase {
    int type, envNum, envID, host;
    const char* path;
};

TEST_F(HandleTest, EnvironmentsAndBaseURLsWithoutAQuery)
{
    // The columns are content type, EnvNum, expected environment ID, host index and path. Type 1
    // with EnvNum 0 gets "/ovk/api/" on host 0. Its other environments use hosts 3 and 4.
    const EnvCase cases[] = {
        {0, 0, 0, 0, "/api/"}, {0, 1, 1, 1, "/api/"}, {0, 2, 2, 2, "/api/"}, {1, 0, 0, 0, "/ovk/api/"},
        {1, 1, 1, 3, "/api/"}, {1, 2, 2, 4, "/api/"},
        {7, 1, 1, 1, "/api/"},  // a content type outside the table takes the regular row
    };
    for (const EnvCase& c : cases) {
        RK_WS_SetupParams p = rktest::ValidSetup();
        p.Type = static_cast<RK_WS_SetupParams::ContentType>(c.type);
        p.EnvNum = c.envNum;
        // The URL given here must be ignored, because the base URL comes from the table.
        p.ServiceBaseURL = "https://ignored.example/api/";
        ASSERT_EQ(RK_WS_OK, Init(p)) << c.type << "/" << c.envNum;
        EXPECT_EQ(BaseURL(c.host, c.path), Params().ServiceBaseURL.c_str()) << c.type << "/" << c.envNum;
        // Starts at -1, so the check only passes if the call actually wrote the value.
        int env = -1;
        ASSERT_EQ(RK_WS_OK, RK_WS_getDeviceEnv(&handle_, &env));
        EXPECT_EQ(c.envID, env);
    }
}

TEST_F(HandleTest, AskingForTheEnvironmentWithoutAnAnswer)
{
    RK_WS_SetupParams p = rktest::ValidSetup();
    // This asks the service for the environment. With the hosts refusing, set-up fails to connect
    // and leaves the handle empty.
    p.EnvNum = RK_WS_ENV_DEFAULT;
    EXPECT_EQ(RK_WS_ERR_CONNECT, Init(p));
    EXPECT_TRUE(Empty(handle_));
    p.EnvNum = -1;  // compared unsigned: asks as well
    EXPECT_EQ(RK_WS_ERR_CONNECT, Init(p));

    ASSERT_EQ(RK_WS_OK, Init(rktest::ValidSetup()));
    int env = 5;
    // The failed query returns an IO error and leaves env untouched at 5. getDeviceEnv then
    // answers from the handle's own setting and reports 0.
    EXPECT_EQ(RK_WS_ERR_IO, RK_WS_getDefaultEnvID(&handle_, &env));
    EXPECT_EQ(5, env);
    ASSERT_EQ(RK_WS_OK, RK_WS_getDeviceEnv(&handle_, &env));
    EXPECT_EQ(0, env);
}

TEST_F(HandleTest, SetupRecordCopiesAndDefaults)
{
    RK_WS_SetupParams p = rktest::ValidSetup();
    p.AuthToken = "token";
    // An empty ProxyHost counts as no proxy, so the port 3128 and the proxy user set here are
    // dropped.
    p.ProxyHost = "";
    p.ProxyPort = 3128;
    p.ProxyUserName = "proxy-user";
    p.ApplicationRevision = "2.1";
    p.firmwareVersion = "fw9";
    ASSERT_EQ(RK_WS_OK, Init(p));
    RK_WS_SetupParams2& s = Params();
    EXPECT_STREQ("token", s.AuthToken.c_str());
    EXPECT_STREQ("secret", s.Password.c_str());
    EXPECT_EQ(7, s.DestinationTypeID);
    EXPECT_EQ(0, s.ProxyPort);  // no proxy host: the rest of the proxy is not taken
    EXPECT_TRUE(s.ProxyUserName.empty());
    EXPECT_EQ(30, s.SendTimeout);
    EXPECT_EQ(88, s.RecvTimeout);
    EXPECT_FALSE(s.AuthTokenValid);
    EXPECT_EQ(RK_WS_ACCESS_STREAM, s.AccessType);
    // Firmware comes first and revision second, joined as "RKSDK: fw9|2.1"; there is no model part
    // here.
    EXPECT_STREQ("RKSDK: fw9|2.1", s.UserAgent.c_str());

    p.ProxyHost = "proxy.example";
    // With a proxy host given, the port and user are kept, and a null password becomes an empty
    // string.
    p.ProxyPassword = nullptr;
    ASSERT_EQ(RK_WS_OK, Init(p));
    EXPECT_STREQ("proxy.example", Params().ProxyHost.c_str());
    EXPECT_EQ(3128, Params().ProxyPort);
    EXPECT_STREQ("proxy-user", Params().ProxyUserName.c_str());
    EXPECT_TRUE(Params().ProxyPassword.empty());
}

TEST_F(HandleTest, AccessTypeIsNoneWhenTheServiceCannotTell)
{
    RK_WS_SetupParams p = rktest::ValidSetup();
    // With 0 passed in, set-up puts no other value in its place.
    p.AccessType = 0;
    ASSERT_EQ(RK_WS_OK, Init(p));
    EXPECT_EQ(0, Params().AccessType);
}

TEST(HandleSetupTexts, UserAgent)
{
    struct {
        const char *firmware, *revision, *model, *agent;
    } const cases[] = {
        {"", "", "", ""},
        {"fw", "", "", "RKSDK: fw|"},
        {"", "1.0", "", "RKSDK: |1.0"},
        {"fw", "1.0", "BD-X", "RKSDK: fw|1.0 RKMODEL:BD-X"},
        {"", "", "BD-X", " RKMODEL:BD-X"},
    };
    // The text is "RKSDK: " + firmware + "|" + revision when either of the two is non-empty, then
    // " RKMODEL:" + model when a model is given. With all three empty, the result is empty.
    for (const auto& c : cases)
        EXPECT_STREQ(c.agent, HandleSetup::UserAgent(c.firmware, c.revision, c.model).c_str());
}

TEST(HandleSetupTexts, DatabaseFileName)
{
    RK_WS_SetupParams2 s;
    s.ServiceBaseURL = "a";
    s.DestinationUniqueID = "abc";
    s.DestinationTypeID = -3;
    s.APIKey = "";
    s.UserName = "b";
    s.CacheParam.CacheData = 7;
    s.CacheParam.CacheLimit = 409600;
    s.Password = "one";
    // Both passwords give the same name, so a new password reopens the same cache file.
    EXPECT_STREQ("97_2230358368_-3_0_98_7_409600_1.rk", HandleSetup::DatabaseFileName(s).c_str());
    s.Password = "two";
    EXPECT_STREQ("97_2230358368_-3_0_98_7_409600_1.rk", HandleSetup::DatabaseFileName(s).c_str());
}

TEST_F(HandleTest, FileCacheIsMadeOwnerOnlyAndNamedForItsEnvironment)
{
    RK_WS_SetupParams p = FileCache();
    ASSERT_EQ(RK_WS_OK, Init(p));
    const std::string first = Params().CacheParam.path.c_str();
    EXPECT_EQ(cacheFolder_ + "/" + HandleSetup::DatabaseFileName(Params()).c_str(), first);
    struct stat st;
    ASSERT_EQ(0, stat(cacheFolder_.c_str(), &st));
    // The cache folder is made owner-only (0700), and the database file gets 0600.
    EXPECT_EQ(0700u, st.st_mode & 0777);
    ASSERT_EQ(0, stat(first.c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);
    ASSERT_NE(nullptr, handle_.instance->m_Cache);

    p.Password = "another password";
    // A new password keeps the same cache file. A new environment (RK_WS_ENV_STG) gives a
    // different one, so each environment has its own cache.
    ASSERT_EQ(RK_WS_OK, Init(p));
    EXPECT_EQ(first, Params().CacheParam.path.c_str());
    p.EnvNum = RK_WS_ENV_STG;
    ASSERT_EQ(RK_WS_OK, Init(p));
    EXPECT_NE(first, Params().CacheParam.path.c_str());
}

// A file that SQLite finds to be no database, or a corrupt one, is replaced by a set-up, never by
// a copy.
TEST_F(HandleTest, UnreadableDatabaseIsReplacedBySetupButNotByACopy)
{
    RK_WS_SetupParams p = FileCache();
    ASSERT_EQ(RK_WS_OK, Init(p));
    const std::string db = Params().CacheParam.path.c_str();
    RK_WS_release(&handle_);
    const std::string sound = testkit::ReadFile(db);
    // The file must be larger than 4096 bytes, so overwriting offsets 100 to 4095 leaves later
    // content in place.
    ASSERT_GT(sound.size(), 4096u);
    std::string malformed = sound;
    // Keeps the first 100 bytes and fills the next 3996 bytes with 0xA5.
    malformed.replace(100, 4096 - 100, 4096 - 100, '\xA5');  // the first page after the file's header
    const struct {
        const char* kind;
        std::string bytes;
    } files[] = {
        {"not a database", std::string(8192, 'G')},
        {"a malformed first page", malformed},
        {"cut short", sound.substr(0, 2048)},
    };
    for (const auto& file : files) {
        testkit::WriteFile(db, file.bytes);
        // Set-up replaces the bad file: it succeeds, and the new cache accepts a write.
        ASSERT_EQ(RK_WS_OK, Init(p)) << file.kind;
        EXPECT_TRUE(handle_.instance->m_Cache->WriteMetaData("getNavigation", "", "nav")) << file.kind;

        // The bad bytes are written back before duplicating.
        testkit::WriteFile(db, file.bytes);
        EXPECT_EQ(RK_WS_ERR_CACHE_OPEN, RK_WS_duplicate(&copy_, &handle_)) << file.kind;
        ASSERT_NE(nullptr, copy_.instance) << file.kind;  // the copy keeps its services
        RKString value("x");
        // The value starts as "x", so the failed read must also clear it.
        EXPECT_FALSE(copy_.instance->m_Cache->ReadMetaData("getNavigation", "", value)) << file.kind;
        EXPECT_TRUE(value.empty()) << file.kind;
        // The bytes are unchanged, so the copy did not replace the file.
        EXPECT_EQ(file.bytes, testkit::ReadFile(db)) << file.kind;
        RK_WS_release(&copy_);
        RK_WS_release(&handle_);
    }
}

// A database that another connection holds past the busy wait, for writing or wholly, stays with
// its holder: the set-up goes on without its cache, a copy without its cache, and the holder's
// transaction commits whole into the same file.
TEST_F(HandleTest, ADatabaseHeldPastTheBusyWaitStaysWithItsHolder)
{
    RK_WS_SetupParams p = FileCache();
    ASSERT_EQ(RK_WS_OK, Init(p));
    const std::string db = Params().CacheParam.path.c_str();
    ASSERT_TRUE(handle_.instance->m_Cache->WriteMetaData("getNavigation", "", "nav"));
    RK_WS_release(&handle_);
    // BEGIN IMMEDIATE takes the write lock. BEGIN EXCLUSIVE also shuts out readers.
    for (const std::string lock : {"BEGIN IMMEDIATE", "BEGIN EXCLUSIVE"}) {
        rktest::RawDB holder(db);
        ASSERT_TRUE(holder.Exec(lock)) << lock;
        // This row stays uncommitted until COMMIT below, so it shows whether the holder's
        // transaction survives whole.
        ASSERT_TRUE(holder.Exec("INSERT OR REPLACE INTO Service VALUES ('held', '" + lock + "', 'x', 1)")) << lock;
        struct stat held;
        // The inode is kept so that any replacement of the file by the set-up or the copy would
        // show as a new inode.
        ASSERT_EQ(0, stat(db.c_str(), &held));
        {
            // Within this scope the busy wait is shortened, so Init and duplicate give up quickly
            // on the held database.
            rktest::ShortBusyWait shortWait(50);
            EXPECT_EQ(RK_WS_OK, Init(p)) << lock;
            ASSERT_NE(nullptr, handle_.instance) << lock;
            RKString value;
            // The set-up went on, but its cache reads nothing from the held file.
            EXPECT_FALSE(handle_.instance->m_Cache->ReadMetaData("getNavigation", "", value)) << lock;
            EXPECT_EQ(RK_WS_ERR_CACHE_OPEN, RK_WS_duplicate(&copy_, &handle_)) << lock;
            RK_WS_release(&copy_);
        }
        struct stat after;
        ASSERT_EQ(0, stat(db.c_str(), &after)) << lock;
        EXPECT_EQ(held.st_ino, after.st_ino) << lock << ": the file the holder has open";
        EXPECT_TRUE(holder.Exec("COMMIT")) << lock;
        rktest::RawDB reader(db);
        // The held row was committed into the same file, and the earlier "nav" row is still there.
        EXPECT_EQ(lock, reader.Text("SELECT Key FROM Service WHERE Name = 'held'"));
        EXPECT_EQ("nav", reader.Text("SELECT Value FROM Service WHERE Name = 'getNavigation'")) << lock;
        RK_WS_release(&handle_);
    }
    // Once the database is free, a set-up uses it again.
    ASSERT_EQ(RK_WS_OK, Init(p));
    RKString value;
    // Once the holder is gone, the file is reused, and the earlier metadata is read back.
    EXPECT_TRUE(handle_.instance->m_Cache->ReadMetaData("getNavigation", "", value));
    EXPECT_STREQ("nav", value.c_str());
}

TEST_F(HandleTest, CopiesTakeTheFieldsAsTheyAreAndShareOnlyAFileCache)
{
    RK_WS_SetupParams p = FileCache(RK_WS_CACHE_DATA_METADATA);
    p.modelNumber = "BD-X";
    ASSERT_EQ(RK_WS_OK, Init(p));
    // These changes are made after Init, so the checks below show that the copy takes the
    // original's current fields, not the set-up values.
    Params().AuthToken = "new token";
    Params().AuthTokenValid = true;
    Params().BandwidthCheckURL = "http://bw.example/file";
    ASSERT_EQ(RK_WS_OK, RK_WS_duplicate(&copy_, &handle_));
    const RK_WS_SetupParams2& c = copy_.instance->m_Params;
    EXPECT_STREQ("new token", c.AuthToken.c_str());
    EXPECT_TRUE(c.AuthTokenValid);
    EXPECT_STREQ("http://bw.example/file", c.BandwidthCheckURL.c_str());
    // Only the model was set, so this matches the UserAgent case with empty firmware and revision.
    EXPECT_STREQ(" RKMODEL:BD-X", c.UserAgent.c_str());
    EXPECT_EQ(Params().ServiceBaseURL, c.ServiceBaseURL);
    EXPECT_EQ(Params().CacheParam.path, c.CacheParam.path);
    // A write through the original, read through the copy, shows that both use the same file
    // cache.
    ASSERT_TRUE(handle_.instance->m_Cache->WriteMetaData("getNavigation", "", "nav"));
    RKString value;
    EXPECT_TRUE(copy_.instance->m_Cache->ReadMetaData("getNavigation", "", value));
    EXPECT_STREQ("nav", value.c_str());
    Params().AuthToken = "";  // the copy lives on its own
    EXPECT_STREQ("new token", c.AuthToken.c_str());

    RK_WS_release(&copy_);
    RK_WS_SetupParams memory = rktest::ValidSetup();
    memory.CacheType = 1;
    memory.CacheData = 7;
    // A memory cache is not shared: the copy gets no cache at all.
    ASSERT_EQ(RK_WS_OK, Init(memory));
    ASSERT_NE(nullptr, handle_.instance->m_Cache);
    ASSERT_EQ(RK_WS_OK, RK_WS_duplicate(&copy_, &handle_));
    EXPECT_EQ(nullptr, copy_.instance->m_Cache);
}

TEST_F(HandleTest, CopyOfNoHandle)
{
    RK_WS_Handle none = {};
    // Duplicating an empty or null handle fails and leaves the copy empty.
    EXPECT_EQ(RK_WS_ERR_INVALID_PARAMETER, RK_WS_duplicate(&copy_, &none));
    EXPECT_TRUE(Empty(copy_));
    EXPECT_EQ(RK_WS_ERR_INVALID_PARAMETER, RK_WS_duplicate(&copy_, nullptr));
    EXPECT_EQ(RK_WS_ERR_INVALID_PARAMETER, RK_WS_duplicate(nullptr, &none));
}

TEST_F(HandleTest, CallsOnNoHandle)
{
    RK_WS_Handle none = {};
    int env = 3;
    bool update = true;
    RK_WS_String text = {};
    // Every call on an empty handle is a parameter error.
    EXPECT_EQ(RK_WS_ERR_INVALID_PARAMETER, RK_WS_getDefaultEnvID(&none, &env));
    EXPECT_EQ(RK_WS_ERR_INVALID_PARAMETER, RK_WS_getDeviceEnv(&none, &env));
    EXPECT_EQ(RK_WS_ERR_INVALID_PARAMETER, RK_WS_getDeviceEnv(nullptr, &env));
    EXPECT_EQ(RK_WS_ERR_INVALID_PARAMETER, RK_WS_updateLocalCache(&none, 7));
    EXPECT_EQ(RK_WS_ERR_INVALID_PARAMETER, RK_WS_shouldUpdateCache(&none, "2011-03-05", &update));
    // The outputs are still reset: update becomes false, bps becomes 0, and text is tagged with a
    // null text, so it can be released.
    EXPECT_FALSE(update);
    EXPECT_EQ(RK_WS_ERR_INVALID_PARAMETER, RK_WS_getLastCacheLoadTimeUTC(&none, &text));
    ASSERT_NE(nullptr, text.typeTag);
    EXPECT_EQ(RK_WS_TAG_STRING, *text.typeTag);
    EXPECT_EQ(nullptr, text.text);
    EXPECT_EQ(RK_WS_OK, RK_WS_release(&text));
    uint32_t bps = 9;
    EXPECT_EQ(RK_WS_ERR_INVALID_PARAMETER, RK_WS_checkBandwidth(&none, &bps));
    EXPECT_EQ(0u, bps);

    ASSERT_EQ(RK_WS_OK, Init(rktest::ValidSetup()));
    EXPECT_EQ(RK_WS_ERR_INVALID_PARAMETER, RK_WS_getDeviceEnv(&handle_, nullptr));
    EXPECT_EQ(RK_WS_ERR_INVALID_PARAMETER, RK_WS_getDefaultEnvID(&handle_, nullptr));
    // An empty time string is rejected like a null one.
    EXPECT_EQ(RK_WS_ERR_INVALID_PARAMETER, RK_WS_shouldUpdateCache(&handle_, "", &update));
    EXPECT_EQ(RK_WS_ERR_INVALID_PARAMETER, RK_WS_shouldUpdateCache(&handle_, nullptr, &update));
    EXPECT_EQ(RK_WS_ERR_INVALID_PARAMETER, RK_WS_shouldUpdateCache(&handle_, "t", nullptr));
    EXPECT_EQ(RK_WS_ERR_INVALID_PARAMETER, RK_WS_checkBandwidth(&handle_, nullptr));
    EXPECT_EQ(RK_WS_ERR_INVALID_PARAMETER, RK_WS_getLastCacheLoadTimeUTC(&handle_, nullptr));
}

TEST_F(HandleTest, CatalogueCallsWithoutAServiceFailToConnect)
{
    ASSERT_EQ(RK_WS_OK, Init(rktest::ValidSetup()));
    bool update = true;
    // With a valid handle, these calls need the catalogue service, so they fail to connect against
    // the refusing hosts and still reset their outputs.
    EXPECT_EQ(RK_WS_ERR_CONNECT, RK_WS_shouldUpdateCache(&handle_, "2011-03-05T10:00:00", &update));
    EXPECT_FALSE(update);
    RK_WS_String text = {};
    EXPECT_EQ(RK_WS_ERR_CONNECT, RK_WS_getLastCacheLoadTimeUTC(&handle_, &text));
    EXPECT_EQ(nullptr, text.text);
    RK_WS_release(&text);
}

TEST_F(HandleTest, UpdateLocalCacheActsOnlyOnTheBitsTheCacheKeeps)
{
    RK_WS_SetupParams p = FileCache(RK_WS_CACHE_DATA_METADATA | RK_WS_CACHE_DATA_USERDATA);
    ASSERT_EQ(RK_WS_OK, Init(p));
    CacheInterface& cache = *handle_.instance->m_Cache;
    ASSERT_TRUE(cache.WriteUserData("getMyVideos", "1", "mine"));
    // BOXART is a kind of data this cache does not keep, so the user data survives.
    EXPECT_EQ(RK_WS_OK, RK_WS_updateLocalCache(&handle_, RK_WS_CACHE_DATA_BOXART));
    RKString value;
    EXPECT_TRUE(cache.ReadUserData("getMyVideos", "1", value));
    // 7 includes the user-data bit, so the user data is cleared.
    EXPECT_EQ(RK_WS_OK, RK_WS_updateLocalCache(&handle_, 7));  // the catalogue cannot be asked: still 0
    EXPECT_FALSE(cache.ReadUserData("getMyVideos", "1", value));

    RK_WS_SetupParams none = rktest::ValidSetup();
    ASSERT_EQ(RK_WS_OK, Init(none));
    // Without a cache, the update does nothing and reports OK.
    EXPECT_EQ(RK_WS_OK, RK_WS_updateLocalCache(&handle_, 7));
}

TEST_F(HandleTest, SetupPurgesUserData)
{
    RK_WS_SetupParams p = FileCache(RK_WS_CACHE_DATA_METADATA | RK_WS_CACHE_DATA_USERDATA);
    ASSERT_EQ(RK_WS_OK, Init(p));
    ASSERT_TRUE(handle_.instance->m_Cache->WriteUserData("getMyVideos", "1", "mine"));
    ASSERT_TRUE(handle_.instance->m_Cache->WriteMetaData("getNavigation", "", "nav"));
    // A second set-up with the same params purges user data but keeps metadata.
    ASSERT_EQ(RK_WS_OK, Init(p));
    RKString value;
    EXPECT_FALSE(handle_.instance->m_Cache->ReadUserData("getMyVideos", "1", value));
    EXPECT_TRUE(handle_.instance->m_Cache->ReadMetaData("getNavigation", "", value));
}

TEST(HandleSmallCalls, VersionAndEnvironmentList)
{
    RK_WS_Version version = {};
    ASSERT_EQ(RK_WS_OK, RK_WS_getVersion(&version));
    ASSERT_NE(nullptr, version.typeTag);
    EXPECT_EQ(RK_WS_TAG_VERSION, *version.typeTag);
    EXPECT_EQ(1, version.major);
    EXPECT_EQ(3, version.minor);
    EXPECT_EQ(1, version.revision);
    EXPECT_EQ(RK_WS_OK, RK_WS_release(&version));
    EXPECT_EQ(RK_WS_ERR_INVALID_PARAMETER, RK_WS_getVersion(nullptr));

    RK_WS_EnvList list = {};
    ASSERT_EQ(RK_WS_OK, RK_WS_getAvailableEnvLists(&list));
    // There are four environments, and each one's envNum equals its index in the list.
    ASSERT_EQ(4u, list.count);
    const char* const names[] = {"stgapi", "stg", "production", "default"};
    for (uint32_t i = 0; i < list.count; ++i) {
        EXPECT_EQ(static_cast<int>(i), list.items[i].envNum);
        EXPECT_STREQ(names[i], list.items[i].name);
    }
    EXPECT_EQ(RK_WS_ERR_INVALID_PARAMETER, RK_WS_getAvailableEnvLists(nullptr));
}

}  // namespace
