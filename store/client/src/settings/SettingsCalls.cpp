// C API of the settings files and their per-environment copies.
#include "RK_WS_Settings.h"

#include "settings/SettingsFileIO.h"
#include "base/RKFileReplacement.h"
#include "settings/CfgXMLFile.h"
#include "base/RKFile.h"
#include "base/RKUtilities.h"

#include <cstring>
#include "records/RKRecords.h"
#include "base/RKGuard.h"

namespace {

// Status of each CfgXMLFile result code, indexed by the code; any other code (kCipherError) is a
// generic failure.
constexpr RK_WS_Status kStatusOfResult[] = {
    RK_WS_OK,                     // kOk
    RK_WS_ERR_INVALID_PARAMETER,  // kEmptyKey
    RK_WS_ERR_FILE,               // kFileError
    RK_WS_ERR_SETTING_NOT_FOUND,  // kNotFound
    RK_WS_ERR_SETTING_DAMAGED,    // kDamaged
};

// The table must follow CfgXMLFile::Result numbering. kCipherError (5) falls past its five
// entries, so it becomes RK_WS_ERR_GENERIC, as does any negative code.
RK_WS_Status StatusOf(int result)
{
    const int count = static_cast<int>(sizeof kStatusOfResult / sizeof kStatusOfResult[0]);
    return result >= 0 && result < count ? kStatusOfResult[result] : RK_WS_ERR_GENERIC;
}

}  // namespace

extern "C" {

RK_WS_Status RK_WS_readSetting(const char* file, const char* key, RK_WS_String* out, bool enciphered)
{
    return RKGuard([&]() -> RK_WS_Status {
        if (!out)
            return RK_WS_ERR_INVALID_PARAMETER;
        // out is tagged before the other parameters are checked, so a caller gets a tagged string
        // even when file or key is missing.
        RK_WS_tagRecord(*out, RK_WS_TAG_STRING);
        if (!RKUtilities::Given(file) || !RKUtilities::Given(key))
            return RK_WS_ERR_INVALID_PARAMETER;
        RKString value;
        const int result = CfgXMLFile(file).Read(key, value, enciphered);
        // The text is set only on kOk; for any other result out keeps only its tag.
        if (result == CfgXMLFile::kOk)
            RKUtilities::SetText(*out, value.c_str());
        return StatusOf(result);
    });
}

RK_WS_Status RK_WS_writeSetting(const char* file, const char* key, const char* value, bool encipher)
{
    return RKGuard([&]() -> RK_WS_Status {
        if (!RKUtilities::Given(file) || !RKUtilities::Given(key) || !value)
            return RK_WS_ERR_INVALID_PARAMETER;
        // A bare file name needs no folder. Otherwise a missing parent folder is created first,
        // and if that fails nothing is written.
        if (std::strchr(file, RKFile::PATH_SEPERATOR)) {
            const RKString folder = RKFile::GetFolderName(file);
            if (!RKFile::FolderExist(folder.c_str()) && !RKFile::CreateFolder(folder.c_str()))
                return RK_WS_ERR_FILE;
        }
        return StatusOf(CfgXMLFile(file).Write(key, value, encipher));
    });
}

RK_WS_Status RK_WS_holdsSettings(const char* file, bool* holds)
{
    return RKGuard([&]() -> RK_WS_Status {
        if (!holds)
            return RK_WS_ERR_INVALID_PARAMETER;
        *holds = false;
        if (!RKUtilities::Given(file))
            return RK_WS_ERR_INVALID_PARAMETER;
        *holds = CfgXMLFile(file).HoldsSettings();
        return RK_WS_OK;
    });
}

RK_WS_Status RK_WS_createEnvXML(const char* from, const char* to)
{
    return RKGuard([&]() -> RK_WS_Status {
        if (!from || !to)
            return RK_WS_ERR_INVALID_PARAMETER;
        // An existing target is kept unchanged and counts as success, so each target is copied at
        // most once.
        if (RKFile::Exist(to))
            return RK_WS_OK;
        RKString text;
        // The source is copied whole through ReplaceContents; a failed read or write gives
        // RK_WS_ERR_FILE.
        if (!ReadWholeFile(from, text) || !RKFileReplacement::ReplaceContents(to, text.c_str(), text.length()))
            return RK_WS_ERR_FILE;
        return RK_WS_OK;
    });
}

RK_WS_Status RK_WS_deleteEnvXML(const char* path)
{
    return RKGuard([&]() -> RK_WS_Status {
        if (!path)
            return RK_WS_ERR_INVALID_PARAMETER;
        // Remove's result is ignored, so any non-null path reports RK_WS_OK.
        if (RKFile::Exist(path))
            RKFile::Remove(path);
        return RK_WS_OK;
    });
}

}  // extern "C"
