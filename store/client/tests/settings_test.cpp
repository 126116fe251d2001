/*
 * Tests the settings store's C API: writing, reading and enciphering key/value settings in an XML
 * file, asking whether a file holds settings, and making or deleting per-environment copies. Each
 * test works in a fresh temporary folder from TempFolderTest, and m_File points into a prefs
 * subfolder that does not exist yet, so the first write must create it. Read and Write wrap
 * RK_WS_readSetting and RK_WS_writeSetting. Tests also inspect the raw file text to check format,
 * key order and escaping. Enciphered values are read plain as well, to check their packed layout:
 * key text, then cipher text, then four check digits.
 */
#include "RK_WS_Settings.h"
#include "settings/CfgXMLFile.h"
#include "settings/EVPCipher.h"
#include "base/RKUtilities.h"

#include "FileSizeLimit.h"
#include "NonRegularFiles.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class SettingsTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        // The prefs folder is absent at set-up. Writes create it, and reads before any write see
        // an absent file.
        m_File = m_Dir + "/prefs/ffpreference.xml";
    }

    struct Setting {
        RK_WS_Status status;
        std::string value;
    };
    // Releases the out string itself, after checking that the string type tag is set even when the
    // read fails. A null text becomes the marker "<null>", so tests can tell a missing value from
    // an empty one.
    static Setting Read(const std::string& file, const char* key, bool enciphered)
    {
        RK_WS_String out{};
        Setting s;
        s.status = RK_WS_readSetting(file.c_str(), key, &out, enciphered);
        EXPECT_TRUE(out.typeTag && *out.typeTag == RK_WS_TAG_STRING);
        // Copies length bytes instead of stopping at the first NUL.
        s.value = out.text ? std::string(out.text, out.length) : "<null>";
        EXPECT_EQ(RK_WS_OK, RK_WS_release(&out));
        return s;
    }
    // Reads m_File, plain unless asked otherwise.
    Setting Read(const char* key, bool enciphered = false) const { return Read(m_File, key, enciphered); }
    RK_WS_Status Write(const char* key, const char* value, bool encipher = false) const
    {
        return RK_WS_writeSetting(m_File.c_str(), key, value, encipher);
    }

    // The keys of the file, in file order, as the file text shows them.
    static std::vector<std::string> KeysInFile(const std::string& text)
    {
        std::vector<std::string> keys;
        // Key=" is five characters long, so after pos += 5 pos points at the key's first
        // character. The key ends at the next double quote, and the search resumes from there.
        for (size_t pos = 0; (pos = text.find("Key=\"", pos)) != std::string::npos;) {
            pos += 5;
            keys.push_back(text.substr(pos, text.find('"', pos) - pos));
        }
        return keys;
    }

    std::string m_File;
};

TEST_F(SettingsTest, WritesCreateTheFileAndKeepTheOrderOfKeys)
{
    ASSERT_EQ(RK_WS_OK, Write("Language", "en"));
    ASSERT_TRUE(fs::is_regular_file(m_File));
    EXPECT_EQ(std::vector<std::string>{"Language"}, KeysInFile(testkit::ReadFile(m_File)));

    ASSERT_EQ(RK_WS_OK, Write("Volume", "7"));
    ASSERT_EQ(RK_WS_OK, Write("Subtitles", "off"));
    // Rewriting an existing key keeps its place, so Language stays first rather than moving to the
    // end.
    ASSERT_EQ(RK_WS_OK, Write("Language", "fr"));
    EXPECT_EQ((std::vector<std::string>{"Language", "Volume", "Subtitles"}), KeysInFile(testkit::ReadFile(m_File)));

    const struct {
        const char* key;
        const char* value;
    } expected[] = {{"Language", "fr"}, {"Volume", "7"}, {"Subtitles", "off"}};
    for (const auto& e : expected) {
        const Setting s = Read(e.key);
        EXPECT_EQ(RK_WS_OK, s.status) << e.key;
        EXPECT_EQ(e.value, s.value) << e.key;
    }

    // Owner-only, and no temporary file left beside it.
    struct stat st {};
    ASSERT_EQ(0, stat(m_File.c_str(), &st));
    // Masking with 0777 keeps only the permission bits, which must be read and write for the owner
    // alone.
    EXPECT_EQ(0600u, st.st_mode & 0777);
    // The folder holds exactly one entry, the settings file itself.
    EXPECT_EQ(1, std::distance(fs::directory_iterator(fs::path(m_File).parent_path()), fs::directory_iterator()));
}

TEST_F(SettingsTest, FileFormat)
{
    ASSERT_EQ(RK_WS_OK, Write("Language", "en"));
    ASSERT_EQ(RK_WS_OK, Write("Empty", ""));
    const std::string text = testkit::ReadFile(m_File);
    // rfind with start position 0 matches only at the beginning, so the text must start with the
    // root element; no XML declaration may appear anywhere.
    EXPECT_EQ(0u, text.rfind("<RKWSLib xmlns:RK1=\"", 0)) << text;
    EXPECT_EQ(std::string::npos, text.find("<?xml")) << text;
    // Each entry sits on its own line indented by one tab, with its Value element one tab deeper.
    EXPECT_NE(std::string::npos,
        text.find("\n\t<RK1:Configuration Key=\"Language\">\n\t\t<RK1:Value>en</RK1:Value>\n\t</RK1:Configuration>"))
        << text;
    EXPECT_NE(std::string::npos, text.find("</RKWSLib>")) << text;
    // A value written empty reads back OK and empty, not as not-found.
    EXPECT_EQ(RK_WS_OK, Read("Empty").status);
    EXPECT_EQ("", Read("Empty").value);
}

TEST_F(SettingsTest, EscapesKeysAndValuesForXml)
{
    const char* key = "a<b>&\"c'";
    // Holds every XML special character, an entity that is already escaped, a non-ASCII UTF-8
    // sequence and a newline, all of which must read back byte for byte.
    const char* value = "<tag attr=\"1\">&amp; 'x' \xC3\xA9 \n line";
    ASSERT_EQ(RK_WS_OK, Write(key, value));
    const std::string text = testkit::ReadFile(m_File);
    // No raw "<tag" may appear in the file, only its escaped form, so the value's markup cannot
    // open an element.
    EXPECT_EQ(std::string::npos, text.find("<tag")) << text;
    EXPECT_NE(std::string::npos, text.find("&lt;tag")) << text;
    const Setting s = Read(key);
    EXPECT_EQ(RK_WS_OK, s.status);
    EXPECT_EQ(value, s.value);
}

TEST_F(SettingsTest, FirstOfTwoDuplicateKeysWinsAndIsTheOneRewritten)
{
    // The root element with its namespace declaration, as the client writes it.
    ASSERT_EQ(RK_WS_OK, Write("x", "y"));
    const std::string written = testkit::ReadFile(m_File);
    const size_t root = written.find("<RKWSLib");
    ASSERT_NE(std::string::npos, root) << written;
    // Reuses the opening tag the client wrote, so the hand-made file carries the namespace
    // declaration the reader needs.
    const std::string open = written.substr(root, written.find('>', root) + 1 - root);
    // The hand-made file has no line breaks and includes an entry without a Key attribute, which
    // must be skipped.
    testkit::WriteFile(m_File,
        open +
            "<RK1:Configuration><RK1:Value>no key</RK1:Value></RK1:Configuration>"
            "<RK1:Configuration Key=\"Dup\"><RK1:Value>first</RK1:Value></RK1:Configuration>"
            "<RK1:Configuration Key=\"Dup\"><RK1:Value>second</RK1:Value></RK1:Configuration>"
            "<RK1:Configuration Key=\"NoValue\"></RK1:Configuration>"
            "</RKWSLib>");
    // A read takes the first entry whose key matches.
    EXPECT_EQ("first", Read("Dup").value);
    // An entry with no Value element reads as OK and empty.
    EXPECT_EQ(RK_WS_OK, Read("NoValue").status);
    EXPECT_EQ("", Read("NoValue").value);

    // The write replaces the first Dup entry's value in place: "first" disappears, "second" stays,
    // and "third" comes before it.
    ASSERT_EQ(RK_WS_OK, Write("Dup", "third"));
    EXPECT_EQ("third", Read("Dup").value);
    const std::string text = testkit::ReadFile(m_File);
    EXPECT_NE(std::string::npos, text.find("second")) << text;
    EXPECT_EQ(std::string::npos, text.find("first")) << text;
    EXPECT_LT(text.find("third"), text.find("second")) << text;
}

TEST_F(SettingsTest, AbsentEmptyAndGarbageFiles)
{
    // Only an absent file, or one that cannot be read, is a file error. Empty, non-XML or
    // entry-less files just lack the setting.
    EXPECT_EQ(RK_WS_ERR_FILE, Read("Language").status);  // absent file
    fs::create_directories(fs::path(m_File).parent_path());
    testkit::WriteFile(m_File, "");
    EXPECT_EQ(RK_WS_ERR_SETTING_NOT_FOUND, Read("Language").status);
    testkit::WriteFile(m_File, "this is not XML <<<");
    EXPECT_EQ(RK_WS_ERR_SETTING_NOT_FOUND, Read("Language").status);
    testkit::WriteFile(m_File, "<RKWSLib></RKWSLib>");
    EXPECT_EQ(RK_WS_ERR_SETTING_NOT_FOUND, Read("Language").status);
    // m_Dir is a folder, so reading it is a file error.
    EXPECT_EQ(RK_WS_ERR_FILE, Read(m_Dir, "Language", false).status);  // a folder

    // The next write replaces a garbage file with one holding only that key.
    testkit::WriteFile(m_File, "garbage");
    ASSERT_EQ(RK_WS_OK, Write("Volume", "3"));
    EXPECT_EQ(std::vector<std::string>{"Volume"}, KeysInFile(testkit::ReadFile(m_File)));
    EXPECT_EQ(RK_WS_ERR_SETTING_NOT_FOUND, Read("Language").status);
    // A not-found read leaves the text null.
    EXPECT_EQ("<null>", Read("Language").value);
}

// A file holds settings only when the reader reads it whole and finds a key in it: an empty file,
// one left cut by an interrupted write, or garbage holds none.
TEST_F(SettingsTest, AFileHoldsSettingsOnlyWhenItReadsWholeWithAKey)
{
    // Writing an enciphered entry first means the whole file in the table includes one.
    ASSERT_EQ(RK_WS_OK, Write("AuthToken", "token", true));
    ASSERT_EQ(RK_WS_OK, Write("Volume", "7"));
    const std::string whole = testkit::ReadFile(m_File);
    // The text up to the start of the Volume entry keeps the first entry whole, but the root
    // element is never closed.
    const std::string first = whole.substr(0, whole.find("<RK1:Configuration Key=\"Volume\""));
    const struct {
        const char* kind;
        std::string text;
        bool holds;
    } files[] = {
        {"a settings file", whole, true},
        {"empty", "", false},
        {"garbage", "\x89PNG\r\n\x1a\n garbage <<<", false},
        {"cut after its first entry", first, false},
        {"cut before its last byte", whole.substr(0, whole.size() - 1), false},
        {"no entries", "<RKWSLib></RKWSLib>", false},
        {"an entry without a key", "<RKWSLib><RK1:Configuration><RK1:Value>v</RK1:Value></RK1:Configuration></RKWSLib>",
            false},
    };
    for (const auto& file : files) {
        testkit::WriteFile(m_File, file.text);
        // Each case starts from the opposite answer, to prove that the call sets holds.
        bool holds = !file.holds;
        EXPECT_EQ(RK_WS_OK, RK_WS_holdsSettings(m_File.c_str(), &holds)) << file.kind;
        EXPECT_EQ(file.holds, holds) << file.kind;
    }
    bool holds = true;
    // A missing file is no error; it simply holds no settings.
    EXPECT_EQ(RK_WS_OK, RK_WS_holdsSettings(Path("absent.xml").c_str(), &holds));
    EXPECT_FALSE(holds);
    EXPECT_EQ(RK_WS_ERR_INVALID_PARAMETER, RK_WS_holdsSettings(m_File.c_str(), nullptr));
    holds = true;
    EXPECT_EQ(RK_WS_ERR_INVALID_PARAMETER, RK_WS_holdsSettings(nullptr, &holds));
    // Even when the path is rejected, holds is set to false.
    EXPECT_FALSE(holds);
    EXPECT_EQ(RK_WS_ERR_INVALID_PARAMETER, RK_WS_holdsSettings("", &holds));
}

// A settings path that names no regular file (a folder, whose size reads differently on each file
// system; a FIFO, which would wait for a writer) gives the same answers everywhere: it cannot be
// read, holds no settings, is not replaced, and is no source of a copy.
TEST_F(SettingsTest, PathsThatNameNoRegularFileAnswerTheSameOnEveryFileSystem)
{
    const rktest::PrivateTmpfs tmpfs(Path("tmpfs"));
    // The same non-regular paths are made and checked under each root that tmpfs.Roots gives for
    // m_Dir.
    for (const std::string& root : tmpfs.Roots(m_Dir)) {
        const std::vector<rktest::NonRegularFile> files = rktest::MakeNonRegularFiles(root);
        for (const rktest::NonRegularFile& file : files) {
            const std::string copy = root + "/copy.xml";
            Setting read{};
            RK_WS_Status written = RK_WS_OK, created = RK_WS_OK;
            bool holds = true;
            // All four calls run inside ReturnsInTime, so a call that waits, as a read of a FIFO
            // could, fails the expectation instead of hanging the test.
            EXPECT_TRUE(rktest::ReturnsInTime(
                [&] {
                    read = Read(file.path, "Language", false);
                    written = RK_WS_writeSetting(file.path.c_str(), "Language", "de", false);
                    created = RK_WS_createEnvXML(file.path.c_str(), copy.c_str());
                    RK_WS_holdsSettings(file.path.c_str(), &holds);
                },
                files))
                << file.kind;
            EXPECT_EQ(RK_WS_ERR_FILE, read.status) << file.kind;
            EXPECT_FALSE(holds) << file.kind;
            EXPECT_EQ(RK_WS_ERR_FILE, written) << file.kind;
            EXPECT_EQ(RK_WS_ERR_FILE, created) << file.kind;
            // The rejected write neither replaced nor removed the path.
            EXPECT_TRUE(file.StillThere()) << file.kind;
            EXPECT_FALSE(fs::exists(copy)) << file.kind;
        }
    }
}

TEST_F(SettingsTest, InvalidArguments)
{
    EXPECT_EQ(RK_WS_ERR_INVALID_PARAMETER, Read("").status);
    // Calls the member overload with a null key.
    EXPECT_EQ(RK_WS_ERR_INVALID_PARAMETER, Read(nullptr).status);
    // An empty file path is rejected like a null one.
    EXPECT_EQ(RK_WS_ERR_INVALID_PARAMETER, Read("", "Language", false).status);
    EXPECT_EQ(RK_WS_ERR_INVALID_PARAMETER, RK_WS_readSetting(m_File.c_str(), "Language", nullptr, false));
    RK_WS_String out{};
    EXPECT_EQ(RK_WS_ERR_INVALID_PARAMETER, RK_WS_readSetting(nullptr, "Language", &out, false));
    // Even when the file path is null, the out string gets its type tag, so it is still released.
    EXPECT_NE(nullptr, out.typeTag);
    RK_WS_release(&out);

    EXPECT_EQ(RK_WS_ERR_INVALID_PARAMETER, Write("", "v"));
    EXPECT_EQ(RK_WS_ERR_INVALID_PARAMETER, Write(nullptr, "v"));
    EXPECT_EQ(RK_WS_ERR_INVALID_PARAMETER, Write("k", nullptr));
    EXPECT_EQ(RK_WS_ERR_INVALID_PARAMETER, RK_WS_writeSetting("", "k", "v", false));
    EXPECT_EQ(RK_WS_ERR_INVALID_PARAMETER, RK_WS_writeSetting(nullptr, "k", "v", false));
    // None of the rejected writes created the file or its folder.
    EXPECT_FALSE(fs::exists(m_File));

    testkit::WriteFile(Path("plain"), "x");
    // A regular file named plain stands where a folder is needed, so the path cannot be created
    // and the write gives a file error.
    EXPECT_EQ(RK_WS_ERR_FILE, RK_WS_writeSetting(Path("plain/sub/file.xml").c_str(), "k", "v", false));
}

TEST_F(SettingsTest, EncipheredValuesReadBackEqualTheEmptyOneIncluded)
{
    // Lengths 0, 1, 16 (exactly one block), 100, and a value with XML special characters and a
    // non-ASCII sequence.
    const std::vector<std::string> values = {
        "", "x", "user@example.com", "exactly sixteen!", std::string(100, 'z'), "<&\"'> \xC3\xA9"};
    for (const std::string& value : values) {
        ASSERT_EQ(RK_WS_OK, Write("Account", value.c_str(), true)) << value;
        const Setting s = Read("Account", true);
        EXPECT_EQ(RK_WS_OK, s.status) << value;
        EXPECT_EQ(value, s.value);

        // Read plain: key text, cipher text of whole blocks, check digits.
        const std::string stored = Read("Account").value;
        // The cipher text is made of whole 16-byte blocks and always has padding, so n bytes take
        // n/16+1 blocks; 16 bytes take 2. Each block is stored as 32 characters, after 32
        // characters of key text and 4 check digits. For example, "x" stores 32+32+4 = 68
        // characters. An empty value stores no cipher text, so it takes 36.
        const size_t blocks = value.empty() ? 0 : value.size() / 16 + 1;
        EXPECT_EQ(32 + 32 * blocks + 4, stored.size()) << value;
        // The plain value never appears in the stored text.
        EXPECT_TRUE(value.empty() || stored.find(value) == std::string::npos) << stored;
        const RKString packed(stored.substr(0, stored.size() - 4).c_str());
        char digits[16];
        // The check digits are the last four decimal digits of RKUtilities::Hash, seeded 0, over
        // everything before them. %04u pads short hashes, so a hash of 42 gives 0042.
        std::snprintf(digits, sizeof digits, "%04u", RKUtilities::Hash(0, packed.c_str(), packed.length()));
        EXPECT_EQ(std::string(digits).substr(std::string(digits).size() - 4), stored.substr(stored.size() - 4));
    }
    // Every write draws a fresh key.
    ASSERT_EQ(RK_WS_OK, Write("Account", "same", true));
    const std::string first = Read("Account").value;
    ASSERT_EQ(RK_WS_OK, Write("Account", "same", true));
    EXPECT_NE(first, Read("Account").value);
}

TEST_F(SettingsTest, TamperedEncipheredValuesAreDamaged)
{
    ASSERT_EQ(RK_WS_OK, Write("Account", "user@example.com", true));
    const std::string stored = Read("Account").value;
    // Sixteen bytes take two blocks, which is 64 characters.
    ASSERT_EQ(32u + 64u + 4u, stored.size());
    // One position in the key text, one in the cipher text, one in the check digits.
    const size_t digits = stored.size() - 4;
    // The positions tested are the first and last key-text characters (0 and 31), the first cipher
    // character (32), one inside the cipher text (70), and the first and last check digits.
    for (size_t pos : {size_t(0), size_t(31), size_t(32), size_t(70), digits, stored.size() - 1}) {
        std::string changed = stored;
        // Another character of the same kind: a cipher-alphabet character or a decimal digit.
        if (pos < digits)
            changed[pos] = changed[pos] == 'A' ? 'K' : 'A';
        else
            changed[pos] = changed[pos] == '9' ? '0' : '9';
        // Written plain, so the changed text is stored exactly as given.
        ASSERT_EQ(RK_WS_OK, Write("Account", changed.c_str()));
        const Setting s = Read("Account", true);
        // Every change, whether or not the check digits still match, reads as damaged with a null
        // text.
        EXPECT_EQ(RK_WS_ERR_SETTING_DAMAGED, s.status) << pos;
        EXPECT_EQ("<null>", s.value) << pos;
    }
}

TEST_F(SettingsTest, PlainValuesReadEncipheredAreDamaged)
{
    const std::string forty(40, 'A');
    // 36 is the size of a packed empty value (32 key characters plus 4 digits), but its last four
    // characters are not digits. 35 and 40 match no packed size. Each must read as damaged.
    for (const std::string& plain : {std::string("secret"), std::string(35, 'A'), forty, std::string(36, 'A')}) {
        ASSERT_EQ(RK_WS_OK, Write("Account", plain.c_str()));
        EXPECT_EQ(RK_WS_ERR_SETTING_DAMAGED, Read("Account", true).status) << plain;
        // Read plain, the same stored text comes back unchanged.
        EXPECT_EQ(plain, Read("Account").value);
    }
    // An empty stored value reads as empty either way.
    ASSERT_EQ(RK_WS_OK, Write("Account", ""));
    EXPECT_EQ(RK_WS_OK, Read("Account", true).status);
    EXPECT_EQ("", Read("Account", true).value);
}

TEST_F(SettingsTest, CheckDigitsThatPassWithAFailingDecryptionAreDamaged)
{
    // Fixed keys: with a random one, decryption under the other key would pass its padding check
    // now and then.
    EVPCipher cipher(EVPCipher::AES_128_CBC);
    const RKString key("K2QX9MD4RZ6WT3A7K2QX9MD4RZ6WT3A7");
    // Both keys are 32 characters, the length of the key text in a packed value.
    const RKString otherKey("AA77KK22QQXX99MMDD44RRZZ66WWTT33");
    const RKString cipherText = cipher.Encrypt(RKString("user@example.com"), key);
    // Precondition for the first case: decrypting under the other key gives an empty result.
    ASSERT_TRUE(cipher.Decrypt(cipherText, otherKey).empty());
    const struct {
        const char* what;
        RKString packed;
    } cases[] = {
        {"wrong key", CfgXMLFile::PackEncryptedValue(cipherText, otherKey)},
        {"not whole blocks", CfgXMLFile::PackEncryptedValue(RKString("AA"), key)},
        {"odd length", CfgXMLFile::PackEncryptedValue(RKString("AAA"), key)},
        {"foreign characters", CfgXMLFile::PackEncryptedValue(RKString("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"), key)},
        {"key text not in the alphabet",
            CfgXMLFile::PackEncryptedValue(cipherText, RKString(std::string(32, 'B').c_str()))},
        {"empty value with a foreign key text",
            CfgXMLFile::PackEncryptedValue(RKString(""), RKString(std::string(32, 'B').c_str()))},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(RK_WS_OK, Write("Account", c.packed.c_str())) << c.what;
        EXPECT_EQ(RK_WS_ERR_SETTING_DAMAGED, Read("Account", true).status) << c.what;
    }
    // The well-formed value passes.
    ASSERT_EQ(RK_WS_OK, Write("Account", CfgXMLFile::PackEncryptedValue(cipherText, key).c_str()));
    EXPECT_EQ("user@example.com", Read("Account", true).value);
}

TEST_F(SettingsTest, UnpackSplitsKeyTextAndCipherText)
{
    // Both outputs start non-empty, to show that a successful unpack overwrites them and a failed
    // one clears them.
    RKString keyText("stale");
    RKString cipherText("stale");
    const RKString key(std::string(32, 'K').c_str());
    EXPECT_EQ(0,
        CfgXMLFile::UnPackEncryptedValue(CfgXMLFile::PackEncryptedValue(RKString("QX9M"), key), keyText, cipherText));
    EXPECT_EQ(key, keyText);
    EXPECT_EQ(RKString("QX9M"), cipherText);
    // Five characters are fewer than the 36 that the shortest packed value has.
    EXPECT_EQ(CfgXMLFile::kDamaged, CfgXMLFile::UnPackEncryptedValue(RKString("short"), keyText, cipherText));
    EXPECT_TRUE(keyText.empty());
    EXPECT_TRUE(cipherText.empty());
}

// A write that fails leaves the file as it was: here the file-size limit makes it fail (it
// holds for every user, root included).
TEST_F(SettingsTest, FailedWriteKeepsTheOldFile)
{
    ASSERT_EQ(RK_WS_OK, Write("Language", "en"));
    const std::string before = testkit::ReadFile(m_File);
    const std::string big(4096, 'v');
    // Under the size limit the 4096-byte value cannot be written, and the write must report a file
    // error.
    EXPECT_TRUE(rktest::HoldsUnderFileSizeLimit(64, [&] { return Write("Language", big.c_str()) == RK_WS_ERR_FILE; }));
    EXPECT_EQ(before, testkit::ReadFile(m_File));
    EXPECT_EQ("en", Read("Language").value);
    // Only the settings file remains in the folder.
    EXPECT_EQ(1, std::distance(fs::directory_iterator(fs::path(m_File).parent_path()), fs::directory_iterator()));
}

TEST_F(SettingsTest, PerEnvironmentCopies)
{
    ASSERT_EQ(RK_WS_OK, Write("Language", "en"));
    const std::string copy = Path("prefs/ffpreference_2.xml");
    EXPECT_EQ(RK_WS_OK, RK_WS_createEnvXML(m_File.c_str(), copy.c_str()));
    // The copy is byte-identical to its source and, like it, owner-only.
    EXPECT_EQ(testkit::ReadFile(m_File), testkit::ReadFile(copy));
    struct stat st {};
    ASSERT_EQ(0, stat(copy.c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);

    // An existing copy is left alone.
    ASSERT_EQ(RK_WS_OK, RK_WS_writeSetting(copy.c_str(), "Language", "de", false));
    const std::string copyText = testkit::ReadFile(copy);
    // An existing destination is not overwritten, and the call still returns OK.
    EXPECT_EQ(RK_WS_OK, RK_WS_createEnvXML(m_File.c_str(), copy.c_str()));
    EXPECT_EQ(copyText, testkit::ReadFile(copy));
    EXPECT_EQ("de", Read(copy, "Language", false).value);
    EXPECT_EQ("en", Read("Language").value);

    const std::string other = Path("prefs/ffpreference_3.xml");
    EXPECT_EQ(RK_WS_ERR_FILE, RK_WS_createEnvXML(Path("absent.xml").c_str(), other.c_str()));
    // A missing source creates no destination.
    EXPECT_FALSE(fs::exists(other));
    // A destination whose folder does not exist is a file error.
    EXPECT_EQ(RK_WS_ERR_FILE, RK_WS_createEnvXML(m_File.c_str(), Path("no/folder/x.xml").c_str()));
    EXPECT_EQ(RK_WS_ERR_INVALID_PARAMETER, RK_WS_createEnvXML(nullptr, other.c_str()));
    EXPECT_EQ(RK_WS_ERR_INVALID_PARAMETER, RK_WS_createEnvXML(m_File.c_str(), nullptr));

    EXPECT_EQ(RK_WS_OK, RK_WS_deleteEnvXML(copy.c_str()));
    EXPECT_FALSE(fs::exists(copy));
    // Deleting a copy that is already gone still succeeds.
    EXPECT_EQ(RK_WS_OK, RK_WS_deleteEnvXML(copy.c_str()));
    EXPECT_EQ(RK_WS_ERR_INVALID_PARAMETER, RK_WS_deleteEnvXML(nullptr));
    // Deleting the copy left the source in place.
    EXPECT_TRUE(fs::exists(m_File));
}

}  // namespace
