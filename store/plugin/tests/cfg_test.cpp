// "com.bryll.RKCfgLib" on real files in a temporary folder: default paths, the format-version
// upgrade, per-environment settings files, the move of an old settings file, the device identifier
// and what the log may hold.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "FileText.h"
#include "RKCfgLibAE.h"
#include "NonRegularFiles.h"
#include "RKLogStandin.h"
#include "RK_WS_Settings.h"
#include "RuntimeStandin.h"
#include "TempFiles.h"

namespace {

using ae::stagecraft::ASObject;
using ae::stagecraft::ASValue;
using rtstandin::Runtime;

class CfgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Runtime::Get().Reset();
        rklogstandin::Reset();
        rklogstandin::ActivateAll(true);
        window_ = Runtime::Get().NewWindow();
        window_->RegisterExtensionClass(RKCfgLibAE::ClassInfo());
        cfg_ = Runtime::Get().Construct(window_, "com.bryll.RKCfgLib");
    }
    void TearDown() override
    {
        EXPECT_TRUE(Runtime::Get().Violations().empty());
        Runtime::Get().Reset();
        rklogstandin::Reset();
    }

    std::string Path(const std::string& name) const { return temp_.Path(name); }

    // Answers come back as Runtime::Describe renders them: strings quoted and booleans as true or
    // false, which is the form of every expected text in these tests.
    std::string Call(const char* method, const std::vector<ASValue*>& args)
    {
        return Runtime::Describe(Runtime::Get().Call(cfg_, method, args));
    }
    std::string SetFile(const std::string& cfg, const std::string& settings)
    {
        Runtime& rt = Runtime::Get();
        return Call("setFile", {rt.Str(cfg.c_str()), rt.Str(settings.c_str())});
    }

    // A key of a settings file as the client reads it ("(none)" when it cannot be read).
    static std::string Value(const std::string& file, const char* key, bool enciphered = false)
    {
        // The result must start empty because RK_WS_release runs whether or not the read
        // succeeded. A successful read with no text gives "", which keeps it apart from "(none)".
        RK_WS_String out = {nullptr, 0, nullptr};
        const bool found = RK_WS_readSetting(file.c_str(), key, &out, enciphered) == RK_WS_OK;
        std::string value = found ? (out.text ? out.text : "") : "(none)";
        RK_WS_release(&out);
        return value;
    }
    static void Write(const std::string& file, const char* key, const char* value, bool encipher = false)
    {
        // A fatal assertion in a void helper leaves only the helper. The calling test goes on, so
        // a failed write shows up again in later checks.
        ASSERT_EQ(RK_WS_writeSetting(file.c_str(), key, value, encipher), RK_WS_OK);
    }
    // The keys of a settings file in file order.
    static std::vector<std::string> Keys(const std::string& file)
    {
        // Each match of Key=" yields the text up to the next quote. For example, Key="Volume"
        // found at p gives substr(p + 5, 6), which is Volume. Searching again from at + 1 moves
        // past that match.
        const std::string text = testkit::ReadFile(file);
        std::vector<std::string> keys;
        for (size_t at = text.find("Key=\""); at != std::string::npos; at = text.find("Key=\"", at + 1))
            keys.push_back(text.substr(at + 5, text.find('"', at + 5) - at - 5));
        return keys;
    }
    static bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

    static std::vector<std::string> LogTexts()
    {
        std::vector<std::string> texts;
        // Only lines logged under the RK_WSCFGAE tag count, so messages from other modules never
        // satisfy Logged.
        for (const rklogstandin::Line& l : rklogstandin::LinesOf("RK_WSCFGAE"))
            texts.push_back(l.text);
        return texts;
    }
    static bool Logged(const std::string& text)
    {
        for (const std::string& t : LogTexts())
            if (t == text)
                return true;
        return false;
    }

    // temp_ is declared before dir_ and so is constructed first. This matters because dir_'s
    // initializer calls temp_.Path().
    testkit::TempFolder temp_{"reelium_test"};
    const std::string dir_ = temp_.Path();
    ae::stagecraft::StageWindow* window_ = nullptr;
    ASObject* cfg_ = nullptr;
};

TEST_F(CfgTest, InitTakesThePathsFromTheEnvironmentOrTheDefaults)
{
    Runtime& rt = Runtime::Get();
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir_.c_str()), 0);  // the defaults are relative
    // Both names are unset so the defaults apply whatever the environment running the tests held.
    unsetenv("REELIUM_TEST_NO_CFG");
    unsetenv("REELIUM_TEST_NO_PREF");
    // With a single variable name, init answers false. With both names it answers true and logs
    // the relative default for each, and a later write lands in ffpreference.xml inside the
    // temporary folder.
    EXPECT_EQ(Call("init", {rt.Str("REELIUM_TEST_NO_CFG")}), "false");
    EXPECT_EQ(Call("init", {rt.Str("REELIUM_TEST_NO_CFG"), rt.Str("REELIUM_TEST_NO_PREF")}), "true");
    EXPECT_TRUE(Logged("RKCfgLibAE::init environment variable (REELIUM_TEST_NO_CFG) is not set! Use "
                       "\"./ffcredentials.xml\"."));
    EXPECT_TRUE(Logged("RKCfgLibAE::init environment variable (REELIUM_TEST_NO_PREF) is not set! Use "
                       "\"./ffpreference.xml\""));
    EXPECT_TRUE(Logged("RKCfgLibAE init exit (./ffcredentials.xml) (./ffpreference.xml)"));
    EXPECT_EQ(Call("write", {rt.Str("Volume"), rt.Str("7"), rt.Bool(false)}), "true");
    EXPECT_EQ(Value(Path("ffpreference.xml"), "Volume"), "7");
    // The working folder is restored before the folder is removed with the fixture, so later tests
    // do not run inside it.
    ASSERT_EQ(chdir(cwd), 0);

    // Overwrite is 1 so any earlier value is replaced. The c and p subfolders do not exist, yet
    // init answers true and logs both paths as given.
    setenv("REELIUM_TEST_CFG", Path("c/cred.xml").c_str(), 1);
    setenv("REELIUM_TEST_PREF", Path("p/pref.xml").c_str(), 1);
    // A second object, so that the logged exit line can only come from this init with the set
    // variables.
    ASObject* other = rt.Construct(window_, "com.bryll.RKCfgLib");
    EXPECT_EQ(
        Runtime::Describe(rt.Call(other, "init", {rt.Str("REELIUM_TEST_CFG"), rt.Str("REELIUM_TEST_PREF")})), "true");
    EXPECT_TRUE(Logged("RKCfgLibAE init exit (" + Path("c/cred.xml") + ") (" + Path("p/pref.xml") + ")"));
    // The variables are cleared so that other tests again see them absent.
    unsetenv("REELIUM_TEST_CFG");
    unsetenv("REELIUM_TEST_PREF");
}

TEST_F(CfgTest, ReadFallsBackToTheConfigurationAndMakesTheDeviceIdentifierOnce)
{
    Runtime& rt = Runtime::Get();
    // Before setFile no paths are known, and read answers an empty string instead of failing.
    EXPECT_EQ(Call("read", {rt.Str("ServiceKey"), rt.Bool(false)}), "\"\"") << "no paths yet";
    Write(Path("cred.xml"), "ServiceKey", "from-cfg");
    Write(Path("pref.xml"), "Volume", "7");
    // Written enciphered, this value reads back in clear only when read is given true.
    Write(Path("pref.xml"), "Secret", "s3", true);
    ASSERT_EQ(SetFile(Path("cred.xml"), Path("pref.xml")), "true");
    EXPECT_EQ(Call("read", {rt.Str("Volume"), rt.Bool(false)}), "\"7\"");
    EXPECT_EQ(Call("read", {rt.Str("Secret"), rt.Bool(true)}), "\"s3\"");
    // ServiceKey exists only in the configuration file, so read falls back to it when the settings
    // file lacks the key. An unknown key and an empty key both give "".
    EXPECT_EQ(Call("read", {rt.Str("ServiceKey"), rt.Bool(false)}), "\"from-cfg\"");
    EXPECT_EQ(Call("read", {rt.Str("Missing"), rt.Bool(false)}), "\"\"");
    EXPECT_EQ(Call("read", {rt.Str(""), rt.Bool(false)}), "\"\"");

    // The first read of DestinationUniqueID makes an identifier and stores it in the settings
    // file. A size above 2 means more than the two quotes Describe adds. Later reads return the
    // stored value.
    const std::string id = Call("read", {rt.Str("DestinationUniqueID"), rt.Bool(false)});
    EXPECT_GT(id.size(), 2u);
    EXPECT_EQ(Call("read", {rt.Str("DestinationUniqueID"), rt.Bool(false)}), id) << "stored once";
    EXPECT_EQ("\"" + Value(Path("pref.xml"), "DestinationUniqueID") + "\"", id);
}

TEST_F(CfgTest, WriteLogsTheKeyAndTheValuesLengthOnly)
{
    Runtime& rt = Runtime::Get();
    ASSERT_EQ(SetFile(Path("cred.xml"), Path("pref.xml")), "true");
    // "00-11-22-33-44-55" is 17 characters and "token-1" is 7: the log holds these lengths and the
    // encipher flag but never the values. An empty key fails, and so does a write missing its
    // third argument.
    EXPECT_EQ(Call("write", {rt.Str("DestinationUniqueID"), rt.Str("00-11-22-33-44-55"), rt.Bool(false)}), "true");
    EXPECT_EQ(Call("write", {rt.Str("AuthToken"), rt.Str("token-1"), rt.Bool(true)}), "true");
    EXPECT_EQ(Call("write", {rt.Str(""), rt.Str("x"), rt.Bool(false)}), "false");
    EXPECT_EQ(Call("write", {rt.Str("k"), rt.Str("v")}), "false");
    EXPECT_TRUE(Logged("RKCfgLibAE::write (DestinationUniqueID, 17 characters, false)"));
    EXPECT_TRUE(Logged("RKCfgLibAE::write (AuthToken, 7 characters, true)"));
    for (const std::string& t : LogTexts()) {
        // Searching for a fragment catches a log line that held even part of the identifier.
        EXPECT_EQ(t.find("00-11-22"), std::string::npos) << t;
        EXPECT_EQ(t.find("token-1"), std::string::npos) << t;
    }
    EXPECT_EQ(Value(Path("pref.xml"), "AuthToken", true), "token-1");
}

// Upgrades happen only when the configuration carries a valid format version newer than the
// settings file's version, or when the settings file has none. Equal versions give no upgrade.
// "1.10" does not count as newer than "1.2". "1..3", "1.3a" and "1.a" are rejected, and so is a
// missing configuration version.
TEST_F(CfgTest, TheFormatVersionDecidesTheUpgrade)
{
    const struct {
        const char* settings;  // null: no XMLVersion in the settings file
        const char* cfg;       // null: none in the configuration file
        bool upgraded;
    } cases[] = {
        {nullptr, "1.2", true},
        {"1.2", "1.3", true},
        {"1.2", "1.10", false},
        {"1.3", "1.3", false},
        {"1.2", "1..3", false},
        {"1.2", "1.3a", false},
        {"1.a", "1.3", false},
        {"1.2", nullptr, false},
        {nullptr, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.settings ? c.settings : "none") + " -> " + (c.cfg ? c.cfg : "none"));
        const std::string cred = Path("cred.xml"), pref = Path("pref.xml");
        // Both files are deleted so that no case inherits keys from the one before.
        std::remove(cred.c_str());
        std::remove(pref.c_str());
        // "Other" makes the configuration file exist even in cases that give it no XMLVersion.
        Write(cred, "Other", "x");
        if (c.cfg)
            Write(cred, "XMLVersion", c.cfg);
        if (c.settings)
            Write(pref, "XMLVersion", c.settings);
        Write(pref, "Volume", "7");
        Write(pref, "AuthToken", "token-1", true);
        Write(pref, "DestinationUniqueID", "00-11-22-33-44-55");
        ASSERT_EQ(SetFile(cred, pref), "true");
        if (c.upgraded) {
            // An upgraded file keeps only XMLVersion, the token and the identifier, in that order.
            // Volume is dropped, and the token still reads back enciphered.
            EXPECT_EQ(Keys(pref), (std::vector<std::string>{"XMLVersion", "AuthToken", "DestinationUniqueID"}));
            EXPECT_EQ(Value(pref, "XMLVersion"), c.cfg);
            EXPECT_EQ(Value(pref, "AuthToken", true), "token-1");
            EXPECT_EQ(Value(pref, "DestinationUniqueID"), "00-11-22-33-44-55");
        } else {
            EXPECT_EQ(Value(pref, "Volume"), "7");
        }
        // Whether or not an upgrade happened, the working file named with ".new" beside the
        // settings file must not remain.
        EXPECT_FALSE(Exists(pref + ".new"));
    }
    EXPECT_TRUE(Logged("RKCfgLibAE checkXMLupgrade  XMLVersion is invalid value. (1..3)"));
    EXPECT_TRUE(Logged("RKCfgLibAE checkXMLupgrade  XMLVersion is invalid value. (1.a)"));
}

// An upgrade from a file with no version, holding neither token nor identifier, writes the new
// version and a freshly made, non-empty DestinationUniqueID.
TEST_F(CfgTest, AnUpgradeWithoutTokenOrIdentifierMakesAnIdentifier)
{
    Write(Path("cred.xml"), "XMLVersion", "2.0");
    Write(Path("pref.xml"), "Volume", "7");
    ASSERT_EQ(SetFile(Path("cred.xml"), Path("pref.xml")), "true");
    EXPECT_EQ(Keys(Path("pref.xml")), (std::vector<std::string>{"XMLVersion", "DestinationUniqueID"}));
    EXPECT_NE(Value(Path("pref.xml"), "DestinationUniqueID"), "");
}

TEST_F(CfgTest, AnUpgradeThatCannotWriteKeepsTheOldFile)
{
    Write(Path("cred.xml"), "XMLVersion", "2.0");
    Write(Path("pref.xml"), "AuthToken", "token-1", true);
    // The new file cannot be made: its name is taken by a folder that cannot be removed.
    ASSERT_EQ(mkdir(Path("pref.xml.new").c_str(), 0755), 0);
    testkit::WriteFile(Path("pref.xml.new/keep"), "x");
    ASSERT_EQ(SetFile(Path("cred.xml"), Path("pref.xml")), "true");
    EXPECT_EQ(Value(Path("pref.xml"), "AuthToken", true), "token-1");
    EXPECT_EQ(Value(Path("pref.xml"), "XMLVersion"), "(none)") << "not upgraded";
}

// A settings path that names no regular file (a folder, a planted FIFO) answers the same on every
// file system and at once: reads fall back to the configuration, writes fail, and the format-version
// upgrade leaves the path as it is.
TEST_F(CfgTest, ASettingsPathThatNamesNoRegularFileIsLeftAsItIs)
{
    Runtime& rt = Runtime::Get();
    Write(Path("cred.xml"), "XMLVersion", "2.0");
    Write(Path("cred.xml"), "ServiceKey", "from-cfg");
    // The whole case repeats on each root the helper yields, with each kind of non-regular file it
    // makes there.
    const rktest::PrivateTmpfs tmpfs(Path("tmpfs"));
    for (const std::string& root : tmpfs.Roots(dir_)) {
        const std::vector<rktest::NonRegularFile> files = rktest::MakeNonRegularFiles(root);
        for (const rktest::NonRegularFile& file : files) {
            std::string set, read, written;
            // Each call must return in time, because opening a FIFO that no process writes to can
            // block. The files are passed so the helper can deal with them if a call hangs.
            EXPECT_TRUE(rktest::ReturnsInTime(
                [&] {
                    set = SetFile(Path("cred.xml"), file.path);
                    read = Call("read", {rt.Str("ServiceKey"), rt.Bool(false)});
                    written = Call("write", {rt.Str("Volume"), rt.Str("7"), rt.Bool(false)});
                },
                files))
                << file.kind;
            // setFile still answers true. The read falls back to the configuration, the write
            // answers false, and the path keeps what stood there without any ".new" file.
            EXPECT_EQ("true", set) << file.kind;
            EXPECT_EQ("\"from-cfg\"", read) << file.kind;
            EXPECT_EQ("false", written) << file.kind;
            EXPECT_TRUE(file.StillThere()) << file.kind;
            EXPECT_FALSE(Exists(file.path + ".new")) << file.kind;
        }
    }
}

TEST_F(CfgTest, EachEnvironmentHasItsSettingsFile)
{
    Runtime& rt = Runtime::Get();
    // The folder x is not made by the test, so the first write must create it.
    ASSERT_EQ(SetFile(Path("cred.xml"), Path("x/ffpreference.xml")), "true");
    const char* names[] = {"stgapi", "stg", "production"};
    for (int env = 0; env < 3; ++env) {
        // Environments 0 to 2 put the name from names before the file name in the same folder.
        // Environment 1, for example, writes x/stgffpreference.xml. Environment 3 uses the plain
        // name.
        EXPECT_EQ(Call("selectEnv", {rt.Int(env)}), "true");
        EXPECT_EQ(Call("write", {rt.Str("Env"), rt.Str(names[env]), rt.Bool(false)}), "true");
        EXPECT_EQ(Value(Path(std::string("x/") + names[env] + "ffpreference.xml"), "Env"), names[env]);
    }
    EXPECT_EQ(Call("selectEnv", {rt.Int(3)}), "true");
    EXPECT_EQ(Call("write", {rt.Str("Env"), rt.Str("default"), rt.Bool(false)}), "true");
    EXPECT_EQ(Value(Path("x/ffpreference.xml"), "Env"), "default");

    // Outside 0 to 3: false, and the file in use stays.
    for (int env : {-1, 4, 7}) {
        EXPECT_EQ(Call("selectEnv", {rt.Int(env)}), "false");
        EXPECT_EQ(Call("clearEnv", {rt.Int(env)}), "false");
    }
    // Rejected selections leave environment 3's file in use, so its value still reads back.
    EXPECT_EQ(Call("read", {rt.Str("Env"), rt.Bool(false)}), "\"default\"");

    // clearEnv deletes only the chosen environment's file. Clearing it again, once nothing is
    // there, still answers true.
    EXPECT_EQ(Call("clearEnv", {rt.Int(1)}), "true");
    EXPECT_FALSE(Exists(Path("x/stgffpreference.xml")));
    EXPECT_EQ(Call("clearEnv", {rt.Int(1)}), "true") << "a file that is not there is cleared";
    EXPECT_EQ(Call("read", {rt.Str("Env"), rt.Bool(false)}), "\"default\"") << "the file in use is unchanged";

    // A delete that fails is reported.
    ASSERT_EQ(mkdir(Path("x/stgapiffpreference.xml.d").c_str(), 0755), 0);
    std::remove(Path("x/stgapiffpreference.xml").c_str());
    // A non-empty folder is renamed into the place of environment 0's settings file, so deleting
    // that path fails and clearEnv answers false.
    ASSERT_EQ(rename(Path("x/stgapiffpreference.xml.d").c_str(), Path("x/stgapiffpreference.xml").c_str()), 0);
    testkit::WriteFile(Path("x/stgapiffpreference.xml/keep"), "x");
    EXPECT_EQ(Call("clearEnv", {rt.Int(0)}), "false");
}

TEST_F(CfgTest, AnEnvironmentPathIsNeverCut)
{
    Runtime& rt = Runtime::Get();
    // With a 90-character folder name, the prefixed path is still built whole and the value is
    // written at exactly that name.
    const std::string folder = Path(std::string(90, 'd'));
    ASSERT_EQ(SetFile(Path("cred.xml"), folder + "/ffpreference.xml"), "true");
    EXPECT_EQ(Call("selectEnv", {rt.Int(2)}), "true");
    EXPECT_EQ(Call("write", {rt.Str("Env"), rt.Str("production"), rt.Bool(false)}), "true");
    EXPECT_EQ(Value(folder + "/productionffpreference.xml", "Env"), "production");
}

TEST_F(CfgTest, AnOldSettingsFileMovesIntoTheCurrentLayout)
{
    Runtime& rt = Runtime::Get();
    ASSERT_EQ(mkdir(Path("old").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(Path("oldcache").c_str(), 0755), 0);
    Write(Path("old/pref.xml"), "AuthToken", "token-1", true);
    testkit::WriteFile(Path("oldcache/RK1175.jpg"), "jpg");
    // The value lands in a 1_00 folder beside the given 2_00 path, not in 2_00. setFile creates
    // that folder and logs it, removes the old settings file, and removes the picture in the old
    // cache folder.
    EXPECT_EQ(Call("setFile",
                  {rt.Str(Path("cred.xml").c_str()), rt.Str(Path("2_00/pref.xml").c_str()),
                      rt.Str(Path("old/pref.xml").c_str()), rt.Str(Path("oldcache").c_str())}),
        "true");
    EXPECT_EQ(Value(Path("1_00/pref.xml"), "AuthToken", true), "token-1");
    EXPECT_FALSE(Exists(Path("old/pref.xml")));
    EXPECT_FALSE(Exists(Path("oldcache/RK1175.jpg")));
    EXPECT_TRUE(Logged("RKCfgLibAE::setFile Successfully create USSettingsFile folder(" + Path("1_00/") + ")."));

    // The old file is the new location already: nothing but the upgrade check.
    Write(Path("1_00/keep.xml"), "k", "v");
    EXPECT_EQ(Call("setFile",
                  {rt.Str(Path("cred.xml").c_str()), rt.Str(Path("2_00/keep.xml").c_str()),
                      rt.Str(Path("1_00/keep.xml").c_str()), rt.Str(Path("oldcache").c_str())}),
        "true");
    EXPECT_EQ(Value(Path("1_00/keep.xml"), "k"), "v");
}

// The old settings file, holding the token and the device identifier, goes only once its content
// is in place at the new location. What stands there and is no settings file (a FIFO, a folder, a
// device) stays, the copy onto it fails and the old file stays; a link there to the old file
// itself leaves it where it is; a dangling link is replaced by the copy, never followed.
TEST_F(CfgTest, AnOldSettingsFileGoesOnlyOnceItsContentIsInPlace)
{
    Runtime& rt = Runtime::Get();
    enum Outcome { kCopyFails, kInPlace, kMoved };
    const struct {
        const char* kind;
        std::function<void(const std::string& at, const std::string& old)> make;
        Outcome outcome;
    } cases[] = {
        {"a FIFO", [](const std::string& at, const std::string&) { ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); },
            kCopyFails},
        {"a folder",
            [](const std::string& at, const std::string&) {
                ASSERT_EQ(mkdir(at.c_str(), 0755), 0);
                testkit::WriteFile(at + "/keep", "x");
            },
            kCopyFails},
        {"a device, through a link",
            [](const std::string& at, const std::string&) { ASSERT_EQ(symlink("/dev/null", at.c_str()), 0); },
            kCopyFails},
        {"a link to the old file itself",
            [](const std::string& at, const std::string& old) { ASSERT_EQ(symlink(old.c_str(), at.c_str()), 0); },
            kInPlace},
        {"a dangling link",
            [](const std::string& at, const std::string&) {
                ASSERT_EQ(symlink((at + ".pointed").c_str(), at.c_str()), 0);
            },
            kMoved},
    };
    int i = 0;
    for (const auto& c : cases) {
        // Each case gets its own folder so that what one case plants cannot affect the next.
        const std::string dir = Path("case" + std::to_string(i++));
        const std::string old = dir + "/old/pref.xml", at = dir + "/1_00/pref.xml";
        for (const char* folder : {"", "/old", "/1_00"})
            ASSERT_EQ(mkdir((dir + folder).c_str(), 0755), 0);
        Write(old, "AuthToken", "token-1", true);
        Write(old, "DestinationUniqueID", "device-1");
        c.make(at, old);
        // lstat records what stands at the new location without following a link, so the same
        // thing can be compared afterwards.
        struct stat before = {};
        ASSERT_EQ(lstat(at.c_str(), &before), 0);

        EXPECT_EQ(Call("setFile",
                      {rt.Str(Path("cred.xml").c_str()), rt.Str((dir + "/2_00/pref.xml").c_str()), rt.Str(old.c_str()),
                          rt.Str((dir + "/oldcache").c_str())}),
            "true")
            << c.kind;
        // After a move the settings must read from the new location. In every other outcome they
        // must still read from the old file, which must still exist.
        const std::string from = c.outcome == kMoved ? at : old;
        EXPECT_EQ(Value(from, "AuthToken", true), "token-1") << c.kind;
        EXPECT_EQ(Value(from, "DestinationUniqueID"), "device-1") << c.kind;
        EXPECT_EQ(Exists(old), c.outcome != kMoved) << c.kind;
        struct stat after = {};
        ASSERT_EQ(lstat(at.c_str(), &after), 0) << c.kind;
        if (c.outcome == kMoved) {
            // The dangling link is replaced by a regular file with exactly mode 0600. Nothing is
            // created at the path the link pointed to.
            EXPECT_TRUE(S_ISREG(after.st_mode)) << c.kind << ": the link is replaced";
            EXPECT_EQ(after.st_mode & 07777, 0600u) << c.kind;
            EXPECT_FALSE(Exists(at + ".pointed")) << c.kind << ": nothing made where the link pointed";
        } else {
            // Comparing the full st_mode checks both the file type and the permission bits of what
            // stood there.
            EXPECT_EQ(after.st_mode, before.st_mode) << c.kind << ": what stood there stays";
        }
        // The copy failure is logged in the copy-fails cases only. A link to the old file itself
        // and a dangling link leave no such line.
        EXPECT_EQ(
            Logged("RKCfgLibAE::setFile Failed to copy BCSettingsFile(" + old + ") to USSettingsFile(" + at + ")."),
            c.outcome == kCopyFails)
            << c.kind;
    }

    // Nor is a FIFO where the old file would be an old settings file: it stays as it is.
    ASSERT_EQ(mkfifo(Path("old.fifo").c_str(), 0600), 0);
    // A settings file already stands at the new location. After setFile, the old path must still
    // be a FIFO.
    Write(Path("1_00/pref.xml"), "k", "v");
    EXPECT_EQ(Call("setFile",
                  {rt.Str(Path("cred.xml").c_str()), rt.Str(Path("2_00/pref.xml").c_str()),
                      rt.Str(Path("old.fifo").c_str()), rt.Str(Path("oldcache").c_str())}),
        "true");
    struct stat fifo = {};
    EXPECT_TRUE(lstat(Path("old.fifo").c_str(), &fifo) == 0 && S_ISFIFO(fifo.st_mode));
}

// The old settings file goes only once settings read back at the new location: a settings file of
// its own there stays and counts; an empty, garbled or cut file there (an earlier write cut off,
// say) holds none and is replaced by the old file's copy. An old file that itself holds no settings
// goes nowhere, and what stands at the new location stays as it is.
TEST_F(CfgTest, AnOldSettingsFileGoesOnlyOnceSettingsReadBackAtTheNewLocation)
{
    Runtime& rt = Runtime::Get();
    const std::string scratch = Path("scratch.xml");
    // The scratch file gives the text of a real settings file holding token-2 and device-2, to
    // plant or cut in the cases below.
    Write(scratch, "AuthToken", "token-2", true);
    Write(scratch, "DestinationUniqueID", "device-2");
    const std::string other = testkit::ReadFile(scratch);
    const auto text = [&](const std::string& kind) {
        // The garbage literal holds a NUL byte, so its length of 15 must be given or the string
        // would end there. "cut" keeps the first half of the real text.
        return kind == "empty"  ? std::string()
            : kind == "garbage" ? std::string("\x1f\x8b\x08\0garbage<<<\xff", 15)
            : kind == "cut"     ? other.substr(0, other.size() / 2)
                                : other;  // "other settings"
    };
    enum Outcome { kMoved, kTheNewOnesStay, kBothStay };
    const struct {
        const char* old;  // "settings": the token and device identifier to move
        const char* at;   // nullptr: nothing there
        Outcome outcome;
    } cases[] = {
        {"settings", "empty", kMoved},
        {"settings", "garbage", kMoved},
        {"settings", "cut", kMoved},
        {"settings", "other settings", kTheNewOnesStay},
        {"settings", nullptr, kMoved},
        {"empty", nullptr, kBothStay},
        {"garbage", nullptr, kBothStay},
        {"cut", "garbage", kBothStay},
    };
    int i = 0;
    for (const auto& c : cases) {
        const std::string kind = std::string(c.old) + " onto " + (c.at ? c.at : "nothing");
        const std::string dir = Path("move" + std::to_string(i++));
        const std::string old = dir + "/old/pref.xml", at = dir + "/1_00/pref.xml";
        for (const char* folder : {"", "/old", "/1_00"})
            ASSERT_EQ(mkdir((dir + folder).c_str(), 0755), 0);
        // Only the "settings" kind is written through the client; the others are raw bytes.
        // oldBefore keeps the exact old content for the cases where it must stay.
        if (std::string(c.old) == "settings") {
            Write(old, "AuthToken", "token-1", true);
            Write(old, "DestinationUniqueID", "device-1");
        } else {
            testkit::WriteFile(old, text(c.old));
        }
        const std::string oldBefore = testkit::ReadFile(old);
        if (c.at)
            testkit::WriteFile(at, text(c.at));

        EXPECT_EQ(Call("setFile",
                      {rt.Str(Path("cred.xml").c_str()), rt.Str((dir + "/2_00/pref.xml").c_str()), rt.Str(old.c_str()),
                          rt.Str((dir + "/oldcache").c_str())}),
            "true")
            << kind;
        switch (c.outcome) {
        case kMoved:
            EXPECT_EQ(Value(at, "AuthToken", true), "token-1") << kind;
            EXPECT_EQ(Value(at, "DestinationUniqueID"), "device-1") << kind;
            EXPECT_FALSE(Exists(old)) << kind;
            break;
        // A readable settings file at the new location counts and keeps its own token and
        // identifier. The old file is still removed, even though its content is not copied.
        case kTheNewOnesStay:
            EXPECT_EQ(Value(at, "AuthToken", true), "token-2") << kind;
            EXPECT_EQ(Value(at, "DestinationUniqueID"), "device-2") << kind;
            EXPECT_FALSE(Exists(old)) << kind;
            break;
        // When the old file holds no readable settings, it stays byte for byte. The new location
        // stays absent, or keeps exactly what was planted there.
        case kBothStay:
            EXPECT_EQ(testkit::ReadFile(old), oldBefore) << kind;
            EXPECT_EQ(Exists(at), c.at != nullptr) << kind;
            if (c.at) {
                EXPECT_EQ(testkit::ReadFile(at), text(c.at)) << kind;
            }
            break;
        }
    }
}

TEST_F(CfgTest, ASettingsFileWithoutFolderMovesIntoTheCurrentFolder)
{
    Runtime& rt = Runtime::Get();
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    Write("old.xml", "Volume", "7");
    // Paths with no folder part are taken relative to the working folder. The settings must end up
    // in a regular pref.xml there, even though "nocache" does not exist.
    EXPECT_EQ(Call("setFile", {rt.Str("cred.xml"), rt.Str("pref.xml"), rt.Str("old.xml"), rt.Str("nocache")}), "true");
    EXPECT_EQ(Value("pref.xml", "Volume"), "7");
    struct stat st = {};
    EXPECT_TRUE(stat("pref.xml", &st) == 0 && S_ISREG(st.st_mode)) << "a file, not a folder named like it";
    ASSERT_EQ(chdir(cwd), 0);
}

TEST_F(CfgTest, WrongArgumentCountsAnswerTheFailureValue)
{
    Runtime& rt = Runtime::Get();
    const struct {
        const char* method;
        std::vector<ASValue*> args;
        const char* answer;
    } cases[] = {
        {"init", {}, "false"},
        {"setFile", {rt.Str("a")}, "false"},
        {"setFile", {rt.Str("a"), rt.Str("b"), rt.Str("c")}, "false"},
        {"read", {rt.Str("k")}, "\"\""},
        {"write", {rt.Str("k"), rt.Str("v")}, "false"},
        {"selectEnv", {}, "false"},
        {"clearEnv", {rt.Int(1), rt.Int(2)}, "false"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Call(c.method, c.args), c.answer) << c.method;
}

}  // namespace
