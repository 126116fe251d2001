// Secure DRM service of the device ("libIpriv_drm.so"): start-up and shutdown. 0 = success.
#ifndef IPRIV_DRM_H
#define IPRIV_DRM_H

#ifdef __cplusplus
extern "C" {
#endif

int Ipriv_drm_Init(void);
int Ipriv_drm_Terminate(void);

#ifdef __cplusplus
}
#endif

#endif  // IPRIV_DRM_H
