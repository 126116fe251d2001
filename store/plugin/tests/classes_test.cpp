// The three registered classes: method tables, instances and the answers of their handlers.
#include <algorithm>

#include "PluginFixture.h"

namespace {

using ae::stagecraft::ASExtensionClass;
using ae::stagecraft::ASObject;
using ae::stagecraft::ASValue;
using rtstandin::Runtime;

// Expected method table of RKWSLib in registration order. The test compares it with EXPECT_EQ on
// whole vectors, so both the order and the count of 59 must match the registered table exactly.
const std::vector<std::string> kWSLibMethods = {"init", "clone", "idle", "getNavigation", "getTitles",
    "getTitleListing", "searchForTitle", "getRecommendedTitles", "translateSkuID", "getTvEpisodeListing",
    "getTvEpisodeListByTitleID", "getAllTvEpisodeListings", "authorizeDevice", "deactivateDevice", "checkAuthToken",
    "getBoxArtImage", "getMyVideos", "getWishlistItems", "addItemToWishlist", "removeItemFromWishlist",
    "removeAllItemsFromWishlist", "checkTitleInWishlist", "checkTitlesInWishlist", "doPurchaseSavedBilling",
    "checkForPurchasedTitle", "checkForPurchasedSku", "checkAdultVerificationEnabled", "checkAdultVerificationPin",
    "assignGiftCertificateToUser", "checkRentalExpiration", "getStreamingAssetLocation",
    "getStreamingBonusAssetLocation", "loadLastStreamingAssetLocation", "manageStreamingInstanceStatus",
    "getTHXMediaDirector", "getTHXMediaDirectorBonusAsset", "getEmailAddress", "getBillingInfo",
    "getPrePaidCardBalance", "getConfig", "getSettingsPageInfo", "getCountryID", "getFileType", "updateLocalCache",
    "checkBandwidth", "calcOrderTax", "quitFlash", "getLocalIPAddr", "getSysInfo", "setAudioDefaultProperty",
    "getAudioDefaultProperty", "getUserAgent", "setLogAreaIDsAndTargetConfig", "fileExist", "getAvailableEnvLists",
    "clearLocalCache", "getDeviceEnv", "checkRKSWFmd5sum", "trace"};
// The only RKWSLib methods expected as kStaticFunction; every other name in kWSLibMethods must be
// kMemberFunction. The asynchronous-method test also skips these names.
const std::vector<std::string> kWSLibStatic = {
    "setLogAreaIDsAndTargetConfig", "fileExist", "clearLocalCache", "checkRKSWFmd5sum", "trace"};
// RKCfgLib has no static list, so all six methods are expected as member functions.
const std::vector<std::string> kCfgLibMethods = {"init", "setFile", "read", "write", "selectEnv", "clearEnv"};
// The order matters twice: for the registration table, and for the call sequence the player
// library recorder must show in PlayerClassIsBoundToThePlayerLibrary.
const std::vector<std::string> kPlayerMethods = {"Initialize", "Shutdown", "GetVersion", "CreatePlayer",
    "ReleasePlayer", "Play", "Pause", "Stop", "GetPlaybackTime", "GetPlaybackState", "GetDuration",
    "GetCurrentBandwidth", "RegisterEventHandler", "THX_ProcessContentDescriptors", "THX_IsSupportedOnDevice",
    "getSupported3DFormats", "getConfigured3DFormat", "set3DMode", "SetLogAreaIDsConfig"};
const std::vector<std::string> kPlayerStatic = {
    "THX_ProcessContentDescriptors", "THX_IsSupportedOnDevice", "getSupported3DFormats", "SetLogAreaIDsConfig"};

// Linear search over the short name lists; used both to classify static methods and to skip them.
bool Contains(const std::vector<std::string>& list, const std::string& name)
{
    return std::find(list.begin(), list.end(), name) != list.end();
}

// The three classes must appear in the fixed order RKWSLib, RKCfgLib, RKPlayerLibAE, and none of
// them may declare that it fires events.
TEST_F(PluginTest, RegistrationOrderMethodTablesAndTypes)
{
    InitWithWindow();
    const struct {
        const char* className;
        const std::vector<std::string>* methods;
        const std::vector<std::string>* statics;
        // The count is kept apart from the table so that a size mismatch stops the case with
        // ASSERT before the loop indexes types[m] by the methods' positions.
        size_t count;
    } expected[] = {{"com.bryll.RKWSLib", &kWSLibMethods, &kWSLibStatic, 59},
        {"com.bryll.RKCfgLib", &kCfgLibMethods, nullptr, 6},
        {"com.bryll.RKPlayerLibAE", &kPlayerMethods, &kPlayerStatic, 19}};
    // A copy of the runtime's registration records, compared by index against the expected array.
    std::vector<rtstandin::Registration> regs = Runtime::Get().Registrations();
    ASSERT_EQ(regs.size(), 3u);
    for (size_t c = 0; c < 3; ++c) {
        SCOPED_TRACE(expected[c].className);
        EXPECT_EQ(regs[c].className, expected[c].className);
        EXPECT_FALSE(regs[c].firesEvents);
        ASSERT_EQ(regs[c].methods.size(), expected[c].count);
        EXPECT_EQ(regs[c].methods, *expected[c].methods);
        for (size_t m = 0; m < regs[c].methods.size(); ++m) {
            // A null statics pointer makes every method a member function. For example, "trace" in
            // RKWSLib is found in kWSLibStatic and must be kStaticFunction, while "init" must be
            // kMemberFunction.
            bool isStatic = expected[c].statics != nullptr && Contains(*expected[c].statics, regs[c].methods[m]);
            EXPECT_EQ(
                regs[c].types[m], isStatic ? ASExtensionClass::kStaticFunction : ASExtensionClass::kMemberFunction)
                << regs[c].methods[m];
        }
    }
}

// Construction must take blocks from the runtime's allocator, and killing both instances must
// return LiveBlocks to the exact baseline. Only the RKWSLib constructor and destructor lines are
// checked in the RK_WSAE area.
TEST_F(PluginTest, StoreInstancesUseTheHostAllocatorAndTraceTheirLife)
{
    ae::stagecraft::StageWindow* window = InitWithWindow();
    // Areas are switched on before construction so that the constructor's entry and exit lines are
    // recorded.
    rklogstandin::ActivateAll(true);
    size_t before = Runtime::Get().LiveBlocks();
    ASObject* ws = Runtime::Get().Construct(window, "com.bryll.RKWSLib");
    ASObject* cfg = Runtime::Get().Construct(window, "com.bryll.RKCfgLib");
    ASSERT_NE(ws, nullptr);
    ASSERT_NE(cfg, nullptr);
    EXPECT_GT(Runtime::Get().LiveBlocks(), before);
    Runtime::Get().Kill(ws);
    Runtime::Get().Kill(cfg);
    EXPECT_EQ(Runtime::Get().LiveBlocks(), before);
    std::vector<std::string> texts;
    // Exactly four lines are expected at level 4, so the RKCfgLib instance must write nothing to
    // RK_WSAE.
    for (const rklogstandin::Line& l : rklogstandin::LinesOf("RK_WSAE")) {
        EXPECT_EQ(l.level, 4);
        texts.push_back(l.text);
    }
    EXPECT_EQ(texts,
        (std::vector<std::string>{"Entering RKWSLibAE::RKWSLibAE", "Exiting RKWSLibAE::RKWSLibAE",
            "Entering RKWSLibAE::~RKWSLibAE", "Exiting RKWSLibAE::~RKWSLibAE"}));
    EXPECT_TRUE(Runtime::Get().Violations().empty());
}

// Every player method is forwarded to the player library. GetVersion is scripted to answer 42, so
// a forwarded call shows up as 42, while every other method answers 0.
TEST_F(PluginTest, PlayerClassIsBoundToThePlayerLibrary)
{
    ae::stagecraft::StageWindow* window = InitWithWindow();
    ASObject* player = Runtime::Get().Construct(window, "com.bryll.RKPlayerLibAE");
    ASSERT_NE(player, nullptr);
    // The script must be in place before the calls, or GetVersion would answer 0 like the rest.
    playerlibstandin::Recorder().Script("GetVersion", 42);
    for (const std::string& method : kPlayerMethods) {
        ASValue* answer = Runtime::Get().Call(player, method.c_str());
        ASSERT_NE(answer, nullptr) << method;
        EXPECT_EQ(answer->ReadInt(), method == "GetVersion" ? 42 : 0) << method;
    }
    Runtime::Get().Kill(player);
    // The recorder must see the construction first, then one call per method in table order, then
    // the destruction caused by Kill.
    std::vector<std::string> expected = {"ConstructInstance"};
    expected.insert(expected.end(), kPlayerMethods.begin(), kPlayerMethods.end());
    expected.push_back("DestructInstance");
    EXPECT_EQ(playerlibstandin::Recorder().Calls(), expected);
}

// Each test gets a fresh, uninitialized RKWSLib instance. The log is cleared after construction,
// so LinesOf shows only what the method under test wrote.
class WSLibTest : public PluginTest {
protected:
    void SetUp() override
    {
        PluginTest::SetUp();
        window_ = InitWithWindow();
        ws_ = Runtime::Get().Construct(window_, "com.bryll.RKWSLib");
        ASSERT_NE(ws_, nullptr);
        // Activating and then clearing drops the constructor's lines; the trace test below relies
        // on seeing exactly two lines.
        rklogstandin::ActivateAll(true);
        rklogstandin::ClearLines();
    }
    // Returns the runtime's text form of the answer, for example "-1", "\"\"" or "false".
    std::string Answer(const char* method, const std::vector<ASValue*>& args = {})
    {
        return Runtime::Describe(Runtime::Get().Call(ws_, method, args));
    }
    // The argument of an asynchronous method: an Array of the callback and, optionally, a request.
    ASValue* Request(bool withRequest)
    {
        // The callback object is always element 0. The optional request object becomes element 1.
        std::vector<ASValue*> elements = {Runtime::Get().Obj(Runtime::Get().NewCallback())};
        if (withRequest)
            elements.push_back(Runtime::Get().Obj(Runtime::Get().NewObject()));
        return Runtime::Get().Obj(Runtime::Get().NewArray(elements));
    }
    ae::stagecraft::StageWindow* window_ = nullptr;
    ASObject* ws_ = nullptr;
};

// Every name not excluded here is treated as asynchronous. Before init, each one must answer -1
// whether or not a request object follows the callback.
TEST_F(WSLibTest, AsynchronousMethodsOnAnUninitializedObjectAnswerMinusOne)
{
    for (const std::string& method : kWSLibMethods) {
        if (method == "init" || method == "clone" || method == "idle" || method == "quitFlash" ||
            method == "getSysInfo" || method == "getUserAgent" || method == "getAvailableEnvLists" ||
            method == "getDeviceEnv" || Contains(kWSLibStatic, method))
            continue;
        EXPECT_EQ(Answer(method.c_str(), {Request(false)}), "-1") << method;
        EXPECT_EQ(Answer(method.c_str(), {Request(true)}), "-1") << method;
    }
}

// init answers 0 at once and starts updates. Its result arrives later as a single onComplete call
// on the callback: with an empty request the status is -1000 with false, and the object stays
// uninitialized.
TEST_F(WSLibTest, InitRunsTheServiceClientsSetUpOnAWorker)
{
    // An empty request: the client refuses the set-up, and the status reaches the callback as it is.
    Runtime& rt = Runtime::Get();
    ASObject* callback = rt.NewCallback();
    ASValue* args = rt.Obj(rt.NewArray({rt.Obj(callback), rt.Obj(rt.NewObject())}));
    EXPECT_EQ(Answer("init", {args}), "0");
    EXPECT_TRUE(rt.UpdatesStarted(ws_));
    // Pumping delivers the worker's result on the runtime side; the wait is capped at 10 seconds.
    ASSERT_TRUE(rt.PumpUntil([&] { return !rt.Calls(callback).empty(); }, std::chrono::seconds(10)));
    ASSERT_EQ(rt.Calls(callback).size(), 1u);
    EXPECT_EQ(rt.Calls(callback)[0].method, "onComplete");
    EXPECT_EQ(rt.Calls(callback)[0].described, (std::vector<std::string>{"-1000", "false"}));
    EXPECT_EQ(Answer("getNavigation", {Request(false)}), "-1") << "init did not initialize the object";
    EXPECT_TRUE(rt.Violations().empty());
}

// Even an uninitialized getTitles, which answers -1, writes exactly one entry line and one exit
// line.
TEST_F(WSLibTest, AsynchronousMethodsAreBracketedByTraceLines)
{
    Answer("getTitles", {Request(true)});
    std::vector<std::string> texts;
    for (const rklogstandin::Line& l : rklogstandin::LinesOf("RK_WSAE"))
        texts.push_back(l.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Entering RKWSLibAE::getTitles", "Exiting RKWSLibAE::getTitles"}));
}

// Failure values before init: empty strings, -5, false or -3. clone answers -3 for every argument
// shape, including itself and a second RKWSLib instance (other).
TEST_F(WSLibTest, SynchronousMethodsAnswerTheirFailureValuesUntilInit)
{
    Runtime& rt = Runtime::Get();
    ASObject* other = rt.Construct(window_, "com.bryll.RKWSLib");
    const struct {
        const char* method;
        std::vector<ASValue*> args;
        const char* answer;
    } cases[] = {
        {"getUserAgent", {}, "\"\""},
        {"getDeviceEnv", {}, "-5"},
        {"getAvailableEnvLists", {}, "-5"},
        {"getSysInfo", {}, "\"\""},
        {"getSysInfo", {rt.Int(0)}, "\"\""},
        {"getSysInfo", {rt.Int(7)}, "\"\""},
        {"fileExist", {}, "false"},
        {"fileExist", {rt.Str("/nonexistent/store/file")}, "false"},
        {"clearLocalCache", {rt.Str("")}, "false"},
        {"clearLocalCache", {rt.Str("a"), rt.Str("b")}, "false"},
        {"checkRKSWFmd5sum", {}, "\"\""},
        {"checkRKSWFmd5sum", {rt.Str("/nonexistent/x.swf")}, "\"\""},
        {"clone", {}, "-3"},
        {"clone", {rt.Int(1)}, "-3"},
        {"clone", {rt.Obj(ws_)}, "-3"},
        {"clone", {rt.Obj(other)}, "-3"},
        {"clone", {rt.Obj(rt.NewObject())}, "-3"},
    };
    // The argument count is printed so that the two getSysInfo or clone cases that fail can be
    // told apart.
    for (const auto& c : cases)
        EXPECT_EQ(Answer(c.method, c.args), c.answer) << c.method << " " << c.args.size();
}

// idle answers 0 and starts updates. After one pump, quitFlash answers 0, stops the updates and
// terminates the window exactly once.
TEST_F(WSLibTest, IdleStartsUpdatesAndQuitFlashEndsTheWindow)
{
    EXPECT_EQ(Answer("idle"), "0");
    EXPECT_TRUE(Runtime::Get().UpdatesStarted(ws_));
    Runtime::Get().PumpOnce();
    EXPECT_EQ(Answer("quitFlash"), "0");
    EXPECT_FALSE(Runtime::Get().UpdatesStarted(ws_));
    EXPECT_EQ(Runtime::Get().Terminations(window_), 1);
}

// RKCfgLib registers its log area lazily and, after a failure, tries again on the next call.
TEST_F(PluginTest, SettingsClassRetriesItsLogArea)
{
    Runtime& rt = Runtime::Get();
    ae::stagecraft::StageWindow* window = InitWithWindow();
    ASObject* cfg = rt.Construct(window, "com.bryll.RKCfgLib");
    ASSERT_NE(cfg, nullptr);

    // setFile is the first user of the class's log area: a failed registration is tried again.
    rklogstandin::ActivateAll(true);
    rklogstandin::FailRegistration("RK_WSCFGAE", 2);  // both lookups of the first call fail
    EXPECT_EQ(Runtime::Describe(rt.Call(cfg, "setFile", {rt.Str("a")})), "false");
    EXPECT_TRUE(rklogstandin::LinesOf("RK_WSCFGAE").empty()) << "lines of an unregistered area are dropped";
    // The second call registers the area, so its lines now appear. With one argument, setFile logs
    // INVALID_PARAMETER between its entry and exit lines and answers false.
    EXPECT_EQ(Runtime::Describe(rt.Call(cfg, "setFile", {rt.Str("a")})), "false");
    std::vector<std::string> texts;
    for (const rklogstandin::Line& l : rklogstandin::LinesOf("RK_WSCFGAE"))
        texts.push_back(l.text);
    EXPECT_EQ(texts,
        (std::vector<std::string>{"Entering RKCfgLibAE::setFile",
            "RKCfgLibAE::setFile Error:INVALID_PARAMETER, There should be two or four input parameters.",
            "Exiting RKCfgLibAE::setFile"}));
    // Two calls lead to one successful registration and no further one.
    EXPECT_EQ(rklogstandin::Registrations("RK_WSCFGAE"), 1) << "registered once, then remembered";
}

}  // namespace
