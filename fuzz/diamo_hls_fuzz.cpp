// The player's notifications to the live-game plug-in: HLS notification records (bit-rate lists,
// stream events, change done, status, content information with its date-time text, playlist
// information) and the plain player events, delivered to the player callback in order.
//
// Input: a 21-byte header that sets the playback state the notifications meet, then the
// notifications:
//   header: one byte of flags (bit 0 play from the beginning, 1 resume, 2 join live, 3 feed
//           switch, 4 seeking, 5 first variant choice pending, 6 paused, 7 in a game), then five
//           little-endian 32-bit words: game start time, resume time, feed-switch time, download
//           speed, playlist duration;
//   notification: a kind byte, a little-endian 16-bit length and that many bytes. A kind below
//           0x80 is an HLS record of that kind whose bytes, from byte 8 on, are the given ones
//           (zero-filled, cut to the record's size); a kind of 0x80 or more is the player event
//           (kind - 0x80) modulo 32, without data.
//
// Properties, after every notification: the variant table holds at most 16 entries with program
// ids ended within their 32 bytes; a bit-rate list is stored as the player gave it (its first 16
// entries, ids cut to 31 characters) and the chosen variant is one of its bit rates; every seek
// the notification made lies within the playlist duration; the movie receives only the
// plug-in's playback events; the runtime sees no misuse.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "DIAMOPb_Ctrl.h"
#include "FuzzSupport.h"
#include "HestoStandin.h"
#include "RuntimeStandin.h"
#include "VexaPbStandin.h"

namespace {

using fuzzsupport::Input;
using fuzzsupport::Require;

constexpr size_t kRecordDataOffset = 8;  // the record's bytes from the union on

fuzzsupport::Reach g_bitRates("bit-rate lists stored in the variant table");
fuzzsupport::Reach g_events("notifications that sent the movie a playback event");

void SetState(Input& in)
{
    uint8_t flags = in.Byte();
    play_info.play_from_beginning = (flags & 0x01) != 0;
    play_info.resume_game = (flags & 0x02) != 0;
    play_info.bJoinLiveGame = (flags & 0x04) != 0;
    play_info.bSwitchFeed = (flags & 0x08) != 0;
    play_info.bSeeking = (flags & 0x10) != 0;
    play_info.first_setting_bitrate = (flags & 0x20) != 0;
    play_info.bPaused = (flags & 0x40) != 0;
    bStatus_in_game = (flags & 0x80) != 0;
    play_info.start_game_time = in.Word(4);
    play_info.resume_game_time = in.Word(4);
    play_info.u4Switch_game_time = in.Word(4);
    play_info.download_speed = in.Word(4);
    u4LiveTotalDuration = in.Word(4);
}

bool EndsWithin(const char* text, size_t size)
{
    return std::memchr(text, '\0', size) != nullptr;
}

void CheckTable(const IVEXA_PB_CTRL_HLS_NFY_T* list)
{
    std::lock_guard<std::mutex> lock(br_table_mutex);
    const DIAMO_BR_TABLE_T& table = _g_st_br_info;
    Require(table.count <= DIAMO_BR_TABLE_MAX, "at most 16 variants");
    for (uint32_t i = 0; i < table.count; ++i)
        Require(EndsWithin(table.entry[i].programId, DIAMO_PROGRAM_ID_LEN), "program ids end within 32 bytes");
    Require(EndsWithin(bitrate_info.programId, DIAMO_PROGRAM_ID_LEN), "the chosen program id ends within 32 bytes");
    if (list == nullptr)
        return;
    const auto& given = list->u.tBrInfo;
    Require(table.count == std::min<uint32_t>(given.u4Num, DIAMO_BR_TABLE_MAX), "the list's first 16 variants kept");
    bool chosenListed = table.count == 0;
    for (uint32_t i = 0; i < table.count; ++i) {
        const char* id = given.atEntry[i].szProgramId;
        std::string expectedId(id, strnlen(id, DIAMO_PROGRAM_ID_LEN - 1));
        Require(table.entry[i].bitrate_num == given.atEntry[i].u4Bitrate && table.entry[i].programId == expectedId,
            "variant " + std::to_string(i) + " as the player gave it");
        chosenListed = chosenListed || bitrate_info.bitrate_num == table.entry[i].bitrate_num;
    }
    Require(chosenListed, "the chosen variant is one of the list's bit rates");
    if (table.count > 0)
        g_bitRates.Hit();
}

void CheckSeeks(size_t callsBefore)
{
    std::vector<vexapbstandin::Call> calls = vexapbstandin::Calls();
    for (size_t i = callsBefore; i < calls.size(); ++i) {
        if (calls[i].name != "IVexaPb_Ctrl_TimeSeek")
            continue;
        unsigned long target = std::stoul(calls[i].args.at(1));
        Require(target <= u4LiveTotalDuration,
            calls[i].Line() + ": a seek within the playlist duration " + std::to_string(u4LiveTotalDuration.load()));
    }
}

void CheckEvents()
{
    static const std::vector<std::string> kValues = {
        "slow_network", "http_error", "buffer_start", "buffer_end", "game_stop"};
    if (!rtstandin::Runtime::Get().Events().empty())
        g_events.Hit();
    for (const rtstandin::DispatchedEvent& e : rtstandin::Runtime::Get().Events()) {
        Require(e.eventClass == "TovanEvent" && std::count(kValues.begin(), kValues.end(), e.value) == 1,
            "a playback event: " + e.eventClass + " " + e.value);
    }
}

}  // namespace

void fuzzsupport::Forget()
{
    rtstandin::Runtime::Get().Reset();
    vexapbstandin::Reset();
    hestostandin::Reset();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DIAMOPb_Ctrl fresh;  // a new controller resets the playback state
    int handle = 0;
    Require(IVexaPb_Ctrl_Open(&handle, IVEXA_PB_CTRL_SRC_URL, 2, 0) == 0, "the player opens");
    h_handle = handle;

    Input in(data, size);
    SetState(in);
    while (!in.Empty()) {
        uint8_t kind = in.Byte();
        size_t length = in.Word(2);
        size_t callsBefore = vexapbstandin::Calls().size();
        if (kind < 0x80) {
            IVEXA_PB_CTRL_HLS_NFY_T record = {};
            record.eType = kind;
            const std::string_view bytes = in.Bytes(length);
            std::memcpy(reinterpret_cast<uint8_t*>(&record) + kRecordDataOffset, bytes.data(),
                std::min(bytes.size(), sizeof record - kRecordDataOffset));
            autotest_prog_nfy_fct(IVEXA_PB_CTRL_EVENT_HLS_NFY, nullptr, reinterpret_cast<uintptr_t>(&record));
            CheckTable(kind == IVEXA_PB_CTRL_HLS_CB_BR_INFO ? &record : nullptr);
        } else {
            in.Bytes(length);  // an event carries no data
            // Event codes of the player's event type (0 to 31: the values its type can hold).
            autotest_prog_nfy_fct(static_cast<IVEXA_PB_CTRL_EVENT_T>((kind - 0x80) & 0x1F), nullptr, 0);
            CheckTable(nullptr);
        }
        CheckSeeks(callsBefore);
    }
    CheckEvents();
    Require(rtstandin::Runtime::Get().Violations().empty(), "no misuse of the runtime");
    // Everything the input made is freed before it ends (else the leak checker runs each time).
    fuzzsupport::Forget();
    return 0;
}
