// The store object's asynchronous convention, the hand-off of results to "onComplete", "init",
// "clone" and the object's end while a request runs: through the stand-in runtime with the real
// service client against the loopback HTTPS scripted peer.
#include <algorithm>
#include <thread>

#include "StoreTestSupport.h"

namespace {

using namespace storetest;

// Registers the scripted loopback peer as a global gtest environment. Keeping the returned pointer
// in a namespace-scope constant makes the registration happen during static initialization, before
// any test runs.
const ::testing::Environment* const kPeer = ::testing::AddGlobalTestEnvironment(ServicePeer());

// Each row names a refusal and, where several checks apply, which one wins. The -4 for "init on an
// initialized object, bad argument", the -1 for "request before init, bad argument" and the -2 for
// "pending before a bad argument" show that the state checks come before argument validation (-3).
TEST_F(StoreTest, TheConventionsChecksInOrderLeaveTheCallbackAlone)
{
    Runtime& rt = Runtime::Get();
    // Both objects get a full, delivered init first. Only pendingRequest then gets a request left
    // in flight.
    ASObject* initialized = New();
    ASSERT_EQ(Init(initialized), "onComplete(0,true)");
    ASObject* pendingRequest = New();
    ASSERT_EQ(Init(pendingRequest), "onComplete(0,true)");
    // From here on nothing is delivered: the runtime is not run.
    rktest::Reply slow = Answer("getNavigation", Genres());
    // The 300 ms delay holds the answer back, so pendingRequest's worker is still busy while the
    // case table runs.
    slow.delayMs = 300;
    Service().Enqueue(slow);
    // "0" means accepted. From here pendingRequest has a pending request, which the table expects
    // to answer -2 for any further call.
    ASSERT_EQ(Call(pendingRequest, "getNavigation", {Args(rt.NewCallback())}), "0");
    ASObject* pendingInit = New();
    // pendingInit's init is accepted but never delivered. This gives the "init while init is
    // pending" row its -2.
    ASSERT_EQ(Call(pendingInit, "init", {Args(rt.NewCallback(), rt.NewObject(InitProperties()))}), "0");

    // A callback killed before it is ever passed, so that a dead callback can be checked as a bad
    // argument (-3).
    ASObject* dead = rt.NewCallback();
    rt.Kill(dead);
    // Turns on every log category so that the init refusals' error lines can be counted at the
    // end.
    rklogstandin::ActivateAll(true);
    // One callback and one request object are shared by every row. Each row must leave the
    // callback with zero references and no calls, so a refusal that kept or called it shows up in
    // the row where it happened.
    ASObject* callback = rt.NewCallback();
    ASObject* request = rt.NewObject(InitProperties());
    const struct {
        const char* name;
        ASObject* object;
        const char* method;
        std::vector<ASValue*> args;
        const char* answer;
    } cases[] = {
        {"init on an initialized object", initialized, "init", {Args(callback, request)}, "-4"},
        {"init on an initialized object, bad argument", initialized, "init", {rt.Int(1)}, "-4"},
        {"init while init is pending", pendingInit, "init", {Args(callback, request)}, "-2"},
        {"request before init", ws_, "getNavigation", {Args(callback)}, "-1"},
        {"request before init, bad argument", ws_, "getNavigation", {}, "-1"},
        {"request while a request is pending", pendingRequest, "updateLocalCache", {Args(callback, request)}, "-2"},
        {"pending before a bad argument", pendingRequest, "getNavigation", {}, "-2"},
        {"no argument", ws_, "init", {}, "-3"},
        {"two arguments", ws_, "init", {Args(callback, request), Args(callback, request)}, "-3"},
        {"not an Array", ws_, "init", {rt.Obj(request)}, "-3"},
        {"an integer", ws_, "init", {rt.Int(3)}, "-3"},
        {"init with the callback only", ws_, "init", {Args(callback)}, "-3"},
        {"element 1 not an object", ws_, "init", {rt.Obj(rt.NewArray({rt.Obj(callback), rt.Int(2)}))}, "-3"},
        {"dead callback", ws_, "init", {Args(dead, request)}, "-3"},
        {"method without request given one", initialized, "getNavigation", {Args(callback, request)}, "-3"},
        {"method with request given none", initialized, "updateLocalCache", {Args(callback)}, "-3"},
    };
    for (const auto& c : cases) {
        // The row's name is streamed into each expectation so that a failure points at its row.
        EXPECT_EQ(Call(c.object, c.method, c.args), c.answer) << c.name;
        EXPECT_EQ(rt.RefCount(callback), 0) << c.name;
        EXPECT_TRUE(rt.Calls(callback).empty()) << c.name;
    }
    // No refused call started update processing, neither on ws_ (never initialized) nor on
    // initialized.
    EXPECT_FALSE(rt.UpdatesStarted(ws_));
    EXPECT_FALSE(rt.UpdatesStarted(initialized));
    // The texts logged under RK_WSAE with the argument 1. The count of 2 matches the two "init on
    // an initialized object" rows, the only init calls refused with -4.
    std::vector<std::string> errors = rklogstandin::TextsOf("RK_WSAE", 1);
    EXPECT_EQ(std::count(errors.begin(), errors.end(), "RKWSLibAE::init left since Already initialized!"), 2);
}

TEST_F(StoreTest, OnCompleteComesOnTheRuntimeThreadWithTheStatusUnchanged)
{
    Runtime& rt = Runtime::Get();
    rklogstandin::ActivateAll(true);
    std::thread::id calledOn;
    // The callback records the thread it runs on, to be compared with the test's own thread once
    // it has been called.
    ASObject* callback = rt.NewCallback([&](const rtstandin::RecordedCall&) {
        calledOn = std::this_thread::get_id();
        return nullptr;
    });
    ASSERT_EQ(Call(ws_, "init", {Args(callback, rt.NewObject(InitProperties()))}), "0");
    EXPECT_TRUE(rt.UpdatesStarted(ws_));
    // While the request runs, the object holds exactly one reference to the callback. After
    // delivery the count is back to 0.
    EXPECT_EQ(rt.RefCount(callback), 1) << "kept until delivery";
    // WaitForCalls gives false if the call does not come. ASSERT_TRUE then stops the test before
    // the checks on Received.
    ASSERT_TRUE(WaitForCalls(callback, 1));
    EXPECT_EQ(Received(callback), std::vector<std::string>{"onComplete(0,true)"});
    EXPECT_EQ(calledOn, std::this_thread::get_id());
    // Once onComplete has been delivered, update processing for ws_ is stopped again.
    EXPECT_FALSE(rt.UpdatesStarted(ws_));
    EXPECT_EQ(rt.RefCount(callback), 0);
    // back() takes the latest of the texts logged with the argument 4, so init's exit line is the
    // last thing logged under this tag.
    EXPECT_EQ(rklogstandin::TextsOf("RK_WSAE", 4).back(), "Exiting RKWSLibAE::init") << "the handler's own trace";

    // A failed set-up: the client's status as it is, false, and the object stays uninitialized.
    ASObject* other = New();
    // Init overrides the APIKey property with an empty string. It answers the description of the
    // delivered call, here status -1000 and false.
    EXPECT_EQ(Init(other, {{"APIKey", rt.Str("")}}), "onComplete(-1000,false)");
    // The later request answers -1, as before init, which shows the failed set-up left the object
    // uninitialized.
    EXPECT_EQ(Call(other, "getNavigation", {Args(rt.NewCallback())}), "-1");
    EXPECT_EQ(Init(other), "onComplete(0,true)") << "init may be called again";
}

TEST_F(StoreTest, ACatalogueRequestEndToEnd)
{
    ASSERT_EQ(Init(ws_), "onComplete(0,true)");
    rklogstandin::ActivateAll(true);
    // Counts the requests served so far, including init's own, so that the check below sees
    // exactly one more.
    const size_t before = Service().Requests().size();
    Service().Enqueue(Answer("getNavigation", Genres()));
    // Request sends the call, waits for delivery and answers its description. kGenresValue is the
    // value expected for the Genres() reply.
    EXPECT_EQ(Request(ws_, "getNavigation"), std::string("onComplete(0,") + kGenresValue + ")");
    std::vector<rktest::Request> requests = Service().Requests();
    ASSERT_EQ(requests.size(), before + 1);
    // The exact request line and User-Agent header that the peer received for this method.
    EXPECT_EQ(requests.back().requestLine, "POST /api/RealTimeBrowse.asmx HTTP/1.1");
    EXPECT_EQ(requests.back().Header("User-Agent"), "RKSDK: fw-7|2.1 RKMODEL:BD-1");
    std::vector<std::string> trace = rklogstandin::TextsOf("RK_WSAE", 4);
    // The client call's own trace line with its return value 0 must appear among the RK_WSAE texts
    // logged with the argument 4.
    EXPECT_NE(std::find(trace.begin(), trace.end(), "RKWSLib::getNavigation, ret:0"), trace.end());

    // A failure travels as the client's status, with the value of the record it left.
    Service().Enqueue(rktest::Reply::HttpError(404, "Not Found"));
    // The HTTP 404 reply arrives as status -4404 together with an empty Array.
    EXPECT_EQ(Request(ws_, "getNavigation"), "onComplete(-4404,[])");
}

// The object must no longer count the first request as pending while that request's onComplete
// runs. Otherwise the nested call would answer -2.
TEST_F(StoreTest, ARequestFromInsideOnCompleteIsAccepted)
{
    Runtime& rt = Runtime::Get();
    ASSERT_EQ(Init(ws_), "onComplete(0,true)");
    ASObject* second = rt.NewCallback();
    std::string answer;
    // first's handler makes the nested request and keeps its answer for the check after delivery.
    ASObject* first = rt.NewCallback([&](const rtstandin::RecordedCall&) {
        answer = Call(ws_, "getNavigation", {Args(second)});
        return nullptr;
    });
    // Two replies are queued in order. The genres reply goes to first, and the empty reply goes to
    // the nested request, which second receives as an empty Array.
    Service().Enqueue(Answer("getNavigation", Genres()));
    Service().Enqueue(Answer("getNavigation", ""));
    ASSERT_EQ(Call(ws_, "getNavigation", {Args(first)}), "0");
    ASSERT_TRUE(WaitForCalls(first, 1));
    EXPECT_EQ(answer, "0");
    ASSERT_TRUE(WaitForCalls(second, 1));
    EXPECT_EQ(Received(second), std::vector<std::string>{"onComplete(0,[])"});
}

TEST_F(StoreTest, DestroyingTheObjectWhileARequestRunsWaitsAndDeliversNothing)
{
    Runtime& rt = Runtime::Get();
    ASSERT_EQ(Init(ws_), "onComplete(0,true)");
    rklogstandin::ActivateAll(true);
    rktest::Reply slow = Answer("getNavigation", Genres());
    // The 300 ms delay keeps the answer back while ws_ is killed.
    slow.delayMs = 300;
    Service().Enqueue(slow);
    // The service's request count before the call, used as the base for the wait below.
    const size_t sent = Service().Requests().size();
    ASObject* callback = rt.NewCallback();
    ASSERT_EQ(Call(ws_, "getNavigation", {Args(callback)}), "0");
    // The object goes while the service holds the answer back.
    ASSERT_TRUE(Service().WaitForRequests(sent + 1));
    // After Kill, ws_ is erased from objects_, so the fixture's list no longer holds the killed
    // object.
    rt.Kill(ws_);
    objects_.erase(std::find(objects_.begin(), objects_.end(), ws_));
    // The worker's own line, written once its call returned (the service counts a connection as
    // served only after it has closed it, which may come later).
    std::vector<std::string> trace = rklogstandin::TextsOf("RK_WSAE", 4);
    // The worker's trace line is already there right after Kill returns, which shows that Kill
    // waited for the worker's call to finish.
    EXPECT_NE(std::find(trace.begin(), trace.end(), "RKWSLib::getNavigation, ret:0"), trace.end())
        << "the worker's request ended first";
    // One pump gives any queued delivery its chance to run. None may come, and the callback's
    // reference must be gone.
    rt.PumpOnce();
    EXPECT_TRUE(rt.Calls(callback).empty());
    EXPECT_EQ(rt.RefCount(callback), 0);
}

TEST_F(StoreTest, ACallbackThatDiedBeforeDeliveryGetsNothingAndTheObjectGoesOn)
{
    Runtime& rt = Runtime::Get();
    ASSERT_EQ(Init(ws_), "onComplete(0,true)");
    Service().Enqueue(Answer("getNavigation", Genres()));
    ASObject* callback = rt.NewCallback();
    ASSERT_EQ(Call(ws_, "getNavigation", {Args(callback)}), "0");
    // The callback dies after the request was accepted but before any pump could deliver the
    // result.
    rt.Kill(callback);
    // Pumps until update processing for ws_ has stopped, meaning the result was handled, with a
    // 10-second bound.
    ASSERT_TRUE(rt.PumpUntil([&] { return !rt.UpdatesStarted(ws_); }, std::chrono::seconds(10)));
    EXPECT_TRUE(rt.Calls(callback).empty());
    EXPECT_EQ(rt.RefCount(callback), 0) << "its reference was dropped";
    // The object still accepts and completes a new request after the dead callback was skipped.
    Service().Enqueue(Answer("getNavigation", Genres()));
    EXPECT_EQ(Request(ws_, "getNavigation"), std::string("onComplete(0,") + kGenresValue + ")");
}

TEST_F(StoreTest, CloneCopiesAnIdleInitializedObject)
{
    Runtime& rt = Runtime::Get();
    ASObject* source = New();
    ASObject* uninitialized = New();
    ASSERT_EQ(Init(source), "onComplete(0,true)");
    const struct {
        const char* name;
        std::vector<ASValue*> args;
        const char* answer;
    } refused[] = {
        {"no argument", {}, "-3"},
        {"two arguments", {rt.Obj(source), rt.Obj(source)}, "-3"},
        {"an integer", {rt.Int(1)}, "-3"},
        {"itself", {rt.Obj(ws_)}, "-3"},
        {"an uninitialized object", {rt.Obj(uninitialized)}, "-3"},
        {"a plain object", {rt.Obj(rt.NewObject())}, "-3"},
    };
    // Every wrong argument answers -3, including ws_ itself, an uninitialized source and a plain
    // object.
    for (const auto& c : refused)
        EXPECT_EQ(Call(ws_, "clone", c.args), c.answer) << c.name;

    // A source whose worker is running: its handle may be changing under the copy.
    rktest::Reply slow = Answer("getNavigation", Genres());
    // The 200 ms delay keeps source's worker running while the clone is attempted, which the clone
    // refuses with -2.
    slow.delayMs = 200;
    Service().Enqueue(slow);
    ASObject* callback = rt.NewCallback();
    ASSERT_EQ(Call(source, "getNavigation", {Args(callback)}), "0");
    EXPECT_EQ(Call(ws_, "clone", {rt.Obj(source)}), "-2");
    // Waiting for delivery leaves source idle for the clone that follows.
    ASSERT_TRUE(WaitForCalls(callback, 1));

    // After a successful clone, ws_ counts as initialized. A second clone and an init both answer
    // -4, as they would on any initialized object.
    EXPECT_EQ(Call(ws_, "clone", {rt.Obj(source)}), "0");
    EXPECT_EQ(Call(ws_, "clone", {rt.Obj(source)}), "-4");
    EXPECT_EQ(Call(ws_, "init", {Args(rt.NewCallback(), rt.NewObject(InitProperties()))}), "-4");
    Service().Enqueue(Answer("getNavigation", Genres()));
    // The copy can make requests of its own.
    EXPECT_EQ(Request(ws_, "getNavigation"), std::string("onComplete(0,") + kGenresValue + ")");

    // This object's own init is still running.
    ASObject* pending = New();
    ASSERT_EQ(Call(pending, "init", {Args(rt.NewCallback(), rt.NewObject(InitProperties()))}), "0");
    // A busy target refuses with -2 even when the source is idle.
    EXPECT_EQ(Call(pending, "clone", {rt.Obj(source)}), "-2");
}

}  // namespace
