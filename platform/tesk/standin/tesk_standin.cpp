// Stand-in premium platform library: records every call and answers scripted results and device
// data (see TeskStandin.h).
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <sstream>

#include "ITESKRPC_Wrapper.h"
#include "KXA_Api.h"
#include "LauncherBar.h"
#include "StandinSupport.h"
#include "TeskStandin.h"

namespace teskstandin {

namespace {

// Ties a Number to its key in TESK_NUMBER and to the value NumberOf answers when neither the test
// nor the environment sets it.
struct NumberKey {
    Number key;
    const char* name;  // in TESK_NUMBER
    int32_t fallback;
};

// Searched linearly by NumberOf; a Number with no entry here answers 0, because value starts at 0
// and no entry overwrites it.
const NumberKey kNumbers[] = {
    {Number::RpcHandle, "RPC_HANDLE", 4097},
    {Number::OsdLang, "OSD_LANG", 0},
    {Number::CpNr, "CP_NR", 3},
    {Number::ActiveCp, "ACTIVE_CP", 0},
    {Number::NoticeNum, "NOTICE_NUM", 2},
    {Number::SearchOption, "SEARCH_OPTION", 1},
    {Number::TovanAppOption, "TOVAN_APP_OPTION", 1},
    {Number::EnableTovanApp, "ENABLE_TOVAN_APP", 1},
};

// Ties a Text to its environment key and to the text HandOut uses when neither the test nor
// TESK_TEXT_<name> gives one.
struct TextKey {
    Text key;
    const char* name;  // TESK_TEXT_<name>, and in TESK_NULL_TEXT
    const char* fallback;
};

// Table texts holding "%d" get the call's index: CP_SWF_PATH for index 2 becomes
// "/mnt/cp/2/main.swf".
const TextKey kTexts[] = {
    {Text::Location, "LOCATION", "Springfield"},
    {Text::CelsiusTemp, "CELSIUS_TEMP", "21"},
    {Text::LoginId, "LOGIN_ID", "viewer01"},
    {Text::CpSwfPath, "CP_SWF_PATH", "/mnt/cp/%d/main.swf"},
    {Text::NoticeTitle, "NOTICE_TITLE", "Notice %d"},
    {Text::NoticeContent, "NOTICE_CONTENT", "Text of notice %d"},
    {Text::SkyvaneBgImgPath, "SKYVANE_BG_IMG_PATH", "/mnt/skyvane/bg.png"},
    {Text::WeatherBgImgPath, "WEATHER_BG_IMG_PATH", "/mnt/skyvane/weather.png"},
    {Text::SkyvaneDirPath, "SKYVANE_DIR_PATH", "/mnt/skyvane"},
};

// Two applications in TESK_LAUNCHERBAR's notation, parsed by ParseLauncherBar when neither
// SetLauncherBar nor the environment gives a bar.
const char kDefaultLauncherBar[] = "Weather|1001/|icon_m.png;News|1002/|icon_m.png";

// Process-wide data shared by every exported call; the maps hold only what a test set in-process,
// so an absent key lets the environment or the tables decide.
struct State {
    // Reached without m: Answer, SetResult and Reset all use it outside the lock.
    standinkit::ScriptTable results{"TESK_RESULT"};  // by call name

    std::mutex m;  // guards everything below
    std::map<Number, int32_t> numbers;
    // A stored nullopt means the text is handed out as a null pointer, which differs from an
    // absent key that falls through to the environment.
    std::map<Text, std::optional<std::string>> texts;
    std::optional<std::vector<App>> launcherBar;

    // What was handed out (kept across Reset: callers may still hold the pointers).
    std::map<Text, std::string> handed;
    // A deque, so push_back in Keep leaves the texts already stored in place and their data()
    // pointers stay valid while one parse builds the bar.
    std::deque<std::string> barTexts;
    // Sized once per parse before any pointer into it is taken, so the title pointers stored in
    // barApps do not move during that parse.
    std::vector<APP_TITLE_T> barTitles;
    // Its data() is what i4ParseLauncherbar hands out as app_list; the next successful parse
    // reassigns it.
    std::vector<LAUNCHERBAR_APP_INFO_T> barApps;
};

State& S()
{
    static State* s = new State;  // never destroyed: outlives static destructors
    return *s;
}

// Records the call as one line and answers its result.
int Answer(const char* name, const std::string& args = "")
{
    // The line is the bare name when args is empty, else name, blank, args, as in
    // "KXA_i4SetActiveCp 1"; the result scripted for the name, or 0, goes to the recorder with it,
    // and the call returns what Call gives back.
    return Recorder().Call(args.empty() ? name : name + (" " + args), S().results.Find(name).value_or(0));
}

// SetNumber wins; otherwise the TESK_NUMBER entry for the key's name is used, otherwise the table
// default.
int32_t NumberOf(Number key)
{
    std::lock_guard<std::mutex> lock(S().m);
    auto it = S().numbers.find(key);
    if (it != S().numbers.end())
        return it->second;
    int value = 0;
    for (const NumberKey& k : kNumbers)
        if (k.key == key && !standinkit::EnvListInt("TESK_NUMBER", k.name, value))
            value = k.fallback;
    return value;
}

// The text for key, with "%d" replaced by index; null when scripted as null.
char* HandOut(Text key, int32_t index = 0)
{
    // The lock also covers the write into handed below.
    std::lock_guard<std::mutex> lock(S().m);
    std::optional<std::string> text;
    auto it = S().texts.find(key);
    // A text set in-process, even a null one, wins over both TESK_TEXT_<name> and TESK_NULL_TEXT.
    if (it != S().texts.end()) {
        text = it->second;
    } else {
        for (const TextKey& k : kTexts) {
            if (k.key != key)
                continue;
            const char* scripted = std::getenv((std::string("TESK_TEXT_") + k.name).c_str());
            // Listing the name in TESK_NULL_TEXT leaves text empty even when TESK_TEXT_<name> is
            // set.
            if (!standinkit::EnvListHas("TESK_NULL_TEXT", k.name))
                text = scripted != nullptr ? scripted : k.fallback;
        }
    }
    if (!text)
        return nullptr;
    // Only the first "%d" is replaced: "Notice %d" with index 1 becomes "Notice 1".
    size_t at = text->find("%d");
    if (at != std::string::npos)
        text->replace(at, 2, std::to_string(index));
    // One slot per key, so a pointer handed out for a key stays valid only until that key is
    // handed out again; other keys keep their strings.
    std::string& slot = S().handed[key];
    slot = *text;
    return slot.data();
}

// Records the call, then reads the number only on KXAR_OK with a non-null out, so a failed call
// leaves *out untouched.
int32_t AnswerNumber(const char* name, Number key, int32_t* out)
{
    int32_t result = Answer(name);
    if (result == KXAR_OK && out != nullptr)
        *out = NumberOf(key);
    return result;
}

// args goes into the call line and index into the text's "%d"; the text is fetched only on KXAR_OK
// with a non-null out.
int32_t AnswerText(const char* name, Text key, char** out, const std::string& args = "", int32_t index = 0)
{
    int32_t result = Answer(name, args);
    if (result == KXAR_OK && out != nullptr)
        *out = HandOut(key, index);
    return result;
}

// The launcher bar as scripted in-process, else from TESK_LAUNCHERBAR (set but empty: no
// application), else the default.
std::vector<App> LauncherBarLocked()
{
    // Caller holds m; a bar set with SetLauncherBar, even an empty one, wins over the environment.
    if (S().launcherBar)
        return *S().launcherBar;
    // A set but empty TESK_LAUNCHERBAR parses to no entries, whereas an unset one takes the
    // default.
    const char* scripted = std::getenv("TESK_LAUNCHERBAR");
    return ParseLauncherBar(scripted != nullptr ? scripted : kDefaultLauncherBar);
}

// Copies text into barTexts and returns a pointer into that copy; nullopt gives null. Caller holds
// m.
char* Keep(const std::optional<std::string>& text)
{
    if (!text)
        return nullptr;
    S().barTexts.push_back(*text);
    return S().barTexts.back().data();
}

}  // namespace

// Entries split on ';' and fields on '|'; a trailing ';' adds no entry, and an empty text gives no
// application.
std::vector<App> ParseLauncherBar(const std::string& text)
{
    std::vector<App> apps;
    std::stringstream list(text);
    std::string entry;
    while (std::getline(list, entry, ';')) {
        std::stringstream fields(entry);
        std::optional<std::string> parts[3];
        std::string field;
        // Takes at most three fields and ignores any further ones; an empty or absent field stays
        // nullopt, so "|2002/|" gives a null name, path "2002/" and a null icon.
        for (auto& part : parts)
            if (std::getline(fields, field, '|') && !field.empty())
                part = field;
        // Each entry adds an App, including an empty one between two ';', which gets all three
        // fields null.
        apps.push_back(App{parts[0], parts[1], parts[2]});
    }
    return apps;
}

standinkit::CallRecorder& Recorder()
{
    static standinkit::CallRecorder* r = new standinkit::CallRecorder;  // outlives static destructors
    return *r;
}

// Handed-out texts and the last parsed bar are kept, so pointers callers still hold stay readable.
void Reset()
{
    Recorder().Reset();
    S().results.Clear();
    // Recorder and results are cleared before the lock is taken; only the in-process device data
    // is cleared under it.
    std::lock_guard<std::mutex> lock(S().m);
    S().numbers.clear();
    S().texts.clear();
    S().launcherBar.reset();
}

void SetResult(const std::string& call, int result)
{
    S().results.Set(call, result);
}

void SetNumber(Number key, int32_t value)
{
    std::lock_guard<std::mutex> lock(S().m);
    S().numbers[key] = value;
}

void SetText(Text key, std::optional<std::string> text)
{
    std::lock_guard<std::mutex> lock(S().m);
    S().texts[key] = std::move(text);
}

void SetLauncherBar(std::vector<App> apps)
{
    std::lock_guard<std::mutex> lock(S().m);
    S().launcherBar = std::move(apps);
}

}  // namespace teskstandin

using teskstandin::Answer;
using teskstandin::AnswerNumber;
using teskstandin::AnswerText;
using teskstandin::Number;
using teskstandin::Text;

extern "C" {

// ---- Content-provider launcher's RPC wrapper ----

ITESK_RPC_ERRCODE_T ITESKRPC_Wrapper_Init(void)
{
    return static_cast<ITESK_RPC_ERRCODE_T>(Answer("ITESKRPC_Wrapper_Init"));
}
ITESK_RPC_ERRCODE_T ITESKRPC_Wrapper_Terminate(void)
{
    return static_cast<ITESK_RPC_ERRCODE_T>(Answer("ITESKRPC_Wrapper_Terminate"));
}
ITESK_RPC_ERRCODE_T ITESKRPC_Wrapper_Open(HANDLE_T* phHandle)
{
    // Read into a local so that *phHandle is written only after AnswerNumber succeeds; the default
    // 4097 is the handle that later calls record.
    int32_t handle = 0;
    int32_t result = AnswerNumber("ITESKRPC_Wrapper_Open", Number::RpcHandle, &handle);
    if (result == ITESK_RPC_OK && phHandle != nullptr)
        *phHandle = static_cast<HANDLE_T>(handle);
    return static_cast<ITESK_RPC_ERRCODE_T>(result);
}
ITESK_RPC_ERRCODE_T ITESKRPC_Wrapper_Close(HANDLE_T hHandle)
{
    return static_cast<ITESK_RPC_ERRCODE_T>(Answer("ITESKRPC_Wrapper_Close", std::to_string(hHandle)));
}
ITESK_RPC_ERRCODE_T ITESKRPC_Wrapper_SkyvaneCP_Exec(HANDLE_T hHandle, int32_t i4CpIndex)
{
    return static_cast<ITESK_RPC_ERRCODE_T>(
        Answer("ITESKRPC_Wrapper_SkyvaneCP_Exec", std::to_string(hHandle) + " " + std::to_string(i4CpIndex)));
}
ITESK_RPC_ERRCODE_T ITESKRPC_Wrapper_Skyvane_Return(HANDLE_T hHandle)
{
    return static_cast<ITESK_RPC_ERRCODE_T>(Answer("ITESKRPC_Wrapper_Skyvane_Return", std::to_string(hHandle)));
}
ITESK_RPC_ERRCODE_T ITESKRPC_Wrapper_FW_Upgrade(HANDLE_T hHandle)
{
    return static_cast<ITESK_RPC_ERRCODE_T>(Answer("ITESKRPC_Wrapper_FW_Upgrade", std::to_string(hHandle)));
}

// ---- Premium agent ----

int32_t KXA_i4Init(HANDLE_T hRpc)
{
    return Answer("KXA_i4Init", std::to_string(hRpc));
}
void KXA_vUninit(void)
{
    // Only recorded: a result scripted for this name has no way back to the caller.
    Answer("KXA_vUninit");
}

int32_t KXA_i4GetOsdLang(int32_t* pi4Index)
{
    return AnswerNumber("KXA_i4GetOsdLang", Number::OsdLang, pi4Index);
}
int32_t KXA_i4GetLocation(char** ppszCity)
{
    return AnswerText("KXA_i4GetLocation", Text::Location, ppszCity);
}
int32_t KXA_i4GetCelsiusTemp(char** ppszTemperature)
{
    return AnswerText("KXA_i4GetCelsiusTemp", Text::CelsiusTemp, ppszTemperature);
}
int32_t KXA_i4GetLoginId(char** ppszLoginId)
{
    return AnswerText("KXA_i4GetLoginId", Text::LoginId, ppszLoginId);
}
int32_t KXA_i4GetSkyvaneUIResPath(KXA_BG_INFO_T* ptBgInfo)
{
    // On success the three paths are handed out one by one, so a path scripted as null leaves only
    // its own field null.
    int32_t result = Answer("KXA_i4GetSkyvaneUIResPath");
    if (result == KXAR_OK && ptBgInfo != nullptr) {
        ptBgInfo->pszSkyvaneBgImgPath = teskstandin::HandOut(Text::SkyvaneBgImgPath);
        ptBgInfo->pszWeatherBgImgPath = teskstandin::HandOut(Text::WeatherBgImgPath);
        ptBgInfo->pszSkyvaneDirPath = teskstandin::HandOut(Text::SkyvaneDirPath);
    }
    return result;
}

int32_t KXA_i4GetCpNr(int32_t* pi4Count)
{
    return AnswerNumber("KXA_i4GetCpNr", Number::CpNr, pi4Count);
}
int32_t KXA_i4GetCpSwfPath(int32_t i4Index, char** ppszSwfPath)
{
    // The index is both the call line's argument and the number put into "%d".
    return AnswerText("KXA_i4GetCpSwfPath", Text::CpSwfPath, ppszSwfPath, std::to_string(i4Index), i4Index);
}
int32_t KXA_i4GetActiveCp(int32_t* pi4Index)
{
    return AnswerNumber("KXA_i4GetActiveCp", Number::ActiveCp, pi4Index);
}
int32_t KXA_i4SetActiveCp(int32_t i4Index)
{
    return Answer("KXA_i4SetActiveCp", std::to_string(i4Index));
}
int32_t KXA_i4PlatformSupportCp(int32_t i4Index)
{
    return Answer("KXA_i4PlatformSupportCp", std::to_string(i4Index));
}

int32_t KXA_i4GetNoticeListNum(int32_t* pi4Count)
{
    return AnswerNumber("KXA_i4GetNoticeListNum", Number::NoticeNum, pi4Count);
}
int32_t KXA_i4GetNoticeTitle(int32_t i4Index, char** ppszTitle)
{
    return AnswerText("KXA_i4GetNoticeTitle", Text::NoticeTitle, ppszTitle, std::to_string(i4Index), i4Index);
}
int32_t KXA_i4GetNoticeContent(int32_t i4Index, char** ppszContent)
{
    return AnswerText("KXA_i4GetNoticeContent", Text::NoticeContent, ppszContent, std::to_string(i4Index), i4Index);
}

int32_t KXA_i4GetteskOption(uint8_t* pu1SearchOption, uint8_t* pu1TovanAppOption)
{
    int32_t result = Answer("KXA_i4GetteskOption");
    // Both pointers must be non-null for either to be filled; the numbers are cut to 8 bits, so a
    // scripted 300 arrives as 44.
    if (result == KXAR_OK && pu1SearchOption != nullptr && pu1TovanAppOption != nullptr) {
        *pu1SearchOption = static_cast<uint8_t>(teskstandin::NumberOf(Number::SearchOption));
        *pu1TovanAppOption = static_cast<uint8_t>(teskstandin::NumberOf(Number::TovanAppOption));
    }
    return result;
}
int32_t KXA_i4GetTovanAppsOptioncode(uint8_t* pu1EnableTovanApp)
{
    int32_t result = Answer("KXA_i4GetTovanAppsOptioncode");
    if (result == KXAR_OK && pu1EnableTovanApp != nullptr)
        *pu1EnableTovanApp = static_cast<uint8_t>(teskstandin::NumberOf(Number::EnableTovanApp));
    return result;
}

// ---- Launcher-bar parser ----

int32_t i4ParseLauncherbar(APP_LAUNCHERBAR_T* ptLauncherBar)
{
    // A non-zero result or a null record returns before the lock, leaving the record and the last
    // handed-out bar as they were.
    int32_t result = Answer("i4ParseLauncherbar");
    if (result != 0 || ptLauncherBar == nullptr)
        return result;
    using teskstandin::S;
    std::lock_guard<std::mutex> lock(S().m);
    std::vector<teskstandin::App> apps = teskstandin::LauncherBarLocked();
    // Clearing drops the texts of the previous parse, so pointers handed out by that parse are no
    // longer valid.
    S().barTexts.clear();
    // Both buffers are sized to the bar up front, and entry i of barTitles belongs to application
    // i.
    S().barTitles.assign(apps.size(), APP_TITLE_T{});
    S().barApps.assign(apps.size(), LAUNCHERBAR_APP_INFO_T{});
    for (size_t i = 0; i < apps.size(); ++i) {
        LAUNCHERBAR_APP_INFO_T& app = S().barApps[i];
        // Ids count from 1 in bar order.
        app.app_id = static_cast<uint32_t>(i + 1);
        // Without a name the application keeps the zeroed record's null title and title_cnt 0.
        if (apps[i].name) {
            S().barTitles[i].app_name = teskstandin::Keep(apps[i].name);
            // Each named application gets exactly one title, in "eng".
            S().barTitles[i].lang = teskstandin::Keep(std::string("eng"));
            app.title = &S().barTitles[i];
            app.title_cnt = 1;
        }
        app.path = teskstandin::Keep(apps[i].path);
        app.icon_medium = teskstandin::Keep(apps[i].icon);
    }
    ptLauncherBar->num_apps = static_cast<int32_t>(apps.size());
    // An empty bar hands out a null list rather than a pointer into an empty vector.
    ptLauncherBar->app_list = apps.empty() ? nullptr : S().barApps.data();
    return 0;
}

}  // extern "C"
