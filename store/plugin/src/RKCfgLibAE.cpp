#include "RKCfgLibAE.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "RKWSAELog.h"
#include "RK_WS_Settings.h"
#include "StoreClasses.h"

using namespace ae::stagecraft;

namespace {

RKLogAreas::Lookup g_cfgLogArea(&RKWSAE_CFGLOG_AREA_NAME);

}  // namespace

const char* RKCfgLibAE::GetClassName()
{
    return "com.bryll.RKCfgLib";
}

void RKCfgLibAE::GetMethods(ASMethodArray& arrayToFill)
{
    using store::MemberMethod;
    arrayToFill.Append(MemberMethod("init", &RKCfgLibAE::init));
    arrayToFill.Append(MemberMethod("setFile", &RKCfgLibAE::setFile));
    arrayToFill.Append(MemberMethod("read", &RKCfgLibAE::read));
    arrayToFill.Append(MemberMethod("write", &RKCfgLibAE::write));
    arrayToFill.Append(MemberMethod("selectEnv", &RKCfgLibAE::selectEnv));
    arrayToFill.Append(MemberMethod("clearEnv", &RKCfgLibAE::clearEnv));
}

const ASExtensionClassInfo& RKCfgLibAE::ClassInfo()
{
    static const ASExtensionClassInfo info = {
        &GetClassName, &GetMethods, &store::NoEvents, &ConstructInstance, &DestructInstance};
    return info;
}

ASExtensionClass* RKCfgLibAE::ConstructInstance(StageWindow*, ASObject&, ASValueArray&)
{
    return AE_NEW RKCfgLibAE;
}

void RKCfgLibAE::DestructInstance(StageWindow*, ASObject& asObject)
{
    AETypes_ScalarDelete(asObject.GetClassInstance());
}

// --- helpers ---

namespace {

constexpr char kXMLVersion[] = "XMLVersion";
constexpr char kAuthToken[] = "AuthToken";
constexpr char kDestinationUniqueID[] = "DestinationUniqueID";
constexpr int kDefaultEnv = 3;

const char* Outcome(bool ok)
{
    return ok ? "Successfully" : "Failed to";
}

// One key read from a settings or configuration file; the record is released with the object.
class Setting {
public:
    Setting(const AEString& file, const char* key, bool enciphered)
    {
        std::memset(&m_Record, 0, sizeof m_Record);
        m_Status = RK_WS_readSetting(file.CString(), key, &m_Record, enciphered);
    }
    ~Setting() { RK_WS_release(&m_Record); }
    Setting(const Setting&) = delete;
    Setting& operator=(const Setting&) = delete;

    RK_WS_Status Status() const { return m_Status; }
    bool Found() const { return m_Status == RK_WS_OK; }
    // The value; null when nothing was read.
    const char* Text() const { return Found() ? (m_Record.text != nullptr ? m_Record.text : "") : nullptr; }

private:
    RK_WS_String m_Record;
    RK_WS_Status m_Status;
};

// A new device identifier ("" when none could be made).
AEString NewDestinationUniqueID()
{
    RK_WS_String id;
    std::memset(&id, 0, sizeof id);
    AEString text = RK_WS_getDestinationUniqueID(&id) == RK_WS_OK && id.text != nullptr ? id.text : "";
    RK_WS_release(&id);
    return text;
}

// Whether a new settings file may take path's place: path names a regular file (after symbolic
// links) or nothing; a folder, a FIFO or a device there stays as it is.
bool FileOrNothing(const char* path)
{
    struct stat st;
    return stat(path, &st) == 0 ? S_ISREG(st.st_mode) : errno == ENOENT;
}

// Whether path holds settings as the settings are read: a regular file (after symbolic links) that
// reads whole with at least one key. An empty, cut or garbled file holds none.
bool HoldsSettings(const char* path)
{
    bool holds = false;
    return RK_WS_holdsSettings(path, &holds) == RK_WS_OK && holds;
}

// Whether two paths name one file (after symbolic links).
bool SameFile(const char* a, const char* b)
{
    struct stat first, second;
    return stat(a, &first) == 0 && stat(b, &second) == 0 && first.st_dev == second.st_dev &&
        first.st_ino == second.st_ino;
}

bool Exists(const char* path)
{
    bool exists = false;
    return RK_WS_fileExist(path, &exists) == RK_WS_OK && exists;
}

// A format version is digits and single dots; null or empty counts as valid.
bool checkXMLVersion(const char* text)
{
    if (text == nullptr)
        return true;
    for (const char* c = text; *c != '\0'; ++c) {
        const bool digit = *c >= '0' && *c <= '9';
        if ((!digit && *c != '.') || (*c == '.' && c > text && c[-1] == '.')) {
            RKWSAE_TRACE(g_cfgLogArea, "RKCfgLibAE checkXMLupgrade  XMLVersion is invalid value. (%s)\n", text);
            return false;
        }
    }
    return true;
}

// The settings file of environment 0 to 2: the environment's name before the base's file name.
// Built to its full length.
std::string EnvSettingsFile(const AEString& base, int env)
{
    RK_WS_EnvList list = {0, nullptr};
    RK_WS_getAvailableEnvLists(&list);
    const std::string name = static_cast<uint32_t>(env) < list.count ? list.items[env].name : "";
    const std::string path = base.CString();
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return "./" + name + path;
    return path.substr(0, slash + 1) + name + path.substr(slash + 1);
}

// The settings file of an environment number; false for a number outside 0 to 3.
bool SettingsFileOf(const AEString& base, int env, AEString& path)
{
    if (env == kDefaultEnv) {
        path = base;
        return true;
    }
    if (env < 0 || env > 2)
        return false;
    path = EnvSettingsFile(base, env).c_str();
    return true;
}

// settings with the name of its folder replaced by "1_00" (x/2_00/f.xml gives x/1_00/f.xml); a
// path without a folder name to replace stays as it is.
std::string CurrentLayout(const std::string& settings)
{
    const size_t last = settings.rfind('/');
    if (last == std::string::npos || last == 0)
        return settings;
    const size_t before = settings.rfind('/', last - 1);
    const size_t start = before == std::string::npos ? 0 : before + 1;
    return settings.substr(0, start) + "1_00" + settings.substr(last);
}

// The folder of a path, "./" for a bare file name.
std::string FolderOf(const std::string& path)
{
    if (path.find('/') == std::string::npos)
        return "./";
    RK_WS_String folder;
    std::memset(&folder, 0, sizeof folder);
    std::string text = RK_WS_getFolderName(path.c_str(), &folder) == RK_WS_OK && folder.text ? folder.text : "";
    RK_WS_release(&folder);
    return text;
}

// The file named by an environment variable (the console says which); a path still empty
// afterwards takes the default (the log says so). afterDefault: what the log line has after the
// default's name.
void FileFromEnvironment(
    const AEString& variable, AEString& path, const char* member, const char* fallback, const char* afterDefault)
{
    const char* value = std::getenv(variable.CString());
    if (value != nullptr) {
        path = value;
        std::printf("[RK_FLASH]\n %s = %s \n", member, value);
        std::fflush(stdout);
    }
    if (path.IsEmpty()) {
        RKWSAE_TRACE(g_cfgLogArea, "RKCfgLibAE::init environment variable (%s) is not set! Use \"%s\"%s\n",
            variable.CString(), fallback, afterDefault);
        path = fallback;
    }
}

}  // namespace

// --- the methods ---

void RKCfgLibAE::init(RKCFGLIB_HANDLER_ARGS)
{
    retValToSet.SetBool(false);
    if (arguments.GetSize() != 2)
        return;
    const AEString cfgVariable = arguments[0]->ReadString();
    const AEString settingsVariable = arguments[1]->ReadString();
    RKWSAE_TRACE(g_cfgLogArea, "RKCfgLibAE::init (%s, %s)\n", cfgVariable.CString(), settingsVariable.CString());
    FileFromEnvironment(cfgVariable, m_ConfigurationFile, "m_ConfigurationFile", "./ffcredentials.xml", ".");
    FileFromEnvironment(settingsVariable, m_SettingsFile, "m_SettingsFile", "./ffpreference.xml",
        "");  // frozen: the settings line has no full stop
    m_SettingsFileBase = m_SettingsFile;
    checkXMLupgrade();
    retValToSet.SetBool(true);
    RKWSAE_TRACE(
        g_cfgLogArea, "RKCfgLibAE init exit (%s) (%s)\n", m_ConfigurationFile.CString(), m_SettingsFile.CString());
}

void RKCfgLibAE::setFile(RKCFGLIB_HANDLER_ARGS)
{
    RKWSAELog traceScope("RKCfgLibAE", "setFile", g_cfgLogArea.Get());
    retValToSet.SetBool(false);
    const uint32_t count = arguments.GetSize();
    if (count != 2 && count != 4) {
        RK_LogOutput(g_cfgLogArea.Get(), RK_LOG_LEVEL_ERROR,
            "RKCfgLibAE::setFile Error:INVALID_PARAMETER, There should be two or four input parameters.\n");
        return;
    }
    const AEString cfg = arguments[0]->ReadString();
    const AEString settings = arguments[1]->ReadString();
    RKWSAE_TRACE(g_cfgLogArea, "RKCfgLibAE::setFile (%s, %s)\n", cfg.CString(), settings.CString());
    if (!cfg.IsEmpty()) {
        RKWSAE_TRACE(g_cfgLogArea, "RKCfgLibAE::setFile ConfigurationFile is %s.\n", cfg.CString());
        m_ConfigurationFile = cfg;
    }
    if (!settings.IsEmpty()) {
        RKWSAE_TRACE(g_cfgLogArea, "RKCfgLibAE::setFile m_SettingsFile is %s.\n", settings.CString());
        m_SettingsFile = settings;
        m_SettingsFileBase = settings;
    }
    RKWSAE_TRACE(g_cfgLogArea, "RKCfgLibAE::setFile (ConfigurationFile:%s, SettingsFile:%s)\n",
        m_ConfigurationFile.CString(), m_SettingsFile.CString());
    if (count == 4)
        MoveOldSettings(arguments[2]->ReadString(), arguments[3]->ReadString());
    RKWSAE_TRACE(g_cfgLogArea, "RKCfgLibAE::setFile Calling  RKCfgLibAE::checkXMLupgrade \n");
    checkXMLupgrade();
    RKWSAE_TRACE(g_cfgLogArea, "RKCfgLibAE::setFile Returned from  RKCfgLibAE::checkXMLupgrade \n");
    retValToSet.SetBool(true);
}

void RKCfgLibAE::MoveOldSettings(const AEString& oldSettings, const AEString& oldCache)
{
    // Only a file that holds settings counts as a settings file, at either place: an empty, cut or
    // garbled file holds none, nor does a folder, a FIFO or a device. The old file is removed only
    // once its settings are in place at the new location: there already, or copied there (over a
    // file that holds none) and read back. An old file that holds no settings is left as it is, and
    // one that is the new location's file (by name or through a link) is in place already.
    const std::string current = CurrentLayout(m_SettingsFile.CString());
    const bool oldExists = HoldsSettings(oldSettings.CString());
    RKWSAE_TRACE(g_cfgLogArea, "RKCfgLibAE::setFile BCSettingsFile(%s) %s.\n", oldSettings.CString(),
        oldExists ? "existed" : "doesn't exist");
    if (oldSettings.IsEmpty() || !oldExists || SameFile(oldSettings.CString(), current.c_str()))
        return;
    const bool currentExists = HoldsSettings(current.c_str());
    RKWSAE_TRACE(g_cfgLogArea, "RKCfgLibAE::setFile USSettingsFile(%s) %s.\n", current.c_str(),
        currentExists ? "existed" : "doesn't exist");
    bool copied = false;
    if (!currentExists) {
        const std::string folder = FolderOf(current);
        bool folderExists = false;
        if (RK_WS_folderExist(folder.c_str(), &folderExists) == RK_WS_OK && !folderExists) {
            const bool created = RK_WS_createFolder(folder.c_str()) == RK_WS_OK;
            RKWSAE_TRACE(g_cfgLogArea, "RKCfgLibAE::setFile %s create USSettingsFile folder(%s).\n", Outcome(created),
                folder.c_str());
        }
        copied = RK_WS_copyFile(oldSettings.CString(), current.c_str()) == RK_WS_OK && HoldsSettings(current.c_str());
        RKWSAE_TRACE(g_cfgLogArea, "RKCfgLibAE::setFile %s copy BCSettingsFile(%s) to USSettingsFile(%s).\n",
            Outcome(copied), oldSettings.CString(), current.c_str());
    }
    if (currentExists || copied) {
        const bool removed = RK_WS_removeFile(oldSettings.CString()) == RK_WS_OK;
        RKWSAE_TRACE(g_cfgLogArea, "RKCfgLibAE::setFile %s remove BCSettingsFile(%s).\n", Outcome(removed),
            oldSettings.CString());
    }
    const bool cleared = RK_WS_clearLocalCache(oldCache.CString()) == RK_WS_OK;
    RKWSAE_TRACE(g_cfgLogArea, "RKCfgLibAE::setFile %s clear BCCachePath(%s).\n", Outcome(cleared), oldCache.CString());
}

void RKCfgLibAE::checkXMLupgrade()
{
    RKWSAELog traceScope("RKCfgLibAE", "checkXMLupgrade", g_cfgLogArea.Get());
    const Setting settingsVersion(m_SettingsFile, kXMLVersion, false);
    const Setting cfgVersion(m_ConfigurationFile, kXMLVersion, false);
    if (!checkXMLVersion(settingsVersion.Text()) || !checkXMLVersion(cfgVersion.Text()))
        return;
    const bool newer =
        cfgVersion.Found() && (!settingsVersion.Found() || std::strcmp(cfgVersion.Text(), settingsVersion.Text()) > 0);
    if (!newer || m_SettingsFile.IsEmpty())
        return;
    // The new file is written beside the old one and replaces it only when complete, so that a
    // failed write loses neither the token nor the identifier.
    const Setting token(m_SettingsFile, kAuthToken, true);
    const Setting id(m_SettingsFile, kDestinationUniqueID, false);
    const AEString idText = id.Found() && *id.Text() != '\0' ? AEString(id.Text()) : NewDestinationUniqueID();
    const std::string fresh = std::string(m_SettingsFile.CString()) + ".new";
    RK_WS_removeFile(fresh.c_str());
    bool written = FileOrNothing(m_SettingsFile.CString()) &&
        RK_WS_writeSetting(fresh.c_str(), kXMLVersion, cfgVersion.Text(), false) == RK_WS_OK &&
        (!token.Found() || RK_WS_writeSetting(fresh.c_str(), kAuthToken, token.Text(), true) == RK_WS_OK) &&
        RK_WS_writeSetting(fresh.c_str(), kDestinationUniqueID, idText.CString(), false) == RK_WS_OK &&
        std::rename(fresh.c_str(), m_SettingsFile.CString()) == 0;
    if (!written) {
        RK_WS_removeFile(fresh.c_str());
        RK_LogOutput(g_cfgLogArea.Get(), RK_LOG_LEVEL_ERROR,
            "RKCfgLibAE::checkXMLupgrade Failed to update SettingsFile(%s).\n", m_SettingsFile.CString());
        return;
    }
    RKWSAE_TRACE(g_cfgLogArea,
        "RKCfgLibAE::checkXMLupgrade Updated SettingsFile(Only keep AuthToken, DestinationUniqueID and added a new tag "
        "XMLVersion).\n");
}

void RKCfgLibAE::read(RKCFGLIB_HANDLER_ARGS)
{
    retValToSet.SetString("");
    if (arguments.GetSize() != 2)
        return;
    const AEString key = arguments[0]->ReadString();
    const bool enciphered = arguments[1]->ReadBool();
    if (key.IsEmpty())
        return;
    AEString value;
    const Setting fromSettings(m_SettingsFile, key.CString(), enciphered);
    if (fromSettings.Found()) {
        value = fromSettings.Text();
    } else if (fromSettings.Status() != RK_WS_ERR_INVALID_PARAMETER) {
        const Setting fromConfiguration(m_ConfigurationFile, key.CString(), enciphered);
        if (fromConfiguration.Found())
            value = fromConfiguration.Text();
    }
    if (key == kDestinationUniqueID && value.IsEmpty()) {
        value = NewDestinationUniqueID();
        RK_WS_writeSetting(m_SettingsFile.CString(), kDestinationUniqueID, value.CString(), false);
    }
    retValToSet.SetString(value.CString());
}

void RKCfgLibAE::write(RKCFGLIB_HANDLER_ARGS)
{
    retValToSet.SetBool(false);
    if (arguments.GetSize() != 3)
        return;
    const AEString key = arguments[0]->ReadString();
    const AEString value = arguments[1]->ReadString();
    const bool encipher = arguments[2]->ReadBool();
    // The value itself (a device identifier, a token) stays out of the log: only its length.
    char length[32];
    std::snprintf(length, sizeof length, "%zu characters", value.GetLength());
    RKWSAE_TRACE(g_cfgLogArea, "RKCfgLibAE::write (%s, %s, %s)\n", key.CString(), length, encipher ? "true" : "false");
    if (!key.IsEmpty())
        retValToSet.SetBool(
            RK_WS_writeSetting(m_SettingsFile.CString(), key.CString(), value.CString(), encipher) == RK_WS_OK);
}

void RKCfgLibAE::selectEnv(RKCFGLIB_HANDLER_ARGS)
{
    retValToSet.SetBool(false);
    if (arguments.GetSize() != 1)
        return;
    AEString path;
    if (!SettingsFileOf(m_SettingsFileBase, arguments[0]->ReadInt(), path))
        return;
    m_SettingsFile = path;
    checkXMLupgrade();
    RKWSAE_TRACE(g_cfgLogArea, "RKCfgLibAE::selectEnv m_SettingsFile = %s\n", m_SettingsFile.CString());
    retValToSet.SetBool(true);
}

void RKCfgLibAE::clearEnv(RKCFGLIB_HANDLER_ARGS)
{
    retValToSet.SetBool(false);
    if (arguments.GetSize() != 1)
        return;
    AEString path;
    if (!SettingsFileOf(m_SettingsFileBase, arguments[0]->ReadInt(), path))
        return;
    // The delete does not report a failure: the file must be gone afterwards.
    retValToSet.SetBool(RK_WS_deleteEnvXML(path.CString()) == RK_WS_OK && !Exists(path.CString()));
}
