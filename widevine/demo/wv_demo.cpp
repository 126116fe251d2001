// Demo: the Widevine adapters doing their jobs on the stand-ins. The program holds the stand-in
// Widevine library, player control and DRM service (named among its needed libraries, so they are
// loaded before the adapters and globally, as in the device's process), plays a protected stream
// through wv_playback and has the crypto hooks of wv_crypto answer through the DRM service. The
// adapters' own console lines appear as they come; lines starting with "--" or "   " are the
// demo's account. Exits 1 when something does not go as expected.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DrmStandin.h"
#include "VEXACrypto.h"
#include "VexaPbStandin.h"
#include "WVClientStandin.h"

namespace {

// The player's push-buffer size; the stream's length is given in it and the final check compares
// against 6 of them.
constexpr size_t kChunk = IVEXA_PB_CTRL_PUSH_BUFFER_SIZE;

// Counted by Expect and turned into the exit code by main; the demo keeps going after a failure so
// every outcome is reported.
int g_failures = 0;

void Expect(bool ok, const char* what)
{
    if (!ok) {
        std::printf("!! unexpected: %s\n", what);
        ++g_failures;
    }
}

const char* EventName(WVPlaybackAPI::WVEventType event)
{
    switch (event) {
    case WVPlaybackAPI::WV_Event_Playing:
        return "playing";
    case WVPlaybackAPI::WV_Event_Paused:
        return "paused";
    case WVPlaybackAPI::WV_Event_Stopped:
        return "stopped";
    case WVPlaybackAPI::WV_Event_Error:
        return "error";
    }
    return "?";
}

struct Events {
    std::mutex m;
    std::condition_variable cv;
    std::vector<WVPlaybackAPI::WVEventType> seen;

    // Static so it can be handed over as a plain callback, with the Events object coming back
    // through self; it may run on another thread, hence the mutex around seen.
    static void OnEvent(WVPlaybackAPI::WVEventType event, const std::string&, void* self)
    {
        auto* e = static_cast<Events*>(self);
        std::printf("   event received: %s\n", EventName(event));
        std::lock_guard<std::mutex> lock(e->m);
        e->seen.push_back(event);
        e->cv.notify_all();
    }
    // Waits at most ten seconds until event has been seen count times over the whole history, not
    // since the call, so an event that arrived before the wait still counts; false on timeout.
    bool WaitFor(WVPlaybackAPI::WVEventType event, size_t count)
    {
        std::unique_lock<std::mutex> lock(m);
        return cv.wait_for(lock, std::chrono::seconds(10),
            [&] { return static_cast<size_t>(std::count(seen.begin(), seen.end(), event)) >= count; });
    }
};

bool WaitUntil(const std::function<bool()>& done)
{
    // Polls done every millisecond, at most 10000 times, then checks once more so that a condition
    // reached on the last step still answers true.
    for (int i = 0; i < 10000 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done();
}

// The player calls of the playback, without the data path, as the player received them.
void ShowPlayerCalls()
{
    std::printf("-- player calls (push buffers aside):\n");
    size_t requests = 0, pushes = 0;
    for (const vexapbstandin::Call& c : vexapbstandin::Calls()) {
        if (c.name == "IVexaPb_Ctrl_GetBuffer")
            ++requests;
        else if (c.name == "IVexaPb_Ctrl_SendData")
            ++pushes;
        else
            std::printf("   %s\n", c.Line().c_str());
    }
    std::printf("   ... and %zu push-buffer requests, %zu pushes of %zu bytes\n", requests, pushes, kChunk);
}

void PlayStream()
{
    std::printf(
        "-- a stream of 6 chunks of 128 KiB, handed out in pieces of 48 KiB; the library once asks to read again\n");
    wvclientstandin::DataScript data;
    // 128 KiB chunks do not line up with 48 KiB pieces: the first chunk takes two whole pieces and
    // 32 KiB of a third, so the rest of that piece must carry into the next chunk; the byte
    // comparison below would catch a lost remainder.
    data.pieceSize = 48 * 1024;
    data.statuses = {WV_Status_OK, WV_Status_Data_2000, WV_Status_Data_Warning};
    data.length = 6 * kChunk;
    wvclientstandin::SetData(data);

    Events events;
    WVPlaybackAPI* api = WVPlaybackAPI::Instance();
    WVCredentials credentials;
    credentials.deviceID = "demo-device";
    credentials.keyServerURL = "https://127.0.0.1/licences";
    credentials.portal = "demo";
    Expect(api->Initialize() == WV_Status_OK, "Initialize");
    Expect(api->ConfigureCredentials(credentials) == WV_Status_OK, "ConfigureCredentials");
    Expect(api->ConfigureEventCallback(Events::OnEvent, &events) == WV_Status_OK, "ConfigureEventCallback");

    WVSession* session = nullptr;
    Expect(api->OpenURL(session, "http://127.0.0.1/feature.wvm?ticket=demo-ticket") == WV_Status_OK, "OpenURL");
    std::printf("-- duration: %s\n", api->GetDuration(session, "hh:mm:ss.mmm").c_str());
    float actual = 0;
    Expect(api->Play(session, 1.0f, &actual) == WV_Status_OK, "Play");
    // The pause and resume come only after three chunks have gone out, so the pause lands
    // mid-stream rather than before any data moved.
    Expect(WaitUntil([] { return vexapbstandin::Pushed().size() == 3; }), "three chunks pushed");
    Expect(api->Pause(session) == WV_Status_OK, "Pause");
    Expect(api->Play(session, 1.0f, &actual) == WV_Status_OK, "Play (resume)");
    Expect(WaitUntil([] { return vexapbstandin::Pushed().size() == 6; }), "six chunks pushed");
    Expect(api->Stop(session) == WV_Status_OK, "Stop");
    Expect(api->Close(session) == WV_Status_OK, "Close");
    Expect(events.WaitFor(WVPlaybackAPI::WV_Event_Stopped, 2), "stopped events of the stop and the close");

    // The buffer the reader held when the stop came (the stream had ended) went back empty.
    std::vector<uint8_t> pushed;
    // Empty entries add no bytes to pushed but would inflate the count, so chunks counts only
    // non-empty ones.
    size_t chunks = 0;
    for (const std::vector<uint8_t>& chunk : vexapbstandin::Pushed()) {
        pushed.insert(pushed.end(), chunk.begin(), chunk.end());
        chunks += chunk.empty() ? 0 : 1;
    }
    // Concatenated in push order, the chunks must equal bytes 0 to 6 * kChunk of the stream, which
    // shows nothing was lost, repeated or reordered across the pieces and the pause.
    bool same = pushed == wvclientstandin::StreamBytes(0, 6 * kChunk);
    Expect(same, "the pushed bytes are the stream's");
    std::printf("-- the player received %zu bytes in %zu chunks, %s the stream's bytes\n", pushed.size(), chunks,
        same ? "exactly" : "NOT");
    std::vector<std::string> libraryCalls = wvclientstandin::Recorder().Calls();
    std::printf("-- the library was asked for data %zu times\n",
        static_cast<size_t>(std::count(libraryCalls.begin(), libraryCalls.end(), "WV_GetData")));
    ShowPlayerCalls();
}

void StreamThatFails()
{
    vexapbstandin::Reset();
    wvclientstandin::Reset();
    std::printf(
        "\n-- a stream whose second chunk cannot be read (status 2010): the adapter stops the playback itself\n");
    wvclientstandin::DataScript data;
    data.length = kChunk;
    // One chunk of data and then status 2010 instead of a normal end, so the read of the second
    // chunk fails.
    data.end = static_cast<WVStatus>(2010);
    wvclientstandin::SetData(data);
    Events events;
    WVPlaybackAPI* api = WVPlaybackAPI::Instance();
    // The API instance stays set up from the first stream; only its callback is pointed at this
    // function's Events, since the first Events object ended with PlayStream.
    api->ConfigureEventCallback(Events::OnEvent, &events);
    WVSession* session = nullptr;
    float actual = 0;
    Expect(api->OpenURL(session, "http://127.0.0.1/broken.wvm") == WV_Status_OK, "OpenURL");
    api->Play(session, 1.0f, &actual);
    Expect(events.WaitFor(WVPlaybackAPI::WV_Event_Stopped, 1), "the reader's stop");
    Expect(api->Close(session) == WV_Status_OK, "Close");
    // The close's event may come from the reader's thread, after Close has returned.
    Expect(events.WaitFor(WVPlaybackAPI::WV_Event_Stopped, 2), "the close's stopped event");
    // Terminate comes only after both streams, which shared the same instance.
    WVPlaybackAPI::Terminate();
}

// One hook: its call as the Widevine library makes it, and what the DRM service received.
struct Hook {
    std::string call;
    std::function<int()> run;
    int expected;
};

// Maps an address back to the name of the demo buffer it belongs to, so the log shows which buffer
// the service received; "?" for any other address.
std::string Named(const void* p, const std::vector<std::pair<const void*, const char*>>& names)
{
    for (const auto& n : names)
        if (n.first == p)
            return n.second;
    return "?";
}

void CryptoHooks()
{
    std::printf("\n-- the crypto hooks, called as the Widevine library calls them, answered by the DRM service:\n");
    uint8_t key[16] = {}, a[16] = {}, b[16] = {}, buffer[256] = {};
    std::vector<std::pair<const void*, const char*>> names = {{key, "key"}, {a, "a"}, {b, "b"}, {buffer, "buffer"}};
    const Hook hooks[] = {
        {"VEXACrypto_AES128_SetAssetKey(key)", [&] { return VEXACrypto_AES128_SetAssetKey(key); }, 0},
        {"VEXACrypto_AES128_DeriveCW(a, b)", [&] { return VEXACrypto_AES128_DeriveCW(a, b); }, 0},
        {"VEXACrypto_AES128_DecryptWithCTS(a, b, 4096)", [&] { return VEXACrypto_AES128_DecryptWithCTS(a, b, 4096); },
            0},
        {"VEXACrypto_AES128_Decrypt(a, b, 16)", [&] { return VEXACrypto_AES128_Decrypt(a, b, 16); }, 0},
        {"VEXACrypto_GetKeyData(buffer, 256)", [&] { return VEXACrypto_GetKeyData(buffer, 256); }, 0},
        {"VEXACrypto_GetDeviceID(buffer, 32)", [&] { return VEXACrypto_GetDeviceID(buffer, 32); }, 0},
        {"VEXACrypto_GetRandom(buffer, 16)", [&] { return VEXACrypto_GetRandom(buffer, 16); }, 0},
        {"VEXACrypto_EncryptAndStoreKeyBox()", [] { return VEXACrypto_EncryptAndStoreKeyBox(); }, 1},
        {"VEXACrypto_GetDeviceID(buffer, 8) with the secure store refusing",
            [&] {
                // The refusal is scripted around this one call and undone right after it, so
                // nothing that follows meets the refusing store.
                drmstandin::Recorder().Script("Ipriv_drm_wv_key_get", -3);
                // Size 8 is below the hook's device-ID minimum of 16, which it only logs; the -3
                // comes from the store and is answered unchanged.
                int r = VEXACrypto_GetDeviceID(buffer, 8);
                drmstandin::Recorder().Script("Ipriv_drm_wv_key_get", 0);
                return r;
            },
            -3},
    };
    for (const Hook& h : hooks) {
        drmstandin::ResetWv();
        std::printf("-- %s\n", h.call.c_str());
        int result = h.run();
        std::string received = "(no call)";
        // When a hook makes several service calls, received ends up describing the last; with none
        // it stays "(no call)", as for EncryptAndStoreKeyBox, which answers 1 without calling the
        // service.
        for (const drmstandin::WvCall& c : drmstandin::WvCalls()) {
            received = c.name + "(";
            std::vector<std::string> args;
            // For GetKeyData(buffer, 256) the hook passes offset 48 and size 208, its cap, because
            // 256 is over the limit.
            if (c.name == "Ipriv_drm_wv_key_get") {
                args = {std::to_string(c.numbers[0]), std::to_string(c.numbers[1]), Named(c.first, names)};
            } else {
                for (const void* p : {c.first, c.second})
                    if (p != nullptr)
                        args.push_back(Named(p, names));
                for (uint32_t n : c.numbers)
                    args.push_back(std::to_string(n));
            }
            for (size_t i = 0; i < args.size(); ++i)
                received += (i > 0 ? ", " : "") + args[i];
            received += ")";
        }
        std::printf("   -> DRM service: %s; the hook answers %d\n", received.c_str(), result);
        Expect(result == h.expected, h.call.c_str());
    }
    void* block = vexa_wv_cb_allocate_hw_mem(64 * 1024);
    Expect(block != nullptr, "working memory");
    vexa_wv_cb_free_hw_mem(block);
    std::printf(
        "-- working memory: 64 KiB from the C allocator, %s\n", block != nullptr ? "given and freed" : "refused");
    // _get_cur_thd_pri only reads and logs the thread's scheduling, so it needs no privileges,
    // unlike _set_cur_thd_pri's switch to SCHED_RR.
    Expect(_get_cur_thd_pri() == 0, "_get_cur_thd_pri");
}

}  // namespace

int main()
{
    // Each line leaves as soon as it ends, also when stdout is a pipe or a file, so the lines show
    // up as they come.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    PlayStream();
    StreamThatFails();
    CryptoHooks();
    if (g_failures > 0)
        std::printf("-- %d unexpected outcomes\n", g_failures);
    return g_failures > 0 ? 1 : 0;
}
