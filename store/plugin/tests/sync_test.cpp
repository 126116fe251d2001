// The synchronous methods of "com.bryll.RKWSLib" on real files and on a real handle.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "ChildProcess.h"
#include "FileText.h"
#include "StoreTestSupport.h"
#include "TempFiles.h"

namespace {

using namespace storetest;

// Registering ServicePeer as a global environment during static initialisation makes it run once
// around all tests of this program; the constant only holds the returned pointer.
const ::testing::Environment* const kPeer = ::testing::AddGlobalTestEnvironment(ServicePeer());

class SyncTest : public StoreTest {
protected:
    std::string Write(const std::string& name, const std::string& content)
    {
        const std::string path = temp_.Path(name);
        testkit::WriteFile(path, content);
        return path;
    }
    bool Exists(const std::string& name) const { return access(temp_.Path(name).c_str(), F_OK) == 0; }

    testkit::TempFolder temp_{"reelium_test"};
    // dir_ is initialised from temp_, which works only because temp_ is declared above it and so
    // is constructed first.
    const std::string dir_ = temp_.Path();
};

// The child's whole standard output is returned unchanged, so the expected answer carries md5sum's
// full line, path and line end included; the child is bounded at 60 seconds.
std::string Md5sumLine(const std::string& path)
{
    testkit::ChildOptions md5sum;
    md5sum.args = {path};
    md5sum.native = true;
    return testkit::RunChild("md5sum", md5sum, std::chrono::seconds(60)).out;
}

TEST_F(SyncTest, ClearLocalCacheEmptiesTheCacheFolderOnly)
{
    Runtime& rt = Runtime::Get();
    // The first three names match the patterns the cache is expected to hold, while keep.txt must
    // survive the clearing.
    for (const char* name : {"RK1175.jpg", "1_2_3.rk", "rkwsAbc123", "keep.txt"})
        Write(name, "x");
    const struct {
        std::vector<ASValue*> args;
        const char* answer;
    } refused[] = {{{}, "false"}, {{rt.Str(dir_.c_str()), rt.Str(dir_.c_str())}, "false"}, {{rt.Str("")}, "false"},
        {{rt.Str(temp_.Path("missing").c_str())}, "false"}};
    for (const auto& c : refused)
        EXPECT_EQ(Call(ws_, "clearLocalCache", c.args), c.answer);
    // This checks that none of the refused calls deleted anything before the one accepted call.
    EXPECT_TRUE(Exists("RK1175.jpg")) << "nothing touched yet";
    EXPECT_EQ(Call(ws_, "clearLocalCache", {rt.Str(dir_.c_str())}), "true");
    EXPECT_FALSE(Exists("RK1175.jpg"));
    EXPECT_FALSE(Exists("1_2_3.rk"));
    EXPECT_FALSE(Exists("rkwsAbc123"));
    EXPECT_TRUE(Exists("keep.txt"));
}

TEST_F(SyncTest, TheDigestLineIsThatOfMd5sum)
{
    Runtime& rt = Runtime::Get();
    // The length of 18 keeps the embedded NUL byte, which a plain literal would cut off; the blank
    // in the file name tests paths with spaces.
    const std::string movie = Write("store movie.swf", std::string("FWS\x0a\0\x01 movie bytes", 18));
    const std::string empty = Write("empty.swf", "");
    for (const std::string& path : {movie, empty})
        EXPECT_EQ(Call(ws_, "checkRKSWFmd5sum", {rt.Str(path.c_str())}), "\"" + Md5sumLine(path) + "\"");
    // No argument, or a file that does not exist, gives an empty quoted string rather than an
    // error value.
    EXPECT_EQ(Call(ws_, "checkRKSWFmd5sum", {}), "\"\"");
    EXPECT_EQ(Call(ws_, "checkRKSWFmd5sum", {rt.Str(temp_.Path("missing.swf").c_str())}), "\"\"");
}

TEST_F(SyncTest, FileExist)
{
    Runtime& rt = Runtime::Get();
    const std::string file = Write("f.xml", "<x/>");
    EXPECT_EQ(Call(ws_, "fileExist", {rt.Str(file.c_str())}), "true");
    EXPECT_EQ(Call(ws_, "fileExist", {rt.Str(temp_.Path("none.xml").c_str())}), "false");
    EXPECT_EQ(Call(ws_, "fileExist", {}), "false");
    // A second argument makes the call answer "false" even though the file exists.
    EXPECT_EQ(Call(ws_, "fileExist", {rt.Str(file.c_str()), rt.Str(file.c_str())}), "false");
}

TEST_F(SyncTest, TheHandlesUserAgentAndEnvironmentAfterInit)
{
    EXPECT_EQ(Call(ws_, "getUserAgent", {}), "\"\"");
    // Before Init, both environment queries answer -5.
    EXPECT_EQ(Call(ws_, "getDeviceEnv", {}), "-5");
    EXPECT_EQ(Call(ws_, "getAvailableEnvLists", {}), "-5");
    ASSERT_EQ(Init(ws_, {{"EnvNum", Runtime::Get().Int(1)}}), "onComplete(0,true)");
    EXPECT_EQ(Call(ws_, "getUserAgent", {}), "\"RKSDK: fw-7|2.1 RKMODEL:BD-1\"");
    EXPECT_EQ(Call(ws_, "getDeviceEnv", {}), "1");
}

// The environment query runs on the runtime thread through a copy of the handle, also while a
// request runs on the main handle.
TEST_F(SyncTest, AvailableEnvironmentsWithTheOneTheServiceNames)
{
    Runtime& rt = Runtime::Get();
    ASSERT_EQ(Init(ws_), "onComplete(0,true)");
    // Which connection comes first is open: each is answered by what it asks.
    Service().SetResponder([](const rktest::Request& request, rktest::Reply& reply) {
        // Only the first 17 characters are compared, so any query string after the '?' matches.
        if (request.requestLine.compare(0, 17, "GET /device/env/?") == 0) {
            reply.contentType = "text/plain";
            reply.body = "7";  // not 0 or 1: production
        } else {
            reply = Answer("getNavigation", Genres());
            // The 100 ms delay keeps getNavigation in flight while getAvailableEnvLists runs.
            reply.delayMs = 100;
        }
        return true;
    });
    ASObject* callback = rt.NewCallback();
    ASSERT_EQ(Call(ws_, "getNavigation", {Args(callback)}), "0");
    EXPECT_EQ(Call(ws_, "getAvailableEnvLists", {}),
        "[{envNum:0,endpoint:\"stgapi\"},{envNum:1,endpoint:\"stg\"},{envNum:2,endpoint:\"production\"},"
        "{envNum:3,endpoint:\"default(production)\"}]");
    ASSERT_TRUE(WaitForCalls(callback, 1));
    EXPECT_EQ(Received(callback), std::vector<std::string>{std::string("onComplete(0,") + kGenresValue + ")"});
    // The service answered 7, yet the handle keeps the environment it got from Init.
    EXPECT_EQ(Call(ws_, "getDeviceEnv", {}), "0") << "the handle's own environment is unchanged";
    // Clearing the responder keeps this test's answers out of later tests.
    Service().SetResponder(nullptr);
}

}  // namespace
