/* Physical memory for DirectFB's devmem system: opening "/dev/mem" opens the memory file named by
 * DEVMEM_FILE instead, so the system maps that file as the device's video memory (at the file
 * offset given as its video-phys address). Without DEVMEM_FILE nothing changes.
 *
 * The files are opened with the system call itself: looking the C library's open up would allocate,
 * and sanitizer runtimes call this open while they start. This file defines open and open64 both,
 * so it is built without the project's 64-bit file offsets (which would make open an alias of
 * open64); open64 asks for large-file access itself. */
#undef _FILE_OFFSET_BITS
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

static int OpenFile(const char* path, int flags, mode_t mode)
{
    const char* file = getenv("DEVMEM_FILE");
    if (path != NULL && strcmp(path, "/dev/mem") == 0 && file != NULL && *file != '\0')
        path = file;
    return (int)syscall(SYS_openat, AT_FDCWD, path, flags, mode);
}

static mode_t ModeArgument(int flags, va_list ap)
{
    return (flags & (O_CREAT | O_TMPFILE)) != 0 ? (mode_t)va_arg(ap, int) : 0;
}

int open(const char* path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    mode_t mode = ModeArgument(flags, ap);
    va_end(ap);
    return OpenFile(path, flags, mode);
}

int open64(const char* path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    mode_t mode = ModeArgument(flags, ap);
    va_end(ap);
    return OpenFile(path, flags | O_LARGEFILE, mode);
}
