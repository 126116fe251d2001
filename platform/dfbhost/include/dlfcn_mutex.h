// The process-wide mutex under which the platform's libraries call the dynamic loader. The
// platform's DirectFB exports it; libraries loaded into a DirectFB process import it.
#ifndef DLFCN_MUTEX_H
#define DLFCN_MUTEX_H

#include <pthread.h>

#ifdef __cplusplus
extern "C" {
#endif

extern pthread_mutex_t g_dlfcn_mutex;

#ifdef __cplusplus
}
#endif

#endif  // DLFCN_MUTEX_H
