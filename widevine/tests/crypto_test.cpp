// The crypto hooks: each forwards its arguments unchanged to one call of the DRM service and
// answers its result, with the size warnings of the key-data and device-ID requests, the
// unsupported key box, the allocation hooks and the thread-priority helpers. The DRM service is
// the stand-in; the C library's pthread_setschedparam is replaced in this program.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>

#include "DrmStandin.h"
#include "VEXACrypto.h"

namespace {

struct SchedCall {
    int policy = -1;
    int priority = -1;
};
std::atomic<int> g_schedResult{0};
SchedCall g_sched;

}  // namespace

// Stands in for the C library's: the hooks library binds to the program's definition.
extern "C" int pthread_setschedparam(pthread_t thread, int policy, const sched_param* param) noexcept
{
    g_sched.policy = policy;
    g_sched.priority = param->sched_priority;
    return g_schedResult;
}

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

class CryptoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        drmstandin::Recorder().Reset();
        drmstandin::ResetWv();
    }
    void TearDown() override
    {
        drmstandin::Recorder().Reset();
        drmstandin::ResetWv();
    }

    template <class F> static std::string Console(F&& f)
    {
        testing::internal::CaptureStdout();
        f();
        return testing::internal::GetCapturedStdout();
    }

    uint8_t a_[16] = {};
    uint8_t b_[16] = {};
    uint8_t buffer_[256] = {};
};

// One hook: the DRM call it makes, with which pointers and numbers, and its log lines.
struct Forward {
    const char* hook;
    std::function<int(uint8_t* a, uint8_t* b, uint8_t* buffer)> call;
    const char* drmCall;
    int first;  // which pointer arrives first: 0 none, 1 a, 2 b, 3 buffer
    int second;
    std::vector<uint32_t> numbers;
    bool leaveLine;
};

void PrintTo(const Forward& f, std::ostream* os)
{
    *os << f.hook;
}

class ForwardTest : public CryptoTest, public ::testing::WithParamInterface<Forward> {
protected:
    const void* Pointer(int which) const
    {
        const void* pointers[] = {nullptr, a_, b_, buffer_};
        return pointers[which];
    }
};

TEST_P(ForwardTest, ForwardsItsArgumentsAndAnswersTheResult)
{
    const Forward& f = GetParam();
    for (int result : {0, -9}) {
        drmstandin::ResetWv();
        drmstandin::Recorder().Script(f.drmCall, result);
        int answer = 99;
        std::string console = Console([&] { answer = f.call(a_, b_, buffer_); });
        EXPECT_EQ(answer, result);
        auto calls = drmstandin::WvCalls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].name, f.drmCall);
        EXPECT_EQ(calls[0].first, Pointer(f.first));
        EXPECT_EQ(calls[0].second, Pointer(f.second));
        EXPECT_THAT(calls[0].numbers, ElementsAreArray(f.numbers));
        std::string hook = f.hook;
        if (result != 0)
            EXPECT_THAT(console, HasSubstr("[WV adapter] " + hook + " failed, -9 !\n"));
        else if (f.leaveLine)
            EXPECT_THAT(console, HasSubstr("[WV adapter] " + hook + " leave \n"));
        else
            EXPECT_EQ(console, "");
    }
}
INSTANTIATE_TEST_SUITE_P(Hooks, ForwardTest,
    ::testing::Values(Forward{"VEXACrypto_AES128_SetAssetKey",
                          [](uint8_t* a, uint8_t*, uint8_t*) { return VEXACrypto_AES128_SetAssetKey(a); },
                          "Ipriv_drm_wv_info_sec_set_ett_key", 1, 0, {}, true},
        Forward{"VEXACrypto_AES128_DeriveCW",
            [](uint8_t* a, uint8_t* b, uint8_t*) { return VEXACrypto_AES128_DeriveCW(a, b); },
            "Ipriv_drm_wv_info_sec_gen_cw", 1, 2, {}, true},
        Forward{"VEXACrypto_AES128_DecryptWithCTS",
            [](uint8_t* a, uint8_t* b, uint8_t*) { return VEXACrypto_AES128_DecryptWithCTS(a, b, 48); },
            "Ipriv_drm_wv_info_sec_dec_with_cts", 1, 2, {48}, false},
        Forward{"VEXACrypto_AES128_Decrypt",
            [](uint8_t* a, uint8_t* b, uint8_t*) { return VEXACrypto_AES128_Decrypt(a, b, 32); },
            "Ipriv_drm_wv_info_sec_dec_with_cts", 1, 2, {32}, false},
        Forward{"VEXACrypto_GetKeyData",
            [](uint8_t*, uint8_t*, uint8_t* buf) { return VEXACrypto_GetKeyData(buf, 64); }, "Ipriv_drm_wv_key_get", 3,
            0, {48, 64}, true},
        Forward{"VEXACrypto_GetDeviceID",
            [](uint8_t*, uint8_t*, uint8_t* buf) { return VEXACrypto_GetDeviceID(buf, 16); }, "Ipriv_drm_wv_key_get", 3,
            0, {0, 16}, true},
        Forward{"VEXACrypto_GetRandom", [](uint8_t*, uint8_t*, uint8_t* buf) { return VEXACrypto_GetRandom(buf, 24); },
            "Ipriv_drm_wv_info_rng", 3, 0, {24}, true}));

// A key-data or device-ID request: the size asked for, the size the DRM service is asked for and
// the warnings logged.
struct SizeCase {
    bool keyData;
    uint32_t size;
    uint32_t requested;
    std::vector<std::string> warnings;
};

class SizeTest : public CryptoTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(SizeTest, SizeProblemsAreLoggedAndOnlyTheKeyDataIsCut)
{
    const SizeCase& c = GetParam();
    std::string console = Console([&] {
        EXPECT_EQ(c.keyData ? VEXACrypto_GetKeyData(buffer_, c.size) : VEXACrypto_GetDeviceID(buffer_, c.size), 0);
    });
    auto calls = drmstandin::WvCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_THAT(calls[0].numbers, ElementsAre(c.keyData ? 48u : 0u, c.requested));
    std::vector<std::string> warnings;
    for (const char* w : {"keyDataLength is error ", "keyDataLength is too big ", "id length is error "})
        if (console.find(std::string("[WV adapter] ") + w + "\n") != std::string::npos)
            warnings.push_back(w);
    EXPECT_EQ(warnings, c.warnings);
    EXPECT_THAT(console,
        HasSubstr(std::string("[WV adapter] ") + (c.keyData ? "VEXACrypto_GetKeyData" : "VEXACrypto_GetDeviceID") +
            " enter, size:" + std::to_string(c.size) + " \n"));
}
INSTANTIATE_TEST_SUITE_P(Sizes, SizeTest,
    ::testing::Values(SizeCase{true, 256, 208, {"keyDataLength is too big "}},
        SizeCase{true, 200, 200, {"keyDataLength is error "}}, SizeCase{true, 208, 208, {}},
        SizeCase{true, 250, 208, {"keyDataLength is error ", "keyDataLength is too big "}},
        SizeCase{false, 8, 8, {"id length is error "}}, SizeCase{false, 16, 16, {}}, SizeCase{false, 32, 32, {}},
        SizeCase{false, 33, 33, {"id length is error "}}));

TEST_F(CryptoTest, KeyDataAndDeviceIdNeverReachTheConsole)
{
    std::string console = Console([&] {
        EXPECT_EQ(VEXACrypto_GetKeyData(buffer_, 208), 0);
        EXPECT_EQ(VEXACrypto_GetDeviceID(buffer_ + 208, 32), 0);
    });
    EXPECT_EQ(buffer_[0], drmstandin::StoreByte(48));  // the secure store's bytes arrived
    EXPECT_EQ(buffer_[208], drmstandin::StoreByte(0));
    for (uint32_t at : {0u, 100u, 200u, 208u, 230u}) {
        EXPECT_THAT(console, Not(HasSubstr(std::string(reinterpret_cast<char*>(buffer_ + at), 6))));
        char hex[16];
        std::snprintf(hex, sizeof hex, "%02x%02x%02x", buffer_[at], buffer_[at + 1], buffer_[at + 2]);
        EXPECT_THAT(console, Not(HasSubstr(hex)));
    }
}

TEST_F(CryptoTest, KeyBoxIsNotSupported)
{
    std::string console = Console([] { EXPECT_EQ(VEXACrypto_EncryptAndStoreKeyBox(), 1); });
    EXPECT_EQ(console, "[WV adapter] VEXACrypto_EncryptAndStoreKeyBox enter \n");
    EXPECT_TRUE(drmstandin::WvCalls().empty());
    EXPECT_TRUE(drmstandin::Recorder().Calls().empty());
}

TEST_F(CryptoTest, WorkingMemoryComesFromTheCAllocator)
{
    void* block = vexa_wv_cb_allocate_hw_mem(4096);
    ASSERT_NE(block, nullptr);
    std::memset(block, 0xA5, 4096);
    vexa_wv_cb_free_hw_mem(block);
    vexa_wv_cb_free_hw_mem(nullptr);
}

TEST_F(CryptoTest, ThreadPriorityIsAlwaysRoundRobin10)
{
    g_schedResult = 0;
    std::string console = Console([] { EXPECT_EQ(_set_cur_thd_pri(99), 0); });
    EXPECT_EQ(g_sched.policy, SCHED_RR);
    EXPECT_EQ(g_sched.priority, 10);
    EXPECT_EQ(console, "[wv adapter] pthread_setschedparam success \n");

    g_schedResult = EPERM;
    console = Console([] { EXPECT_EQ(_set_cur_thd_pri(1), -1); });
    EXPECT_EQ(g_sched.priority, 10);
    EXPECT_EQ(console, "[wv adapter] pthread_setschedparam fail \n");
}

TEST_F(CryptoTest, CurrentPriorityIsLoggedWithThePolicysRange)
{
    int policy = -1;
    sched_param param{};
    ASSERT_EQ(pthread_getschedparam(pthread_self(), &policy, &param), 0);
    char expected[128];
    std::snprintf(expected, sizeof expected, "[wv adapter] _get_cur_thd_pri, %d %d %d~%d \n[wv adapter] 0 1 2 \n",
        policy, param.sched_priority, sched_get_priority_min(policy), sched_get_priority_max(policy));
    std::string console = Console([] { EXPECT_EQ(_get_cur_thd_pri(), 0); });
    EXPECT_EQ(console, expected);
}

}  // namespace
