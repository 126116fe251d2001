#include "DIAMOEDK.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "DIAMOFiles.h"
#include "DIAMOLog.h"
#include "DIAMOPb_Ctrl.h"
#include "HOA_Api.h"

namespace diamo {
namespace edk {

using namespace ae::stagecraft;

namespace {

using Handler = void (DIAMOEDK::*)(DIAMOEDK_HANDLER_ARGS);
struct MethodRow {
    const char* name;
    Handler handler;
};
const MethodRow kMethods[] = {
    {"getMac", &DIAMOEDK::GetMac},
    {"haltService", &DIAMOEDK::HaltService},
    {"getPasscode", &DIAMOEDK::GetPasscode},
    {"setPasscode", &DIAMOEDK::SetPasscode},
    {"deActivate", &DIAMOEDK::DeActivate},
    {"DIAMO_start", &DIAMOEDK::DIAMO_Start},
    {"DIAMO_begin", &DIAMOEDK::DIAMO_Begin},
    {"DIAMO_mediaControl", &DIAMOEDK::DIAMO_MediaControl},
    {"DIAMO_getPlaytime_total", &DIAMOEDK::DIAMO_GETPlayTime_Total},
    {"DIAMO_getPlaystatus", &DIAMOEDK::DIAMO_GETPlayStatus},
    {"DIAMO_getResumeFile", &DIAMOEDK::DIAMO_GETResumeFile},
    {"DIAMO_getResumeTime", &DIAMOEDK::DIAMO_GETResumeTime},
    {"Network_status", &DIAMOEDK::Network_Status},
    {"setSessionKey", &DIAMOEDK::SetSessionKey},
    {"getSessionKey", &DIAMOEDK::GetSessionKey},
};

// Menu languages the movie knows; any other gives "ENG".
struct Language {
    const char* locale;
    const char* code;
};
const Language kLanguages[] = {{"SPA", "SPA"}, {"spa", "SPA"}, {"FRE", "FRE"}, {"fre", "FRE"}};

constexpr uint32_t kLocaleMenuLanguage = 1;

// "%s: access" on entry and "%s finish!" when the handler ends.
class HandlerLog {
public:
    explicit HandlerLog(const char* name) : name_(name) { DIAMOEDK_log("%s: access \n", name_); }
    ~HandlerLog() { DIAMOEDK_log("%s finish!\n", name_); }

private:
    const char* name_;
};

AEString StringArg(ASValueArray& arguments, uint32_t index)
{
    return arguments[index] != nullptr ? arguments[index]->ReadString() : AEString();
}

// A getter of a whole file (needs the controller): the file's content as the result; a missing or
// unreadable file answers the empty string.
void FileGetter(const char* handler, const char* path, ASValue& retValToSet)
{
    HandlerLog log(handler);
    if (diamo_pb_ctrl == nullptr)
        return;
    char* text = nullptr;
    diamo_pb_ctrl->read_File(path, text);
    retValToSet.SetString(text != nullptr ? text : "");
    std::free(text);
}

// A setter of a whole file from argument 0 (needs the controller and the argument).
void FileSetter(const char* handler, const char* path, ASValueArray& arguments)
{
    HandlerLog log(handler);
    if (diamo_pb_ctrl != nullptr && arguments.GetSize() >= 1)
        diamo_pb_ctrl->save_File(path, StringArg(arguments, 0));
}

// Seeks while playing; while paused seeks and plays on (the play reaches the player although the
// seek has started buffering).
void SeekInGame(uint32_t seconds)
{
    switch (diamo_pb_ctrl->get_play_status()) {
    case DIAMO_STATUS_PLAYING:
        diamo_pb_ctrl->DIAMO_PbCtrl_Seek(seconds);
        break;
    case DIAMO_STATUS_PAUSED:
        if (diamo_pb_ctrl->DIAMO_PbCtrl_Seek(seconds))
            diamo_pb_ctrl->DIAMO_PbCtrl_PlayAfterSeek();
        else
            diamo_pb_ctrl->DIAMO_PbCtrl_Play();
        break;
    default:
        break;
    }
}

// ---- The media-control table ----

// The states of "DIAMO_mediaControl" (argument 0), fixed by the movie's protocol. 6, 7 and any
// other number do nothing.
enum MediaState : int {
    kStartGame = 1,          // a game from its beginning
    kPauseOrResume = 2,      // pause while playing, play on while paused
    kPauseOrResumeAlso = 3,  // the same
    kJoinLiveGame = 4,       // the live game, at its live point
    kLeaveAndRemember = 5,   // argument 2 to the resume file, argument 3 to the resume time, stop
    kSeekToGameTime = 8,     // start + diff, as a time of day of the stream
    kResumeGame = 9,         // a game at the game time diff
    kGoToLivePoint = 10,     // the live edge of the playlist
    kSwitchFeed = 11,        // another feed of the game, at the game time diff
};

// What a state does.
enum class Action : uint8_t {
    kStartStream,     // decode the descriptor, hand it to the player and play; then the marks
    kPauseOrResume,   // by the play status
    kLeave,           // the resume pair, then stop
    kSeekToGameTime,  // seek in the game (paused: the play follows)
    kSeekToLive,      // the same, to the live point
};

// Marks for the player's callback, set in order once a stream started: it seeks when the stream's
// content information arrives.
enum class Mark : uint8_t { kNone, kStartTime, kLivingGame, kResumeAt, kFeedAt };

struct MediaRow {
    int state;
    Action action;
    bool stopFirst = false;  // the playing stream stops before the new one starts
    Mark marks[2] = {Mark::kNone, Mark::kNone};
};

const MediaRow kMediaRows[] = {
    {kStartGame, Action::kStartStream, false, {Mark::kStartTime}},
    {kPauseOrResume, Action::kPauseOrResume},
    {kPauseOrResumeAlso, Action::kPauseOrResume},
    {kJoinLiveGame, Action::kStartStream, false, {Mark::kStartTime, Mark::kLivingGame}},
    {kLeaveAndRemember, Action::kLeave},
    {kSeekToGameTime, Action::kSeekToGameTime},
    {kResumeGame, Action::kStartStream, false, {Mark::kStartTime, Mark::kResumeAt}},
    {kGoToLivePoint, Action::kSeekToLive},
    {kSwitchFeed, Action::kStartStream, true, {Mark::kFeedAt, Mark::kStartTime}},
};

const MediaRow* MediaRowOf(int state)
{
    for (const MediaRow& row : kMediaRows)
        if (row.state == state)
            return &row;
    return nullptr;
}

// The arguments of "DIAMO_mediaControl" after the state.
struct MediaArguments {
    AEString descriptor;  // argument 1, the stream descriptor
    AEString startText;   // argument 2, the start time (seconds of the day)
    AEString diffText;    // argument 3, the time difference (seconds)
    int start;
    int diff;
};

// Decodes the descriptor, hands it to the player and plays; false (nothing started) when it does
// not decode.
bool StartStream(DIAMOPb_Ctrl& ctrl, const AEString& descriptor)
{
    char* mainUrl = nullptr;
    char* query = nullptr;
    char* fingerPrint = nullptr;
    const bool decoded = ctrl.DIAMO_Decode_URL(descriptor, mainUrl, query, fingerPrint);
    if (decoded) {
        DIAMOEDK_log("%s main_url = %s\n", "DIAMO_MediaControl", mainUrl);
        ctrl.DIAMO_PbCtrl_Setparam(mainUrl, query, fingerPrint);
        ctrl.DIAMO_PbCtrl_Play();
    }
    std::free(mainUrl);
    std::free(query);
    std::free(fingerPrint);
    return decoded;
}

void SetMark(DIAMOPb_Ctrl& ctrl, Mark mark, const MediaArguments& a)
{
    switch (mark) {
    case Mark::kNone:
        break;
    case Mark::kStartTime:
        ctrl.DIAMO_SaveStartTime(a.start);
        break;
    case Mark::kLivingGame:
        ctrl.DIAMO_SaveLivingGame();
        break;
    case Mark::kResumeAt:
        ctrl.DIAMO_SaveResume(a.diff);
        break;
    case Mark::kFeedAt:
        ctrl.DIAMO_SaveFeed(a.diff);
        break;
    }
}

}  // namespace

DIAMOEDK::DIAMOEDK()
{
    DIAMOEDK_log("%s\n", __func__);
}

DIAMOEDK::~DIAMOEDK()
{
    DIAMOEDK_log("%s\n", __func__);
}

const char* DIAMOEDK::GetClassName()
{
    return "com.diamo.DIAMOEDK";
}

void DIAMOEDK::GetMethods(ASMethodArray& arrayToFill)
{
    for (const MethodRow& row : kMethods)
        arrayToFill.Append(
            ASExtensionClass::Method::Member(row.name, static_cast<ASExtensionClass::MemberFunction>(row.handler)));
}

bool DIAMOEDK::FiresEvents()
{
    return false;
}

ASExtensionClass* DIAMOEDK::ConstructInstance(StageWindow*, ASObject&, ASValueArray&)
{
    return AE_NEW DIAMOEDK;
}

void DIAMOEDK::DestructInstance(StageWindow*, ASObject& asObject)
{
    AETypes_ScalarDelete(asObject.GetClassInstance());
}

const ASExtensionClassInfo& DIAMOEDK::ClassInfo()
{
    static const ASExtensionClassInfo info = {
        &GetClassName, &GetMethods, &FiresEvents, &ConstructInstance, &DestructInstance};
    return info;
}

void DIAMOEDK::GetMac(DIAMOEDK_HANDLER_ARGS)
{
    HandlerLog log(__func__);
    HOA_NETWORK_SETTINGS_T settings{};  // a failed query leaves zeros, never stack bytes
    HOA_IO_GetNetworkSettings(HOA_NETWORK_WIRED, &settings);
    char mac[13];
    std::snprintf(mac, sizeof mac, "%02x%02x%02x%02x%02x%02x", settings.mac[0], settings.mac[1], settings.mac[2],
        settings.mac[3], settings.mac[4], settings.mac[5]);
    retValToSet.SetString(mac);
}

void DIAMOEDK::HaltService(DIAMOEDK_HANDLER_ARGS)
{
    HandlerLog log(__func__);
    if (diamo_pb_ctrl == nullptr)
        return;
    DIAMO_CloseController();
    if (pStageWindow != nullptr)
        pStageWindow->DispatchKeyDown(AEKEY_TERMINATEANIMATION, false);
}

void DIAMOEDK::GetPasscode(DIAMOEDK_HANDLER_ARGS)
{
    FileGetter(__func__, kPasscodeFile, retValToSet);
}

void DIAMOEDK::SetPasscode(DIAMOEDK_HANDLER_ARGS)
{
    FileSetter(__func__, kPasscodeFile, arguments);
}

void DIAMOEDK::DeActivate(DIAMOEDK_HANDLER_ARGS)
{
    HandlerLog log(__func__);
    if (diamo_pb_ctrl == nullptr)
        return;
    for (const char* path : {kPasscodeFile, kResumeFile, kResumeTimeFile, kSessionKeyFile})
        diamo_pb_ctrl->remove_File(path);
}

void DIAMOEDK::DIAMO_Start(DIAMOEDK_HANDLER_ARGS)
{
    HandlerLog log(__func__);
    uint32_t locale = 0;
    const char* code = "ENG";
    if (HOA_CTRL_GetLocaleInfo(kLocaleMenuLanguage, &locale) == 0) {
        const char letters[4] = {
            static_cast<char>(locale >> 24), static_cast<char>(locale >> 16), static_cast<char>(locale >> 8), '\0'};
        for (const Language& language : kLanguages) {
            if (std::strcmp(letters, language.locale) == 0)
                code = language.code;
        }
    }
    retValToSet.SetString(code);
}

void DIAMOEDK::DIAMO_Begin(DIAMOEDK_HANDLER_ARGS)
{
    HandlerLog log(__func__);
    DIAMO_CloseController();
    diamo_pb_ctrl = new DIAMOPb_Ctrl;
    if (!diamo_pb_ctrl->DIAMO_PbCtrl_Start())
        DIAMOEDK_log("%s start fail\n", __func__);
}

void DIAMOEDK::DIAMO_MediaControl(DIAMOEDK_HANDLER_ARGS)
{
    HandlerLog log(__func__);
    if (diamo_pb_ctrl == nullptr)
        return;
    if (arguments.GetSize() < 4) {
        DIAMOEDK_log("%s %u arguments: nothing to do\n", __func__, arguments.GetSize());
        return;
    }
    DIAMOPb_Ctrl& ctrl = *diamo_pb_ctrl;
    const int state = arguments[0] != nullptr ? arguments[0]->ReadInt() : 0;
    MediaArguments a{StringArg(arguments, 1), StringArg(arguments, 2), StringArg(arguments, 3), 0, 0};
    a.start = DIAMOPb_Ctrl::AEStringToInt(a.startText);
    a.diff = DIAMOPb_Ctrl::AEStringToInt(a.diffText);
    DIAMOEDK_log("%s state = %d start = %s (%d) diff = %s (%d)\n", __func__, state, a.startText.CString(), a.start,
        a.diffText.CString(), a.diff);

    const MediaRow* row = MediaRowOf(state);
    if (row == nullptr)
        return;
    switch (row->action) {
    case Action::kStartStream:
        if (row->stopFirst)
            ctrl.DIAMO_PbCtrl_Stop();
        if (StartStream(ctrl, a.descriptor)) {
            for (Mark mark : row->marks)
                SetMark(ctrl, mark, a);
        }
        break;
    case Action::kPauseOrResume:
        switch (ctrl.get_play_status()) {
        case DIAMO_STATUS_PLAYING:
            ctrl.DIAMO_PbCtrl_Pause();
            break;
        case DIAMO_STATUS_PAUSED:
            ctrl.DIAMO_PbCtrl_Play();
            break;
        default:
            break;
        }
        break;
    case Action::kLeave:
        ctrl.save_File(kResumeFile, a.startText);
        ctrl.save_File(kResumeTimeFile, a.diffText);
        ctrl.DIAMO_PbCtrl_Stop();
        break;
    case Action::kSeekToGameTime: {
        const uint32_t actual = static_cast<uint32_t>(a.start) + static_cast<uint32_t>(a.diff);
        const uint32_t streamStart = u4Start_ad_time;
        uint32_t target = actual - streamStart;
        if (actual > streamStart) {
            DIAMOEDK_log("%s LINE = %d normal game\n", __func__, __LINE__);
        } else {
            target += DIAMO_SECONDS_PER_DAY;
            DIAMOEDK_log("%s LINE = %d special game\n", __func__, __LINE__);
        }
        SeekInGame(target);
        break;
    }
    case Action::kSeekToLive:
        SeekInGame(u4LiveTotalDuration - DIAMO_LIVE_EDGE_SECONDS);  // below 12 s it wraps: the seek refuses it
        break;
    }
}

void DIAMOEDK::DIAMO_GETPlayTime_Total(DIAMOEDK_HANDLER_ARGS)
{
    HandlerLog log(__func__);
    if (diamo_pb_ctrl != nullptr)
        retValToSet.SetInt(static_cast<int32_t>(diamo_pb_ctrl->get_play_time_total()));
}

void DIAMOEDK::DIAMO_GETPlayStatus(DIAMOEDK_HANDLER_ARGS)
{
    HandlerLog log(__func__);
    if (diamo_pb_ctrl != nullptr)
        retValToSet.SetInt(diamo_pb_ctrl->get_play_status());
}

void DIAMOEDK::DIAMO_GETResumeFile(DIAMOEDK_HANDLER_ARGS)
{
    FileGetter(__func__, kResumeFile, retValToSet);
}

void DIAMOEDK::DIAMO_GETResumeTime(DIAMOEDK_HANDLER_ARGS)
{
    FileGetter(__func__, kResumeTimeFile, retValToSet);
}

void DIAMOEDK::Network_Status(DIAMOEDK_HANDLER_ARGS)
{
    HandlerLog log(__func__);
    int type = 0;
    int status = 0;
    int ret = HOA_IO_GetNetworkStatus(nullptr, &type, &status);
    int result = ret == 0 && (status & 1) == 0 ? 1 : 0;
    DIAMOEDK_log(result == 1 ? "%s status   network error \n" : "%s status   network ok \n", __func__);
    retValToSet.SetInt(result);
}

void DIAMOEDK::SetSessionKey(DIAMOEDK_HANDLER_ARGS)
{
    FileSetter(__func__, kSessionKeyFile, arguments);
}

void DIAMOEDK::GetSessionKey(DIAMOEDK_HANDLER_ARGS)
{
    FileGetter(__func__, kSessionKeyFile, retValToSet);
}

}  // namespace edk
}  // namespace diamo
