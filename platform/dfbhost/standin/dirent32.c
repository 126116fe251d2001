/* Directory listing for 32-bit DirectFB processes on a 64-bit kernel, as under qemu-arm in user
 * mode: the kernel then gives directory offsets of 64 bits, and the C library's plain readdir_r,
 * which DirectFB's libraries use (they are built without 64-bit file offsets), fails the whole
 * listing with EOVERFLOW, so DirectFB finds none of its modules. This readdir_r reads the entry
 * wide and hands it on with the offset and inode number cut to 32 bits; DirectFB uses only the
 * names. Never needed on the device, whose kernel is 32-bit. */
#undef _FILE_OFFSET_BITS
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <string.h>
#include <sys/types.h>

int readdir_r(DIR* dir, struct dirent* entry, struct dirent** result)
{
    int saved = errno;
    errno = 0;
    struct dirent64* wide = readdir64(dir);
    int error = errno;
    errno = saved;
    *result = NULL;
    if (wide == NULL)
        return error; /* 0 at the end of the listing */
    entry->d_ino = (ino_t)wide->d_ino;
    entry->d_off = (off_t)wide->d_off;
    entry->d_reclen = sizeof *entry;
    entry->d_type = wide->d_type;
    strncpy(entry->d_name, wide->d_name, sizeof entry->d_name - 1);
    entry->d_name[sizeof entry->d_name - 1] = '\0';
    *result = entry;
    return 0;
}
