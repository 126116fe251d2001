// Replacement of a whole file in one step. The new content goes into a fresh temporary file in the
// target's folder (created with mode 0600, close-on-exec, by mkostemp), is flushed to storage and
// renamed over the target, so that the target holds either its old content or the whole new one,
// also after a crash. Only a regular file (after symbolic links) or nothing is replaced: a folder,
// a FIFO or a device at the target stays as it is. A replacement that fails or is dropped removes
// its temporary file and leaves the target as it was (or absent).
//
//   RKFileReplacement file;
//   if (!file.Begin(path) || !file.Write(data, n) || !file.Commit()) ...
#ifndef RK_FILE_REPLACEMENT_H
#define RK_FILE_REPLACEMENT_H

#include <cstddef>
#include <string>

class RKFileReplacement {
public:
    RKFileReplacement() = default;
    ~RKFileReplacement();  // drops an unfinished replacement
    RKFileReplacement(const RKFileReplacement&) = delete;
    RKFileReplacement& operator=(const RKFileReplacement&) = delete;

    // Starts replacing target (dropping a replacement begun before): creates the temporary file,
    // named tempPrefix followed by six characters (by default the target's own name + ".tmp"), in
    // the target's folder. False when it cannot be created.
    bool Begin(const char* target, const char* tempPrefix = nullptr);
    // Appends n bytes to the new content. False when they could not all be written; the
    // replacement then fails.
    bool Write(const void* data, size_t n);
    // Flushes the new content to storage and renames it over the target. False, with the temporary
    // file removed and the target as it was, when anything failed (or nothing was begun).
    bool Commit();
    // Drops an unfinished replacement: the temporary file is removed, the target stays as it was.
    void Discard();

    // For tests: the temporary file of the replacement in progress; empty when none is.
    const std::string& TempPath() const { return m_Temp; }

    // Begin, Write and Commit for a whole content at once.
    static bool ReplaceContents(const char* target, const void* data, size_t n);

    // Whether target may be replaced: it names a regular file (after symbolic links) or nothing.
    static bool Replaceable(const char* target);

private:
    std::string m_Target;
    std::string m_Temp;
    int m_Fd = -1;
    bool m_Failed = false;
};

#endif
