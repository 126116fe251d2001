// Add-on manager messages: device events and app-store user events for the movie, readiness
// reports, the keyboard mode of the manual and, for a few messages, the end of the process.
#include <resolv.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "console.h"
#include "launcher.h"
#include "notifier.h"

using ae::stagecraft::IStagecraft;

std::atomic<bool> g_focused{false};
std::atomic<bool> g_popupShown{false};

namespace {

// What the launchers do differently with messages, by LauncherKind.
struct MessageVariant {
    const char* tag;                  // before "MsgHandlerCallback : ..."
    const char* terminateExitCode;    // before "pIStagecraft->m_ExitCode = %d \n" on HOA_MSG_TERMINATE
    const char* stopLoadingExitCode;  // the same on HOA_MSG_STOPLOADING (null: not logged)
    const char* closeAllExitCode;     // the same on host event 11 under "-multi" (null: not logged)
    bool logsOtherAppStatus;          // HOA_MSG_OTHERAPPSTATUSCHANGED is logged
    bool logsExitCodeEvent;           // the event of HOA_MSG_APP_EXITCODE is logged
    bool focusOutClosesStuckScript;   // HOA_MSG_FOCUS_OUT ends a movie whose script is stuck
};
const MessageVariant kVariants[] = {
    {"[Appstore_launcher]  ", "[Appstore_launcher]  HOA_MSG_TERMINATE  ", "[Appstore_launcher]  7 ",
        "[Appstore_launcher]  9  ", true, true, false},
    {"*** ", "\n [KUVO6] ", nullptr, nullptr, false, false, true},
};
const MessageVariant& Variant()
{
    return kVariants[kLauncher.kind];
}

// One message as the handlers see it.
struct Message {
    const RuntimeUse& runtime;
    IStagecraft* stagecraft;  // null without a runtime
    unsigned int submessage;
    const char* text;  // the payload copy, ending in NUL
    unsigned short size;
};

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

bool EndsWith(const std::string& text, const char* suffix)
{
    size_t n = std::strlen(suffix);
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

// A 32-bit word of a binary payload (false when the payload is too short to hold it).
bool ReadWord(const Message& m, size_t offset, int32_t& word)
{
    if (m.size < offset + sizeof word)
        return false;
    std::memcpy(&word, m.text + offset, sizeof word);
    return true;
}

// HOA_APP_SetReady, logging okLine (if any) or the failure.
void ReportReady(const char* okLine)
{
    if (HOA_APP_SetReady() != 0)
        Log("Error!! HOA_APP_SetReady()\n");
    else if (okLine != nullptr)
        Log("%s", okLine);
}

// ---- HOA_MSG_EXECUTE: the first rule that fits the payload (a path or a keyword) ----

struct ExecuteRule {
    bool (*fits)(const std::string& payload);
    void (*act)(IStagecraft* stagecraft, const std::string& payload);  // null: nothing
    bool reportsReady;
    const char* readyLine;  // logged when the readiness report succeeds (null: nothing)
};

void DispatchPayload(IStagecraft* stagecraft, const std::string& payload)
{
    Dispatch(stagecraft, g_pTovanEvent, payload.c_str());
}

const ExecuteRule kExecuteRules[] = {
    {[](const std::string& p) {
         const char* manual = std::getenv("FLASH_EMANUAL_PATH");
         return manual != nullptr && p == manual;
     },
        [](IStagecraft* stagecraft, const std::string&) {
            if (stagecraft == nullptr)
                return;
            stagecraft->DispatchKeyDown(69, false);
            stagecraft->SetKeyBoardMode(8);
        },
        false, nullptr},
    {[](const std::string& p) { return (StartsWith(p, "game") && EndsWith(p, ".swf")) || p == "Skyvane"; },
        DispatchPayload, false, nullptr},
    {[](const std::string& p) { return StartsWith(p, "OPEN_SKYVANE_ID"); }, DispatchPayload, true,
        "OK!! HOA_APP_SetReady()\n"},
    {[](const std::string& p) { return p == "EXITCODE_RETURN"; },
        [](IStagecraft* stagecraft, const std::string&) {
            Dispatch(stagecraft, g_pTovanEvent, "EVT_APP_STATE_RETURN");
        },
        false, nullptr},
    {[](const std::string& p) { return EndsWith(p, ".swf") && access(p.c_str(), F_OK) == 0; },
        [](IStagecraft* stagecraft, const std::string& path) {
            std::string value = ("OpenSWF>>" + path).substr(0, 1023);
            Dispatch(stagecraft, g_pTovanEvent, value.c_str());
        },
        true, nullptr},
    {[](const std::string&) { return true; }, nullptr, true,
        "OK!! HOA_APP_SetReady\n"},  // frozen: as the device logs it
};

void OnExecute(const Message& m)
{
    g_popupShown.store(false);
    std::string payload = m.text;
    for (const ExecuteRule& rule : kExecuteRules) {
        if (!rule.fits(payload))
            continue;
        if (rule.act != nullptr)
            rule.act(m.stagecraft, payload);
        if (rule.reportsReady)
            ReportReady(rule.readyLine);
        break;
    }
    ReleasePointer(m.stagecraft);
}

// ---- Focus, termination, stop-loading ----

// Once this thread has begun the end of the process: the exit-code line (when a prefix is given),
// deregistration with exitCode and the end of the process at once.
[[noreturn]] void EndAtOnce(const Message& m, const char* exitCodePrefix, int32_t exitCode)
{
    if (exitCodePrefix != nullptr)
        LogExitCode(m.runtime, exitCodePrefix);
    DeregisterFromManager(exitCode);
    EndProcessAtOnce();
}

void OnFocusIn(const Message&)
{
    g_focused.store(true);
}

void OnFocusOut(const Message& m)
{
    g_focused.store(false);
    if (!Variant().focusOutClosesStuckScript || m.stagecraft == nullptr || !m.stagecraft->GetScriptStruckStatus())
        return;
    if (!BeginEnding())
        return;
    Dispatch(m.stagecraft, g_pTovanEvent, "EVT_CLOSE_ALL_WINDOW");
    ResetAVBlock();
    EndAtOnce(m, nullptr, 0);
}

void OnTerminate(const Message& m)
{
    if (BeginEnding())
        EndAtOnce(m, Variant().terminateExitCode, -1);
}

void OnStopLoading(const Message& m)
{
    if (m.runtime.Argc() < 3 || m.runtime.OptionIs(1, "--bg") || !BeginEnding())
        return;
    Dispatch(m.stagecraft, g_pTovanEvent, "EVT_CLOSE_ALL_WINDOW");
    EndAtOnce(m, Variant().stopLoadingExitCode, 0);
}

// ---- Host events ----

enum class HostAction : uint8_t {
    kDispatch,
    kFontChangeFirst,  // the runtime's font-change event, then the event
    kCloseAll,         // the event; under "-multi" also the end of the process
    kPopupOn,          // only when focused: the event, popup shown
    kPopupOff,         // only when focused: the event, popup gone
    kResolverReload,
    kInternetDisabled,
    kForceScreenUpdate,
};

struct HostEvent {
    unsigned int submessage;
    HostAction action;
    char* const* eventClass;
    const char* value;
    unsigned launchers;
};

const HostEvent kHostEvents[] = {
    {1, HostAction::kDispatch, &g_pTovanEvent, "EVT_USB_CONNECTED", kBoth},
    {2, HostAction::kDispatch, &g_pTovanEvent, "EVT_USB_DISCONNECTED", kBoth},
    {3, HostAction::kDispatch, &g_pTovanEvent, "EVT_POWEROFF", kBoth},
    {4, HostAction::kDispatch, &g_pTovanEvent, "EVT_POWERON", kBoth},
    {6, HostAction::kFontChangeFirst, &g_pTovanEvent, "EVT_LANGUAGE_CHANGED", kBoth},
    {7, HostAction::kDispatch, &g_pTovanEvent, "EVT_COUNTRY_CHANGED", kBoth},
    {8, HostAction::kDispatch, &g_pTovanEvent, "EVT_SCREENSAVER_CHANGED", kBoth},
    {9, HostAction::kDispatch, &g_pTovanEvent, "EVT_BSI_ON", kBoth},
    {10, HostAction::kDispatch, &g_pTovanEvent, "EVT_BSI_OFF", kBoth},
    {11, HostAction::kCloseAll, &g_pTovanEvent, "EVT_CLOSE_ALL_WINDOW", kBoth},
    {12, HostAction::kDispatch, &g_pTovanEvent, "EVT_CORDA", kBoth},
    {13, HostAction::kPopupOn, &g_pTovanAPPEvent, "EVT_POPUP_ON", kBoth},
    {14, HostAction::kPopupOff, &g_pTovanAPPEvent, "EVT_POPUP_OFF", kBoth},
    {15, HostAction::kDispatch, &g_pTovanAPPEvent, "EVT_MOTIONREMOCON_ON", kBoth},
    {16, HostAction::kDispatch, &g_pTovanAPPEvent, "EVT_MOTIONREMOCON_OFF", kBoth},
    {0xF000, HostAction::kDispatch, &g_pTovanEvent, "EVT_TUNER_INITIALIZED", kBoth},
    {0xF001, HostAction::kDispatch, &g_pTovanEvent, "EVT_TUNER_TUNED", kBoth},
    {0xF002, HostAction::kDispatch, &g_pTovanEvent, "EVT_TUNER_UNLOCKED", kBoth},
    {0xF003, HostAction::kDispatch, &g_pTovanEvent, "EVT_TUNER_LOCKED", kBoth},
    {0xF004, HostAction::kDispatch, &g_pTovanEvent, "EVT_TUNER_TSLIST_CHANGED", kBoth},
    {0xF010, HostAction::kDispatch, &g_pTovanEvent, "EVT_IPTV_NEWFIRMWARE", kBoth},
    {0xF011, HostAction::kDispatch, &g_pTovanEvent, "EVT_NETWORK_CONNECTED", kBoth},
    {0xF012, HostAction::kDispatch, &g_pTovanEvent, "EVT_NETWORK_DISCONNECTED", kBoth},
    {0xF013, HostAction::kResolverReload, nullptr, nullptr, kBoth},
    {HOST_EVT_NETWORK_INET_DISABLED, HostAction::kInternetDisabled, nullptr, nullptr, kBoth},
    {0xF016, HostAction::kDispatch, &g_pTovanAPPEvent, "EVT_BLUETOOTH_CONNECTED", kBoth},
    {0xF017, HostAction::kDispatch, &g_pTovanAPPEvent, "EVT_BLUETOOTH_DISCONNECTED", kBoth},
    {0xF01B, HostAction::kDispatch, &g_pTovanEvent, "EVT_TESK_DNLD_DONE", kBoth},
    {0xF01C, HostAction::kDispatch, &g_pTovanEvent, "EVT_TESK_PATH_UPDATE", kBoth},
    {0xF01D, HostAction::kForceScreenUpdate, nullptr, nullptr, kBoth},
    {0xF01F, HostAction::kDispatch, &g_pTovanEvent, "EVT_USB_FORMAT_COMPLETED", kBoth},
    {0xF020, HostAction::kDispatch, &g_pTovanEvent, "EVT_FLASH_FORMAT_COMPLETED", kGenericOnly},
    {0xF022, HostAction::kDispatch, &g_pTovanEvent, "EVT_TESKIF_UPDATE_OPT", kBoth},
    {0xF023, HostAction::kDispatch, &g_pTovanEvent, "EVT_COUNTRY_OTHERS_AUTO", kGenericOnly},
    {0xF024, HostAction::kDispatch, &g_pTovanEvent, "EVT_TESK_DNLD_ERR", kGenericOnly},
};

void OnHostEvent(const Message& m)
{
    const HostEvent* event = std::find_if(std::begin(kHostEvents), std::end(kHostEvents),
        [&](const HostEvent& e) { return e.submessage == m.submessage && AppliesHere(e.launchers); });
    if (event == std::end(kHostEvents))
        return;
    const char* eventClass = event->eventClass != nullptr ? *event->eventClass : nullptr;
    switch (event->action) {
    case HostAction::kDispatch:
        Dispatch(m.stagecraft, eventClass, event->value);
        break;
    case HostAction::kFontChangeFirst:
        if (m.stagecraft != nullptr)
            m.stagecraft->DispatchFontChangeEvent();
        Dispatch(m.stagecraft, eventClass, event->value);
        break;
    case HostAction::kCloseAll:
        Dispatch(m.stagecraft, eventClass, event->value);
        if (m.runtime.Argc() >= 3 && m.runtime.OptionIs(1, "-multi") && !m.runtime.OptionBegins(2, "-edk") &&
            BeginEnding())
            EndAtOnce(m, Variant().closeAllExitCode, 0);
        break;
    case HostAction::kPopupOn:
    case HostAction::kPopupOff:
        if (!g_focused.load())
            break;
        Dispatch(m.stagecraft, eventClass, event->value);
        g_popupShown.store(event->action == HostAction::kPopupOn);
        break;
    case HostAction::kResolverReload:
        if (res_init() == 0)
            Log("[Stagecraft:Main] OK!! res_init succeeded!!\n");
        else
            Log("[Stagecraft:Main] ERROR!! res_init failed!!\n");
        break;
    case HostAction::kInternetDisabled:
        Log("[Stagecraft:Main] Don't care HOST_EVT_NETWORK_INET_DISABLED ERROR!!\n");
        break;
    case HostAction::kForceScreenUpdate:
        if (m.stagecraft != nullptr)
            m.stagecraft->DispatchForceScreenUpdate();
        break;
    }
}

// ---- Service events ----

enum class ServiceAction : uint8_t {
    kNothing,
    kDispatch,            // the event (value null: the payload)
    kDispatchAndRelease,  // the same, then the pointer is released
    kUserEvent,           // an app-store user event, through the notifier
};

struct ServiceStep {
    ServiceAction action;
    char* const* eventClass;
    const char* value;  // null: the payload
};

struct ServiceEvent {
    unsigned int submessage;
    ServiceStep byLauncher[2];  // indexed by LauncherKind
};

constexpr ServiceStep Payload(char* const* eventClass)
{
    return {ServiceAction::kDispatch, eventClass, nullptr};
}
constexpr ServiceStep Fixed(const char* value)
{
    return {ServiceAction::kDispatch, &g_pTovanEvent, value};
}
constexpr ServiceStep kNoStep = {ServiceAction::kNothing, nullptr, nullptr};

const ServiceEvent kServiceEvents[] = {
    {0, {Payload(&g_pTovanTESKServerEvent), Payload(&g_pTovanTESKServerEvent)}},
    {1, {Payload(&g_pTovanTESKServerEvent), Payload(&g_pTovanTESKServerEvent)}},
    {257, {Payload(&g_pTovanTESKServerEvent), Payload(&g_pTovanTESKServerEvent)}},
    {48, {Payload(&g_pTovanEvent), Payload(&g_pTovanEvent)}},
    {49, {Payload(&g_pTovanEvent), Payload(&g_pTovanEvent)}},
    {64, {Payload(&g_pTovanEvent), Payload(&g_pTovanEvent)}},
    {256,
        {{ServiceAction::kUserEvent, nullptr, nullptr},
            {ServiceAction::kDispatchAndRelease, &g_pTovanTVAppsEvent, nullptr}}},
    {258, {Payload(&g_pTovanMureloEvent), Payload(&g_pTovanMureloEvent)}},
    {260, {Fixed("ENTER_FULL_BROWSER"), Fixed("ENTER_FULL_BROWSER")}},
    {261, {Fixed("ENTER_FULL_BROWSER"), Fixed("EXIT_FULL_BROWSER")}},
    {265, {Fixed("EVT_START_APP"), kNoStep}},
    {266, {Fixed("EVT_END_APP"), kNoStep}},
    {41223, {Payload(&g_pTovanEvent), kNoStep}},
    {41224, {Payload(&g_pTovanEvent), kNoStep}},
    {41730, {Payload(&g_pTovanEvent), kNoStep}},
};

// An app-store user event whose first word is "runDownloadableApp" (in any case) ends at the last
// decimal digit of the text; every other text stays whole.
std::string CutUserEvent(std::string text)
{
    const char* const blanks = " \t";
    size_t start = text.find_first_not_of(blanks);
    if (start == std::string::npos)
        return text;
    std::string first = text.substr(start, text.find_first_of(blanks, start) - start);
    if (strcasecmp(first.c_str(), "runDownloadableApp") != 0)
        return text;
    size_t lastDigit = text.find_last_of("0123456789");
    if (lastDigit != std::string::npos)
        text.erase(lastDigit + 1);
    return text;
}

// Delivers the user event, or queues it until a window is on screen; all under the notifier's
// lock, so that user events reach the movie in the order they came.
void DispatchUserEvent(const Message& m)
{
    Notifier::Lock lock(*g_pNotifier);
    Log("[Appstore_launcher]   Addon_Appstore_Execute [%s,%d] Events Dispatched ****\n", m.text, m.size);
    std::string event = CutUserEvent(m.text);
    Log("result=(%s)\n", event.c_str());
    g_pNotifier->DispatchUserEvent(event.c_str());
}

void OnServiceEvent(const Message& m)
{
    for (const ServiceEvent& e : kServiceEvents) {
        if (e.submessage != m.submessage)
            continue;
        const ServiceStep& step = e.byLauncher[kLauncher.kind];
        const char* value = step.value != nullptr ? step.value : m.text;
        switch (step.action) {
        case ServiceAction::kNothing:
            break;
        case ServiceAction::kDispatch:
            Dispatch(m.stagecraft, *step.eventClass, value);
            break;
        case ServiceAction::kDispatchAndRelease:
            Dispatch(m.stagecraft, *step.eventClass, value);
            ReleasePointer(m.stagecraft);
            break;
        case ServiceAction::kUserEvent:
            DispatchUserEvent(m);
            break;
        }
        return;
    }
}

// ---- Other applications, installations, exit codes ----

void OnOtherAppStatusChanged(const Message& m)
{
    // A 16-bit process id at byte 0 and a 32-bit state at byte 4; a shorter payload is ignored.
    int32_t state = 0;
    if (!ReadWord(m, 4, state))
        return;
    uint16_t pid = 0;
    std::memcpy(&pid, m.text, sizeof pid);
    if (Variant().logsOtherAppStatus && m.stagecraft != nullptr)
        Log("[Appstore_Launcher] Other App Status Changed : PID:%d, STATE:%d ExecutePID=%d\n", pid, state,
            m.stagecraft->GetExecutePID());
    if (state == 0)
        Dispatch(m.stagecraft, g_pTovanEvent, "EVT_APP_STATE_NONE");
    else if (state == 2)
        Dispatch(m.stagecraft, g_pTovanEvent, "EVT_APP_STATE_RUN");
}

void OnInstallEvent(const Message& m)
{
    Dispatch(m.stagecraft, g_pTovanAppInstallEvent, m.text);
}

struct ExitCodeEvent {
    int32_t code;
    const char* event;
    unsigned launchers;
};

const ExitCodeEvent kExitCodeEvents[] = {
    {-1, "EXITCODE_BAD_CRASH", kBoth},
    {0, "EXITCODE_NORMAL", kBoth},
    {1, "EXITCODE_BACK_TO_BROWSER", kBoth},
    {2, "EXITCODE_NEED_NETCONFIG", kBoth},
    {3, "EXITCODE_NEED_SW_UPDATE", kBoth},
    {4, "EXITCODE_BACK_TO_GAMEMENU", kBoth},
    {5, "EXITCODE_RETURN", kBoth},
    {6, "EXITCODE_EXEC_OTHERAPP", kBoth},
    {7, "EXITCODE_BACK_TO_DASHBOARD", kBoth},
    {8, "EXITCODE_BACK_TO_MYAPP", kBoth},
    {9, "EXITCODE_BACK_TO_SEARCHRESULT", kBoth},
    {10, "EXITCODE_NEED_NETCONFIG_SKYVANE", kBoth},
    {11, "EXITCODE_BACK_TO_NETWORKSETTING", kBoth},
    {12, "EXITCODE_HANDLE_HOST", kGenericOnly},
    {13, "EXITCODE_PLAYDISC", kGenericOnly},
};

void OnAppExitCode(const Message& m)
{
    // The exit code is the 32-bit word at byte 4; a shorter payload is ignored.
    int32_t code = 0;
    if (!ReadWord(m, 4, code))
        return;
    for (const ExitCodeEvent& e : kExitCodeEvents) {
        if (e.code != code || !AppliesHere(e.launchers))
            continue;
        if (Variant().logsExitCodeEvent)
            Log("[Appstore_launcher]  HOA_MSG_APP_EXITCODE : %s\n", e.event);
        Dispatch(m.stagecraft, g_pTovanEvent, e.event);
        return;
    }
}

// Handlers by message type (MSG_TYPE 1 to 10).
void (*const kHandlers[])(const Message&) = {
    nullptr,
    OnFocusIn,
    OnFocusOut,
    OnExecute,
    OnTerminate,
    OnHostEvent,
    OnServiceEvent,
    OnOtherAppStatusChanged,
    OnStopLoading,
    OnInstallEvent,
    OnAppExitCode,
};

}  // namespace

int MsgHandlerCallback(MSG_TYPE msg, unsigned int submessage, unsigned char* data, unsigned short size)
{
    if (Ending())
        return 0;  // the process is ending: a message that comes now does nothing
    RuntimeUse runtime;
    // The payload comes as size bytes without an end: the handlers read a copy that ends in NUL.
    std::unique_ptr<char[]> copy(new (std::nothrow) char[size + 1u]);
    if (copy == nullptr) {
        if (msg == HOA_MSG_EXECUTE)
            ReportReady(nullptr);
        return 0;
    }
    if (size > 0)
        std::memcpy(copy.get(), data, size);
    copy[size] = '\0';
    Log("%sMsgHandlerCallback : msg:%d, submsg:%d pData=%s size=%d\n", Variant().tag, static_cast<int>(msg),
        static_cast<int>(submessage), copy.get(), size);

    auto type = static_cast<unsigned>(msg);
    if (type > 0 && type < sizeof kHandlers / sizeof kHandlers[0])
        kHandlers[type](Message{runtime, runtime.Stagecraft(), submessage, copy.get(), size});
    return 0;
}
