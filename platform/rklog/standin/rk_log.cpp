// Stand-in logging library of the video-store service: named areas, on/off switches, console or
// file target, and the test side that captures every line written.
#include <cstdarg>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "RKLogStandin.h"
#include "RK_Log.h"

namespace {

// First word of a target description; the second word is 0 for the console or a slot index into
// State::files for a file.
enum TargetKind : uint32_t { kConsole = 1, kFile = 2 };

struct Area {
    std::string name;
    // While false, lines into the area are dropped and still answer 0.
    bool active;
};

struct FileTarget {
    std::string path;
    // 0 means no size limit; the latest description of the path overwrites it.
    long maxBytes;
};

struct State {
    std::mutex m;
    // Areas are never removed, not even by Reset, so an id stays valid for the life of the
    // process.
    std::vector<Area> areas;  // index = id
    std::map<std::string, int> ids;
    // State new areas start in; only ActivateAll changes it.
    bool defaultActive = false;
    uint32_t targetKind = kConsole;
    // Read only when targetKind is kFile.
    uint32_t targetSlot = 0;
    std::vector<FileTarget> files;  // slots of described file targets (one per path)
    std::vector<rklogstandin::Line> lines;
    std::vector<std::string> calls;
    // Remaining scripted failures per name; a count of 0 or less lets registrations through.
    std::map<std::string, int> failRegistrations;
    std::map<std::string, int> registrations;
    // When set, RK_LogGetFileTarget answers this code without checking arguments or opening a
    // file.
    std::optional<int> fileTargetAnswer;
};

State& S()
{
    static State* s = new State;  // never destroyed: threads may log while the process exits
    return *s;
}

// Writes one line to the current target. Caller holds the lock.
void Emit(State& s, const std::string& area, int level, std::string text)
{
    // Only one trailing newline is removed: "a\n\n" is captured as "a\n" and written followed by a
    // blank line.
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    // Captured before the target is tried, so a file that cannot be opened still leaves the line
    // in Lines().
    s.lines.push_back(rklogstandin::Line{area, level, text});
    std::string line = "[" + area + ":" + std::to_string(level) + "] " + text + "\n";
    // A file target whose slot is out of range is written to the console instead.
    if (s.targetKind == kFile && s.targetSlot < s.files.size()) {
        const FileTarget& t = s.files[s.targetSlot];
        // The file is opened and closed for each line, so every line is on disk when Output
        // returns; the caller's lock keeps concurrent lines from interleaving.
        FILE* f = std::fopen(t.path.c_str(), "ab");
        if (f == nullptr)
            return;
        // The position of the freshly opened append stream is taken as the file's size. Example:
        // maxBytes 40, 21 bytes present and a 22-byte line give 43 > 40, so the file is reopened
        // empty and holds only the new line; reaching exactly 40 is allowed.
        if (t.maxBytes > 0 && std::ftell(f) + static_cast<long>(line.size()) > t.maxBytes) {
            f = std::freopen(t.path.c_str(), "wb", f);
            if (f == nullptr)
                return;
        }
        std::fwrite(line.data(), 1, line.size(), f);
        std::fclose(f);
        return;
    }
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

// Shared path of both output calls: only an unknown id fails; a known area that is off answers 0
// without writing.
int Output(int area, int level, std::string text)
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.m);
    if (area < 0 || static_cast<size_t>(area) >= s.areas.size())
        return 1;
    if (!s.areas[area].active)
        return 0;
    Emit(s, s.areas[area].name, level, std::move(text));
    return 0;
}

std::string Str(const char* s)
{
    // Lets call-log entries show a null name or path as "(null)" rather than building a string
    // from null.
    return s ? s : "(null)";
}

}  // namespace

extern "C" {

// Checks arguments, then scripted failures, then returns the existing id or a new one; only that
// last path counts a registration.
int RK_LogRegisterArea(const char* name, int* id)
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.m);
    if (name == nullptr || *name == '\0' || id == nullptr) {
        s.calls.push_back("RK_LogRegisterArea " + Str(name) + " -> 1");
        return 1;
    }
    // A scripted failure is spent only by a well-formed call and leaves *id untouched.
    auto fail = s.failRegistrations.find(name);
    if (fail != s.failRegistrations.end() && fail->second > 0) {
        --fail->second;
        s.calls.push_back("RK_LogRegisterArea " + std::string(name) + " -> 1");
        return 1;
    }
    auto it = s.ids.find(name);
    if (it == s.ids.end()) {
        // Ids are dense: the nth distinct name gets n - 1, which is also its index in areas.
        it = s.ids.emplace(name, static_cast<int>(s.areas.size())).first;
        s.areas.push_back(Area{name, s.defaultActive});
    }
    *id = it->second;
    ++s.registrations[name];
    s.calls.push_back("RK_LogRegisterArea " + std::string(name) + " -> 0");
    return 0;
}

int RK_LogActivateArea(int id, int on)
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.m);
    // Unknown ids are logged by number with their failure; known ones by area name.
    if (id < 0 || static_cast<size_t>(id) >= s.areas.size()) {
        s.calls.push_back("RK_LogActivateArea " + std::to_string(id) + " " + std::to_string(on) + " -> 1");
        return 1;
    }
    // Any non-zero on switches the area on; the call log shows the value as given.
    s.areas[id].active = on != 0;
    s.calls.push_back("RK_LogActivateArea " + s.areas[id].name + " " + std::to_string(on));
    return 0;
}

int RK_LogGetConsoleTarget(uint32_t* word0, uint32_t* word1)
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.m);
    s.calls.push_back("RK_LogGetConsoleTarget");
    if (word0 == nullptr || word1 == nullptr)
        return 1;
    *word0 = kConsole;
    *word1 = 0;
    return 0;
}

int RK_LogGetFileTarget(const char* path, uint32_t* word0, uint32_t* word1, int maxBytes, int append)
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.m);
    std::string call =
        "RK_LogGetFileTarget " + Str(path) + " " + std::to_string(maxBytes) + " " + std::to_string(append);
    auto answer = [&](int code) {
        s.calls.push_back(call + " -> " + std::to_string(code));
        return code;
    };
    // A scripted answer wins over every check, including bad arguments, and leaves both words
    // unwritten.
    if (s.fileTargetAnswer)
        return answer(*s.fileTargetAnswer);
    // maxBytes 0 is allowed and means no limit; only negative sizes are rejected.
    if (path == nullptr || *path == '\0' || word0 == nullptr || word1 == nullptr || maxBytes < 0)
        return answer(RK_LOG_FILE_BAD_ARGUMENT);
    // With append 0 the "wb" open empties the file now; it is closed at once because Emit reopens
    // it for each line.
    FILE* f = std::fopen(path, append ? "ab" : "wb");
    if (f == nullptr)
        return answer(RK_LOG_FILE_CANNOT_OPEN);
    std::fclose(f);
    // Slots are matched by exact path text, so one path described twice reuses its slot and takes
    // the newer maxBytes, while two spellings of one file get two slots.
    size_t slot = 0;
    while (slot < s.files.size() && s.files[slot].path != path)
        ++slot;
    if (slot == s.files.size())
        s.files.push_back(FileTarget{path, maxBytes});
    s.files[slot].maxBytes = maxBytes;
    *word0 = kFile;
    *word1 = static_cast<uint32_t>(slot);
    return answer(RK_LOG_FILE_OK);
}

// The target changes only when the words name the console or an existing file slot; otherwise the
// current target stays.
int RK_LogSetTarget(uint32_t word0, uint32_t word1)
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.m);
    if (word0 == kConsole) {
        s.calls.push_back("RK_LogSetTarget console");
    } else if (word0 == kFile && word1 < s.files.size()) {
        s.calls.push_back("RK_LogSetTarget file " + s.files[word1].path);
    } else {
        s.calls.push_back("RK_LogSetTarget " + std::to_string(word0) + " " + std::to_string(word1) + " -> 1");
        return 1;
    }
    // For the console word1 is stored as given but never read, since only kFile looks at the slot.
    s.targetKind = word0;
    s.targetSlot = word1;
    return 0;
}

int RK_LogOutput(int area, int level, const char* format, ...)
{
    // A null format fails before the area is checked.
    if (format == nullptr)
        return 1;
    va_list args;
    va_start(args, format);
    va_list again;
    // vsnprintf consumes a va_list, so a copy is kept for the writing pass.
    va_copy(again, args);
    // Measuring pass: with a null buffer and size 0 it returns the length the text needs, without
    // the NUL.
    int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    if (n > 0) {
        // One extra byte for the NUL vsnprintf writes, then trimmed. Example: "on %d\n" with 2
        // measures 5 and is written into 6 bytes. An empty result (n 0) is still logged as a line
        // with empty text.
        text.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(&text[0], text.size(), format, again);
        text.resize(static_cast<size_t>(n));
    }
    va_end(again);
    // A formatting error answers 1 without reaching the area check.
    return n < 0 ? 1 : Output(area, level, std::move(text));
}

int RK_LogOutputwithLen(int area, int level, const char* data, size_t length)
{
    // A null pointer is accepted only with length 0 and gives an empty line.
    if (data == nullptr && length > 0)
        return 1;
    // The length ends the text, not a NUL, so embedded NULs are kept.
    return Output(area, level, std::string(data ? data : "", length));
}

}  // extern "C"

namespace rklogstandin {

// Areas keep their names and ids; clearing files makes file words described before Reset fail in
// RK_LogSetTarget.
void Reset()
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.m);
    for (Area& a : s.areas)
        a.active = false;
    s.defaultActive = false;
    s.targetKind = kConsole;
    s.targetSlot = 0;
    s.files.clear();
    s.lines.clear();
    s.calls.clear();
    s.failRegistrations.clear();
    s.registrations.clear();
    s.fileTargetAnswer.reset();
}

void FailRegistration(const std::string& name, int count)
{
    std::lock_guard<std::mutex> lock(S().m);
    // Replaces any count left for the name rather than adding to it.
    S().failRegistrations[name] = count;
}

void ScriptFileTargetAnswer(int code)
{
    std::lock_guard<std::mutex> lock(S().m);
    S().fileTargetAnswer = code;
}

void ClearFileTargetAnswer()
{
    std::lock_guard<std::mutex> lock(S().m);
    S().fileTargetAnswer.reset();
}

void ActivateAll(bool on)
{
    std::lock_guard<std::mutex> lock(S().m);
    for (Area& a : S().areas)
        a.active = on;
    // Also sets defaultActive, so areas registered later start in the same state.
    S().defaultActive = on;
}

std::vector<Line> Lines()
{
    std::lock_guard<std::mutex> lock(S().m);
    // A copy taken under the lock, so callers may read it while other threads keep logging.
    return S().lines;
}

std::vector<Line> LinesOf(const std::string& area)
{
    std::vector<Line> out;
    for (Line& l : Lines())
        if (l.area == area)
            out.push_back(std::move(l));
    return out;
}

std::vector<std::string> TextsOf(const std::string& area, int level)
{
    std::vector<std::string> texts;
    for (const Line& l : LinesOf(area))
        if (l.level == level)
            texts.push_back(l.text);
    return texts;
}

void ClearLines()
{
    std::lock_guard<std::mutex> lock(S().m);
    S().lines.clear();
}

std::vector<std::string> Calls()
{
    std::lock_guard<std::mutex> lock(S().m);
    return S().calls;
}

int AreaId(const std::string& name)
{
    std::lock_guard<std::mutex> lock(S().m);
    auto it = S().ids.find(name);
    return it == S().ids.end() ? -1 : it->second;
}

bool IsActive(const std::string& name)
{
    std::lock_guard<std::mutex> lock(S().m);
    auto it = S().ids.find(name);
    // ids and areas grow together and neither is cleared, so an id found in ids always indexes
    // areas.
    return it != S().ids.end() && S().areas[it->second].active;
}

int Registrations(const std::string& name)
{
    std::lock_guard<std::mutex> lock(S().m);
    auto it = S().registrations.find(name);
    // Counts since Reset, while AreaId and IsActive see names kept across Reset.
    return it == S().registrations.end() ? 0 : it->second;
}

std::string Target()
{
    std::lock_guard<std::mutex> lock(S().m);
    const State& s = S();
    if (s.targetKind == kFile && s.targetSlot < s.files.size())
        return "file " + s.files[s.targetSlot].path;
    return "console";
}

}  // namespace rklogstandin
