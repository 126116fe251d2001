// Where the plug-in's files live: under the root directory of the device's file system. Tests
// move the root into a temporary directory.
#ifndef DIAMO_FILES_H
#define DIAMO_FILES_H

#include <cstddef>
#include <string>

namespace diamo {

constexpr char kResumeFile[] = "/tmp/DIAMO/resume_file.dat";
constexpr char kResumeTimeFile[] = "/tmp/DIAMO/resume_time.dat";
constexpr char kSessionKeyFile[] = "/mnt/data/diamo/sessionkey.dat";
constexpr char kPasscodeFile[] = "/mnt/data/diamo/passcode.txt";

// The most a file of the plug-in is read with: the passcode is a short code, the session key a
// key text, the resume pair two game times as decimal text, all far below it (the longest text the
// movie hands the plug-in anywhere, a stream descriptor, has at most 1,023 characters). A larger
// file is not one the plug-in wrote and is not read.
constexpr size_t kFileMaxBytes = 4096;

inline std::string& FileRoot()
{
    static std::string root;  // "" on the device
    return root;
}

inline std::string FilePath(const char* path)
{
    return FileRoot() + path;
}

// The folder of one of the plug-in's files, held open so that the file is reached by its name in
// that very folder. A folder that is a symbolic link, or that belongs to a user other than the
// process's own or root, is not used: whoever controls it could swap the file for a link, a FIFO or
// another folder at any moment ("/tmp/DIAMO" lies in world-writable "/tmp").
class FileFolder {
public:
    explicit FileFolder(const char* path);  // a file's path, as the constants above give it
    ~FileFolder();
    FileFolder(const FileFolder&) = delete;
    FileFolder& operator=(const FileFolder&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    int Error() const { return error_; }  // why the folder is not open (an errno value)
    int Fd() const { return fd_; }
    const char* Name() const { return name_.c_str(); }  // the file's name in the folder

private:
    int fd_ = -1;
    int error_ = 0;
    std::string name_;
};

}  // namespace diamo

#endif  // DIAMO_FILES_H
