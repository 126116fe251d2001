// Stand-in Widevine client library: records every call, answers scripted statuses and hands out a
// generated stream (see WVClientStandin.h).
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>

#include "StandinSupport.h"
#include "WVClientStandin.h"

// One set-up stream. given is this session's offset into the generated stream and answers is the
// index of its next WV_GetData answer; both restart at 0 when WV_Setup resets a reused block. id
// comes from a counter that Reset leaves running.
struct WVSession {
    int id = 0;
    uint64_t given = 0;  // stream bytes handed out
    size_t answers = 0;  // WV_GetData answers given
};

namespace wvclientstandin {

namespace {

// The stream repeats a pattern whose period is prime, so that pieces and chunks of any power-of-two
// size see different bytes.
constexpr size_t kPeriod = 65521;

// Built on first use and never freed. The byte at stream offset o is entry o % kPeriod, so offset
// 65521 repeats offset 0.
const std::vector<uint8_t>& Pattern()
{
    static const std::vector<uint8_t>* pattern = [] {
        auto* p = new std::vector<uint8_t>(kPeriod);
        for (size_t i = 0; i < kPeriod; ++i)
            (*p)[i] = static_cast<uint8_t>((i * 131) ^ (i >> 7));
        return p;
    }();
    return *pattern;
}

// data stays empty until SetData, which is how DataLocked knows to fall back to the environment;
// info starts at Info's defaults.
struct Script {
    std::optional<DataScript> data;
    Info info;
};

// All shared state of the library, one instance for the whole process.
struct State {
    std::mutex m;  // guards everything below
    Script script;
    std::vector<Setup> setups;
    // Sessions set up and not yet ended; WV_GetData and WV_Teardown answer 2008 for any pointer
    // not in here.
    std::set<WVSession*> sessions;
    // Torn down, kept until Reset so that no later session gets the same address: a call that
    // receives one of them is counted.
    std::set<WVSession*> tornDown;
    // With FreeSessions: torn down and free, the block freed last at the back; WV_Setup hands it
    // out again. A call that receives one of them while it is free is counted.
    bool freeing = false;
    // Used as a stack: WV_Setup pops the back, so the block freed last is handed out first.
    std::vector<WVSession*> freed;
    uint64_t tornDownCalls = 0;
    // Not cleared by Reset, so session ids keep growing across tests.
    int nextSession = 1;
    uint64_t bytesGiven = 0;
    // Counts every WV_GetData that reached the lock, including those refused for an unknown
    // session.
    uint64_t dataCalls = 0;
};

State& S()
{
    static State* s = new State;  // never destroyed: callers may run while the process exits
    return *s;
}

std::string Num(long long v)
{
    return std::to_string(v);
}

std::string WithoutQuery(const std::string& url)
{
    return url.substr(0, url.find('?'));
}

WVStatus EnvStatus(const char* name, WVStatus fallback)
{
    return static_cast<WVStatus>(standinkit::EnvInt(name, fallback));
}

// Caller holds S().m. Once SetData was called its script wins; otherwise the script is rebuilt
// from the WVCLIENT_* variables on every call, starting from DataScript's defaults, so a variable
// changed between reads applies to the next answer.
DataScript DataLocked()
{
    if (S().script.data)
        return *S().script.data;
    DataScript d;
    d.pieceSize = static_cast<size_t>(standinkit::EnvInt("WVCLIENT_PIECE", static_cast<int>(d.pieceSize)));
    // Split at commas, each item becoming one status in order: "2014,2001" gives {2014, 2001}; an
    // empty value gives none.
    std::stringstream list(standinkit::EnvString("WVCLIENT_DATA"));
    std::string item;
    while (std::getline(list, item, ','))
        d.statuses.push_back(static_cast<WVStatus>(std::atoi(item.c_str())));
    d.then = EnvStatus("WVCLIENT_THEN", d.then);
    d.end = EnvStatus("WVCLIENT_END", d.end);
    // A negative value, the fallback included, keeps the default maximum length, so `then` rather
    // than `end` follows the listed statuses.
    int length = standinkit::EnvInt("WVCLIENT_LENGTH", -1);
    if (length >= 0)
        d.length = static_cast<uint64_t>(length);
    return d;
}

// Records one call and answers its status.
WVStatus Record(const char* name, const std::vector<std::string>& args = {})
{
    // The status answered is the one scripted for name, else 200, as the third argument gives.
    return static_cast<WVStatus>(Recorder().CallWith(name, args, WV_Status_OK));
}

// Copied under the lock, so a fill callback works on its own copy while SetInfo may run on another
// thread.
Info InfoNow()
{
    std::lock_guard<std::mutex> lock(S().m);
    return S().script.info;
}

// Counts a call that receives a session already torn down (and not handed out again).
void NoteSessionLocked(WVSession* session)
{
    // Only blocks in tornDown or freed count. When WV_Setup hands a freed block out again it
    // leaves freed, so calls with it stop counting; null and unknown pointers are not counted.
    if (S().tornDown.count(session) != 0 || std::find(S().freed.begin(), S().freed.end(), session) != S().freed.end())
        ++S().tornDownCalls;
}

void NoteSession(WVSession* session)
{
    std::lock_guard<std::mutex> lock(S().m);
    NoteSessionLocked(session);
}

// Ends a session that is set up: kept aside, or freed for the next WV_Setup.
void EndSessionLocked(WVSession* session)
{
    // Caller holds S().m. After the erase, WV_GetData and WV_Teardown with this pointer answer
    // 2008.
    S().sessions.erase(session);
    if (S().freeing)
        S().freed.push_back(session);
    else
        S().tornDown.insert(session);
}

// Answers with any other status, 2002 and scripted failures included, copy nothing and leave the
// session's offset where it was.
bool CarriesData(WVStatus status)
{
    static const WVStatus kData[] = {WV_Status_OK, WV_Status_Data_2000, WV_Status_Data_2001, WV_Status_Data_Warning};
    return std::find(std::begin(kData), std::end(kData), status) != std::end(kData);
}

// Copies in runs that stop at the pattern's end and wrap to its start: offset 65500 with count 30
// copies the last 21 pattern bytes, then 9 from its start. A count of 0 copies nothing.
void CopyStream(uint64_t offset, uint8_t* out, size_t count)
{
    const std::vector<uint8_t>& pattern = Pattern();
    while (count > 0) {
        size_t at = static_cast<size_t>(offset % kPeriod);
        size_t n = std::min(count, kPeriod - at);
        std::memcpy(out, pattern.data() + at, n);
        out += n;
        offset += n;
        count -= n;
    }
}

// Out-fields are optional: a null pointer is skipped.
template <class T> void Put(T* out, const T& value)
{
    if (out != nullptr)
        *out = value;
}

// An information call: recorded; when it answers 200, fill hands the information out.
template <class Fill> WVStatus InfoCall(const char* name, WVSession* session, Fill fill)
{
    // The session is noted before the status is known, so a torn-down session counts even when the
    // call is scripted to fail; fill runs only on 200, leaving out-fields untouched otherwise.
    NoteSession(session);
    WVStatus status = Record(name);
    if (status == WV_Status_OK)
        fill(InfoNow());
    return status;
}

}  // namespace

standinkit::CallRecorder& Recorder()
{
    static standinkit::CallRecorder* r =
        new standinkit::CallRecorder("WVCLIENT_RESULT");  // outlives static destructors
    return *r;
}

// Sessions, torn-down and freed blocks are all deleted here, so any WVSession* a test still holds
// must not be passed to a call afterwards. nextSession keeps counting.
void Reset()
{
    Recorder().Reset();
    std::lock_guard<std::mutex> lock(S().m);
    S().script = Script{};
    S().setups.clear();
    for (std::set<WVSession*>* set : {&S().sessions, &S().tornDown}) {
        for (WVSession* s : *set)
            delete s;
        set->clear();
    }
    for (WVSession* s : S().freed)
        delete s;
    S().freed.clear();
    S().freeing = false;
    S().tornDownCalls = 0;
    S().bytesGiven = 0;
    S().dataCalls = 0;
}

// Affects only later teardowns: blocks already in tornDown stay kept, and blocks already freed are
// still handed out by WV_Setup after FreeSessions(false).
void FreeSessions(bool on)
{
    std::lock_guard<std::mutex> lock(S().m);
    S().freeing = on;
}

void SetResult(const std::string& call, WVStatus status)
{
    Recorder().Script(call, status);
}

void SetData(const DataScript& script)
{
    std::lock_guard<std::mutex> lock(S().m);
    S().script.data = script;
}

void SetInfo(const Info& info)
{
    std::lock_guard<std::mutex> lock(S().m);
    S().script.info = info;
}

std::vector<Setup> Setups()
{
    std::lock_guard<std::mutex> lock(S().m);
    return S().setups;
}

int OpenSessions()
{
    std::lock_guard<std::mutex> lock(S().m);
    return static_cast<int>(S().sessions.size());
}

uint64_t BytesGiven()
{
    std::lock_guard<std::mutex> lock(S().m);
    return S().bytesGiven;
}

uint64_t TornDownSessionCalls()
{
    std::lock_guard<std::mutex> lock(S().m);
    return S().tornDownCalls;
}

uint64_t DataCalls()
{
    std::lock_guard<std::mutex> lock(S().m);
    return S().dataCalls;
}

uint8_t StreamByte(uint64_t offset)
{
    return Pattern()[static_cast<size_t>(offset % kPeriod)];
}

std::vector<uint8_t> StreamBytes(uint64_t offset, size_t count)
{
    std::vector<uint8_t> bytes(count);
    CopyStream(offset, bytes.data(), count);
    return bytes;
}

}  // namespace wvclientstandin

using wvclientstandin::Num;
using wvclientstandin::S;

WVStatus WV_Initialize(const WVCallbacks* callbacks)
{
    // Only whether callbacks is null reaches the log.
    return wvclientstandin::Record("WV_Initialize", {callbacks != nullptr ? "callbacks" : "null"});
}

WVStatus WV_Terminate()
{
    WVStatus status = wvclientstandin::Record("WV_Terminate");
    std::lock_guard<std::mutex> lock(S().m);
    // Without FreeSessions the sessions stay set up after termination. left is a copy because
    // EndSessionLocked erases from sessions; being a set ordered by address, the highest address
    // ends up at the back of freed.
    if (status == WV_Status_OK && S().freeing) {  // the library's end frees what it still holds
        std::set<WVSession*> left = S().sessions;
        for (WVSession* session : left)
            wvclientstandin::EndSessionLocked(session);
    }
    return status;
}

WVStatus WV_Setup(WVSession*& session, const std::string& url, const std::string& transport,
    const WVCredentials& credentials, uint32_t outputFormat, uint32_t bufferSize)
{
    // Logged with the query cut off and without credentials; only the setups list keeps the whole
    // URL and the credentials.
    WVStatus status = wvclientstandin::Record(
        "WV_Setup", {wvclientstandin::WithoutQuery(url), transport, Num(outputFormat), Num(bufferSize)});
    if (status != WV_Status_OK)
        return status;
    std::lock_guard<std::mutex> lock(S().m);
    S().setups.push_back({url, transport, credentials, outputFormat, bufferSize});
    // The reset zeroes given and answers, so a reused block starts its stream and its status
    // sequence from the beginning.
    if (!S().freed.empty()) {  // the block freed last, at its address
        session = S().freed.back();
        S().freed.pop_back();
        *session = WVSession{};
    } else {
        session = new WVSession;
    }
    session->id = S().nextSession++;
    S().sessions.insert(session);
    return status;
}

WVStatus WV_Teardown(WVSession*& session)
{
    wvclientstandin::NoteSession(session);
    // Noted before recording, so a second teardown of the same pointer counts even though it then
    // answers 2008.
    WVStatus status = wvclientstandin::Record("WV_Teardown", {session != nullptr ? "session" : "null"});
    if (status != WV_Status_OK)
        return status;
    std::lock_guard<std::mutex> lock(S().m);
    if (S().sessions.count(session) == 0)
        return WV_Status_Playback_Failure;  // not a session of this library
    wvclientstandin::EndSessionLocked(session);
    session = nullptr;
    return status;
}

WVStatus WV_Play(WVSession* session, float speed, float* actualSpeed, const std::string& position)
{
    wvclientstandin::NoteSession(session);
    // Formatted through a stream, so 1.0f is logged as "1".
    std::ostringstream s;
    s << speed;
    WVStatus status = wvclientstandin::Record("WV_Play", {s.str(), position});
    // The actual speed always equals the speed asked for.
    if (status == WV_Status_OK)
        wvclientstandin::Put(actualSpeed, speed);
    return status;
}

WVStatus WV_Pause(WVSession* session, const std::string& position)
{
    wvclientstandin::NoteSession(session);
    return wvclientstandin::Record("WV_Pause", {position});
}

WVStatus WV_GetData(WVSession* session, uint8_t* buffer, size_t room, size_t* bytesRead, int flags)
{
    // Logged with room and flags only; the answer's status comes from the data script, read under
    // the lock on each call.
    wvclientstandin::Record("WV_GetData", {Num(static_cast<long long>(room)), Num(flags)});
    std::lock_guard<std::mutex> lock(S().m);
    wvclientstandin::DataScript d = wvclientstandin::DataLocked();
    ++S().dataCalls;
    wvclientstandin::NoteSessionLocked(session);
    if (S().sessions.count(session) == 0)
        return WV_Status_Playback_Failure;
    // k advances on every answer, including those carrying no bytes, and also picks the entries of
    // overstated.
    size_t k = session->answers++;
    // Bytes still to hand out, 0 once given reaches length: length 2500 and given 2300 give 200.
    uint64_t left = d.length - std::min(d.length, session->given);
    // Listed statuses first, by k; after them `then` while bytes are left, `end` once none are.
    // With three listed statuses, answer 3 at given 1300 of 2500 answers `then`.
    WVStatus status = k < d.statuses.size() ? d.statuses[k] : (left > 0 ? d.then : d.end);
    size_t n = 0;
    // The smallest of piece size, room and bytes left: piece 1000, room 300 and 1500 left give
    // 300. A null buffer gets nothing.
    if (wvclientstandin::CarriesData(status) && buffer != nullptr)
        n = static_cast<size_t>(std::min<uint64_t>(std::min(d.pieceSize, room), left));
    wvclientstandin::CopyStream(session->given, buffer, n);
    session->given += n;
    S().bytesGiven += n;
    // room + 1 is reported although only n bytes were copied: room 500 and piece 1000 copy 500 and
    // report 501.
    bool overstated = std::find(d.overstated.begin(), d.overstated.end(), k) != d.overstated.end();
    wvclientstandin::Put(bytesRead, overstated ? room + 1 : n);
    return status;
}

WVStatus WV_Info_GetCopyProtection(WVSession* session, WVMacrovision* macrovision, bool* hdcp, bool* cit)
{
    return wvclientstandin::InfoCall("WV_Info_GetCopyProtection", session, [&](const wvclientstandin::Info& info) {
        wvclientstandin::Put(macrovision, info.macrovision);
        wvclientstandin::Put(hdcp, info.hdcp);
        wvclientstandin::Put(cit, info.cit);
    });
}

WVStatus WV_Info_GetSystemType(WVSession* session, uint32_t* type)
{
    return wvclientstandin::InfoCall("WV_Info_GetSystemType", session,
        [&](const wvclientstandin::Info& info) { wvclientstandin::Put(type, info.systemType); });
}

WVStatus WV_Info_GetAudioConfiguration(WVSession* session, uint32_t* type, uint16_t* streamId, uint16_t* profile,
    uint16_t* channels, uint32_t* samplingFrequency, uint32_t* bitRate)
{
    return wvclientstandin::InfoCall("WV_Info_GetAudioConfiguration", session, [&](const wvclientstandin::Info& info) {
        wvclientstandin::Put(type, info.audioType);
        wvclientstandin::Put(streamId, info.audioStreamId);
        wvclientstandin::Put(profile, info.audioProfile);
        wvclientstandin::Put(channels, info.channels);
        wvclientstandin::Put(samplingFrequency, info.samplingFrequency);
        wvclientstandin::Put(bitRate, info.audioBitRate);
    });
}

WVStatus WV_Info_GetVideoConfiguration(WVSession* session, uint32_t* type, uint16_t* streamId, uint16_t* profile,
    uint16_t* level, uint16_t* width, uint16_t* height, float* frameRate, uint32_t* bitRate, float* aspectRatio)
{
    return wvclientstandin::InfoCall("WV_Info_GetVideoConfiguration", session, [&](const wvclientstandin::Info& info) {
        wvclientstandin::Put(type, info.videoType);
        wvclientstandin::Put(streamId, info.videoStreamId);
        wvclientstandin::Put(profile, info.videoProfile);
        wvclientstandin::Put(level, info.videoLevel);
        wvclientstandin::Put(width, info.width);
        wvclientstandin::Put(height, info.height);
        wvclientstandin::Put(frameRate, info.frameRate);
        wvclientstandin::Put(bitRate, info.videoBitRate);
        wvclientstandin::Put(aspectRatio, info.aspectRatio);
    });
}

std::string WV_Info_GetDuration(WVSession* session, const std::string& format)
{
    // The duration text is answered whatever status is scripted for this call.
    wvclientstandin::NoteSession(session);
    wvclientstandin::Record("WV_Info_GetDuration", {format});
    return wvclientstandin::InfoNow().duration;
}
