// Stand-in add-on host library: records every call, answers scripted results and device data,
// and calls the application's callbacks from a thread of its own (see HestoStandin.h).
#include <cxxabi.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>

#include "CallRecorder.h"
#include "HestoStandin.h"
#include "StandinSupport.h"
#include "hesto_io.h"
#include "hesto_raw_call.h"
#include "hesto_script.h"

namespace hestostandin {

namespace {

using std::chrono::milliseconds;

// Callback threads of the input file: thread 1 reads it, threads 2 to kInputThreads fire the lines
// that thread 1 hands them.
constexpr int kInputThreads = 8;

// Device data that tests script in-process; it wins over the process-level settings.
struct Script {
    // Each optional here, when set, replaces the environment variable or built-in default that the
    // matching query would otherwise fall back to; an empty optional means the value is not
    // scripted in-process.
    std::optional<HOA_MEDIA_PLAY_INFO_T> playInfo;
    std::optional<uint32_t> displayMode;
    std::optional<uint32_t> locale;
    // Storage bit to mount path; once set, it replaces HESTO_STORAGE as a whole rather than
    // merging with it, as StorageLocked shows.
    std::optional<std::map<uint32_t, std::string>> storage;
    // Keyed by network type; a type missing here falls back to io::EnvironmentNetwork laid over
    // DefaultNetwork for that type.
    std::map<uint32_t, HOA_NETWORK_SETTINGS_T> network;  // also what HOA_IO_SetNetworkSettings stored
    // Set together with networkStatus by SetNetworkStatus; the two are read independently by
    // HOA_IO_GetNetworkStatus.
    std::optional<int> networkType;
    std::optional<int> networkStatus;
    std::optional<signed char> wirelessStrength;
};

struct State {
    // Logs and counts each call and answers its result, looking up process-level results under the
    // variable named here.
    standinkit::CallRecorder calls{"HESTO_RESULT"};
    // Milliseconds to sleep per call name, looked up by Record; a name with no entry means no
    // delay.
    standinkit::ScriptTable delays{"HESTO_DELAY_MS"};  // in milliseconds

    std::mutex m;  // guards everything below; never held while a callback runs
    Script script;
    // A zeroed record means no callbacks at all; Deliver copies it under the mutex before each
    // call.
    HOA_APP_CALLBACKS_T callbacks{};
    // Set only by a successful HOA_APP_RegisterToMgrEx and cleared by Deregister and Reset. While
    // false, Deliver calls nothing and the callback thread does not poll the input file.
    bool registered = false;

    // The callback thread and the work handed to it.
    std::condition_variable wake;
    // Closures queued by OnCallbackThread; CallbackThreadMain runs them first in, first out, with
    // the mutex released around each.
    std::deque<std::function<void()>> jobs;
    // Guards the single start of the callback thread; the thread id is kept so OnCallbackThread
    // can spot a Fire* made from a callback already running there.
    bool threadStarted = false;
    std::thread::id threadId;

    // The input file's other callback threads and the lines handed to each, by thread number
    // (2 to kInputThreads); each one starts with the first line it is handed.
    std::condition_variable linesHanded;
    // Indexed directly by thread number, so slots 0 and 1 stay unused and the size kInputThreads +
    // 1 leaves room for index 8.
    std::deque<std::string> handedLines[kInputThreads + 1];
    // Set once when a thread's first line is handed over; the thread is never restarted.
    bool inputThreadStarted[kInputThreads + 1] = {};
    // Atomic so Poll can test and clear it without taking the mutex.
    std::atomic<bool> inputAnew{false};  // Reset: the input file is read from its start again
};

// Builds the state on first use; initialization of a function-local static is thread-safe, so
// racing first callers share one State.
State& S()
{
    static State* s = new State;  // never destroyed: callbacks may end the process on any thread
    return *s;
}

// Records one call and answers its result (after its delay).
standinkit::CallRecorder::Answer Record(const char* name, std::vector<std::string> args = {})
{
    // The recorder logs the call and returns its default or scripted result plus the call's
    // occurrence count. A HESTO_RESULT_AT entry for that occurrence then replaces it and is marked
    // scripted, which makes the file calls skip the real file system.
    standinkit::CallRecorder::Answer answer = S().calls.Record({name, std::move(args)});
    int at = 0;
    if (io::ResultAt(name, answer.occurrence, at))
        answer = {at, true, answer.occurrence};
    // Holding comes after recording, so the call is already in the log while it waits, as the
    // HESTO_HOLD rule requires.
    HoldCall(name);
    // A name with no delay entry gives 0, and nothing sleeps.
    milliseconds delay(S().delays.Find(name).value_or(0));
    if (delay.count() > 0)
        std::this_thread::sleep_for(delay);
    return answer;
}

// Same as Record, but the scripted flag is dropped; used by every call that needs only the number.
int Result(const char* name, std::vector<std::string> args = {})
{
    return Record(name, std::move(args)).result;
}

// Arguments are logged as decimal text, so a uint32_t such as 4294967295 appears as written, never
// negative.
std::string Num(long long v)
{
    return std::to_string(v);
}

// A callback by its exported name, "null", or its address.
template <class Fn> std::string CallbackName(Fn fn)
{
    // A null callback prints as "null".
    if (fn == nullptr)
        return "null";
    void* p = reinterpret_cast<void*>(fn);
    Dl_info info{};
    // The symbol must start exactly at the pointer (dli_saddr == p), so an address inside a
    // function is never given that function's name.
    if (dladdr(p, &info) != 0 && info.dli_sname != nullptr && info.dli_saddr == p) {
        int status = 0;
        // C++ names are demangled. If demangling fails, for instance on a plain C name, the raw
        // symbol is used. std::free accepts the null returned on failure.
        char* demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
        std::string name = (status == 0 && demangled != nullptr) ? demangled : info.dli_sname;
        std::free(demangled);
        // Cuts at the parameter list: "ns::OnKey(unsigned int, unsigned int)" becomes "ns::OnKey".
        // A name with no '(' yields npos, so the whole name is kept.
        return name.substr(0, name.find('('));
    }
    // An address that has no exported symbol at it is logged as the pointer text from %p.
    char text[32];
    std::snprintf(text, sizeof text, "%p", p);
    return text;
}

std::string AddressText(uint32_t word)
{
    char text[20];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", word & 0xFF, (word >> 8) & 0xFF, (word >> 16) & 0xFF, word >> 24);
    return text;
}

// Packs the first octet into the lowest byte: Address(127, 0, 0, 1) is 0x0100007F.
constexpr uint32_t Address(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    return a | b << 8 | c << 16 | d << 24;
}

HOA_NETWORK_SETTINGS_T DefaultNetwork(uint32_t type)
{
    uint32_t net = type == HOA_NETWORK_WIRELESS ? 100 : 2;  // 192.0.2.0/24 or 192.0.100.0/24
    HOA_NETWORK_SETTINGS_T s{};
    s.ipAddress = Address(192, 0, net, 10);
    s.netmask = Address(255, 255, 255, 0);
    s.gateway = Address(192, 0, net, 1);
    s.dns1 = Address(192, 0, net, 53);
    s.dns2 = Address(192, 0, net, 54);
    // The last MAC byte is the low byte of type, so each type's default record has its own MAC.
    const uint8_t mac[6] = {0x02, 0x00, 0x00, 0x00, 0x00, static_cast<uint8_t>(type)};
    std::memcpy(s.mac, mac, sizeof mac);
    s.dhcpServer = Address(192, 0, net, 1);
    // DHCP is reported on, and the DHCP server is the same address as the gateway.
    s.dhcpOn = 1;
    return s;
}

// The caller must hold S().m, since this reads script.storage; the in-process map wins over the
// environment as a whole.
std::map<uint32_t, std::string> StorageLocked()
{
    if (S().script.storage)
        return *S().script.storage;
    std::map<uint32_t, std::string> paths;
    for (const auto& item : standinkit::EnvPairs("HESTO_STORAGE"))
        paths[static_cast<uint32_t>(std::strtoul(item.first.c_str(), nullptr, 0))] = item.second;
    // The built-in flash entry is used only when the environment yields no pairs at all.
    if (paths.empty())
        paths[HOA_STORAGE_INTERNAL_FLASH] = "/mnt/flash";
    return paths;
}

// The environment value is read as an int and converted to T, with the fallback passed through int
// as well. The caller holds S().m while reading the optional.
template <class T> T Pick(const std::optional<T>& inProcess, const char* variable, T fallback)
{
    return inProcess ? *inProcess : static_cast<T>(standinkit::EnvInt(variable, static_cast<int>(fallback)));
}

// ---- Callbacks ----

// The callbacks fired on callback thread n log "callback@n ...", those of thread 1 "callback ...".
void FireLog(int thread, const std::string& text)
{
    // On thread 3, "key 13 0" is logged as "callback@3 key 13 0"; on thread 1 it is logged as
    // "callback key 13 0".
    standinkit::CallLog((thread == 1 ? std::string("callback ") : "callback@" + Num(thread) + " ") + text);
}

// Runs one callback on the calling callback thread (thread: its number, 1 for the stand-in's own
// thread). call returns false when the callback is not registered.
int Deliver(int thread, const std::string& kind, const std::string& args,
    const std::function<bool(const HOA_APP_CALLBACKS_T&, int&)>& call)
{
    // The record is copied under the lock and the callback runs without it. A callback can
    // therefore call HOA_APP_DeregisterFromMgr or other calls that lock S().m without deadlocking,
    // and it still gets the callbacks as they were when firing began.
    HOA_APP_CALLBACKS_T callbacks;
    bool registered;
    {
        std::lock_guard<std::mutex> lock(S().m);
        callbacks = S().callbacks;
        registered = S().registered;
    }
    FireLog(thread, kind + " " + args);
    // Every firing logs its arguments first and then one of "returned n" or "not registered", and
    // yields -1 when the handler is missing or nothing is registered.
    int result = -1;
    if (!registered || !call(callbacks, result)) {
        FireLog(thread, kind + " not registered");
        return -1;
    }
    FireLog(thread, kind + " returned " + std::to_string(result));
    return result;
}

int DeliverMessage(int thread, MSG_TYPE msg, unsigned int submessage, const std::vector<uint8_t>& payload)
{
    // A three-byte message of type 5, submessage 2 logs "msg 5 2 size=3".
    std::string args = Num(msg) + " " + Num(submessage) + " size=" + Num(static_cast<long long>(payload.size()));
    return Deliver(thread, "msg", args, [&](const HOA_APP_CALLBACKS_T& cb, int& result) {
        if (cb.pfnMsgHandler == nullptr)
            return false;
        // Exactly size bytes, without a terminating NUL, as the add-on manager hands them over.
        std::unique_ptr<unsigned char[]> data(new unsigned char[payload.size()]);
        // For an empty payload the buffer is a zero-length array, so the handler still gets a
        // non-null pointer, with size 0.
        if (!payload.empty())
            std::memcpy(data.get(), payload.data(), payload.size());
        // The size goes over as unsigned short, so the handler sees the payload length modulo
        // 65536.
        result = cb.pfnMsgHandler(msg, submessage, data.get(), static_cast<unsigned short>(payload.size()));
        return true;
    });
}

// The key condition goes over as the add-on manager hands it: any 32-bit value (hesto_raw_call.h).
int DeliverKey(int thread, unsigned int key, uint32_t condition)
{
    return Deliver(thread, "key", Num(key) + " " + Num(condition), [&](const HOA_APP_CALLBACKS_T& cb, int& result) {
        if (cb.pfnKeyEvent == nullptr)
            return false;
        // The condition reaches the handler through HestoCallKey as the raw 32-bit value, not as
        // an ADDON_KEY_COND_T.
        result = HestoCallKey(cb.pfnKeyEvent, key, condition);
        return true;
    });
}

int DeliverPointer(int thread, int x, int y, unsigned int keyCode, uint32_t condition)
{
    std::string args = Num(x) + " " + Num(y) + " " + Num(keyCode) + " " + Num(condition);
    return Deliver(thread, "pointer", args, [&](const HOA_APP_CALLBACKS_T& cb, int& result) {
        if (cb.pfnMouseEvent == nullptr)
            return false;
        result = HestoCallPointer(cb.pfnMouseEvent, x, y, keyCode, condition);
        return true;
    });
}

// A decimal or hexadecimal (0x) number; 64 bits wide on every target, so that each 32-bit value
// of an argument is read whole.
bool ParseNumber(std::istream& in, long long& value)
{
    std::string token;
    // Tokens are split on blanks, so a number cannot contain one.
    if (!(in >> token))
        return false;
    char* end = nullptr;
    // Base 16 applies only with a lowercase "0x" prefix: "0x1F" gives 31 and "-1" gives -1. "0X1F"
    // is read in base 10, stops at 'X' and fails. "010" is decimal 10.
    value = std::strtoll(token.c_str(), &end, token.rfind("0x", 0) == 0 ? 16 : 10);
    // The whole token must be consumed, so "12ab" is rejected rather than read as 12.
    return end != nullptr && *end == '\0';
}

std::optional<std::vector<uint8_t>> ParseHex(std::istream& in)
{
    std::string hex, token;
    // All remaining tokens are joined, so "de ad be ef" and "deadbeef" give the same four bytes;
    // nothing left gives an empty payload.
    while (in >> token)
        hex += token;
    // An odd digit count cannot form whole bytes, so the line is rejected.
    if (hex.size() % 2 != 0)
        return std::nullopt;
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < hex.size(); i += 2) {
        char* end = nullptr;
        std::string pair = hex.substr(i, 2);
        unsigned long b = std::strtoul(pair.c_str(), &end, 16);
        // Each two-character pair must parse completely; a pair such as "zz" fails the line.
        if (end == nullptr || *end != '\0')
            return std::nullopt;
        bytes.push_back(static_cast<uint8_t>(b));
    }
    return bytes;
}

void HandToInputThread(int thread, std::string line);

// The number of the callback thread that a command "@<n>" names; 0 when it names none of the
// input file's other threads.
int InputThreadOf(const std::string& command)
{
    // Only "@" followed by digits alone qualifies: "@x" and "@" give 0.
    if (command.size() < 2 || command[0] != '@' || command.find_first_not_of("0123456789", 1) != std::string::npos)
        return 0;
    int thread = std::atoi(command.c_str() + 1);
    // Thread 1 and numbers past kInputThreads give 0, so "@1 ..." and "@12 ..." fall through to
    // the other commands and end up logged as ignored.
    return thread >= 2 && thread <= kInputThreads ? thread : 0;
}

// One line of the HESTO_INPUT file, on callback thread `thread`.
void FireInputLine(const std::string& line, int thread)
{
    // The first token is the command; a blank line leaves it empty and is skipped silently by the
    // final branch.
    std::istringstream in(line);
    std::string command;
    in >> command;
    // 64-bit holders keep a value such as 0x80000000 intact before it is narrowed to the
    // callback's types.
    long long a = 0, b = 0, c = 0, d = 0;
    if (int other = InputThreadOf(command)) {
        std::string rest;
        std::getline(in, rest);
        // The line goes to the other thread without the leading blanks, and this thread moves on
        // at once. min covers an empty or all-blank remainder, where find_first_not_of gives npos
        // and substr yields "".
        HandToInputThread(other, rest.substr(std::min(rest.size(), rest.find_first_not_of(' '))));
    } else if ((command == "msg" || command == "msgx") && ParseNumber(in, a) && ParseNumber(in, b)) {
        // A number that fails to parse sends the line on to the later branches; "msg x" then
        // reaches FireScriptCommand, which rejects it, and the line is logged as ignored.
        std::vector<uint8_t> payload;
        if (command == "msg") {
            std::string rest;
            std::getline(in, rest);
            // Only the single separating blank is stripped, so "msg 1 2  hi" carries the three
            // bytes " hi". No line end is included.
            if (!rest.empty() && rest[0] == ' ')
                rest.erase(0, 1);
            payload.assign(rest.begin(), rest.end());
        } else if (auto bytes = ParseHex(in)) {
            payload = *bytes;
        } else {
            FireLog(thread, "input ignored: " + line);
            return;
        }
        // Numbers are narrowed to the callback's parameter types here, after parsing as 64-bit.
        DeliverMessage(thread, static_cast<MSG_TYPE>(a), static_cast<unsigned int>(b), payload);
    } else if (command == "key" && ParseNumber(in, a) && ParseNumber(in, b)) {
        DeliverKey(thread, static_cast<unsigned int>(a), static_cast<uint32_t>(b));
    } else if (command == "pointer" && ParseNumber(in, a) && ParseNumber(in, b) && ParseNumber(in, c) &&
        ParseNumber(in, d)) {
        DeliverPointer(
            thread, static_cast<int>(a), static_cast<int>(b), static_cast<unsigned int>(c), static_cast<uint32_t>(d));
    } else if (FireScriptCommand(command, in)) {
        // a note, wait or peek: done
    } else if (!command.empty()) {
        // Unknown commands and any known command with malformed arguments are logged and skipped
        // without firing anything.
        FireLog(thread, "input ignored: " + line);
    }
}

// One of the input file's other callback threads: fires the lines handed to it, in order.
void InputThreadMain(int thread)
{
    // The lock is held only while taking a line. It is released around FireInputLine so that
    // handing lines and the other threads carry on, while this thread's own lines still run
    // strictly in order.
    std::unique_lock<std::mutex> lock(S().m);
    for (;;) {
        // The predicate covers spurious wakeups. notify_all wakes every input thread, but only one
        // whose queue has lines proceeds.
        S().linesHanded.wait(lock, [thread] { return !S().handedLines[thread].empty(); });
        std::string line = std::move(S().handedLines[thread].front());
        S().handedLines[thread].pop_front();
        lock.unlock();
        FireInputLine(line, thread);
        lock.lock();
    }
}

void HandToInputThread(int thread, std::string line)
{
    {
        std::lock_guard<std::mutex> lock(S().m);
        S().handedLines[thread].push_back(std::move(line));
        // Each thread is created lazily with its first line and reads its queue from then on.
        if (!S().inputThreadStarted[thread]) {
            S().inputThreadStarted[thread] = true;
            std::thread(InputThreadMain, thread).detach();  // runs until the process ends, as the first
        }
    }
    // Notifying after the lock is released saves the woken thread from blocking straight away on
    // the mutex.
    S().linesHanded.notify_all();
}

// Reads the complete lines appended to the input file since the last poll.
class InputFile {
public:
    explicit InputFile(std::string path) : path_(std::move(path)) {}
    void Poll()
    {
        // An empty path, when HESTO_INPUT is unset, makes polling a no-op.
        if (path_.empty())
            return;
        // exchange clears the flag, so one Reset rewinds the reading only once.
        if (S().inputAnew.exchange(false))
            offset_ = 0;
        // Opening at the end makes tellg the current file size.
        std::ifstream in(path_, std::ios::binary | std::ios::ate);
        if (!in)
            return;
        if (static_cast<size_t>(in.tellg()) < offset_)
            offset_ = 0;  // rewritten: read it anew
        in.seekg(static_cast<std::streamoff>(offset_));
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        size_t start = 0;
        // Only text up to the last newline is fired; offset_ advances past that point alone. A
        // trailing partial line is read again on the next poll once it is complete. For "key 1
        // 0\nkey 2", one line fires and offset_ grows by 8.
        for (size_t nl = text.find('\n'); nl != std::string::npos; nl = text.find('\n', start)) {
            // Lines fire synchronously on this thread, so a "wait" line also holds back queued
            // Fire* jobs until it ends.
            FireInputLine(text.substr(start, nl - start), 1);
            start = nl + 1;
        }
        offset_ += start;
    }

private:
    std::string path_;
    size_t offset_ = 0;
};

// The loop wakes at least every 20 ms to poll the input file even when no job is queued. Jobs
// always run before the poll.
void CallbackThreadMain()
{
    InputFile input(standinkit::EnvString("HESTO_INPUT"));  // read once: the thread runs beside setenv
    std::unique_lock<std::mutex> lock(S().m);
    for (;;) {
        S().wake.wait_for(lock, milliseconds(20), [] { return !S().jobs.empty(); });
        while (!S().jobs.empty()) {
            std::function<void()> job = std::move(S().jobs.front());
            S().jobs.pop_front();
            lock.unlock();
            job();
            lock.lock();
        }
        // Input lines fire only while registered. After deregistration, unread lines stay in the
        // file until the next registration.
        if (S().registered) {
            lock.unlock();
            input.Poll();
            lock.lock();
        }
    }
}

// The caller must hold S().m. The id is taken before detach, because a detached std::thread object
// no longer reports it.
void StartCallbackThreadLocked()
{
    if (S().threadStarted)
        return;
    S().threadStarted = true;
    std::thread thread(CallbackThreadMain);
    S().threadId = thread.get_id();
    thread.detach();  // runs until the process ends
}

int OnCallbackThread(const std::function<int()>& fire)
{
    // The promise is shared with the queued job, so it stays alive until the job sets the value,
    // however the two threads interleave.
    auto done = std::make_shared<std::promise<int>>();
    std::future<int> result = done->get_future();
    bool nested;
    {
        std::lock_guard<std::mutex> lock(S().m);
        StartCallbackThreadLocked();
        // Without this check, a callback calling Fire* would queue a job on its own thread and
        // then wait for it forever; such calls run inline instead.
        nested = std::this_thread::get_id() == S().threadId;  // a callback firing another one
        if (!nested)
            S().jobs.push_back([done, fire] { done->set_value(fire()); });
    }
    if (nested)
        return fire();
    S().wake.notify_all();
    // Blocks until the callback thread has run the job and set the callback's result.
    return result.get();
}

}  // namespace

void Reset()
{
    // The recorder and delay table are reset outside S().m. Queued jobs and handed lines are not
    // dropped, and started threads keep running.
    S().calls.Reset();
    S().delays.Clear();
    std::lock_guard<std::mutex> lock(S().m);
    S().script = Script{};
    S().callbacks = HOA_APP_CALLBACKS_T{};
    S().registered = false;
    // The next Poll starts again from offset 0, so the input file's lines fire again once the
    // application registers anew.
    S().inputAnew.store(true);
    io::Reset();
}

// Each setter replaces one piece of in-process device data under S().m.
#define HESTO_SETTER(signature, assignment)                                                                            \
    void signature                                                                                                     \
    {                                                                                                                  \
        std::lock_guard<std::mutex> lock(S().m);                                                                       \
        assignment;                                                                                                    \
    }
HESTO_SETTER(SetPlayInfo(const HOA_MEDIA_PLAY_INFO_T& info), S().script.playInfo = info)
HESTO_SETTER(SetDisplayMode(uint32_t mode), S().script.displayMode = mode)
HESTO_SETTER(SetLocale(uint32_t locale), S().script.locale = locale)
HESTO_SETTER(SetStorage(const std::map<uint32_t, std::string>& paths), S().script.storage = paths)
HESTO_SETTER(
    SetNetworkSettings(uint32_t type, const HOA_NETWORK_SETTINGS_T& settings), S().script.network[type] = settings)
HESTO_SETTER(SetNetworkStatus(int type, int status), (S().script.networkType = type, S().script.networkStatus = status))
HESTO_SETTER(SetWirelessStrength(signed char strength), S().script.wirelessStrength = strength)
#undef HESTO_SETTER

void SetResult(const std::string& call, int result)
{
    S().calls.Script(call, result);
}

void SetDelay(const std::string& call, milliseconds delay)
{
    // The delay is kept as whole milliseconds in an int.
    S().delays.Set(call, static_cast<int>(delay.count()));
}

HOA_NETWORK_SETTINGS_T NetworkSettings(uint32_t type)
{
    std::lock_guard<std::mutex> lock(S().m);
    auto it = S().script.network.find(type);
    // An in-process record, including one stored by HOA_IO_SetNetworkSettings, wins. Otherwise the
    // environment's fields are laid over the default record for the type.
    return it != S().script.network.end() ? it->second : io::EnvironmentNetwork(type, DefaultNetwork(type));
}

std::vector<Call> Calls()
{
    return S().calls.Records();
}

bool Registered()
{
    std::lock_guard<std::mutex> lock(S().m);
    return S().registered;
}

HOA_APP_CALLBACKS_T Callbacks()
{
    std::lock_guard<std::mutex> lock(S().m);
    return S().callbacks;
}

std::thread::id CallbackThread()
{
    std::lock_guard<std::mutex> lock(S().m);
    // Starts the thread if needed, so a test can compare a callback's thread id with this one
    // before anything has fired.
    StartCallbackThreadLocked();
    return S().threadId;
}

int FireMessage(MSG_TYPE msg, unsigned int submessage, const std::vector<uint8_t>& payload)
{
    return OnCallbackThread([=] { return DeliverMessage(1, msg, submessage, payload); });
}

int FireMessage(MSG_TYPE msg, unsigned int submessage, const std::string& payload)
{
    // The string's bytes are copied as they are, with no terminating NUL added.
    return FireMessage(msg, submessage, std::vector<uint8_t>(payload.begin(), payload.end()));
}

int FireKey(unsigned int key, ADDON_KEY_COND_T condition)
{
    return OnCallbackThread([=] { return DeliverKey(1, key, static_cast<uint32_t>(condition)); });
}

int FirePointer(int x, int y, unsigned int keyCode, ADDON_KEY_COND_T condition)
{
    return OnCallbackThread([=] { return DeliverPointer(1, x, y, keyCode, static_cast<uint32_t>(condition)); });
}

}  // namespace hestostandin

using hestostandin::Num;
using hestostandin::Result;
using hestostandin::S;

extern "C" {

int HOA_APP_RegisterToMgrEx(uint32_t appType, uint32_t param1, uint32_t param2, const HOA_APP_CALLBACKS_T* callbacks)
{
    // A null callbacks pointer is treated as a record with every callback null.
    HOA_APP_CALLBACKS_T given = callbacks != nullptr ? *callbacks : HOA_APP_CALLBACKS_T{};
    int result = Result("HOA_APP_RegisterToMgrEx",
        {Num(appType), Num(param1), Num(param2), hestostandin::CallbackName(given.pfnMsgHandler),
            hestostandin::CallbackName(given.pfnKeyEvent), hestostandin::CallbackName(given.pfnMouseEvent)});
    // The call is logged even when a scripted failure is returned; in that case nothing is
    // registered.
    if (result != 0)
        return result;
    std::lock_guard<std::mutex> lock(S().m);
    S().callbacks = given;
    S().registered = true;
    // The callback thread starts at registration only when there is an input file to poll;
    // otherwise it starts with the first Fire* or CallbackThread.
    if (!standinkit::EnvString("HESTO_INPUT").empty())
        hestostandin::StartCallbackThreadLocked();
    return 0;
}

int HOA_APP_DeregisterFromMgr(int32_t exitCode)
{
    // Callbacks are dropped whatever result is scripted, so a failing deregistration still stops
    // all firing.
    int result = Result("HOA_APP_DeregisterFromMgr", {Num(exitCode)});
    std::lock_guard<std::mutex> lock(S().m);
    S().registered = false;
    S().callbacks = HOA_APP_CALLBACKS_T{};
    return result;
}

int HOA_APP_RegisterToUpCtrl(void)
{
    return Result("HOA_APP_RegisterToUpCtrl");
}
int HOA_APP_DeregisterFromUpCtrl(void)
{
    return Result("HOA_APP_DeregisterFromUpCtrl");
}
int HOA_APP_SetReady(void)
{
    return Result("HOA_APP_SetReady");
}
int HOA_APP_RequestFocus(void)
{
    return Result("HOA_APP_RequestFocus");
}
int HOA_APP_ReleaseFocus(uint32_t reason)
{
    return Result("HOA_APP_ReleaseFocus", {Num(reason)});
}

int HOA_CTRL_SwitchToOSD(uint32_t param1, uint32_t param2)
{
    return Result("HOA_CTRL_SwitchToOSD", {Num(param1), Num(param2)});
}
int HOA_CTRL_SendMessage(uint32_t message, uint32_t param)
{
    return Result("HOA_CTRL_SendMessage", {Num(message), Num(param)});
}
int HOA_CTRL_GetLocaleInfo(uint32_t type, uint32_t* locale)
{
    int result = Result("HOA_CTRL_GetLocaleInfo", {Num(type)});
    // A scripted failure or a null out-parameter leaves *locale untouched.
    if (result != 0 || locale == nullptr)
        return result;
    std::lock_guard<std::mutex> lock(S().m);
    if (S().script.locale) {
        *locale = *S().script.locale;
    } else {
        std::string letters = standinkit::EnvString("HESTO_LOCALE");
        // Any text not exactly three characters long falls back to ENG. The letters fill the top
        // three bytes and the low byte stays 0: "ENG" gives 0x454E4700.
        if (letters.size() != 3)
            letters = "ENG";
        *locale = static_cast<uint32_t>(static_cast<uint8_t>(letters[0])) << 24 |
            static_cast<uint32_t>(static_cast<uint8_t>(letters[1])) << 16 |
            static_cast<uint32_t>(static_cast<uint8_t>(letters[2])) << 8;
    }
    return 0;
}
int HOA_CTRL_SetScreensaverOff(uint32_t off)
{
    return Result("HOA_CTRL_SetScreensaverOff", {Num(off)});
}

int HOA_TV_GetDisplayMode(uint32_t* mode)
{
    int result = Result("HOA_TV_GetDisplayMode");
    if (result != 0 || mode == nullptr)
        return result;
    std::lock_guard<std::mutex> lock(S().m);
    *mode = hestostandin::Pick<uint32_t>(S().script.displayMode, "HESTO_DISPLAY_MODE", 0);
    return 0;
}
int HOA_TV_SetDisplayMode(uint32_t mode)
{
    return Result("HOA_TV_SetDisplayMode", {Num(mode)});
}
int HOA_TV_SetAVBlock(uint32_t video, uint32_t audio)
{
    return Result("HOA_TV_SetAVBlock", {Num(video), Num(audio)});
}
int HOA_TV_ResetAVBlock(void)
{
    return Result("HOA_TV_ResetAVBlock");
}

int HOA_MEDIA_Initialize(uint32_t param)
{
    return Result("HOA_MEDIA_Initialize", {Num(param)});
}
int HOA_MEDIA_GetPlayInfo(uint32_t channel, HOA_MEDIA_PLAY_INFO_T* info)
{
    int result = Result("HOA_MEDIA_GetPlayInfo", {Num(channel)});
    if (result != 0 || info == nullptr)
        return result;
    std::lock_guard<std::mutex> lock(S().m);
    if (S().script.playInfo) {
        *info = *S().script.playInfo;
    } else {
        *info = HOA_MEDIA_PLAY_INFO_T{};
        // Only the playing field comes from the environment; every other field stays zero.
        info->playing = static_cast<uint32_t>(standinkit::EnvInt("HESTO_PLAYING", 0));
    }
    return 0;
}
int HOA_MEDIA_StopStream(void)
{
    return Result("HOA_MEDIA_StopStream");
}
int HOA_MEDIA_EndChannel(uint32_t channel)
{
    return Result("HOA_MEDIA_EndChannel", {Num(channel)});
}

int HOA_IO_GetAvailableStorage(uint32_t* mask)
{
    int result = Result("HOA_IO_GetAvailableStorage");
    if (result != 0 || mask == nullptr)
        return result;
    std::lock_guard<std::mutex> lock(S().m);
    *mask = 0;
    // The mask ORs the storage keys: HESTO_STORAGE=1=/mnt/flash,16=/mnt/usb1 gives 17.
    for (const auto& entry : hestostandin::StorageLocked())
        *mask |= entry.first;
    return 0;
}

int HOA_IO_GetStoragePath(uint32_t storage, uint16_t* length, char* path)
{
    // The logged length is the caller's buffer capacity as passed in.
    int result = Result("HOA_IO_GetStoragePath", {Num(storage), length != nullptr ? Num(*length) : "null"});
    if (result != 0 || length == nullptr || path == nullptr)
        return result;
    std::lock_guard<std::mutex> lock(S().m);
    auto paths = hestostandin::StorageLocked();
    auto it = paths.find(storage);
    // The buffer must hold the terminating NUL, so "/mnt/flash" (10 characters) needs *length of
    // at least 11. An unknown storage or too small a buffer gives -1 with path untouched, and
    // *length is never updated.
    if (it == paths.end() || it->second.size() + 1 > *length)
        return -1;
    std::memcpy(path, it->second.c_str(), it->second.size() + 1);
    return 0;
}

int HOA_IO_GetNetworkSettings(uint32_t type, HOA_NETWORK_SETTINGS_T* settings)
{
    int result = Result("HOA_IO_GetNetworkSettings", {Num(type)});
    if (result != 0 || settings == nullptr)
        return result;
    *settings = hestostandin::NetworkSettings(type);
    return 0;
}

int HOA_IO_SetNetworkSettings(uint32_t type, const HOA_NETWORK_SETTINGS_T* settings)
{
    int result = Result("HOA_IO_SetNetworkSettings",
        {Num(type), settings != nullptr ? hestostandin::AddressText(settings->ipAddress) : "null"});
    if (result != 0 || settings == nullptr)
        return result;
    // Stored in memory, so later HOA_IO_GetNetworkSettings and NetworkSettings calls for this type
    // return it.
    hestostandin::SetNetworkSettings(type, *settings);
    return 0;
}

int HOA_IO_GetNetworkStatus(const char* host, int* type, int* status)
{
    int result = Result("HOA_IO_GetNetworkStatus", {host != nullptr ? host : "null"});
    if (result != 0)
        return result;
    std::lock_guard<std::mutex> lock(S().m);
    if (type != nullptr)
        *type = hestostandin::Pick<int>(S().script.networkType, "HESTO_NETWORK_TYPE", HOA_NETWORK_TYPE_ETHERNET);
    // A status scripted for the probed host through io::HostStatus wins. A null host or one with
    // nothing scripted falls back to the in-process or environment status.
    if (status != nullptr && (host == nullptr || !hestostandin::io::HostStatus(host, *status)))
        *status = hestostandin::Pick<int>(S().script.networkStatus, "HESTO_NETWORK_STATUS", HOA_NETWORK_CONNECTED);
    return 0;
}

int HOA_IO_GetWirelessNetworkStatus(signed char* strength)
{
    int result = Result("HOA_IO_GetWirelessNetworkStatus");
    if (result != 0 || strength == nullptr)
        return result;
    std::lock_guard<std::mutex> lock(S().m);
    *strength = hestostandin::Pick<signed char>(S().script.wirelessStrength, "HESTO_WIRELESS_STRENGTH", 80);
    return 0;
}

// The file calls act on the real file system unless a result is scripted for them.
int HOA_IO_CopyFile(const char* source, const char* destination)
{
    // Record rather than Result, because the scripted flag decides whether the real file system is
    // touched.
    auto answer =
        hestostandin::Record("HOA_IO_CopyFile", {source ? source : "null", destination ? destination : "null"});
    // A scripted result, even 0, is returned without touching any file. Null paths with nothing
    // scripted give -1.
    if (answer.scripted || source == nullptr || destination == nullptr)
        return answer.scripted ? answer.result : -1;
    std::error_code error;
    // The error-code overload turns failures into -1 instead of exceptions, and an existing
    // destination is overwritten.
    std::filesystem::copy_file(source, destination, std::filesystem::copy_options::overwrite_existing, error);
    return error ? -1 : 0;
}

int HOA_IO_MoveFile(const char* source, const char* destination)
{
    auto answer =
        hestostandin::Record("HOA_IO_MoveFile", {source ? source : "null", destination ? destination : "null"});
    if (answer.scripted || source == nullptr || destination == nullptr)
        return answer.scripted ? answer.result : -1;
    std::error_code error;
    // rename replaces an existing destination file where the platform allows it; failures become
    // -1.
    std::filesystem::rename(source, destination, error);
    return error ? -1 : 0;
}

int HOA_IO_DeleteFile(const char* path, uint32_t param)
{
    auto answer = hestostandin::Record("HOA_IO_DeleteFile", {path ? path : "null", Num(param)});
    if (answer.scripted || path == nullptr)
        return answer.scripted ? answer.result : -1;
    std::error_code error;
    // remove returns false both when the path does not exist and on error, so both give -1.
    return std::filesystem::remove(path, error) ? 0 : -1;
}

}  // extern "C"
