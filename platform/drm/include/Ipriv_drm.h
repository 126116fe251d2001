// Secure DRM service of the device ("libIpriv_drm.so"): start-up and shutdown, and the Widevine
// primitives. 0 = success.
#ifndef IPRIV_DRM_H
#define IPRIV_DRM_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

int Ipriv_drm_Init(void);
int Ipriv_drm_Terminate(void);

/* ---- Widevine primitives ----
 * The service keeps the device's keys in its secure store; the buffers are the caller's. */

/* Sets the asset key for the following control words. */
int Ipriv_drm_wv_info_sec_set_ett_key(uint8_t* key);
/* Derives a control word from its two arguments. */
int Ipriv_drm_wv_info_sec_gen_cw(uint8_t* a, uint8_t* b);
/* Decrypts length bytes (with cipher-text stealing). */
int Ipriv_drm_wv_info_sec_dec_with_cts(uint8_t* a, uint8_t* b, uint32_t length);
/* Reads size bytes of the secure store from offset (0 the device ID, 48 the key data). */
int Ipriv_drm_wv_key_get(uint32_t offset, uint32_t size, uint8_t* buffer);
/* Fills the buffer with length random bytes. */
int Ipriv_drm_wv_info_rng(uint8_t* buffer, uint32_t length);

#ifdef __cplusplus
}
#endif

#endif  // IPRIV_DRM_H
