// Tests of the store class linked directly, on the stand-in runtime, with the real service client
// against the loopback HTTPS scripted peer: one service for the whole program, every service host
// pointed at it, and a fixture with a "com.bryll.RKWSLib" object on a stage window.
#ifndef REELIUM_STORE_TEST_SUPPORT_H
#define REELIUM_STORE_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "HandleTestSupport.h"
#include "RKLogStandin.h"
#include "ScriptedPeer.h"
#include "StoreAnswers.h"
#include "RKWSConfig.h"
#include "RKWSLibAE.h"
#include "RuntimeStandin.h"

namespace storetest {

using ae::stagecraft::ASObject;
using ae::stagecraft::ASValue;
using rtstandin::Runtime;

using rktest::Answer;
using rktest::E;

inline std::string Genres()
{
    return rktest::GenresXml({{1, "Drama", true, 0}, {2, "Noir", false, 1}});
}
const char kGenresValue[] =
    "[{ID:1,Name:\"Drama\",Visible:true,ParentID:0},{ID:2,Name:\"Noir\",Visible:false,ParentID:1}]";

// The scripted peer of a program whose tests talk to it, every service host pointed at it (read by
// the client once, at its first handle). The program starts it for all of its tests:
//   const auto* const kPeer = ::testing::AddGlobalTestEnvironment(storetest::ServicePeer());
inline rktest::ScriptedPeer* g_service = nullptr;

inline ::testing::Environment* ServicePeer()
{
    return rktest::ServicePeer(&g_service);
}

inline rktest::ScriptedPeer& Service()
{
    return *g_service;
}

// The properties of an "init" request that sets up a handle without asking the service anything
// (environment 0, stream access, no cache); extra ones are added or replace those of that name.
inline std::vector<std::pair<std::string, ASValue*>> InitProperties(
    const std::vector<std::pair<std::string, ASValue*>>& extra = {})
{
    Runtime& rt = Runtime::Get();
    std::vector<std::pair<std::string, ASValue*>> props = {{"APIKey", rt.Str("api-key")}, {"UserName", rt.Str("user")},
        {"Password", rt.Str("secret")}, {"DestinationTypeID", rt.Int(7)},
        {"DestinationUniqueID", rt.Str("00-11-22-33-44-55")}, {"EnvNum", rt.Int(0)}, {"AccessType", rt.Int(2)},
        {"CacheType", rt.Int(0)}, {"firmwareVersion", rt.Str("fw-7")}, {"ApplicationRevision", rt.Str("2.1")},
        {"modelNumber", rt.Str("BD-1")}};
    for (const auto& e : extra) {
        bool replaced = false;
        for (auto& p : props)
            if (p.first == e.first) {
                p.second = e.second;
                replaced = true;
            }
        if (!replaced)
            props.push_back(e);
    }
    return props;
}

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Runtime::Get().Reset();
        rklogstandin::Reset();
        window_ = Runtime::Get().NewWindow();
        window_->RegisterExtensionClass(RKWSLibAE::ClassInfo());
        ws_ = New();
    }

    void TearDown() override
    {
        for (ASObject* o : objects_)
            Runtime::Get().Kill(o);
        EXPECT_EQ(Runtime::Get().Violations(), std::vector<std::string>{});
        Runtime::Get().Reset();
        rklogstandin::Reset();
    }

    ASObject* New()
    {
        ASObject* o = Runtime::Get().Construct(window_, "com.bryll.RKWSLib");
        objects_.push_back(o);
        return o;
    }

    // [callback] or [callback, request]
    static ASValue* Args(ASObject* callback, ASObject* request = nullptr)
    {
        Runtime& rt = Runtime::Get();
        std::vector<ASValue*> elements = {rt.Obj(callback)};
        if (request != nullptr)
            elements.push_back(rt.Obj(request));
        return rt.Obj(rt.NewArray(elements));
    }

    static std::string Call(ASObject* object, const char* method, const std::vector<ASValue*>& args)
    {
        return Runtime::Describe(Runtime::Get().Call(object, method, args));
    }

    // Runs the runtime until the callback has received n calls.
    static bool WaitForCalls(ASObject* callback, size_t n, int ms = 10000)
    {
        return Runtime::Get().PumpUntil(
            [&] { return Runtime::Get().Calls(callback).size() >= n; }, std::chrono::milliseconds(ms));
    }

    // "onComplete(status, value)" as the callback received it, one text per call.
    static std::vector<std::string> Received(ASObject* callback)
    {
        std::vector<std::string> out;
        for (const rtstandin::RecordedCall& c : Runtime::Get().Calls(callback)) {
            std::string text = c.method + "(";
            for (size_t i = 0; i < c.described.size(); ++i)
                text += (i ? "," : "") + c.described[i];
            out.push_back(text + ")");
        }
        return out;
    }

    // "init" on object with the standard request; waits for and answers what onComplete received.
    std::string Init(ASObject* object, const std::vector<std::pair<std::string, ASValue*>>& extra = {})
    {
        ASObject* callback = Runtime::Get().NewCallback();
        EXPECT_EQ(Call(object, "init", {Args(callback, Runtime::Get().NewObject(InitProperties(extra)))}), "0");
        EXPECT_TRUE(WaitForCalls(callback, 1));
        std::vector<std::string> received = Received(callback);
        return received.empty() ? "" : received[0];
    }

    // A request of an asynchronous method; waits for onComplete and answers it.
    std::string Request(ASObject* object, const char* method, ASObject* request = nullptr)
    {
        ASObject* callback = Runtime::Get().NewCallback();
        EXPECT_EQ(Call(object, method, {Args(callback, request)}), "0") << method;
        EXPECT_TRUE(WaitForCalls(callback, 1)) << method;
        std::vector<std::string> received = Received(callback);
        return received.empty() ? "" : received[0];
    }

    ae::stagecraft::StageWindow* window_ = nullptr;
    ASObject* ws_ = nullptr;
    std::vector<ASObject*> objects_;
};

}  // namespace storetest

#endif  // REELIUM_STORE_TEST_SUPPORT_H
