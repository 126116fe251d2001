// Several threads on the C API at once, as the plug-in's request worker and prefetch threads use
// it: each thread on a handle of its own (a handle and its copies sharing one file cache), each
// mixing catalogue calls over TLS with plain HTTP requests on the same context (box art), the
// server time and settings. Run under ThreadSanitizer as well.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "HandleTestSupport.h"
#include "RK_WS_Settings.h"
#include "ServiceCallTestSupport.h"
#include "TempFolder.h"

namespace {

using namespace calltest;

rktest::ScriptedPeer* web = nullptr;  // the web host: box art, server time

const ::testing::Environment* const kEnvironment = ::testing::AddGlobalTestEnvironment(rktest::WebHostPeer(&web));

const int kThreads = 3;
const int kRounds = 6;

class ApiStressTest : public TempFolderTest {};

TEST_F(ApiStressTest, ThreadsWithHandlesOfTheirOwn)
{
    Service().SetDefaultReply(Answer("getTitlesByNavigation", E("ResponseCode", "0") + E("GenreID", "3")));
    HandleOptions options;
    options.cacheType = RK_WS_CACHE_FILE;
    options.cacheData = RK_WS_CACHE_DATA_METADATA | RK_WS_CACHE_DATA_USERDATA;
    options.cachePath = m_Dir;
    Handle first(options);
    std::vector<RK_WS_Handle> handles(kThreads);
    handles[0] = *first.get();
    for (int t = 1; t < kThreads; ++t)
        ASSERT_EQ(RK_WS_OK, RK_WS_duplicate(&handles[t], first.get()));

    std::vector<std::vector<RK_WS_Status>> statuses(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const std::string settings = m_Dir + "/settings" + std::to_string(t) + ".xml";
            for (int round = 0; round < kRounds; ++round) {
                const RK_WS_PageInfo page = {round % 2 + 1, 10};  // half the pages come from the cache
                RK_WS_TitlesResponse titles = {};
                statuses[t].push_back(RK_WS_getTitles(&handles[t], 3, &page, t, &titles));
                RK_WS_release(&titles);
                RK_WS_Image image = {};
                RK_WS_getBoxArtImageData(&handles[t], 1, "ABC", &image);  // the peer may close at once
                RK_WS_release(&image);
                time_t utc = 0;
                RK_WS_getServerTime(&utc);
                statuses[t].push_back(RK_WS_writeSetting(settings.c_str(), "key", "value", true));
                RK_WS_String value = {};
                statuses[t].push_back(RK_WS_readSetting(settings.c_str(), "key", &value, true));
                RK_WS_release(&value);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 1; t < kThreads; ++t)
        RK_WS_release(&handles[t]);
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(std::vector<RK_WS_Status>(3 * kRounds, RK_WS_OK), statuses[t]) << "thread " << t;
}

}  // namespace
