#include "StandinSupport.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

namespace standinkit {

namespace {

// Succeeds only when strtol consumed the whole text, so "" and "12x" fail; on failure `value` is
// left as it was.
bool ParseInt(const std::string& text, int& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    long n = std::strtol(text.c_str(), &end, 10);
    if (end == nullptr || *end != '\0')
        return false;
    value = static_cast<int>(n);
    return true;
}

}  // namespace

std::string CallLogPath()
{
    // The current name wins; the other is read only when the current one is unset or empty.
    std::string path = EnvString("STANDIN_CALL_LOG");
    return path.empty() ? EnvString("RTSTUB_LOG") : path;  // old name, still honoured
}

void CallLog(const std::string& line)
{
    static std::mutex* m = new std::mutex;  // never destroyed: callers may log while the process exits
    // Read on every call, so a test may set or unset the variable between calls; an empty path
    // turns logging off.
    const std::string path = CallLogPath();
    if (path.empty())
        return;
    std::lock_guard<std::mutex> lock(*m);
    // Reopened per line; O_APPEND puts each write at the file's current end. A new file gets mode
    // 0600.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    std::string text = line + "\n";
    // A failed or short write is dropped: logging never reports errors to the caller.
    ssize_t ignored = ::write(fd, text.data(), text.size());
    (void)ignored;
    ::close(fd);
}

bool WaitForCallLogLine(const std::string& prefix, std::chrono::milliseconds timeout)
{
    const std::string path = CallLogPath();
    if (path.empty())
        return false;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Reopened on each pass so that lines appended since the last pass are seen; a missing
        // file reads as no lines until the deadline.
        std::ifstream in(path);
        // Matches lines that begin with `prefix`; an empty prefix matches any line.
        for (std::string line; std::getline(in, line);)
            if (line.compare(0, prefix.size(), prefix) == 0)
                return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        // Polls every 2 ms until a line matches or the deadline passes.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

int EnvInt(const char* name, int fallback)
{
    int value = 0;
    // Unset, empty or non-numeric values give `fallback`.
    return ParseInt(EnvString(name), value) ? value : fallback;
}

std::string EnvString(const char* name)
{
    const char* v = std::getenv(name);
    // Unset and set-to-empty both give "".
    return v != nullptr ? v : "";
}

std::vector<std::pair<std::string, std::string>> EnvPairs(const char* name)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    std::istringstream list(EnvString(name));
    // Items are split on commas; items without '=' are dropped, the split is at the first '=' (so
    // "c=x=y" gives "c" and "x=y"), and duplicates keep their order.
    for (std::string item; std::getline(list, item, ',');) {
        size_t eq = item.find('=');
        if (eq != std::string::npos)
            pairs.emplace_back(item.substr(0, eq), item.substr(eq + 1));
    }
    return pairs;
}

bool EnvListInt(const char* name, const std::string& key, int& value)
{
    // The first item with this key whose value parses wins, so "Close=x,Close=7" gives 7.
    for (const auto& item : EnvPairs(name))
        if (item.first == key && ParseInt(item.second, value))
            return true;
    return false;
}

bool EnvListHas(const char* name, const std::string& item)
{
    const char* list = std::getenv(name);
    // Wrapping both sides in commas matches whole items only: ",IGraphics," is not found in
    // ",IStagecraft,IGraphicsDriver,".
    return list != nullptr && ("," + std::string(list) + ",").find("," + item + ",") != std::string::npos;
}

}  // namespace standinkit
