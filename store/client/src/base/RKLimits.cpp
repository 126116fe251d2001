/*
 * Each limit is its atomic test override when that is nonzero, else its environment setting, which
 * is parsed once into a function-local static on first use.
 */
#include "base/RKLimits.h"

#include <atomic>
#include <cstdlib>

namespace {

const uint64_t kDefaultMaxAnswerBytes = 64ull * 1024 * 1024;
const uint64_t kDefaultMaxValueBytes = 1024 * 1024;
const int64_t kDefaultDeadlineSeconds = 300;

uint64_t Setting(const char* variable, uint64_t fallback)
{
    const char* text = std::getenv(variable);
    // A leading sign or space, which strtoull would accept, falls back to the default.
    if (!text || *text < '0' || *text > '9')
        return fallback;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    // Trailing text or zero also falls back: "2048" gives 2048, while "2k" and "0" give the
    // default.
    return *end == '\0' && value > 0 ? value : fallback;
}

struct Settings {
    uint64_t maxAnswerBytes = Setting("RKWS_MAX_ANSWER_BYTES", kDefaultMaxAnswerBytes);
    uint64_t maxValueBytes = Setting("RKWS_MAX_VALUE_BYTES", kDefaultMaxValueBytes);
    // The setting is in seconds; the default 300 becomes 300000 ms.
    int64_t deadlineMs = static_cast<int64_t>(Setting("RKWS_EXCHANGE_DEADLINE", kDefaultDeadlineSeconds)) * 1000;
};

const Settings& Read()
{
    static const Settings settings;
    return settings;
}

std::atomic<uint64_t> g_maxAnswerBytes{0};
std::atomic<uint64_t> g_maxValueBytes{0};
std::atomic<int64_t> g_deadlineMs{0};

template <class T> T Value(const std::atomic<T>& overridden, T setting)
{
    const T value = overridden.load(std::memory_order_relaxed);
    // Zero is the "not overridden" mark, so an override can never set a limit to 0.
    return value != 0 ? value : setting;
}

}  // namespace

namespace RKLimits {

uint64_t MaxAnswerBytes()
{
    return Value(g_maxAnswerBytes, Read().maxAnswerBytes);
}

uint64_t MaxValueBytes()
{
    return Value(g_maxValueBytes, Read().maxValueBytes);
}

int64_t DeadlineMs()
{
    return Value(g_deadlineMs, Read().deadlineMs);
}

void Override(uint64_t maxAnswerBytes, uint64_t maxValueBytes, int64_t deadlineMs)
{
    g_maxAnswerBytes = maxAnswerBytes;
    g_maxValueBytes = maxValueBytes;
    g_deadlineMs = deadlineMs;
}

void Reset()
{
    Override(0, 0, 0);
}

}  // namespace RKLimits
