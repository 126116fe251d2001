// A settings value that cannot be enciphered is not written. OpenSSL's random generator is made
// to fail here by interposing RAND_bytes in this test program.
#include "RK_WS_Settings.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>

#include <dlfcn.h>

namespace {
// Set only around the writes that must fail. While it is true, every RAND_bytes call in the
// process fails, so it is cleared before the last write, which must succeed.
std::atomic<bool> g_FailRandom{false};
}

// Defined in the test program, so calls to RAND_bytes resolve here first. When failing it returns
// 0, OpenSSL's failure result. Otherwise it forwards to the next definition after this one.
extern "C" int RAND_bytes(unsigned char* buf, int num)
{
    if (g_FailRandom.load())
        return 0;
    using RandBytes = int (*)(unsigned char*, int);
    // Looked up once, on the first forwarded call, with RTLD_NEXT. If the lookup gives null, every
    // later call returns 0.
    static const auto real = reinterpret_cast<RandBytes>(dlsym(RTLD_NEXT, "RAND_bytes"));
    return real ? real(buf, num) : 0;
}

namespace {

class SettingsCipherFailureTest : public TempFolderTest {};

TEST_F(SettingsCipherFailureTest, NothingIsWrittenWhenNoKeyCanBeDrawn)
{
    const std::string file = Path("ffpreference.xml");
    // A plain write comes first, so the file exists and its text can be compared after the failed
    // writes.
    ASSERT_EQ(RK_WS_OK, RK_WS_writeSetting(file.c_str(), "Language", "en", false));
    const std::string before = testkit::ReadFile(file);

    g_FailRandom = true;
    EXPECT_EQ(RK_WS_ERR_GENERIC, RK_WS_writeSetting(file.c_str(), "Account", "user@example.com", true));
    // Even an empty value cannot be written enciphered while no random bytes can be drawn.
    EXPECT_EQ(RK_WS_ERR_GENERIC, RK_WS_writeSetting(file.c_str(), "Language", "", true));
    g_FailRandom = false;
    // Neither failed write changed the file.
    EXPECT_EQ(before, testkit::ReadFile(file));

    ASSERT_EQ(RK_WS_OK, RK_WS_writeSetting(file.c_str(), "Account", "user@example.com", true));
    RK_WS_String out{};
    EXPECT_EQ(RK_WS_OK, RK_WS_readSetting(file.c_str(), "Account", &out, true));
    EXPECT_STREQ("user@example.com", out.text);
    RK_WS_release(&out);
}

}  // namespace
