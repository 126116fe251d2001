// The playback API's operations, its one instance and the player's callback.
#include "CMyWVPlaybackAPI.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "PlaybackModule.h"

extern "C" {
int i4_BufferReady = 0;
}

namespace wvplayback {

std::atomic<int> g_state{kIdle};
std::atomic<int> g_playerHandle{kNoPlayer};
std::atomic<int> g_pending{0};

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

CMyWVPlaybackAPI* g_instance = nullptr;
std::atomic<bool> g_libraryInitialised{false};
WVCredentials g_credentials;  // the caller's copy; never logged
std::atomic<SleepFunction> g_sleep{nullptr};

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

// A URL as it may be logged: its query string carries tokens.
std::string LoggableUrl(const std::string& url)
{
    return url.substr(0, url.find('?'));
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

}  // namespace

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

}  // namespace wvplayback

using namespace wvplayback;

WVPlaybackAPI* WVPlaybackAPI::Instance()
{
    if (g_instance == nullptr) {
        Log("new instance");
        g_instance = new CMyWVPlaybackAPI;
    }
    return g_instance;
}

void WVPlaybackAPI::Terminate()
{
    if (g_instance == nullptr)
        return;
    if (g_instance->reader_.joinable())  // the reader uses the instance: stop it first
        g_instance->Stop(g_instance->session_);
    Log("delete instance");
    delete g_instance;
    g_instance = nullptr;
}

CMyWVPlaybackAPI::~CMyWVPlaybackAPI()
{
    Log("~CMyWVPlaybackAPI");
    JoinReader();  // one that ended by itself after a read error
}

WVStatus CMyWVPlaybackAPI::Initialize()
{
    LogCalling("Initialize");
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
    WVStatus status = WV_Setup(session, url, kTransport, g_credentials, kOutputFormat, kLibraryBufferSize);
    if (status != WV_Status_OK) {
        Log("ERROR: WV_Setup returned status %d", status);
        return status;
    }
    session_ = session;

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
    int state = g_state.load();
    Log("Close session %p status %d", static_cast<void*>(session), state);
    bool opened = g_playerHandle != kNoPlayer || session_ != nullptr;
    if (state == kIdle && !opened) {
        Log("already closed status, just return");
        return WV_Status_OK;
    }
    if (IsPlayback(state))
        g_state = kStopping;
    JoinReader();
    {
        std::lock_guard<std::mutex> lock(stopMutex_);
        if (IsPlayback(state) && g_state == kStopping)  // unless the failed reader stopped it meanwhile
            StopPlayer();
        ClosePlayer();
    }
    WVStatus status = WV_Teardown(session);
    if (status != WV_Status_OK) {
        Log("ERROR: WV_Teardown returned status %d", status);
        return status;
    }
    WV_Terminate();
    g_libraryInitialised = false;
    session_ = nullptr;
    g_state = kIdle;
    SendEvent(WV_Event_Stopped);
    return status;
}

WVStatus CMyWVPlaybackAPI::Play(WVSession* session, float speed, float* actualSpeed)
{
    LogCalling("Play");
    float actual = 0;  // the stream plays at normal speed; the library's answer stays here
    WVStatus status = WV_Play(session, 1.0f, &actual, kPosition);
    if (status != WV_Status_OK) {
        Log("ERROR: WV_Play returned status %d", status);
        return status;
    }
    int prev = g_state.load();
    if (prev == kPaused) {
        Log("resume play case");  // the reader is still there
        g_state = kStarting;
    } else {
        PreparePlayer();
        g_state = kStarting;  // before the reader starts, which leaves at once in the stopping state
        StartReader(prev);
    }
    int ret = IVexaPb_Ctrl_Play(g_playerHandle, 0);
    if (ret != 0) {
        Log("failed to play i4_ret %d", ret);
        return kPlayerFailure;
    }
    Advance(kStarting, kPlaying, WV_Event_Playing);
    return WV_Status_OK;
}

WVStatus CMyWVPlaybackAPI::Pause(WVSession* session)
{
    LogCalling("Pause");
    int state = kPlaying;
    if (!g_state.compare_exchange_strong(state, kPausing)) {
        Log("status:%d, just return ", state);
        return WV_Status_OK;
    }
    if (IVexaPb_Ctrl_Pause(g_playerHandle) != 0) {
        Log("set pause failed! ");
        return kPlayerFailure;
    }
    WVStatus status = WV_Pause(session, kPosition);
    if (status != WV_Status_OK) {
        std::fprintf(stderr, "ERROR: WV_Pause returned status %d\n", status);
        return status;
    }
    Advance(kPausing, kPaused, WV_Event_Paused);
    return status;
}

WVStatus CMyWVPlaybackAPI::Stop(WVSession* session)
{
    LogCalling("Stop");
    int state = g_state.load();
    if (state == kIdle || state == kStopped) {
        Log("just return");
        return WV_Status_OK;
    }
    g_state = kStopping;
    JoinReader();
    std::lock_guard<std::mutex> lock(stopMutex_);
    if (g_state != kStopping)  // the failed reader stopped the playback while we waited for it
        return WV_Status_OK;
    StopPlayer();
    g_state = kStopped;
    SendEvent(WV_Event_Stopped);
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
    std::string duration = WV_Info_GetDuration(session, format);
    Log("duration: %s", duration.c_str());
    return duration;
}

void CMyWVPlaybackAPI::Advance(int from, int to, WVEventType event)
{
    if (g_state.compare_exchange_strong(from, to))
        SendEvent(event);
}

void CMyWVPlaybackAPI::SendEvent(WVEventType event)
{
    EventCallback callback;
    void* userData;
    {
        std::lock_guard<std::mutex> lock(eventMutex_);
        callback = eventCallback_;
        userData = eventUserData_;
    }
    if (callback != nullptr)
        callback(event, std::string(), userData);
}
