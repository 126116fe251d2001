// The playback API's operations, its one instance and the player's callback.
#include "CMyWVPlaybackAPI.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>

#include "PlaybackModule.h"

extern "C" {
int i4_BufferReady = 0;
}

namespace wvplayback {

std::atomic<int> g_state{kIdle};
std::atomic<int> g_playerHandle{kNoPlayer};
std::atomic<int> g_pending{0};
std::atomic<WVSession*> g_session{nullptr};  // of the open stream
std::atomic<uint64_t> g_closes{0};

namespace {

const char kTag[] = "[HOA_MEDIA]  [VEXAPlaybackAPI]";
const char kTransport[] = "RAW/RAW/RAW;destination=getdata";  // raw output, handed out by WV_GetData
const char kPosition[] = "now-";                              // play and pause where the stream is
constexpr uint32_t kOutputFormat = 0;
constexpr uint32_t kLibraryBufferSize = 0xa00000;                // 10 MiB
constexpr WVStatus kPlayerFailure = WV_Status_Playback_Failure;  // 2008

// Player: opened for pushed data, with this engine parameter and media information.
constexpr uint32_t kPlayerSource = IVEXA_PB_CTRL_SRC_PUSH;
constexpr uint32_t kPlayerMode = 1;
constexpr uint32_t kPlayerFlags = 0;
constexpr uint32_t kEngineParam = 3;

// The instance handed out, null once Terminate has taken it back. The object itself is made once
// and never freed, so a call that races with Terminate on another thread, or a callback still
// running when Terminate returns, still finds it.
std::mutex g_instanceMutex;  // Instance and Terminate, one at a time
std::atomic<CMyWVPlaybackAPI*> g_instance{nullptr};
std::mutex g_operationMutex;  // the operation lock (see Operation)
std::atomic<bool> g_libraryInitialised{false};
WVCredentials g_credentials;  // the caller's copy; never logged
std::atomic<SleepFunction> g_sleep{nullptr};

// An event on its way to the user: the callback configured when it was sent, and the closes begun
// by then.
struct QueuedEvent {
    WVPlaybackAPI::WVEventType event;
    WVPlaybackAPI::EventCallback callback;
    void* userData;
    uint64_t closes;
};

struct EventQueue {
    std::mutex m;  // guards the members; held for no call out
    std::deque<QueuedEvent> events;
    std::thread::id deliverer;  // the thread that delivers; none while nobody does
    uint64_t sent = 0;
};

EventQueue& Queue()
{
    static EventQueue* queue = new EventQueue;  // never destroyed: a reader may deliver while the process exits
    return *queue;
}

// The event whose callback runs on this thread (the innermost one, when a callback's call sends
// events of its own).
struct Delivering {
    bool active = false;
    uint64_t closes = 0;
};
thread_local Delivering t_delivering;

// What the pushed data holds: an MPEG-2 stream whose first video stream (PES id 0xE0) and first
// audio stream (PES id 0xC0) are played.
IVEXA_PB_CTRL_MEDIA_INFO_T MediaInformation()
{
    IVEXA_PB_CTRL_MEDIA_INFO_T info;
    std::memset(&info, 0, sizeof info);
    info.u4MediaType = 2;
    info.u4VideoType = 3;
    info.u1VideoStreamId = 0xE0;
    info.u4AudioType = 3;
    info.u1AudioStreamId = 0xC0;
    return info;
}

void LogCalling(const char* operation)
{
    std::printf("%s----> calling %s \n", kTag, operation);
}

// Player callback, on the player's thread: event 12 frees a push buffer.
int pb_prog_nfy_fct(IVEXA_PB_CTRL_EVENT_T event, void* tag, uintptr_t data)
{
    if (event == IVEXA_PB_CTRL_EVENT_BUFF_READY) {
        StoreBufferReady(0);
        g_pending.fetch_sub(1);
        std::printf("[HOA_MEDIA] [VEXAPlaybackAPI] buffer ready \n");  // frozen: its own tag spacing
    }
    return 0;
}

// Engine parameter, media information and callback; the first failure ends the preparation.
void PreparePlayer()
{
    int handle = g_playerHandle.load();
    int ret = IVexaPb_Ctrl_SetEngineParam(handle, &kEngineParam);
    if (ret != 0) {
        Log("failed to set engine parameter i4_ret %d ", ret);
        return;
    }
    IVEXA_PB_CTRL_MEDIA_INFO_T info = MediaInformation();
    ret = IVexaPb_Ctrl_SetMediaInfo(handle, &info);
    if (ret != 0) {
        Log("failed to set media info i4_ret %d ", ret);
        return;
    }
    ret = IVexaPb_Ctrl_RegCallback(handle, nullptr, pb_prog_nfy_fct);
    if (ret != 0)
        Log("failed to register callback return i4_ret %d", ret);
}

// Stops the player and takes its media information away.
void StopPlayer()
{
    int handle = g_playerHandle.load();
    int ret = IVexaPb_Ctrl_Stop(handle);
    if (ret != 0) {
        Log("failed to stop i4_ret %d", ret);
        return;
    }
    ret = IVexaPb_Ctrl_SetMediaInfo(handle, nullptr);
    Log("clear media info i4_ret %d", ret);
    ret = IVexaPb_Ctrl_ClearVideo(handle);
    if (ret != 0)
        Log("failed to clear video i4_ret %d", ret);
}

void ClosePlayer()
{
    int handle = g_playerHandle.load();
    if (handle == kNoPlayer)
        return;
    int ret = IVexaPb_Ctrl_Close(handle);
    if (ret != 0)
        Log("failed to close player i4_ret %d", ret);
    ret = IVexaPb_Ctrl_Terminate();
    if (ret != 0)
        Log("failed to terminate player i4_ret %d", ret);
    g_playerHandle = kNoPlayer;
}

void LogStreamInformation(WVSession* session)
{
    uint32_t systemType = 0;
    if (WV_Info_GetSystemType(session, &systemType) == WV_Status_OK)
        Log("system type %u", systemType);
    uint32_t type = 0, frequency = 0, bitRate = 0;
    uint16_t streamId = 0, profile = 0, channels = 0;
    if (WV_Info_GetAudioConfiguration(session, &type, &streamId, &profile, &channels, &frequency, &bitRate) ==
        WV_Status_OK)
        Log("audio: type %u, stream id 0x%x, profile %u, channels %u, sampling frequency %u, bit rate %u", type,
            streamId, profile, channels, frequency, bitRate);
    uint16_t level = 0, width = 0, height = 0;
    float frameRate = 0, aspectRatio = 0;
    if (WV_Info_GetVideoConfiguration(session, &type, &streamId, &profile, &level, &width, &height, &frameRate,
            &bitRate, &aspectRatio) == WV_Status_OK)
        Log("video: type %u, stream id 0x%x, profile %u, profile level %u, width %u, height %u, frame rate %.3f, "
            "bit rate %u, aspect ratio %.3f",
            type, streamId, profile, level, width, height, frameRate, bitRate, aspectRatio);
}

// A stream is open (or a playback not closed): OpenURL ends it first, Terminate closes it. Its
// session is then never null: the adapter plays, stops and opens a player only for an open session.
bool StreamOpen()
{
    return g_state.load() != kIdle || g_playerHandle.load() != kNoPlayer || g_session.load() != nullptr;
}

// The sessions of streams that a later OpenURL has ended, still set up at the library (under the
// operation lock). The caller still holds each one, so the library must not hand its address to
// another stream until the caller's Close of it, or Terminate, has torn it down.
std::vector<WVSession*>& Replaced()
{
    static auto* sessions = new std::vector<WVSession*>;  // never destroyed, as the event queue
    return *sessions;
}

bool IsReplaced(WVSession* session)
{
    const std::vector<WVSession*>& replaced = Replaced();
    return session != nullptr && std::find(replaced.begin(), replaced.end(), session) != replaced.end();
}

// The library's start-up ends with the teardown of its last session.
void EndLibraryWhenUnused()
{
    if (g_session.load() != nullptr || !Replaced().empty())
        return;
    WV_Terminate();
    g_libraryInitialised = false;
}

// Tears down a session that a later OpenURL has ended; no event, since its stop was announced then.
WVStatus TearDownReplaced(WVSession*& session)
{
    WVSession* const replaced = session;
    Log("Close replaced session %p", static_cast<void*>(replaced));
    WVStatus status = WV_Teardown(session);
    if (status != WV_Status_OK) {
        Log("ERROR: WV_Teardown returned status %d", status);
        return status;
    }
    std::vector<WVSession*>& sessions = Replaced();
    sessions.erase(std::find(sessions.begin(), sessions.end(), replaced));
    EndLibraryWhenUnused();
    return status;
}

// Stops the open stream's reader and player and closes the player; the session stays set up.
void EndPlaybackLocked()
{
    int state = g_state.load();
    if (IsPlayback(state))
        g_state = kStopping;
    Life().StopAndWait();  // outside a playback no reader reads: nothing to wait for
    if (IsPlayback(state))
        StopPlayer();
    ClosePlayer();
}

// A call from the callback of an event sent before the latest Close or Terminate changes nothing
// of what is opened after it (see FromStaleCallback).
bool RefusedCallback()
{
    if (!FromStaleCallback())
        return false;
    Log("called back for an event before a close, just return");
    return true;
}

// A call with a session other than the open stream's (one replaced by a later OpenURL, one closed
// since, or none at all) touches nothing, and neither does a refused callback's: such a call never
// reaches a session the adapter has torn down, acts on no other stream, nor opens anything behind
// a close. (Close of a replaced session tears it down: see Close.)
bool Refused(WVSession* session)
{
    if (RefusedCallback())
        return true;
    if (session == nullptr || session != g_session.load()) {
        Log("session %p is not the open stream's, just return", static_cast<void*>(session));
        return true;
    }
    return false;
}

}  // namespace

Operation::Operation() : lock_(g_operationMutex) {}

Operation::~Operation()
{
    Finish();
}

void Operation::Send(WVPlaybackAPI::WVEventType event)
{
    SendEvent(event, g_closes.load());
}

void Operation::Finish()
{
    if (lock_.owns_lock())
        lock_.unlock();
    DeliverEvents();
}

bool FromStaleCallback()
{
    return t_delivering.active && t_delivering.closes != g_closes.load();
}

void SendEvent(WVPlaybackAPI::WVEventType event, uint64_t closes)
{
    CMyWVPlaybackAPI* instance = g_instance.load();
    if (instance == nullptr)
        return;
    QueuedEvent queued{event, nullptr, nullptr, closes};
    {
        std::lock_guard<std::mutex> lock(instance->eventMutex_);
        queued.callback = instance->eventCallback_;
        queued.userData = instance->eventUserData_;
    }
    if (queued.callback == nullptr)
        return;
    EventQueue& q = Queue();
    std::lock_guard<std::mutex> lock(q.m);
    q.events.push_back(queued);
    ++q.sent;
    if (q.deliverer == std::thread::id())
        q.deliverer = std::this_thread::get_id();  // delivers it once it holds no adapter lock
}

void DeliverEvents()
{
    EventQueue& q = Queue();
    std::unique_lock<std::mutex> lock(q.m);
    if (q.deliverer != std::this_thread::get_id())
        return;                                   // nothing queued, or another thread delivers
    const bool outermost = !t_delivering.active;  // else this runs in a callback's call, nested
    while (!q.events.empty()) {
        QueuedEvent e = q.events.front();
        q.events.pop_front();
        lock.unlock();
        Delivering outer = t_delivering;
        t_delivering = Delivering{true, e.closes};
        e.callback(e.event, std::string(), e.userData);
        t_delivering = outer;
        lock.lock();
    }
    if (outermost)
        q.deliverer = std::thread::id();
}

void StopLocked(Operation& op)
{
    int state = g_state.load();
    if (state == kIdle || state == kStopped) {
        Log("just return");
        return;
    }
    g_state = kStopping;
    Life().StopAndWait();  // before the player drops what the reader has handed it
    StopPlayer();
    g_state = kStopped;
    op.Send(WVPlaybackAPI::WV_Event_Stopped);
}

namespace {

const char kSlashes[] = "/\\";  // lax parsers take a backslash for a slash

}  // namespace

std::string LoggableUrl(const std::string& url)
{
    std::string rest = url.substr(0, url.find_first_of("?#"));  // query and fragment
    // Any piece between slashes may be the authority, whatever comes before the scheme (blanks,
    // quotes, a scheme no parser accepts): each piece loses its user-info, up to its last '@',
    // and then its parameters, from its first ';'.
    std::string shown;
    for (size_t begin = 0;;) {
        size_t end = std::min(rest.find_first_of(kSlashes, begin), rest.size());
        std::string piece = rest.substr(begin, end - begin);
        size_t at = piece.rfind('@');
        if (at != std::string::npos)
            piece.erase(0, at + 1);
        shown += piece.substr(0, piece.find(';'));
        if (end == rest.size())
            return shown;
        shown += rest[end];
        begin = end + 1;
    }
}

int LoadBufferReady()
{
    return __atomic_load_n(&i4_BufferReady, __ATOMIC_ACQUIRE);
}

void StoreBufferReady(int value)
{
    __atomic_store_n(&i4_BufferReady, value, __ATOMIC_RELEASE);
}

bool ClearPendingResult()
{
    int expected = IVEXA_PB_CTRL_BUFFER_PENDING;
    return __atomic_compare_exchange_n(&i4_BufferReady, &expected, 0, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
}

void Log(const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    size_t n = std::strlen(text);
    std::printf("%s %s%s", kTag, text, n > 0 && text[n - 1] == '\n' ? "" : "\n");
}

void Sleep(unsigned milliseconds)
{
    SleepFunction sleep = g_sleep.load();
    if (sleep != nullptr)
        sleep(milliseconds);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void SetSleepFunction(SleepFunction sleep)
{
    g_sleep = sleep;
}

int CurrentState()
{
    return g_state.load();
}

int PendingRequests()
{
    return g_pending.load();
}

int PlayerHandle()
{
    return g_playerHandle.load();
}

bool LibraryInitialised()
{
    return g_libraryInitialised.load();
}

StateAndEvents CurrentStateAndEvents()
{
    std::lock_guard<std::mutex> operation(g_operationMutex);
    std::lock_guard<std::mutex> lock(Queue().m);
    return StateAndEvents{g_state.load(), Queue().sent};
}

bool EventsDelivered()
{
    std::lock_guard<std::mutex> lock(Queue().m);
    return Queue().events.empty() && Queue().deliverer == std::thread::id();
}

}  // namespace wvplayback

using namespace wvplayback;

WVPlaybackAPI* WVPlaybackAPI::Instance()
{
    static CMyWVPlaybackAPI* const object = new CMyWVPlaybackAPI;  // never freed (see g_instance)
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    if (g_instance.load() == nullptr) {
        Log("new instance");
        g_instance = object;
    }
    return g_instance.load();
}

void WVPlaybackAPI::Terminate()
{
    // Nothing stays open behind the instance: the reader stops first, then the stream closes, then
    // the sessions that later OpenURLs replaced are torn down. That holds also for a stream that
    // another thread opened while a Terminate was taking the instance back, and for what the
    // callbacks of earlier events and of this one's own event try to open (they are refused, as a
    // Terminate of theirs is). Failed readers are not waited for: they may be in the user's
    // callback.
    {
        Operation op;
        if (RefusedCallback())
            return;
        if (StreamOpen()) {
            WVSession* session = g_session.load();
            CMyWVPlaybackAPI::CloseLocked(session, op);
        }
        for (WVSession* session : std::vector<WVSession*>(Replaced()))
            TearDownReplaced(session);
        ++g_closes;
        std::lock_guard<std::mutex> lock(g_instanceMutex);
        CMyWVPlaybackAPI* instance = g_instance.exchange(nullptr);
        if (instance != nullptr) {
            Log("delete instance");
            std::lock_guard<std::mutex> events(instance->eventMutex_);
            instance->eventCallback_ = nullptr;
            instance->eventUserData_ = nullptr;
        }
    }
    Life().CollectEnded();
}

CMyWVPlaybackAPI::~CMyWVPlaybackAPI()
{
    Log("~CMyWVPlaybackAPI");
}

WVStatus CMyWVPlaybackAPI::Initialize()
{
    LogCalling("Initialize");
    Operation op;
    if (RefusedCallback())
        return kPlayerFailure;
    if (g_libraryInitialised) {
        Log("already init, just return");
        return WV_Status_OK;
    }
    WVStatus status = WV_Initialize(nullptr);
    if (status == WV_Status_OK) {
        g_libraryInitialised = true;
        Log("OK: WV_Initialize returned status %d", status);
    } else {
        Log("ERROR: WV_Initialize returned status %d", status);
    }
    return status;
}

WVStatus CMyWVPlaybackAPI::ConfigureCredentials(const WVCredentials& credentials)
{
    LogCalling("ConfigureCredentials");
    Operation op;  // OpenURL reads the copy
    if (RefusedCallback())
        return kPlayerFailure;
    g_credentials = credentials;
    return WV_Status_OK;
}

WVStatus CMyWVPlaybackAPI::ConfigureBandwidthCheck(const std::string& url, unsigned long size)
{
    LogCalling("ConfigureBandwidthCheck");
    return WV_Status_OK;
}

WVStatus CMyWVPlaybackAPI::ConfigureProxy(const WVProxySettings& proxy)
{
    LogCalling("ConfigureProxy");
    return WV_Status_OK;
}

WVStatus CMyWVPlaybackAPI::ConfigureQualityCallback(QualityCallback callback, void* userData)
{
    LogCalling("ConfigureQualityCallback");
    return WV_Status_OK;
}

WVStatus CMyWVPlaybackAPI::ConfigureBandwidthCallback(BandwidthCallback callback, void* userData)
{
    LogCalling("ConfigureBandwidthCallback");
    return WV_Status_OK;
}

WVStatus CMyWVPlaybackAPI::ConfigureEventCallback(EventCallback callback, void* userData)
{
    LogCalling("ConfigureEventCallback");
    Operation op;  // a Close or Terminate begins before or after, never during the check
    if (RefusedCallback())
        return kPlayerFailure;
    std::lock_guard<std::mutex> lock(eventMutex_);
    eventCallback_ = callback;
    eventUserData_ = userData;
    return WV_Status_OK;
}

WVStatus CMyWVPlaybackAPI::ConfigureErrorCallback(ErrorCallback callback, unsigned long period, void* userData)
{
    LogCalling("ConfigureErrorCallback");
    return WV_Status_OK;
}

WVStatus CMyWVPlaybackAPI::ConfigureTimeCallback(TimeCallback callback, void* context, void* userData)
{
    LogCalling("ConfigureTimeCallback");
    return WV_Status_OK;
}

WVStatus CMyWVPlaybackAPI::OpenURL(WVSession*& session, const std::string& url)
{
    LogCalling("OpenURL");
    Log("OpenURL url: %s", LoggableUrl(url).c_str());
    Operation op;
    if (FromStaleCallback()) {
        Log("called back for an event before a close, open nothing");
        return kPlayerFailure;
    }
    if (StreamOpen()) {
        // One stream at a time: the open one ends first (event 4), but its session stays set up
        // until the caller closes it, so that the library gives its address to no other stream
        // while the caller may still hold it.
        Log("a stream is open, end it first");
        EndPlaybackLocked();
        WVSession* open = g_session.exchange(nullptr);
        if (open != nullptr)
            Replaced().push_back(open);
        g_state = kIdle;
        Life().NewPlayback();
        op.Send(WV_Event_Stopped);
    }
    WVStatus status = WV_Setup(session, url, kTransport, g_credentials, kOutputFormat, kLibraryBufferSize);
    if (status != WV_Status_OK) {
        Log("ERROR: WV_Setup returned status %d", status);
        return status;
    }
    g_session = session;
    Life().NewPlayback();

    WVMacrovision macrovision = WV_Macrovision_Off;
    bool hdcp = false;
    bool cit = false;
    status = WV_Info_GetCopyProtection(session, &macrovision, &hdcp, &cit);
    if (status == WV_Status_Not_Yet_Available) {
        Log("Warning: Copy protection info not yet available");
    } else if (status != WV_Status_OK) {
        Log("ERROR: WV_Info_GetCopyProtection returned status %d", status);
        return status;
    } else {
        Log("macrovision %d, hdcp %d, cit %d", macrovision, hdcp, cit);
    }
    LogStreamInformation(session);

    int ret = IVexaPb_Ctrl_Init();
    int handle = kNoPlayer;
    if (ret == 0)
        ret = IVexaPb_Ctrl_Open(&handle, kPlayerSource, kPlayerMode, kPlayerFlags);
    if (ret != 0) {
        Log("failed to open player i4_ret %d", ret);
        return kPlayerFailure;
    }
    g_playerHandle = handle;
    g_state = kIdle;
    return WV_Status_OK;
}

WVStatus CMyWVPlaybackAPI::Close(WVSession*& session)
{
    LogCalling("Close");
    WVStatus status = [&session] {
        Operation op;
        if (IsReplaced(session) && !RefusedCallback())
            return TearDownReplaced(session);
        if (Refused(session)) {
            Log("already closed status, just return");
            return WV_Status_OK;
        }
        ++g_closes;  // what callbacks of earlier events call from now on touches nothing
        return CloseLocked(session, op);
    }();
    Life().CollectEnded();  // failed readers that have returned meanwhile
    return status;
}

WVStatus CMyWVPlaybackAPI::CloseLocked(WVSession*& session, Operation& op)
{
    Log("Close session %p status %d", static_cast<void*>(session), g_state.load());
    EndPlaybackLocked();
    WVStatus status = WV_Teardown(session);
    if (status != WV_Status_OK) {
        Log("ERROR: WV_Teardown returned status %d", status);
        return status;
    }
    g_session = nullptr;
    EndLibraryWhenUnused();
    g_state = kIdle;
    Life().NewPlayback();
    op.Send(WV_Event_Stopped);
    return status;
}

WVStatus CMyWVPlaybackAPI::Play(WVSession* session, float speed, float* actualSpeed)
{
    LogCalling("Play");
    Operation op;
    if (Refused(session))
        return kPlayerFailure;  // as a play on a closed stream ends: no player plays
    float actual = 0;           // the stream plays at normal speed; the library's answer stays here
    WVStatus status = WV_Play(session, 1.0f, &actual, kPosition);
    if (status != WV_Status_OK) {
        Log("ERROR: WV_Play returned status %d", status);
        return status;
    }
    if (g_state.load() == kPaused) {
        Log("resume play case");  // the reader is still there
        g_state = kStarting;
    } else {
        PreparePlayer();
        g_state = kStarting;
        // A playback whose reader failed gets a new one.
        if (!Life().Reading() && !Life().Start(eventHandler, g_closes.load())) {
            Log("failed to start the reader");
            return kPlayerFailure;
        }
    }
    int ret = IVexaPb_Ctrl_Play(g_playerHandle, 0);
    if (ret != 0) {
        Log("failed to play i4_ret %d", ret);
        return kPlayerFailure;
    }
    g_state = kPlaying;
    op.Send(WV_Event_Playing);
    return WV_Status_OK;
}

WVStatus CMyWVPlaybackAPI::Pause(WVSession* session)
{
    LogCalling("Pause");
    Operation op;
    if (Refused(session))
        return WV_Status_OK;
    int state = g_state.load();
    if (state != kPlaying) {
        Log("status:%d, just return ", state);
        return WV_Status_OK;
    }
    g_state = kPausing;
    if (IVexaPb_Ctrl_Pause(g_playerHandle) != 0) {
        Log("set pause failed! ");
        return kPlayerFailure;
    }
    WVStatus status = WV_Pause(session, kPosition);
    if (status != WV_Status_OK) {
        std::fprintf(stderr, "ERROR: WV_Pause returned status %d\n", status);
        return status;
    }
    g_state = kPaused;
    op.Send(WV_Event_Paused);
    return status;
}

WVStatus CMyWVPlaybackAPI::Stop(WVSession* session)
{
    LogCalling("Stop");
    Operation op;
    if (Refused(session)) {
        Log("just return");
        return WV_Status_OK;
    }
    StopLocked(op);
    return WV_Status_OK;
}

WVStatus CMyWVPlaybackAPI::Seek(WVSession* session, const std::string& position)
{
    LogCalling("Seek");
    return WV_Status_OK;
}

std::string CMyWVPlaybackAPI::GetDuration(WVSession* session, const std::string& format)
{
    LogCalling("GetDuration");
    Operation op;  // the stream stays open while the library answers
    std::string duration = "00:00:00.000";
    if (!Refused(session))
        duration = WV_Info_GetDuration(session, format);
    Log("duration: %s", duration.c_str());
    return duration;
}
