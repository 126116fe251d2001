// Settings and configuration files: XML lists of key and value pairs, some values enciphered.
#include "settings/CfgXMLFile.h"

#include "settings/SettingsFileIO.h"
#include "base/RKFileReplacement.h"
#include "settings/EVPCipher.h"
#include "soap/Serializer.h"
#include "base/RKUtilities.h"
#include "soapH.h"

#include <cstdio>
#include <cstring>

namespace {

using ConfigArray = RK1__ArrayOfConfigurationItemOfString;
using ConfigItem = RK1__ConfigurationItemOfString;

const char kRootElement[] = "RKWSLib";

// Length of the key text in front of an enciphered value: GeneratePswd() of AES-128, 16 bytes
// at two characters each.
constexpr uint32_t kKeyTextLength = 32;
constexpr uint32_t kCheckDigitCount = 4;

// The last four decimal digits of the text's hash.
RKString CheckDigits(const RKString& text)
{
    char digits[16];
    std::snprintf(
        digits, sizeof digits, "%04u", static_cast<unsigned>(RKUtilities::Hash(0, text.c_str(), text.length())));
    return RKString(digits + std::strlen(digits) - kCheckDigitCount);
}

// The whole file: kOk, kFileError when it cannot be opened or read, kNotFound when it is empty.
int ReadFileText(const RKString& path, RKString& text)
{
    if (!ReadWholeFile(path.c_str(), text))
        return CfgXMLFile::kFileError;
    return text.empty() ? CfgXMLFile::kNotFound : CfgXMLFile::kOk;
}

// Parses the file's text into array; a text that does not parse leaves it empty.
void Parse(Serializer& serializer, const RKString& text, ConfigArray& array)
{
    serializer.SetXML(text);
    serializer.BeginGet();
    if (!array.soap_get(&serializer, kRootElement, nullptr)) {
        array.__sizeConfiguration = 0;
        array.Configuration = nullptr;
    }
    serializer.EndGet();
}

// The first entry with this key; entries without a key are skipped.
ConfigItem* FindEntry(const ConfigArray& array, const RKString& key)
{
    for (int i = 0; i < array.__sizeConfiguration; ++i) {
        ConfigItem* item = array.Configuration[i];
        if (item && item->Key && key == item->Key)
            return item;
    }
    return nullptr;
}

// Appends a new entry with this key (its memory belongs to the serializer's context).
ConfigItem* AddEntry(Serializer& serializer, ConfigArray& array, const RKString& key)
{
    const int count = array.__sizeConfiguration > 0 ? array.__sizeConfiguration : 0;
    auto** items = static_cast<ConfigItem**>(soap_malloc(&serializer, sizeof(ConfigItem*) * (count + 1)));
    ConfigItem* item = soap_new_RK1__ConfigurationItemOfString(&serializer);
    if (!items || !item)
        return nullptr;
    for (int i = 0; i < count; ++i)
        items[i] = array.Configuration[i];
    item->Key = soap_strdup(&serializer, key.c_str());
    items[count] = item;
    array.Configuration = items;
    array.__sizeConfiguration = count + 1;
    return item;
}

// The enciphered form of a stored value; kDamaged when it fails its check or cannot be
// deciphered.
int Decipher(const RKString& stored, RKString& value)
{
    RKString keyText;
    RKString cipherText;
    value = "";
    if (CfgXMLFile::UnPackEncryptedValue(stored, keyText, cipherText) != CfgXMLFile::kOk)
        return CfgXMLFile::kDamaged;
    EVPCipher cipher(EVPCipher::AES_128_CBC);
    // The empty value is stored as key text and check digits alone.
    if (cipherText.empty())
        return cipher.GenerateKeyIV(keyText) ? CfgXMLFile::kOk : CfgXMLFile::kDamaged;
    // Values come from zero-terminated texts and only non-empty ones are enciphered, so an empty
    // result means the decryption failed.
    value = cipher.Decrypt(cipherText, keyText);
    return value.empty() ? CfgXMLFile::kDamaged : CfgXMLFile::kOk;
}

// The stored form of value; false when no key could be drawn or the encryption failed.
bool Encipher(const RKString& value, RKString& stored)
{
    EVPCipher cipher(EVPCipher::AES_128_CBC);
    const RKString keyText = cipher.GeneratePswd();
    const RKString cipherText = cipher.Encrypt(value, keyText);
    if (keyText.empty() || (!value.empty() && cipherText.empty()))
        return false;
    stored = CfgXMLFile::PackEncryptedValue(cipherText, keyText);
    return true;
}

}  // namespace

CfgXMLFile::CfgXMLFile(const RKString& path) : m_FileName(path) {}

CfgXMLFile::~CfgXMLFile() = default;

RKString CfgXMLFile::PackEncryptedValue(const RKString& cipherText, const RKString& keyText)
{
    const RKString text = keyText + cipherText;
    return text + CheckDigits(text);
}

int CfgXMLFile::UnPackEncryptedValue(const RKString& stored, RKString& keyText, RKString& cipherText)
{
    keyText = "";
    cipherText = "";
    // Exactly key text and check digits is the stored form of the empty value.
    if (stored.length() < kKeyTextLength + kCheckDigitCount)
        return kDamaged;
    const uint32_t packedLength = stored.length() - kCheckDigitCount;
    const RKString packed = stored.substr(0, packedLength);
    if (stored.substr(packedLength) != CheckDigits(packed))
        return kDamaged;
    keyText = packed.substr(0, kKeyTextLength);
    cipherText = packed.substr(kKeyTextLength);
    return kOk;
}

int CfgXMLFile::Read(const RKString& key, RKString& value, bool enciphered)
{
    if (key.empty())
        return kEmptyKey;
    RKString text;
    const int result = ReadFileText(m_FileName, text);
    if (result != kOk)
        return result;

    Serializer serializer(false, false);
    ConfigArray array;
    Parse(serializer, text, array);
    const ConfigItem* entry = FindEntry(array, key);
    if (!entry)
        return kNotFound;

    value = entry->Value ? entry->Value : "";
    if (enciphered && !value.empty())
        return Decipher(RKString(value), value);
    return kOk;
}

bool CfgXMLFile::HoldsSettings() const
{
    RKString text;
    if (ReadFileText(m_FileName, text) != kOk)
        return false;
    Serializer serializer(false, false);
    ConfigArray array;
    Parse(serializer, text, array);
    for (int i = 0; i < array.__sizeConfiguration; ++i) {
        if (array.Configuration[i] && array.Configuration[i]->Key)
            return true;
    }
    return false;
}

int CfgXMLFile::Write(const RKString& key, const RKString& value, bool encipher)
{
    if (key.empty())
        return kEmptyKey;
    Serializer serializer(false, true);
    ConfigArray array;
    RKString text;
    if (ReadFileText(m_FileName, text) == kOk)
        Parse(serializer, text, array);

    RKString stored = value;
    if (encipher && !Encipher(value, stored))
        return kCipherError;
    ConfigItem* entry = FindEntry(array, key);
    if (!entry)
        entry = AddEntry(serializer, array, key);
    if (!entry)
        return kFileError;
    entry->Value = soap_strdup(&serializer, stored.c_str());

    serializer.SetXML("");
    serializer.BeginPut();
    array.soap_serialize(&serializer);
    array.soap_put(&serializer, kRootElement, nullptr);
    serializer.EndPut();
    const RKString xml = serializer.GetXML();
    return RKFileReplacement::ReplaceContents(m_FileName.c_str(), xml.c_str(), xml.length()) ? kOk : kFileError;
}
