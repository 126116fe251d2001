/* The dynamic-loader mutex that the platform's DirectFB exports and Debian's does not. */
#include "dlfcn_mutex.h"

pthread_mutex_t g_dlfcn_mutex = PTHREAD_MUTEX_INITIALIZER;
