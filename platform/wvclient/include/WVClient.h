// Widevine client library of the device: sets a protected stream up and hands out its data
// (WV_* calls), and declares the playback API (WVPlaybackAPI) that the process's playback adapter
// implements and exports. C++; every call answers a WVStatus, 200 for success.
#ifndef WVCLIENT_H
#define WVCLIENT_H

#include <cstddef>
#include <cstdint>
#include <string>

// ---- Statuses ----

// Any other value is a failure of the call that answers it.
enum WVStatus : int {
    WV_Status_OK = 200,
    WV_Status_Data_2000 = 2000,          // WV_GetData: bytes were read
    WV_Status_Data_2001 = 2001,          // WV_GetData: bytes were read
    WV_Status_Not_Yet_Available = 2002,  // the information asked for is not there yet
    WV_Status_Playback_Failure = 2008,   // the device's player failed (answered by the playback API)
    WV_Status_Data_Warning = 2014        // WV_GetData: read again shortly; the bytes read still count
};

// ---- Records ----

struct WVSession;    // one stream set up with WV_Setup
struct WVCallbacks;  // the process's hooks; the playback adapter gives none

// What the library needs to fetch licences for the device. Held by value; never logged.
struct WVCredentials {
    std::string deviceID;
    std::string clientID;
    std::string keyServerURL;
    std::string portal;
    std::string storefront;
    std::string userData;
    uint32_t heartbeatPeriod = 0;  // seconds
    uint32_t options = 0;
};

struct WVProxySettings {
    bool enable = false;
    std::string ipAddr;
    uint16_t port = 0;
    std::string userId;
    std::string password;
};

// Analogue copy protection asked for by the stream.
enum WVMacrovision : int { WV_Macrovision_Off = 0 };

// ---- Calls ----

WVStatus WV_Initialize(const WVCallbacks* callbacks);
WVStatus WV_Terminate();

// Sets the stream at url up. transport names the output ("RAW/RAW/RAW;destination=getdata" hands
// the data out through WV_GetData); bufferSize is the library's own buffer in bytes.
WVStatus WV_Setup(WVSession*& session, const std::string& url, const std::string& transport,
    const WVCredentials& credentials, uint32_t outputFormat, uint32_t bufferSize);
// Ends the stream; session becomes null.
WVStatus WV_Teardown(WVSession*& session);

// position: where to play from or pause at ("now-" for the current position).
WVStatus WV_Play(WVSession* session, float speed, float* actualSpeed, const std::string& position);
WVStatus WV_Pause(WVSession* session, const std::string& position);

// Copies up to room bytes of the stream into buffer; *bytesRead receives how many.
WVStatus WV_GetData(WVSession* session, uint8_t* buffer, size_t room, size_t* bytesRead, int flags);

WVStatus WV_Info_GetCopyProtection(WVSession* session, WVMacrovision* macrovision, bool* hdcp, bool* cit);
WVStatus WV_Info_GetSystemType(WVSession* session, uint32_t* type);
WVStatus WV_Info_GetAudioConfiguration(WVSession* session, uint32_t* type, uint16_t* streamId, uint16_t* profile,
    uint16_t* channels, uint32_t* samplingFrequency, uint32_t* bitRate);
WVStatus WV_Info_GetVideoConfiguration(WVSession* session, uint32_t* type, uint16_t* streamId, uint16_t* profile,
    uint16_t* level, uint16_t* width, uint16_t* height, float* frameRate, uint32_t* bitRate, float* aspectRatio);
// The stream's duration as text in the given format.
std::string WV_Info_GetDuration(WVSession* session, const std::string& format);

// ---- Playback API ----

// Implemented by the process's playback adapter, which also defines Instance and Terminate; the
// library only declares it.
class WVPlaybackAPI {
public:
    enum WVEventType : int { WV_Event_Playing = 0, WV_Event_Paused = 3, WV_Event_Stopped = 4, WV_Event_Error = 7 };

    using QualityCallback = void (*)(unsigned int, unsigned int, bool, void*);
    using BandwidthCallback = void (*)(unsigned long, void*);
    using EventCallback = void (*)(WVEventType, const std::string&, void*);
    using ErrorCallback = void (*)(WVStatus, void*);
    using TimeCallback = void (*)(const std::string&, void*);

    // The one instance, made on the first call.
    static WVPlaybackAPI* Instance();
    // Deletes the instance.
    static void Terminate();

    virtual WVStatus Initialize() = 0;
    virtual WVStatus ConfigureCredentials(const WVCredentials& credentials) = 0;
    virtual WVStatus ConfigureBandwidthCheck(const std::string& url, unsigned long size) = 0;
    virtual WVStatus ConfigureProxy(const WVProxySettings& proxy) = 0;
    virtual WVStatus ConfigureQualityCallback(QualityCallback callback, void* userData) = 0;
    virtual WVStatus ConfigureBandwidthCallback(BandwidthCallback callback, void* userData) = 0;
    virtual WVStatus ConfigureEventCallback(EventCallback callback, void* userData) = 0;
    virtual WVStatus ConfigureErrorCallback(ErrorCallback callback, unsigned long period, void* userData) = 0;
    virtual WVStatus ConfigureTimeCallback(TimeCallback callback, void* context, void* userData) = 0;
    virtual WVStatus OpenURL(WVSession*& session, const std::string& url) = 0;
    virtual WVStatus Close(WVSession*& session) = 0;
    virtual WVStatus Play(WVSession* session, float speed, float* actualSpeed) = 0;
    virtual WVStatus Pause(WVSession* session) = 0;
    virtual WVStatus Stop(WVSession* session) = 0;
    virtual WVStatus Seek(WVSession* session, const std::string& position) = 0;
    virtual std::string GetDuration(WVSession* session, const std::string& format) = 0;
    virtual ~WVPlaybackAPI() {}

protected:
    WVPlaybackAPI() {}
    WVPlaybackAPI(const WVPlaybackAPI&) = delete;
    WVPlaybackAPI& operator=(const WVPlaybackAPI&) = delete;
};

#endif  // WVCLIENT_H
