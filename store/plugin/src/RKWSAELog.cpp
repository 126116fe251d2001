/*
 * Sets up and writes the store's logging. InitWSLogs switches log areas on by mask and sends
 * output to the console or to a log.txt file. An RKWSAELog object writes an entering line when
 * built and an exiting line when destroyed. The two ActionScript methods read the set-up from a
 * configuration object and print script trace text to standard output.
 */
#include "RKWSAELog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "RKWSLibAE.h"
#include "StoreClasses.h"

using namespace ae::stagecraft;

// Binds the static reference to RKLogAreas::areas, so both name the same kAreaCount entries.
RKWSAELog::AreaInfo (&RKWSAELog::m_areainfos)[RKWSAELog::kAreaCount] = RKLogAreas::areas;

namespace {

// Bits of the target byte. When both bits are set, the console wins because it is tested first.
enum : unsigned char { kTargetConsole = 1, kTargetFile = 2 };
constexpr size_t kLogPathSize = 256;

// What InitWSLogs answers for each answer of the library's file-target call.
struct FileTargetAnswer {
    int library;
    int result;
};
// Library answer 1 becomes 3 and 2 stays 2. Any other nonzero answer gives 0 without setting a
// target.
constexpr FileTargetAnswer kFileTargetAnswers[] = {{1, 3}, {2, 2}};

}  // namespace

int RKWSAELog::InitWSLogs(unsigned mask, unsigned char target, const char* folder)
{
    RKLogAreas::Switch(mask);
    uint32_t word0 = 0, word1 = 0;
    if (target & kTargetConsole) {
        RK_LogGetConsoleTarget(&word0, &word1);
        RK_LogSetTarget(word0, word1);
        return 0;
    }
    // With neither bit set the answer is 1 and the target is left as it was.
    if ((target & kTargetFile) == 0)
        return 1;

    char path[kLogPathSize];
    if (folder == nullptr || *folder == '\0') {
        std::snprintf(path, sizeof path, "./log.txt");
    } else {
        // The folder is joined without a separator, so it must end in '/'. FolderOf gives
        // "/data/app/" for "/data/app/settings.xml", which makes "/data/app/log.txt".
        int n = std::snprintf(path, sizeof path, "%s%s", folder, "log.txt");
        if (n < 0 || static_cast<size_t>(n) >= sizeof path)
            return 3;  // a cut path would name another file
    }
    int answer = RK_LogGetFileTarget(path, &word0, &word1, 0, 1);
    if (answer == 0) {
        RK_LogSetTarget(word0, word1);
        return 0;
    }
    for (const FileTargetAnswer& a : kFileTargetAnswers)
        if (a.library == answer)
            return a.result;
    return 0;
}

RKWSAELog::RKWSAELog(const char* className, const char* operation, int area)
    : m_className(className), m_operation(operation), m_area(area)
{
    RK_LogOutput(m_area, RK_LOG_LEVEL_TRACE, "Entering %s::%s\n", m_className.CString(), m_operation.CString());
}

RKWSAELog::~RKWSAELog()
{
    RK_LogOutput(m_area, RK_LOG_LEVEL_TRACE, "Exiting %s::%s\n", m_className.CString(), m_operation.CString());
}

// --- ActionScript methods of the log set-up ---

namespace {

// A string property of an object, converted as strtol does in base 10 (no digits give 0).
long NumberProperty(ASObject* object, const char* name)
{
    AEString text = object->GetProperty(name)->ReadString();
    return std::strtol(text.CString(), nullptr, 10);
}

// The settings file's folder: the path up to and including its last '/', or "".
std::string FolderOf(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash ? std::string(path, static_cast<size_t>(slash - path + 1)) : std::string();
}

}  // namespace

// Expects a single Array argument whose first element is the configuration object. Anything else
// answers kBadArgument.
void RKWSLibAE::setLogAreaIDsAndTargetConfig(StageWindow*, ASObject&, ASValueArray& arguments, ASValue& retValToSet)
{
    ASObject* config = nullptr;
    if (arguments.GetSize() == 1) {
        ASObject* array = arguments[0]->ReadObject();
        if (array != nullptr && array->IsInstanceOf("Array"))
            config = array->GetArrayElement(0)->ReadObject();
    }
    if (config == nullptr || !config->IsValid()) {
        retValToSet.SetInt(kBadArgument);
        return;
    }
    unsigned mask = static_cast<unsigned>(NumberProperty(config, "LogAreaIDs"));
    // Only the low byte of the parsed number is kept as the target bits.
    unsigned char target = static_cast<unsigned char>(NumberProperty(config, "LogTarget") & 0xFF);
    AEString settingsFile = config->GetProperty("SettingsFile")->ReadString();
    if (settingsFile.IsEmpty()) {
        // Without a SettingsFile path, PreferenceFile names an environment variable whose value is
        // the path. An unset variable leaves the path empty, so a file log goes to ./log.txt.
        AEString variable = config->GetProperty("PreferenceFile")->ReadString();
        const char* value = variable.IsEmpty() ? nullptr : std::getenv(variable.CString());
        settingsFile = value ? value : "";
    }
    // The temporary string lives to the end of the full expression, so its c_str stays valid while
    // InitWSLogs runs.
    retValToSet.SetInt(RKWSAELog::InitWSLogs(mask, target, FolderOf(settingsFile.CString()).c_str()));
}

void RKWSLibAE::trace(StageWindow*, ASObject&, ASValueArray& arguments, ASValue& retValToSet)
{
    if (arguments.GetSize() != 1) {
        retValToSet.SetInt(kBadArgument);
        return;
    }
    AEString text = arguments[0]->ReadString();
    std::printf("FLASH TRACE == %s\n", text.CString());
    // Flushed at once so each trace line shows up even when standard output is buffered.
    std::fflush(stdout);
    retValToSet.SetInt(0);
}
