// The add-on manager's messages to a launcher (built once per launcher): focus, execute payloads,
// host and service events, other applications' states, installation events and exit codes, each
// with its submessage and payload, delivered to the message callback in order.
//
// Input: messages of a type byte (modulo 16: the values the message type can hold), a
// little-endian 32-bit submessage, a little-endian 16-bit payload size and the payload (cut to
// what the input still holds). The payload reaches the callback in a buffer of exactly its size.
// The terminate message is left out: it ends the process by design. The launcher runs with one
// option (the movie), so the other messages that end the process under options do not.
//
// Properties, after every message: every event the movie receives has one of the launchers'
// event classes, and its value is the payload text (up to its first NUL byte), the open-movie
// value made of it ("OpenSWF>>" and the payload, at most 1,023 characters), or one of the
// launchers' own event names; the runtime sees no misuse.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "HestoStandin.h"
#include "RuntimeStandin.h"
#include "launcher.h"
#include "notifier.h"

// What the launcher's main defines.
Notifier* g_pNotifier = nullptr;
int gPlaneWidth = 0;
int gPlaneHeight = 0;

namespace {

using fuzzsupport::Require;

fuzzsupport::Reach g_dispatched("messages that sent the movie an event");

const char kManual[] = "/mnt/manual/index.swf";

bool IsEventClass(const std::string& name)
{
    for (const char* known : {g_pTovanEvent, g_pTovanAPPEvent, g_pTovanTVAppsEvent, g_pTovanAppInstallEvent,
             g_pTovanTESKServerEvent, g_pTovanMureloEvent}) {
        if (name == known)
            return true;
    }
    return false;
}

bool IsOwnEventName(const std::string& value)
{
    return value.rfind("EVT_", 0) == 0 || value.rfind("EXITCODE_", 0) == 0 || value == "ENTER_FULL_BROWSER" ||
        value == "EXIT_FULL_BROWSER";
}

void CheckEvents(size_t before, const std::string& payloadText)
{
    const std::string openMovie = ("OpenSWF>>" + payloadText).substr(0, 1023);
    std::vector<rtstandin::DispatchedEvent> events = rtstandin::Runtime::Get().Events();
    for (size_t i = before; i < events.size(); ++i) {
        const rtstandin::DispatchedEvent& e = events[i];
        Require(IsEventClass(e.eventClass), "a launcher event class: " + e.eventClass);
        Require(e.value == payloadText || e.value == openMovie || IsOwnEventName(e.value),
            "an event value from the payload or the launcher: " + e.value);
    }
}

// The runtime loads once and stays for the whole run, with the command line "launcher movie.swf".
ae::stagecraft::IStagecraft* LoadRuntime()
{
    static char program[] = "launcher";
    static char movie[] = "movie.swf";
    static char* argv[] = {program, movie, nullptr};
    setenv("FLASH_EMANUAL_PATH", kManual, 1);
    unsetenv("RTSTANDIN_SCRIPT_STRUCK");
    SetProgramCommandLine(2, argv);
    return InitializeStagecraftLibrary(2, argv);
}

}  // namespace

void fuzzsupport::Forget()
{
    static ae::stagecraft::IStagecraft* const runtime = LoadRuntime();
    Require(runtime != nullptr, "the runtime loads");
    rtstandin::Runtime::Get().Reset();
    hestostandin::Reset();
    delete g_pNotifier;
    g_pNotifier = new Notifier(kLauncher.kind == kAppstoreLauncher);
    g_focused = false;
    g_popupShown = false;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::Input in(data, size);
    while (!in.Empty()) {
        auto msg = static_cast<MSG_TYPE>(in.Byte() & 0x0F);
        uint32_t submessage = in.Word(4);
        const std::string_view bytes = in.Bytes(in.Word(2));
        std::vector<unsigned char> payload(bytes.begin(), bytes.end());
        if (msg == HOA_MSG_TERMINATE)
            continue;
        const std::string payloadText(payload.begin(), std::find(payload.begin(), payload.end(), '\0'));
        size_t before = rtstandin::Runtime::Get().Events().size();
        MsgHandlerCallback(msg, submessage, payload.data(), static_cast<unsigned short>(payload.size()));
        CheckEvents(before, payloadText);
        if (rtstandin::Runtime::Get().Events().size() > before)
            g_dispatched.Hit();
    }
    Require(rtstandin::Runtime::Get().Violations().empty(), "no misuse of the runtime");
    fuzzsupport::Forget();
    return 0;
}
