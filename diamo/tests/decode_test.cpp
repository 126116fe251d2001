// Stream descriptors, base64, the text-to-number helper, the log line, the variant choice and the
// speed arithmetic.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Base64Text.h"
#include "DIAMOLog.h"
#include "DIAMOPb_Ctrl.h"
#include "RuntimeStandin.h"

namespace {

// Sixteen bytes, so the base64 form is 24 characters with no padding; DescriptorCases relies on
// that length when it sizes its long descriptors.
const std::string kFingerPrint = "0123456789ABCDEF";  // 16 bytes

// The url and query fields are compared only when accepted is true; refused cases leave them
// empty.
struct DecodeCase {
    const char* name;
    std::string descriptor;
    bool accepted;
    std::string url, query;
};

class DecodeTest : public ::testing::Test {
protected:
    void SetUp() override { rtstandin::Runtime::Get().Reset(); }
    void TearDown() override { rtstandin::Runtime::Get().Reset(); }
};

TEST_F(DecodeTest, Base64LengthsAndRefusals)
{
    // Each group of four characters stands for three bytes, less one for each trailing '='. So
    // "TWE=" gives 2, "TQ==" gives 1, and "====" gives 0.
    EXPECT_EQ(_cpsm_calc_base64declen("TWFu", 4), 3u);
    EXPECT_EQ(_cpsm_calc_base64declen("TWE=", 4), 2u);
    EXPECT_EQ(_cpsm_calc_base64declen("TQ==", 4), 1u);
    EXPECT_EQ(_cpsm_calc_base64declen("====", 4), 0u);
    uint8_t out[8] = {};
    // Each refusal returns 0. After all three refusals, out[0] is still zero, which shows that a
    // refused decode writes nothing.
    EXPECT_EQ(_cpsm_base64dec("TWFuX", 5, out, 3), 0);  // not a multiple of 4
    EXPECT_EQ(_cpsm_base64dec("TWFu", 4, out, 2), 0);   // wrong expected length
    EXPECT_EQ(_cpsm_base64dec(nullptr, 4, out, 3), 0);
    EXPECT_EQ(out[0], 0);  // nothing written
    // Eight characters give 6 bytes less 2 for the padding, so 4. A success returns 1.
    ASSERT_EQ(_cpsm_base64dec("TWFuTQ==", 8, out, 4), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 4), "ManM");
    EXPECT_EQ(_cpsm_conv_base64code2idx('+'), 62);
    EXPECT_EQ(_cpsm_conv_base64code2idx('/'), 63);
    // Any character outside the base64 alphabet maps to 255 rather than to an index.
    EXPECT_EQ(_cpsm_conv_base64code2idx('*'), 255);
}

TEST_F(DecodeTest, DescriptorCases)
{
    std::string fp = Base64(kFingerPrint);
    ASSERT_EQ(fp.size(), 24u);
    std::string longUrl(800, 'u');
    const DecodeCase cases[] = {
        {"one-character URL", Base64("u|" + fp + "|a=1"), true, "u", "a=1"},
        {"empty URL and query", Base64("|" + fp + "|"), true, "", ""},
        {"query with bars", Base64("http://h/x|" + fp + "|a=1|b=2"), true, "http://h/x", "a=1|b=2"},
        {"1,020 characters", Base64(longUrl.substr(0, 736) + "|" + fp + "|q"), true, longUrl.substr(0, 736), "q"},
        {"1,024 characters", Base64(longUrl.substr(0, 739) + "|" + fp + "|q"), false, "", ""},
        {"not base64", "dXwq*DEy", false, "", ""},
        {"no second bar", Base64("u|" + fp), false, "", ""},
        {"no bar", Base64("u"), false, "", ""},
        {"empty", "", false, "", ""},
        {"short fingerprint", Base64("u|" + Base64("0123456789ABCDE") + "|a=1"), false, "", ""},
        {"fingerprint not base64", Base64("u|" + fp.substr(0, 20) + "*@@@|a=1"), false, "", ""},
    };
    // Worked lengths: 736 URL characters plus a bar, the 24-character fingerprint, a bar and "q"
    // make 763 bytes. That is 255 groups, or 1020 characters, which is accepted. Three more URL
    // characters make 766 bytes, or 256 groups and 1024 characters, which is refused.
    ASSERT_EQ(cases[3].descriptor.size(), 1020u);
    ASSERT_EQ(cases[4].descriptor.size(), 1024u);
    DIAMOPb_Ctrl ctrl;
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A non-null marker that is never dereferenced. A nullptr after a refusal therefore proves
        // that the decoder cleared each output itself.
        char* url = reinterpret_cast<char*>(1);
        char* query = url;
        char* fingerPrint = url;
        bool accepted = ctrl.DIAMO_Decode_URL(AEString(c.descriptor.c_str()), url, query, fingerPrint);
        EXPECT_EQ(accepted, c.accepted);
        if (!accepted) {
            EXPECT_EQ(url, nullptr);
            EXPECT_EQ(query, nullptr);
            EXPECT_EQ(fingerPrint, nullptr);
            continue;
        }
        EXPECT_STREQ(url, c.url.c_str());
        EXPECT_STREQ(query, c.query.c_str());
        // On success the fingerprint comes back decoded to its 16 raw bytes, followed by a
        // terminator.
        EXPECT_EQ(std::memcmp(fingerPrint, kFingerPrint.data(), 16), 0);
        EXPECT_EQ(fingerPrint[16], '\0');
        // On success the caller owns all three buffers and releases them with free.
        std::free(url);
        std::free(query);
        std::free(fingerPrint);
    }
}

TEST_F(DecodeTest, TextToIntIsUncheckedModulo32Bits)
{
    // An empty text gives 0 and leading zeros are ignored. "4294967297" is 2^32 + 1, so the
    // unchecked arithmetic wraps it to 1.
    const std::pair<const char*, int> cases[] = {{"", 0}, {"0", 0}, {"3600", 3600}, {"007", 7}, {"4294967297", 1}};
    for (const auto& c : cases)
        EXPECT_EQ(DIAMOPb_Ctrl::AEStringToInt(AEString(c.first)), c.second) << c.first;
}

TEST_F(DecodeTest, LogLineIsCutAt2037AndPrintedAsItStands)
{
    std::string text(3000, 'x');
    testing::internal::CaptureStdout();
    DIAMOEDK_log("%s", text.c_str());
    // The %d sits inside an argument, not in the format, so it is printed unchanged.
    DIAMOEDK_log("%s\n", "100%d done");
    std::string out = testing::internal::GetCapturedStdout();
    // The cut first line gets no newline of its own, so the second prefix follows the 2037
    // characters directly.
    EXPECT_EQ(out, "[DIAMOEDK] " + std::string(2037, 'x') + "[DIAMOEDK] 100%d done\n");
}

// ---- Variant choice ----

struct VariantCase {
    const char* name;
    std::vector<uint32_t> rates;
    bool first;
    uint32_t speed;
    uint32_t before;  // the variant chosen before
    uint32_t chosen;
    bool changeRequested;
};

TEST_F(DecodeTest, VariantChoice)
{
    // On a first setting, each case ends at the lowest rate, whether it stands first, last or in
    // the middle, and no change is requested. Later settings take the highest rate not above the
    // speed, or the lowest rate when none fits. A change is requested only when the result differs
    // from the variant chosen before.
    const VariantCase cases[] = {
        {"first, ascending: entry 0", {800000, 1500000, 3000000}, true, 0, 0, 800000, false},
        {"first, descending: last lower", {3000000, 1500000, 800000}, true, 0, 0, 800000, false},
        {"first, rising again", {1500000, 800000, 3000000}, true, 0, 0, 800000, false},
        {"later: closest below", {800000, 1500000, 3000000}, false, 2000000, 800000, 1500000, true},
        {"later: exact fit", {800000, 1500000, 3000000}, false, 3000000, 800000, 3000000, true},
        {"later: none fits, lowest", {800000, 1500000, 3000000}, false, 700000, 800000, 800000, false},
        {"later: none fits, lowest not first", {3000000, 1500000, 800000}, false, 700000, 1500000, 800000, true},
        {"later: same as before", {400000, 1500000}, false, 1000000, 400000, 400000, false},
    };
    for (const VariantCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::lock_guard<std::mutex> lock(br_table_mutex);
        // The table is zeroed so that nothing from an earlier, longer case survives.
        _g_st_br_info = DIAMO_BR_TABLE_T{};
        _g_st_br_info.count = static_cast<uint32_t>(c.rates.size());
        for (size_t i = 0; i < c.rates.size(); ++i) {
            _g_st_br_info.entry[i].bitrate_num = c.rates[i];
            std::snprintf(_g_st_br_info.entry[i].programId, DIAMO_PROGRAM_ID_LEN, "p%zu", i);
        }
        bitrate_info = DIAMO_BITRATE_INFO_T{};
        bitrate_info.bitrate_num = c.before;
        play_info.first_setting_bitrate = c.first;
        play_info.bBitrateSettedFirst = false;
        play_info.bBitrateChangeRequested = false;
        play_info.download_speed = c.speed;
        setting_bitrate();
        EXPECT_EQ(bitrate_info.bitrate_num, c.chosen);
        EXPECT_EQ(play_info.bBitrateChangeRequested.load(), c.changeRequested);
        // The first-setting mark follows the case, while the request for a first setting is
        // cleared in every case.
        EXPECT_EQ(play_info.bBitrateSettedFirst.load(), c.first);
        EXPECT_FALSE(play_info.first_setting_bitrate);
    }
}

TEST_F(DecodeTest, TiesGoToTheFirstAndTheTableKeeps16EntriesWithShortIds)
{
    std::vector<std::pair<uint32_t, std::string>> variants;
    for (uint32_t i = 0; i < 20; ++i)
        variants.emplace_back(2000000 - i * 1000, "id" + std::to_string(i));
    variants[0].second = std::string(31, 'a');
    IVEXA_PB_CTRL_HLS_NFY_T record{};
    record.eType = IVEXA_PB_CTRL_HLS_CB_BR_INFO;
    record.u.tBrInfo.u4Num = 20;
    for (size_t i = 0; i < variants.size(); ++i) {
        record.u.tBrInfo.atEntry[i].u4Bitrate = variants[i].first;
        std::memset(record.u.tBrInfo.atEntry[i].szProgramId, 'b', IVEXA_PB_CTRL_PROGRAM_ID_LEN);  // no NUL
    }
    // Asking for a first setting makes storing the table also make the first choice.
    play_info.first_setting_bitrate = true;
    DIAMO_StoreBitrates(record);
    std::lock_guard<std::mutex> lock(br_table_mutex);
    // Only 16 of the 20 entries are kept. Each identifier filled with 'b' and lacking a terminator
    // is stored as 31 characters and terminated.
    EXPECT_EQ(_g_st_br_info.count, 16u);
    EXPECT_EQ(std::string(_g_st_br_info.entry[0].programId), std::string(31, 'b'));
    // The 16 kept rates fall from 2000000 to 1985000, and the first setting picks the last and
    // lowest of them.
    EXPECT_EQ(bitrate_info.bitrate_num, 2000000u - 15 * 1000);  // the last lower one of the 16

    _g_st_br_info.count = 3;
    _g_st_br_info.entry[0].bitrate_num = 900000;
    _g_st_br_info.entry[1].bitrate_num = 600000;
    _g_st_br_info.entry[2].bitrate_num = 600000;
    std::snprintf(_g_st_br_info.entry[1].programId, DIAMO_PROGRAM_ID_LEN, "first");
    std::snprintf(_g_st_br_info.entry[2].programId, DIAMO_PROGRAM_ID_LEN, "second");
    // 900000 is above 700000, so the two 600000 entries tie, and the earlier one, "first", wins.
    play_info.download_speed = 700000;
    setting_bitrate();
    EXPECT_STREQ(bitrate_info.programId, "first");
}

TEST_F(DecodeTest, SpeedSamplesAreSmoothedIn64BitsAndClamped)
{
    play_info.download_speed = 0;
    DIAMO_AddSpeedSample(100000);
    // The first sample after zero is taken whole in bits: 100000 bytes times 8 is 800000. The next
    // sample is averaged with it: (800000 + 1600000) / 2 = 1200000. A zero sample drops the speed
    // to 0.
    EXPECT_EQ(play_info.download_speed, 800000u);
    DIAMO_AddSpeedSample(200000);
    EXPECT_EQ(play_info.download_speed, 1200000u);
    DIAMO_AddSpeedSample(0);
    EXPECT_EQ(play_info.download_speed, 0u);
    DIAMO_AddSpeedSample(0x20000000);  // 2^32 bits per second
    EXPECT_EQ(play_info.download_speed, std::numeric_limits<uint32_t>::max());
    // 0x30000000 times 8 is 0x180000000. Its mean with 0xFFFFFFFF is about 0x13FFFFFFF, still
    // above 32 bits, so the result is clamped again. A 32-bit sum would have wrapped instead.
    DIAMO_AddSpeedSample(0x30000000);
    EXPECT_EQ(play_info.download_speed, std::numeric_limits<uint32_t>::max());
    // The speed is shared global state, so it is left at zero for later tests.
    play_info.download_speed = 0;
}

}  // namespace
