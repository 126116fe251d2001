/* Crypto hooks of the device for the Widevine library in the same process: key handling, control
 * words, decryption, key data, device identity and random numbers through the secure DRM service,
 * working memory from the C allocator, and the calling thread's scheduling. C linkage; the hooks
 * answer the DRM service's result unchanged (0 = success). */
#ifndef VEXACRYPTO_H
#define VEXACRYPTO_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

int VEXACrypto_AES128_SetAssetKey(uint8_t* key);
int VEXACrypto_AES128_DeriveCW(uint8_t* a, uint8_t* b);
int VEXACrypto_AES128_DecryptWithCTS(uint8_t* a, uint8_t* b, uint32_t length);
int VEXACrypto_AES128_Decrypt(uint8_t* a, uint8_t* b, uint32_t length);
/* Key data (at most 208 bytes, in 16-byte blocks) and the device ID (16 to 32 bytes). */
int VEXACrypto_GetKeyData(uint8_t* buffer, uint32_t size);
int VEXACrypto_GetDeviceID(uint8_t* buffer, uint32_t size);
int VEXACrypto_GetRandom(uint8_t* buffer, uint32_t length);
/* Not supported: answers 1. */
int VEXACrypto_EncryptAndStoreKeyBox(void);

void* vexa_wv_cb_allocate_hw_mem(size_t size);
void vexa_wv_cb_free_hw_mem(void* block);

/* The calling thread to round-robin scheduling with priority 10 (the argument is not used): 0,
 * or -1 when refused. */
int _set_cur_thd_pri(int priority);
/* Logs the calling thread's policy and priority: 0, or -1 when they cannot be read. */
int _get_cur_thd_pri(void);

#ifdef __cplusplus
}
#endif

#endif /* VEXACRYPTO_H */
