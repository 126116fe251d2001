// Where the plug-in's files live: under the root directory of the device's file system. Tests
// move the root into a temporary directory.
#ifndef DIAMO_FILES_H
#define DIAMO_FILES_H

#include <string>

namespace diamo {

constexpr char kResumeFile[] = "/tmp/DIAMO/resume_file.dat";
constexpr char kResumeTimeFile[] = "/tmp/DIAMO/resume_time.dat";
constexpr char kSessionKeyFile[] = "/mnt/data/diamo/sessionkey.dat";
constexpr char kPasscodeFile[] = "/mnt/data/diamo/passcode.txt";

inline std::string& FileRoot()
{
    static std::string root;  // "" on the device
    return root;
}

inline std::string FilePath(const char* path)
{
    return FileRoot() + path;
}

}  // namespace diamo

#endif  // DIAMO_FILES_H
