// What the adapter's operations and its reader share inside the library: the module-wide state,
// the console log and the reader's pauses.
#ifndef WV_PLAYBACK_MODULE_H
#define WV_PLAYBACK_MODULE_H

#include <atomic>
#include <cstdint>
#include <string>

#include "CMyWVPlaybackAPI.h"

namespace wvplayback {

constexpr uint32_t kChunkSize = IVEXA_PB_CTRL_PUSH_BUFFER_SIZE;  // 128 KiB per push buffer
constexpr int kNoPlayer = -1;

// One per process, shared by the caller's thread, the reader and the player's callback thread.
extern std::atomic<int> g_state;
extern std::atomic<int> g_playerHandle;
extern std::atomic<int> g_pending;  // buffer requests answered -100 and not released yet

// A playback under way: starting, playing, pausing or paused.
constexpr bool IsPlayback(int state)
{
    return state >= kStarting && state <= kPaused;
}

int LoadBufferReady();
void StoreBufferReady(int value);
// Turns a pending result into 0; false when it was no longer pending.
bool ClearPendingResult();

// Console line: the adapter's tag, a blank and the text (with a newline when it has none).
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The reader's pauses.
void Sleep(unsigned milliseconds);

}  // namespace wvplayback

#endif  // WV_PLAYBACK_MODULE_H
