// The premium launcher's extension class: its instances and the requests of "delegator".
#include "VEXAExtensionClass.h"

#include <cstdio>
#include <string>

#include "HOA_Api.h"
#include "ITESKRPC_Wrapper.h"
#include "KXA_Api.h"
#include "LauncherBar.h"

using ae::stagecraft::ASExtensionClass;
using ae::stagecraft::ASMethodArray;
using ae::stagecraft::ASObject;
using ae::stagecraft::ASValue;
using ae::stagecraft::ASValueArray;
using ae::stagecraft::StageWindow;

// Prefixes every console line and the test answer; adjacent string literals join at compile time,
// so each log text in kRequests is one plain pointer.
#define KX_TAG "[VEXA KX EDK]"

namespace {

// ---- Process-wide state, shared by every instance (touched on the runtime thread only) ----

// The content-provider launcher's control handle, opened by request 10.
HANDLE_T RPCCtrlHandle = 0;
// The premium home screen's resource paths (texts of the agent), refreshed by requests 5, 17, 18.
KXA_BG_INFO_T bginfo = {};
// The agent's on-screen-display languages, by the index it reports.
constexpr int32_t kLanguageCount = 34;
// Each code is three letters plus its terminator, hence width 4; AnswerLanguage indexes it with
// the agent's number, e.g. 5 gives "ita", and falls back to slot 0 outside 0..33.
const char OSDLangMap[kLanguageCount][4] = {"eng", "spa", "fre", "kor", "ger", "ita", "rus", "pol", "hun", "por", "jap",
    "gre", "cze", "swe", "sim", "tra", "dut", "ira", "vie", "tha", "ara", "tur", "bra", "rom", "slo", "ind", "fin",
    "nor", "dan", "cro", "bul", "ser", "heb", "ukr"};

// Where the launcher bar's applications are installed.
const char kInstalledContents[] = "/mnt/appstore/contents/installed/";

// Writes and flushes at once, so each line is on stdout before the next platform call runs and
// lines stay in call order.
void Print(const std::string& text)
{
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

// "call NAME(LINE)" on entry of the constructor, the destructor and the statics.
void Trace(const char* name, int line)
{
    // Builds the whole line first so one fputs writes it, e.g. "call GetMethods(N)" followed by a
    // newline.
    Print(std::string("call ") + name + "(" + std::to_string(line) + ")\n");
}

// Maps a null text to the empty string so no null pointer reaches SetString or std::string; a null
// agent text is then answered as "".
const char* OrEmpty(const char* text)
{
    return text != nullptr ? text : "";
}

// One "delegator" call: where it came from and what it answers.
struct Request {
    // May be null; only TerminateWindow reads it, and it checks first.
    StageWindow* window;
    // The ActionScript object the call was made on; InitializeLauncher starts its updates.
    ASObject& object;
    ASValueArray& arguments;
    ASValue& answer;

    // Reads the second ActionScript argument as an integer; Delegator runs a handler that uses it
    // only after the size check for kArgument or kListener has passed, so index 1 exists.
    int32_t Argument() const { return arguments[1]->ReadInt(); }
    // The fourth argument; only entries needing kListener read it, and they require four
    // arguments.
    ASValue* Listener() const { return arguments[3]; }

    // Any nonzero platform status, e.g. -1, answers "FAIL"; only 0 answers "OK".
    void Status(int status) { answer.SetString(status == 0 ? "OK" : "FAIL"); }
    void Text(const char* text) { answer.SetString(OrEmpty(text)); }
    void Int(int32_t value) { answer.SetInt(value); }
};

// ---- Answers shared by several requests (F: the platform call) ----

template <auto F> void AnswerStatus(Request& r)
{
    r.Status(F());
}
template <auto F> void AnswerHandleStatus(Request& r)
{
    // Reads the process-wide handle at call time, so it passes whatever request 10 of any instance
    // last stored, or 0 before any open.
    r.Status(F(RPCCtrlHandle));
}
template <auto F> void AnswerArgumentStatus(Request& r)
{
    r.Status(F(r.Argument()));
}

// A text of the agent, passed on whatever the call returns.
template <auto F> void AnswerText(Request& r)
{
    // Starts null so a call that writes nothing answers the empty string through OrEmpty.
    char* text = nullptr;
    F(&text);
    r.Text(text);
}
template <auto F> void AnswerIndexedText(Request& r)
{
    char* text = nullptr;
    F(r.Argument(), &text);
    r.Text(text);
}

// A count or index of the agent; with kZeroOnFailure, 0 when the call fails.
template <auto F, bool kZeroOnFailure> void AnswerNumber(Request& r)
{
    // Starts at 0, so with kZeroOnFailure false a failed call answers whatever F left there, which
    // is still 0 if it wrote nothing.
    int32_t value = 0;
    int32_t status = F(&value);
    r.Int(kZeroOnFailure && status != KXAR_OK ? 0 : value);
}

// Refreshes the resource paths; a failed call leaves none rather than the previous ones.
bool ReadBackgroundInfo()
{
    // bginfo is shared, so requests 5, 17 and 18 each read the whole structure again and answer
    // one path of it.
    if (KXA_i4GetSkyvaneUIResPath(&bginfo) == KXAR_OK)
        return true;
    // Zeroing makes each path pointer null, so request 5 or 18 answers "" rather than the path of
    // an earlier success.
    bginfo = KXA_BG_INFO_T{};
    return false;
}

// kPath is a pointer to a char* member, so one template serves requests 5 and 18; the query's
// status is ignored and a failure yields "".
template <char* KXA_BG_INFO_T::*kPath> void AnswerBackgroundPath(Request& r)
{
    ReadBackgroundInfo();
    r.Text(bginfo.*kPath);
}

template <int kWhich> void AnswerTeskOption(Request& r)
{
    // Both start at 0 and the call's status is ignored; kWhich 0 answers the search option, any
    // other value the second one.
    uint8_t u8SearchOption = 0, u8TovanAppOption = 0;
    KXA_i4GetteskOption(&u8SearchOption, &u8TovanAppOption);
    r.Int(kWhich == 0 ? u8SearchOption : u8TovanAppOption);
}

// ---- Requests with an answer of their own ----

void AnswerTest(Request& r)
{
    // Answers a fixed text without any platform call.
    r.Text(KX_TAG "Call EDK Test function successfully!\n");
}

void InitializeLauncher(Request& r)
{
    // Updates start on the called object before the wrapper is initialised, so they are already on
    // while the Init call runs.
    r.object.StartUpdates();
    r.Status(ITESKRPC_Wrapper_Init());
}

void AnswerLanguage(Request& r)
{
    int32_t index = 0;
    KXA_i4GetOsdLang(&index);
    // Index 34 or -1 answers "eng", as does a failed call that leaves 0 in place.
    r.Text(OSDLangMap[index >= 0 && index < kLanguageCount ? index : 0]);
}

void AnswerCpSwfPath(Request& r)
{
    char* text = nullptr;
    // Only a KXAR_OK status passes the text on; any other status answers "" whatever the call
    // wrote.
    r.Text(KXA_i4GetCpSwfPath(r.Argument(), &text) == KXAR_OK ? text : nullptr);
}

void AnswerPlatformSupport(Request& r)
{
    // Answers 1 or 0 rather than "OK" or "FAIL".
    r.Int(KXA_i4PlatformSupportCp(r.Argument()) == KXAR_OK ? 1 : 0);
}

void OpenLauncherWrapper(Request& r)
{
    // Stores the handle in the process-wide RPCCtrlHandle that requests 2, 11, 13, 16 and 20 of
    // every instance pass.
    r.Status(ITESKRPC_Wrapper_Open(&RPCCtrlHandle));
}

void ExecuteCp(Request& r)
{
    r.Status(ITESKRPC_Wrapper_SkyvaneCP_Exec(RPCCtrlHandle, r.Argument()));
}

void UninitializeAgent(Request& r)
{
    // The uninit call returns nothing, so the answer is "OK" unconditionally.
    KXA_vUninit();
    r.Status(0);
}

void AnswerWeatherPath(Request& r)
{
    // On a failed query the answer is the literal "Polling" instead of a path, unlike requests 5
    // and 18, which answer "".
    r.Text(ReadBackgroundInfo() ? bginfo.pszWeatherBgImgPath : "Polling");
}

void TerminateWindow(Request& r)
{
    // Sets no answer, so the movie receives nothing for request 19.
    if (r.window != nullptr)
        r.window->Terminate();
}

void AnswerTovanAppsOption(Request& r)
{
    uint8_t u8enableTovanApp = 0;
    // The status is ignored; a failure answers the initial 0 unless the call wrote a value.
    KXA_i4GetTovanAppsOptioncode(&u8enableTovanApp);
    r.Int(u8enableTovanApp);
}

void AnswerLauncherBar(Request& r)
{
    // A listener that is not an object, such as null, a number or a string, ends the request with
    // no parser call and no answer.
    ASObject* listener = r.Listener()->GetType() == ASValue::kTypeObject ? r.Listener()->ReadObject() : nullptr;
    if (listener == nullptr)
        return;
    APP_LAUNCHERBAR_T bar = {};
    i4ParseLauncherbar(&bar);  // the list belongs to the parser
    // The count goes first, before the per-application calls, even when it is 0.
    listener->CallMethod("setQaNum", listener->CreateASValue(bar.num_apps));
    // A null list ends the loop at once, whatever num_apps says.
    for (int32_t i = 0; bar.app_list != nullptr && i < bar.num_apps; ++i) {
        const LAUNCHERBAR_APP_INFO_T& app = bar.app_list[i];
        // A null title gives an empty name.
        const char* name = app.title != nullptr ? app.title->app_name : nullptr;
        // Joins the install root, the path and the icon, e.g. path "1001/" and icon "icon_m.png"
        // give the root followed by "1001/icon_m.png"; a null part adds nothing.
        std::string icon = std::string(kInstalledContents) + OrEmpty(app.path) + OrEmpty(app.icon_medium);
        Print("strIcon:" + icon + "\n");
        // Positions are one-based: the first application is sent as 1.
        listener->CallMethod("setQaPro", listener->CreateASValue(i + 1), listener->CreateASValue(OrEmpty(name)),
            listener->CreateASValue(icon.c_str()));
    }
}

// ---- The request table, by request number ----

// How many ActionScript arguments a request needs: the number alone, the argument, or up to the
// listener. A call with fewer makes no platform call and answers nothing.
enum Needs : uint32_t { kNumber = 1, kArgument = 2, kListener = 4 };

// One row per request; the array index is the request number.
struct Entry {
    // Printed before the argument check, so a call that is too short still logs it.
    const char* log;
    // Compared directly with the argument count, so the values mean at least 1, 2 or 4 arguments.
    Needs needs;
    void (*run)(Request&);
};

// clang-format off
const Entry kRequests[] = {
    /* 0 */ {KX_TAG "Call VEXA test function 0\n", kNumber, AnswerTest},
    /* 1 */ {KX_TAG "initialize CPLauncher \n", kNumber, InitializeLauncher},  // frozen: console text as shipped
    /* 2 */ {KX_TAG "initialize skyvane premium agent\n", kNumber, AnswerHandleStatus<KXA_i4Init>},
    /* 3 */ {KX_TAG "get language code\n", kNumber, AnswerLanguage},
    /* 4 */ {KX_TAG "get city name\n", kNumber, AnswerText<KXA_i4GetLocation>},
    /* 5 */ {KX_TAG "get skyvane background path\n", kNumber, AnswerBackgroundPath<&KXA_BG_INFO_T::pszSkyvaneBgImgPath>},
    /* 6 */ {KX_TAG "get cp number\n", kNumber, AnswerNumber<KXA_i4GetCpNr, true>},
    /* 7 */ {KX_TAG "get cp swf path\n", kArgument, AnswerCpSwfPath},
    /* 8 */ {KX_TAG "get previous index\n", kNumber, AnswerNumber<KXA_i4GetActiveCp, true>},
    /* 9 */ {KX_TAG "check platform support cp\n", kArgument, AnswerPlatformSupport},
    /* 10 */ {KX_TAG "open CPLauncher wrapper\n", kNumber, OpenLauncherWrapper},
    /* 11 */ {KX_TAG "execute CP\n", kArgument, ExecuteCp},
    /* 12 */ {KX_TAG "set CP index to agent\n", kArgument, AnswerArgumentStatus<KXA_i4SetActiveCp>},
    /* 13 */ {KX_TAG " Close CPLauncher handler\n", kNumber, AnswerHandleStatus<ITESKRPC_Wrapper_Close>},
    /* 14 */ {KX_TAG "terminate skyvane premium agent\n", kNumber, UninitializeAgent},
    /* 15 */ {KX_TAG "terminate CPLauncher\n", kNumber, AnswerStatus<ITESKRPC_Wrapper_Terminate>},
    /* 16 */ {KX_TAG "return to homemenu\n", kNumber, AnswerHandleStatus<ITESKRPC_Wrapper_Skyvane_Return>},
    /* 17 */ {KX_TAG "get weather background path\n", kNumber, AnswerWeatherPath},
    /* 18 */ {KX_TAG "get skyvane dir path\n", kNumber, AnswerBackgroundPath<&KXA_BG_INFO_T::pszSkyvaneDirPath>},
    /* 19 */ {KX_TAG "Terminate skyvane premium and exit\n", kNumber, TerminateWindow},
    /* 20 */ {KX_TAG "Swtich to FW upg process\n", kNumber, AnswerHandleStatus<ITESKRPC_Wrapper_FW_Upgrade>},  // frozen: console text as shipped
    /* 21 */ {KX_TAG "get tempurature\n", kNumber, AnswerText<KXA_i4GetCelsiusTemp>},  // frozen: console text as shipped
    /* 22 */ {KX_TAG "get login ID\n", kNumber, AnswerText<KXA_i4GetLoginId>},
    /* 23 */ {KX_TAG " deregister from AddonMgr\n", kArgument, AnswerArgumentStatus<HOA_APP_DeregisterFromMgr>},
    /* 24 */ {KX_TAG " get notice list number\n", kNumber, AnswerNumber<KXA_i4GetNoticeListNum, false>},
    /* 25 */ {KX_TAG " get notice list title by index\n", kArgument, AnswerIndexedText<KXA_i4GetNoticeTitle>},
    /* 26 */ {KX_TAG " get notice list content by index\n", kArgument, AnswerIndexedText<KXA_i4GetNoticeContent>},
    /* 27 */ {KX_TAG " get launch bar app list\n", kListener, AnswerLauncherBar},
    /* 28 */ {KX_TAG "get tesk option code\n", kNumber, AnswerTeskOption<0>},
    /* 29 */ {KX_TAG "get tesk option code\n", kNumber, AnswerTeskOption<1>},
    /* 30 */ {KX_TAG "get tovan apps option code\n", kNumber, AnswerTovanAppsOption},
};
// clang-format on
constexpr int32_t kRequestCount = static_cast<int32_t>(sizeof kRequests / sizeof kRequests[0]);
// Keeps one entry for each request number from 0 to 30, which Delegator's range check depends on.
static_assert(kRequestCount == 31, "requests 0 to 30");

// ---- The native instance ----

class VEXAExtensionClassImpl : public VEXAExtensionClass {
public:
    // AddRef keeps the object alive while this instance holds it; the destructor balances it with
    // Release.
    explicit VEXAExtensionClassImpl(ASObject& asObject)
    {
        Trace(__func__, __LINE__);
        mASThis = asObject.AddRef();
        mASThis->StartUpdates();
    }

    ~VEXAExtensionClassImpl() override
    {
        Trace(__func__, __LINE__);
        // Stops updates before releasing, and clears the pointer so this block runs only once.
        if (mASThis != nullptr) {
            mASThis->StopUpdates();
            mASThis->Release();
            mASThis = nullptr;
        }
    }

    // Updates are started, but each tick does nothing here.
    void OnUpdate(StageWindow*, ASObject&) override {}

    void Delegator(
        StageWindow* pStageWindow, ASObject& asObject, ASValueArray& arguments, ASValue& retValToSet) override
    {
        // An empty call, or a first argument of any other type such as "3" or 3.0, only logs and
        // answers nothing.
        if (arguments.GetSize() == 0 || arguments[0]->GetType() != ASValue::kTypeInteger) {
            Print(KX_TAG "Wrong function calls\n");
            return;
        }
        int32_t number = arguments[0]->ReadInt();
        // Out-of-range numbers, e.g. -1 or 31, are logged with their value and answer nothing.
        if (number < 0 || number >= kRequestCount) {
            Print(KX_TAG "Call VEXA function " + std::to_string(number) + "\n");
            return;
        }
        const Entry& entry = kRequests[number];
        Print(entry.log);
        // E.g. request 7 with one argument: 1 < 2, so it returns after the log with no platform
        // call and no answer.
        if (arguments.GetSize() < entry.needs)
            return;
        // Binds references to the caller's values, so handlers write the answer straight into
        // retValToSet.
        Request request{pStageWindow, asObject, arguments, retValToSet};
        entry.run(request);
    }

private:
    ASObject* mASThis = nullptr;
};

}  // namespace

void VEXAExtensionClass::GetMethods(ASMethodArray& arrayToFill)
{
    Trace(__func__, __LINE__);
    // The only method registered; the cast gives the pure virtual Delegator the library's member
    // function type, so calls reach the Impl override.
    arrayToFill.Append(Method::Member("delegator", static_cast<MemberFunction>(&VEXAExtensionClass::Delegator)));
}

ASExtensionClass* VEXAExtensionClass::ConstructInstance(
    StageWindow* pStageWindow, ASObject& asObject, ASValueArray& constructorArguments)
{
    Trace(__func__, __LINE__);
    // Allocates with the runtime's AE new-delete selector, so the block comes from the runtime's
    // allocator and DestructInstance returns it there.
    return new (AEMem_Selector_AE_NEW_DELETE, nullptr, 0) VEXAExtensionClassImpl(asObject);
}

void VEXAExtensionClass::DestructInstance(StageWindow* pStageWindow, ASObject& asObject)
{
    Trace(__func__, __LINE__);
    // Deletes the native instance held by the object, which runs the Impl destructor that stops
    // updates and releases the object.
    AETypes_ScalarDelete(asObject.GetClassInstance());
}
