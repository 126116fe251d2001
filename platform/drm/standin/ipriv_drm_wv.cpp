// Stand-in Widevine primitives of the secure DRM service: each call is recorded with its
// arguments and answers what the test scripted (see DrmStandin.h).
#include <mutex>

#include "DrmStandin.h"
#include "Ipriv_drm.h"

namespace drmstandin {

namespace {

// The lock that every read and write of the kept-call list takes, since calls may come from
// several threads.
std::mutex& WvMutex()
{
    static std::mutex* m = new std::mutex;  // outlives static destructors
    return *m;
}

std::vector<WvCall>& WvList()
{
    static std::vector<WvCall>* calls = new std::vector<WvCall>;
    return *calls;
}

// The call is kept under the lock, which is released before the recorder is asked for the scripted
// answer. The recorder's work therefore never runs under WvMutex, and the call stays in the list
// even when its scripted result is non-zero.
int RecordWv(WvCall call)
{
    {
        std::lock_guard<std::mutex> lock(WvMutex());
        WvList().push_back(call);
    }
    return Recorder().Call(call.name);
}

}  // namespace

// Returns a copy taken under the lock, so the caller can walk it while further calls go on.
std::vector<WvCall> WvCalls()
{
    std::lock_guard<std::mutex> lock(WvMutex());
    return WvList();
}

void ResetWv()
{
    std::lock_guard<std::mutex> lock(WvMutex());
    WvList().clear();
}

// The position times 7 plus 3, cut to 8 bits: position 48 gives 339, kept as 83.
uint8_t StoreByte(uint32_t position)
{
    return static_cast<uint8_t>(position * 7 + 3);
}

}  // namespace drmstandin

extern "C" {

int Ipriv_drm_wv_info_sec_set_ett_key(uint8_t* key)
{
    return drmstandin::RecordWv({"Ipriv_drm_wv_info_sec_set_ett_key", key, nullptr, {}});
}

int Ipriv_drm_wv_info_sec_gen_cw(uint8_t* a, uint8_t* b)
{
    return drmstandin::RecordWv({"Ipriv_drm_wv_info_sec_gen_cw", a, b, {}});
}

int Ipriv_drm_wv_info_sec_dec_with_cts(uint8_t* a, uint8_t* b, uint32_t length)
{
    return drmstandin::RecordWv({"Ipriv_drm_wv_info_sec_dec_with_cts", a, b, {length}});
}

// The numbers are kept as offset, then size. The buffer is written only on a 0 answer, so a
// scripted failure leaves it untouched. With offset 48 and size 2 it gets 83, then 90.
int Ipriv_drm_wv_key_get(uint32_t offset, uint32_t size, uint8_t* buffer)
{
    int result = drmstandin::RecordWv({"Ipriv_drm_wv_key_get", buffer, nullptr, {offset, size}});
    if (result == 0 && buffer != nullptr)
        for (uint32_t i = 0; i < size; ++i)
            buffer[i] = drmstandin::StoreByte(offset + i);
    return result;
}

// On a 0 answer the buffer gets 0, 1, 2, ... with the index cut to 8 bits, so byte 256 holds 0
// again.
int Ipriv_drm_wv_info_rng(uint8_t* buffer, uint32_t length)
{
    int result = drmstandin::RecordWv({"Ipriv_drm_wv_info_rng", buffer, nullptr, {length}});
    if (result == 0 && buffer != nullptr)
        for (uint32_t i = 0; i < length; ++i)
            buffer[i] = static_cast<uint8_t>(i);
    return result;
}

}  // extern "C"
