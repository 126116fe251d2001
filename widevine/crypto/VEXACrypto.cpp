// Crypto hooks: each logs, forwards its arguments to one call of the secure DRM service and
// answers that call's result. Keys, key data, device IDs and decrypted data pass through the
// caller's buffers only and never reach a log line.
#include "VEXACrypto.h"

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "Ipriv_drm.h"

namespace {

constexpr uint32_t kKeyDataOffset = 48;  // in the secure store
constexpr uint32_t kDeviceIdOffset = 0;
constexpr uint32_t kKeyDataMax = 208;
constexpr uint32_t kBlock = 16;
constexpr uint32_t kDeviceIdMin = 16;
constexpr uint32_t kDeviceIdMax = 32;
constexpr int kDecryptLogEvery = 50;  // calls between two progress lines of a decryption hook
constexpr int kThreadPriority = 10;

// Calls and bytes of one decryption hook since its last progress line. They only feed that line:
// relaxed order is enough, and a call racing a reset only shifts a line.
struct DecryptCounter {
    const char* name;
    std::atomic<int> calls{0};
    std::atomic<int> bytes{0};
};

DecryptCounter g_decryptWithCts{"VEXACrypto_AES128_DecryptWithCTS"};
DecryptCounter g_decrypt{"VEXACrypto_AES128_Decrypt"};

void LogEnter(const char* name)
{
    std::printf("[WV adapter] %s enter \n", name);
}

// The failure line of a non-zero result, or the leave line.
int LogResult(const char* name, int result, bool leaveLine = true)
{
    if (result != 0)
        std::printf("[WV adapter] %s failed, %d !\n", name, result);
    else if (leaveLine)
        std::printf("[WV adapter] %s leave \n", name);
    return result;
}

// Counts a decryption; the 51st call and then every 50th log the bytes of the calls since the
// last line, this one included. Exactly one call finds 50 calls counted before it, also when
// calls race, so the lines never stop.
void CountDecryption(DecryptCounter& c, uint32_t length)
{
    int total = c.bytes.fetch_add(static_cast<int>(length), std::memory_order_relaxed) + static_cast<int>(length);
    if (c.calls.fetch_add(1, std::memory_order_relaxed) == kDecryptLogEvery) {
        std::printf("[WV adapter] %s enter, %d \n", c.name, total);
        c.bytes.store(0, std::memory_order_relaxed);
        c.calls.store(1, std::memory_order_relaxed);  // this call
    }
}

int Decrypt(DecryptCounter& c, uint8_t* a, uint8_t* b, uint32_t length)
{
    CountDecryption(c, length);
    return LogResult(c.name, Ipriv_drm_wv_info_sec_dec_with_cts(a, b, length), false);
}

}  // namespace

extern "C" {

int VEXACrypto_AES128_SetAssetKey(uint8_t* key)
{
    LogEnter(__func__);
    return LogResult(__func__, Ipriv_drm_wv_info_sec_set_ett_key(key));
}

int VEXACrypto_AES128_DeriveCW(uint8_t* a, uint8_t* b)
{
    LogEnter(__func__);
    return LogResult(__func__, Ipriv_drm_wv_info_sec_gen_cw(a, b));
}

int VEXACrypto_AES128_DecryptWithCTS(uint8_t* a, uint8_t* b, uint32_t length)
{
    return Decrypt(g_decryptWithCts, a, b, length);
}

int VEXACrypto_AES128_Decrypt(uint8_t* a, uint8_t* b, uint32_t length)
{
    return Decrypt(g_decrypt, a, b, length);
}

int VEXACrypto_GetKeyData(uint8_t* buffer, uint32_t size)
{
    std::printf("[WV adapter] %s enter, size:%d \n", __func__, static_cast<int>(size));
    if (size % kBlock != 0)
        std::printf("[WV adapter] keyDataLength is error \n");
    if (size > kKeyDataMax) {
        std::printf("[WV adapter] keyDataLength is too big \n");
        size = kKeyDataMax;
    }
    return LogResult(__func__, Ipriv_drm_wv_key_get(kKeyDataOffset, size, buffer));
}

int VEXACrypto_GetDeviceID(uint8_t* buffer, uint32_t size)
{
    std::printf("[WV adapter] %s enter, size:%d \n", __func__, static_cast<int>(size));
    if (size < kDeviceIdMin || size > kDeviceIdMax)
        std::printf("[WV adapter] id length is error \n");
    return LogResult(__func__, Ipriv_drm_wv_key_get(kDeviceIdOffset, size, buffer));
}

int VEXACrypto_GetRandom(uint8_t* buffer, uint32_t length)
{
    LogEnter(__func__);
    return LogResult(__func__, Ipriv_drm_wv_info_rng(buffer, length));
}

int VEXACrypto_EncryptAndStoreKeyBox(void)
{
    LogEnter(__func__);
    return 1;
}

void* vexa_wv_cb_allocate_hw_mem(size_t size)
{
    return std::malloc(size);
}

void vexa_wv_cb_free_hw_mem(void* block)
{
    std::free(block);
}

int _set_cur_thd_pri(int priority)
{
    sched_param param{};
    param.sched_priority = kThreadPriority;
    if (pthread_setschedparam(pthread_self(), SCHED_RR, &param) != 0) {
        std::printf("[wv adapter] pthread_setschedparam fail \n");
        return -1;
    }
    std::printf("[wv adapter] pthread_setschedparam success \n");
    return 0;
}

int _get_cur_thd_pri(void)
{
    int policy = 0;
    sched_param param{};
    if (pthread_getschedparam(pthread_self(), &policy, &param) != 0)
        return -1;
    std::printf("[wv adapter] _get_cur_thd_pri, %d %d %d~%d \n", policy, param.sched_priority,
        sched_get_priority_min(policy), sched_get_priority_max(policy));
    std::printf("[wv adapter] %d %d %d \n", SCHED_OTHER, SCHED_FIFO, SCHED_RR);
    return 0;
}

}  // extern "C"
