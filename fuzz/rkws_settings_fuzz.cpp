// The store's settings file and its enciphered values: a settings file of any content, read and
// rewritten through the C API, and stored values unpacked and deciphered.
//
// Input: a flag byte (bit 0: the value is written enciphered), a key line, a value line and then
// the file's content, which the target writes to a settings file in a temporary folder.
//
// Properties:
// - reading the key and the other key "Other" from the file, plain and enciphered, answers a
//   result record that can be released;
// - the value line unpacks as an enciphered value only when it is its 32-character key text, its
//   cipher text (none for the empty value) and the check digits of both, and packs back to itself;
// - writing a key of printable characters with a value of printable characters, enciphered or not,
//   reads back that value (also the empty one), and leaves what the other key reads as it was.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "TempFiles.h"
#include "FuzzSupport.h"
#include "RK_WS.h"
#include "RK_WS_Settings.h"
#include "settings/CfgXMLFile.h"

namespace {

using fuzzsupport::Require;

const char kOtherKey[] = "Other";
const unsigned kKeyTextLength = 32;  // of an AES-128 key written as text
const unsigned kCheckDigits = 4;

fuzzsupport::Reach g_found("keys found in the file's content");
fuzzsupport::Reach g_unpacked("stored values that unpacked as enciphered values");
fuzzsupport::Reach g_written("values written and read back");

const std::string& SettingsFile()
{
    static const std::string* path = [] {
        static testkit::TempFolder* folder = new testkit::TempFolder("rkws_settings_fuzz");
        std::atexit([] { testkit::RemoveAll(folder->Path()); });
        return new std::string(folder->Path("settings.xml"));
    }();
    return *path;
}

// What reading key answers: the status and, on success, the text.
struct Reading {
    RK_WS_Status status;
    std::string text;
    bool operator==(const Reading& other) const { return status == other.status && text == other.text; }
};

Reading Read(const std::string& key, bool enciphered)
{
    RK_WS_String out = {};
    Reading r{RK_WS_readSetting(SettingsFile().c_str(), key.c_str(), &out, enciphered), ""};
    Require(out.typeTag != nullptr, "the result record is tagged");
    if (r.status == RK_WS_OK)
        r.text.assign(out.text != nullptr ? out.text : "", out.length);
    Require(RK_WS_release(&out) == RK_WS_OK, "the result record is released");
    return r;
}

bool Printable(const std::string& text)
{
    for (unsigned char c : text) {
        if (c < 0x20 || c > 0x7E)
            return false;
    }
    return true;
}

void CheckUnpacking(const std::string& stored)
{
    RKString keyText, cipherText;
    const int result = CfgXMLFile::UnPackEncryptedValue(stored.c_str(), keyText, cipherText);
    if (result != 0) {
        Require(result == CfgXMLFile::kDamaged, "an unpacking failure is a damaged value");
        return;
    }
    g_unpacked.Hit();
    Require(keyText.length() == kKeyTextLength && stored.size() == kKeyTextLength + cipherText.length() + kCheckDigits,
        "an unpacked value is its key text, its cipher text and check digits");
    Require(CfgXMLFile::PackEncryptedValue(cipherText, keyText) == stored.c_str(), "an unpacked value packs back");
}

}  // namespace

void fuzzsupport::Forget()
{
    std::remove(SettingsFile().c_str());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool encipher = (data[0] & 1) != 0;
    const std::string rest(fuzzsupport::Text(data + 1, size - 1));
    const size_t keyEnd = rest.find('\n');
    const size_t valueEnd = keyEnd == std::string::npos ? std::string::npos : rest.find('\n', keyEnd + 1);
    const std::string key = rest.substr(0, keyEnd).c_str();  // up to a NUL byte: a C string
    const std::string value = keyEnd == std::string::npos ? "" : rest.substr(keyEnd + 1, valueEnd - keyEnd - 1).c_str();
    const std::string content = valueEnd == std::string::npos ? "" : rest.substr(valueEnd + 1);
    std::ofstream(SettingsFile(), std::ios::binary) << content;

    CheckUnpacking(value);
    for (bool enciphered : {false, true}) {
        const bool found = Read(key, enciphered).status == RK_WS_OK;
        if (Read(kOtherKey, enciphered).status == RK_WS_OK || found)
            g_found.Hit();
    }
    if (!key.empty() && Printable(key) && Printable(value)) {
        const Reading other = Read(kOtherKey, false);
        Require(RK_WS_writeSetting(SettingsFile().c_str(), key.c_str(), value.c_str(), encipher) == RK_WS_OK,
            "a printable key and value are written");
        const Reading back = Read(key, encipher);
        Require(back == Reading{RK_WS_OK, value},
            "the value reads back: \"" + back.text + "\", status " + std::to_string(back.status));
        if (key != kOtherKey)
            Require(Read(kOtherKey, false) == other, "the other key reads as before");
        g_written.Hit();
    }
    fuzzsupport::Forget();
    return 0;
}
