// The decryption hooks' progress lines, from a fresh process: the first on the 51st call with the
// bytes of all 51, then one every 50 calls; each hook counts for itself; calls from several
// threads are all forwarded and counted.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <thread>
#include <vector>

#include "DrmStandin.h"
#include "VEXACrypto.h"

namespace {

using ::testing::ElementsAre;

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end - start + 1));
        start = end + 1;
    }
    return lines;
}

TEST(CryptoProgressTest, DecryptionHooksLogOnThe51stCallAndThenEvery50th)
{
    uint8_t a[16] = {};
    uint8_t b[16] = {};
    testing::internal::CaptureStdout();
    for (int i = 0; i < 101; ++i) {
        EXPECT_EQ(VEXACrypto_AES128_Decrypt(a, b, 16), 0);
        if (i < 60) {
            EXPECT_EQ(VEXACrypto_AES128_DecryptWithCTS(a, b, 32), 0);  // counted apart
        }
    }
    std::string console = testing::internal::GetCapturedStdout();
    EXPECT_THAT(Lines(console),
        ElementsAre("[WV adapter] VEXACrypto_AES128_Decrypt enter, 816 \n",
            "[WV adapter] VEXACrypto_AES128_DecryptWithCTS enter, 1632 \n",
            "[WV adapter] VEXACrypto_AES128_Decrypt enter, 800 \n"));
    EXPECT_EQ(drmstandin::WvCalls().size(), 161u);
}

TEST(CryptoProgressTest, CallsFromSeveralThreadsAreAllForwardedAndCounted)
{
    drmstandin::ResetWv();
    constexpr int kThreads = 4;
    constexpr int kCalls = 250;
    testing::internal::CaptureStdout();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([] {
            uint8_t a[16] = {};
            uint8_t b[16] = {};
            for (int i = 0; i < kCalls; ++i)
                VEXACrypto_AES128_DecryptWithCTS(a, b, 16);
        });
    for (std::thread& t : threads)
        t.join();
    std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(drmstandin::WvCalls().size(), static_cast<size_t>(kThreads * kCalls));
    // Racing calls may shift a line (about 19 without races), never stop the lines or garble one.
    std::vector<std::string> lines = Lines(console);
    EXPECT_GE(lines.size(), 10u);
    std::regex line(R"(\[WV adapter\] VEXACrypto_AES128_DecryptWithCTS enter, \d+ \n)");
    for (const std::string& l : lines)
        EXPECT_TRUE(std::regex_match(l, line)) << l;
}

}  // namespace
