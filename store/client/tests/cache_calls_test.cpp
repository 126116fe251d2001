// The cache calls of the C API against a loopback HTTPS catalogue service: the catalogue's last
// load time, whether to update, the refresh of a handle's cache and the removal of cache files.
#include <gtest/gtest.h>

#include <string>

#include "HandleTestSupport.h"
#include "ScriptedPeer.h"
#include "StoreAnswers.h"
#include "RKWSConfig.h"
#include "TempFolder.h"
#include "base/RKFile.h"
#include "handle/RKHandleImpl.h"

namespace {

// Scripted HTTPS peer shared by every test here. Its address goes to the global environment below,
// and each test dereferences it without a check, so it has to be set before the first test runs.
// Replies are queued with Enqueue, one for each request the call under test is expected to send.
rktest::ScriptedPeer* service = nullptr;

// Registering at namespace scope runs during static initialization; gtest owns the environment and
// runs its SetUp before the first test.
const ::testing::Environment* const kEnvironment = ::testing::AddGlobalTestEnvironment(rktest::ServicePeer(&service));

using rktest::Answer;

rktest::Reply LoadTime(const std::string& time)
{
    return Answer("getLastCacheLoadTimeUTC", time);
}

class CacheCallsTest : public TempFolderTest {
protected:
    // Releases the handle before the base class tears down, while the cache folder made under Path
    // is still there. handle_ starts zeroed, so tests that never initialize still reach this
    // release with an empty handle.
    void TearDown() override
    {
        RK_WS_release(&handle_);
        TempFolderTest::TearDown();
    }
    // A handle with a file cache of every kind; its set-up asks for the load time once.
    void InitWithCache(const std::string& loadTime)
    {
        folder_ = Path("cache");
        RK_WS_SetupParams p = rktest::ValidSetup();
        p.CacheType = 2;
        p.CacheData = 7;
        p.CachePath = folder_.c_str();
        // Set-up sends its load-time request inside RK_WS_initialize, so the reply has to be
        // queued first or the peer has nothing to answer with.
        service->Enqueue(LoadTime(loadTime));
        ASSERT_EQ(RK_WS_OK, RK_WS_initialize(&handle_, &p));
    }
    // Reaches through the handle to its cache so tests can seed and inspect rows directly; only
    // meaningful between a successful initialize and the release.
    CacheInterface& Cache() { return *handle_.instance->m_Cache; }
    // Callers take Requests().size() before the call; this waits until one more request has
    // arrived and returns the newest, which is the one that call sent.
    rktest::Request LastRequest(size_t before)
    {
        EXPECT_TRUE(service->WaitForRequests(before + 1));
        return service->Requests().back();
    }

    RK_WS_Handle handle_ = {};
    std::string folder_;
};

TEST_F(CacheCallsTest, LastCacheLoadTime)
{
    InitWithCache("2011-03-05T10:00:00");
    // Counted after InitWithCache, so the set-up's own load-time request is not taken for this
    // call's.
    const size_t before = service->Requests().size();
    service->Enqueue(LoadTime("2011-03-06T08:30:00"));
    RK_WS_String time = {};
    ASSERT_EQ(RK_WS_OK, RK_WS_getLastCacheLoadTimeUTC(&handle_, &time));
    ASSERT_NE(nullptr, time.typeTag);
    EXPECT_EQ(RK_WS_TAG_STRING, *time.typeTag);
    EXPECT_STREQ("2011-03-06T08:30:00", time.text);
    // 19 is the byte count of 2011-03-06T08:30:00: ten for the date, one for T, eight for the
    // time.
    EXPECT_EQ(19u, time.length);
    EXPECT_EQ(RK_WS_OK, RK_WS_release(&time));
    const rktest::Request request = LastRequest(before);
    EXPECT_EQ("POST /api/RealTimeBrowse.asmx HTTP/1.1", request.requestLine);
    EXPECT_NE(std::string::npos, request.body.find("<RK1:getLastCacheLoadTimeUTC"));

    service->Enqueue(rktest::NoResult("getLastCacheLoadTimeUTC"));
    ASSERT_EQ(RK_WS_OK, RK_WS_getLastCacheLoadTimeUTC(&handle_, &time));
    EXPECT_STREQ("", time.text);  // an absent result is the empty text
    EXPECT_EQ(0u, time.length);
    RK_WS_release(&time);

    service->Enqueue(rktest::Reply::HttpError(503, "Service Unavailable"));
    // An HTTP 503 comes back as -4503, and the output text stays null rather than empty.
    EXPECT_EQ(-4503, RK_WS_getLastCacheLoadTimeUTC(&handle_, &time));
    EXPECT_EQ(nullptr, time.text);
    RK_WS_release(&time);
}

TEST_F(CacheCallsTest, ShouldUpdateCache)
{
    InitWithCache("2011-03-05T10:00:00");
    struct {
        const char* result;
        bool update;
    } const cases[] = {{"1", true}, {"0", false}, {"2", false}};
    for (const auto& c : cases) {
        const size_t before = service->Requests().size();
        service->Enqueue(Answer("shouldUpdateCache", c.result));
        // Starts opposite to the expected answer, so a call that left it untouched would fail the
        // check.
        bool update = !c.update;
        ASSERT_EQ(RK_WS_OK, RK_WS_shouldUpdateCache(&handle_, "2011-03-05T10:00:00", &update));
        EXPECT_EQ(c.update, update) << c.result;
        EXPECT_NE(std::string::npos, LastRequest(before).body.find("<RK1:UTCTime>2011-03-05T10:00:00</RK1:UTCTime>"));
    }
    service->Enqueue(rktest::Reply::SoapFault("soap:Server", "down"));
    bool update = true;
    // A SOAP fault is an error and still resets update to false.
    EXPECT_NE(RK_WS_OK, RK_WS_shouldUpdateCache(&handle_, "2011-03-05T10:00:00", &update));
    EXPECT_FALSE(update);
}

TEST_F(CacheCallsTest, RefreshKeepsTheCatalogueUntilItsLoadTimeChanges)
{
    InitWithCache("2011-03-05T10:00:00");
    RKString value;
    ASSERT_TRUE(Cache().WriteMetaData("getNavigation", "", "nav"));
    ASSERT_TRUE(Cache().WriteUserData("getMyVideos", "1", "mine"));
    ASSERT_TRUE(Cache().WriteBoxArt("ABC", 1, 10, "lm", 0, ""));

    // Same load time as at set-up: the refresh keeps both the catalogue row and the user-data row.
    service->Enqueue(LoadTime("2011-03-05T10:00:00"));
    EXPECT_EQ(RK_WS_OK, RK_WS_updateLocalCache(&handle_, RK_WS_CACHE_DATA_METADATA));
    EXPECT_TRUE(Cache().ReadMetaData("getNavigation", "", value));
    EXPECT_TRUE(Cache().ReadUserData("getMyVideos", "1", value));

    // A new load time with all three kinds selected empties the catalogue and the user data, while
    // the box-art row stays and is only marked for revalidation.
    service->Enqueue(LoadTime("2011-03-07T10:00:00"));
    EXPECT_EQ(RK_WS_OK, RK_WS_updateLocalCache(&handle_, 7));
    EXPECT_FALSE(Cache().ReadMetaData("getNavigation", "", value));
    EXPECT_FALSE(Cache().ReadUserData("getMyVideos", "1", value));
    unsigned size = 0, needUpdate = 0;
    RKString lastModified, data;
    ASSERT_TRUE(Cache().ReadBoxArt("ABC", 1, size, lastModified, needUpdate, data));
    EXPECT_EQ(1u, needUpdate);
}

TEST_F(CacheCallsTest, SetupAsksForTheAccessTypeWhenNoneIsGiven)
{
    RK_WS_SetupParams p = rktest::ValidSetup();
    // A zero access type makes set-up ask the service with getFileType and take the
    // File_AccessType it answers.
    p.AccessType = 0;
    const size_t before = service->Requests().size();
    service->Enqueue(Answer("getFileType", "<RK1:File_AccessType>DOWNLOAD</RK1:File_AccessType>"));
    ASSERT_EQ(RK_WS_OK, RK_WS_initialize(&handle_, &p));
    EXPECT_EQ(RK_WS_ACCESS_DOWNLOAD, handle_.instance->m_Params.AccessType);
    EXPECT_NE(std::string::npos, LastRequest(before).body.find("<RK1:getFileType"));

    RK_WS_release(&handle_);
    // A failed getFileType does not fail the set-up; the access type just stays zero.
    service->Enqueue(rktest::Reply::HttpError(500, "Internal Server Error"));
    ASSERT_EQ(RK_WS_OK, RK_WS_initialize(&handle_, &p));
    EXPECT_EQ(0, handle_.instance->m_Params.AccessType);

    RK_WS_release(&handle_);
    // With an access type given, set-up sends no request, so the count stays as it was.
    p.AccessType = RK_WS_ACCESS_STREAM;
    const size_t asked = service->Requests().size();
    ASSERT_EQ(RK_WS_OK, RK_WS_initialize(&handle_, &p));
    EXPECT_EQ(asked, service->Requests().size());
}

TEST_F(CacheCallsTest, ClearLocalCacheRemovesImagesDatabasesAndTemporaryFiles)
{
    const std::string folder = Path("c");
    ASSERT_TRUE(RKFile::CreateFolder(folder.c_str()));
    // Files that must go and files that must stay: keep.txt, a file named just jpg, and x.rk.bak,
    // whose last extension is not .rk.
    for (const char* name : {"a.jpg", "b.jpg", "1_2_1.rk", "rkwsAbC123", "keep.txt", "jpg", "x.rk.bak"})
        testkit::WriteFile(folder + "/" + name, "x");
    // Removes the .jpg images, the .rk database and the rkws-prefixed file seen here, leaving the
    // other three.
    EXPECT_EQ(RK_WS_OK, RK_WS_clearLocalCache(folder.c_str()));
    for (const char* name : {"a.jpg", "b.jpg", "1_2_1.rk", "rkwsAbC123"})
        EXPECT_FALSE(RKFile::Exist((folder + "/" + name).c_str())) << name;
    for (const char* name : {"keep.txt", "jpg", "x.rk.bak"})
        EXPECT_TRUE(RKFile::Exist((folder + "/" + name).c_str())) << name;
    // A trailing separator on the folder is accepted; a missing folder is a file error, and an
    // empty or null path an invalid parameter.
    EXPECT_EQ(RK_WS_OK, RK_WS_clearLocalCache((folder + "/").c_str()));
    EXPECT_EQ(RK_WS_ERR_FILE, RK_WS_clearLocalCache(Path("missing").c_str()));
    EXPECT_EQ(RK_WS_ERR_INVALID_PARAMETER, RK_WS_clearLocalCache(""));
    EXPECT_EQ(RK_WS_ERR_INVALID_PARAMETER, RK_WS_clearLocalCache(nullptr));
}

}  // namespace
