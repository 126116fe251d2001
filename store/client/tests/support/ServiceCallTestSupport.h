// End-to-end tests of the C API's service calls against the loopback HTTPS scripted peer.
//
// One scripted peer serves the whole test program: handles set up for environment 0 (staging API)
// reach it, handles for environment 1 (staging) reach a loopback port that refuses every
// connection. Each call is described by a CallCase (request it must send, answer to give it, what
// the record must hold, status, log line, cache use); the Expect* functions run one kind of check
// over a table of cases.
#ifndef RKWS_TESTS_SERVICE_CALL_TEST_SUPPORT_H
#define RKWS_TESTS_SERVICE_CALL_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "HandleTestSupport.h"
#include "RKLogStandin.h"
#include "ScriptedPeer.h"
#include "StoreAnswers.h"
#include "RKWSConfig.h"
#include "RecordTables.h"
#include "RK_Log.h"
#include "RK_WS.h"
#include "handle/RKHandleImpl.h"
#include "soap/RKSoapLog.h"
#include "XmlTestSupport.h"

namespace calltest {

const std::string kNs = rktest::ApiNamespace();
const char kCatalogue[] = "/api/RealTimeBrowse.asmx";
const char kStreaming[] = "/api/StreamAPI.asmx";
const char kDownload[] = "/api/DownloadAPI.asmx";
const int kTcpError = 28;  // the toolkit's error for a connection that could not be made

// ---- The scripted peer and the refusing peer -------------------------------------------------

// Started for all the tests of a program that includes this header.
inline rktest::ScriptedPeer* g_service = nullptr;
inline const ::testing::Environment* const kServicePeer =
    ::testing::AddGlobalTestEnvironment(new rktest::PeerEnvironment<rktest::ScriptedPeer>(&g_service, [] {
        setenv("RKWS_HOST_STAGING", ("127.0.0.1:" + std::to_string(rktest::RefusingPort())).c_str(), 1);
        return rktest::StartServicePeer(rktest::Options(), {"RKWS_HOST_STAGING_API"});
    }));

inline rktest::ScriptedPeer& Service()
{
    return *g_service;
}

inline size_t RequestCount()
{
    return Service().Requests().size();
}

inline rktest::Request LastRequest()
{
    std::vector<rktest::Request> requests = Service().Requests();
    return requests.empty() ? rktest::Request() : requests.back();
}

// ---- Answers ----------------------------------------------------------------------------------

using rktest::Answer;
using rktest::E;
using rktest::NoResult;
using rktest::ResponseElement;

// ResponseCode and ResponseMessage ("message <code>").
inline std::string Std(int code)
{
    return rktest::Std(code, "message " + std::to_string(code));
}

// One title (the members of RK1:TitleListing) and what it gives in a record with the title-listing
// members.
inline std::string TitleXml(int titleID)
{
    return recordtest::Xml(recordtest::TitleListingMembers<RK_WS_TitleListing>(titleID));
}

template <class Title> void ExpectTitle(const Title& t, int titleID)
{
    recordtest::Expect(recordtest::TitleListingMembers<Title>(titleID), t);
}

// ---- Handles ------------------------------------------------------------------------------------

struct HandleOptions {
    int env = RK_WS_ENV_STGAPI;  // 0 reaches the scripted peer, 1 the refusing peer
    int accessType = RK_WS_ACCESS_STREAM;
    int cacheType = 0;
    unsigned cacheData = 0;
    std::string cachePath;
};

class Handle {
public:
    explicit Handle(const HandleOptions& options = HandleOptions())
    {
        RK_WS_SetupParams p = rktest::ValidSetup();
        p.EnvNum = options.env;
        p.AccessType = options.accessType;
        p.CacheType = options.cacheType;
        p.CacheData = options.cacheData;
        p.CachePath = options.cachePath.empty() ? nullptr : options.cachePath.c_str();
        p.firmwareVersion = "fw-7";
        p.ApplicationRevision = "2.1";
        p.modelNumber = "BD-1";
        // A handle with a cache of catalogue answers asks for the catalogue's load time at set-up.
        const bool asksLoadTime = options.env == RK_WS_ENV_STGAPI && options.cacheType != 0 &&
            (options.cacheData & RK_WS_CACHE_DATA_METADATA) != 0;
        if (asksLoadTime)
            Service().Enqueue(Answer("getLastCacheLoadTimeUTC", "2011-01-01T00:00:00Z"));
        EXPECT_EQ(RK_WS_initialize(&m_Handle, &p), RK_WS_OK);
    }
    ~Handle() { RK_WS_release(&m_Handle); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    RK_WS_Handle* get() { return &m_Handle; }
    RK_WS_HandleImpl& impl() { return *m_Handle.instance; }

private:
    RK_WS_Handle m_Handle = {};
};

// ---- Log lines ----------------------------------------------------------------------------------

// Forgets what was logged and switches the area "soap_proxy" on.
inline void StartLog()
{
    RK_LogActivateArea(GetSoapProxyLogArea(), 1);
    rklogstandin::ClearLines();
}

// The lines the C API functions wrote into "soap_proxy" since StartLog (without the line end).
inline std::vector<std::string> CallLog()
{
    std::vector<std::string> lines;
    for (const rklogstandin::Line& line : rklogstandin::LinesOf("soap_proxy")) {
        if (line.text.compare(0, 6, "RK_WS_") != 0)
            continue;
        std::string text = line.text;
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        lines.push_back(text);
    }
    return lines;
}

// The expected log line of a call, from the toolkit error, the answer's response code and whether
// the answer held a result; null for a call that logs nothing.
using LogLineFn = std::function<std::string(int error, int code, bool answered)>;

inline LogLineFn RetAndCode(const std::string& function)
{
    return [function](int error, int code, bool) {
        return function + ", ret:" + std::to_string(error) + ",responseCode:" + std::to_string(code);
    };
}

inline LogLineFn Ret(const std::string& function)
{
    return [function](int error, int, bool) { return function + ", ret:" + std::to_string(error); };
}

// The line of a call that answers a flag: 1 when answered and set, else 0.
inline LogLineFn Result(const std::string& function)
{
    return [function](int, int, bool answered) { return function + ", result:" + (answered ? "1" : "0"); };
}

// ---- Records ------------------------------------------------------------------------------------

using TagFields = std::vector<std::pair<int* const*, int>>;

// The bytes of the record are zero, except the tag references listed.
template <class Record> bool ZeroBesides(const Record& r, const TagFields& tags)
{
    unsigned char bytes[sizeof(Record)];
    std::memcpy(bytes, &r, sizeof r);
    for (const auto& tag : tags)
        std::memset(
            bytes + (reinterpret_cast<const unsigned char*>(tag.first) - reinterpret_cast<const unsigned char*>(&r)), 0,
            sizeof(int*));
    for (unsigned char b : bytes) {
        if (b != 0)
            return false;
    }
    return true;
}

enum class Expect { Answer, Empty };

// Makes the call on a handle; with Expect::Answer checks the record against the answer given with
// the response code, with Expect::Empty checks that it is tagged and empty. Releases the record.
using CallFn = std::function<RK_WS_Status(RK_WS_Handle*, Expect, int code)>;

// A call that fills a record; tags(record) lists its tag references and the tag each must hold.
template <class Record>
CallFn RecordCall(std::function<TagFields(const Record&)> tags,
    std::function<RK_WS_Status(RK_WS_Handle*, Record*)> call, std::function<void(const Record&, int code)> check)
{
    return [=](RK_WS_Handle* handle, Expect expect, int code) {
        Record r;
        std::memset(static_cast<void*>(&r), 0, sizeof r);
        const RK_WS_Status status = call(handle, &r);
        const TagFields fields = tags(r);
        for (const auto& field : fields) {
            EXPECT_NE(*field.first, nullptr);
            if (*field.first != nullptr) {
                EXPECT_EQ(**field.first, field.second);
            }
        }
        if (expect == Expect::Answer)
            check(r, code);
        else
            EXPECT_TRUE(ZeroBesides(r, fields)) << "record not empty";
        EXPECT_EQ(RK_WS_release(&r), RK_WS_OK);
        EXPECT_EQ(r.typeTag, nullptr);
        return status;
    };
}

// A call that answers one value; it must be reset (to false or 0) when nothing was answered.
template <class Value> CallFn ValueCall(std::function<RK_WS_Status(RK_WS_Handle*, Value*)> call, Value answered)
{
    return [=](RK_WS_Handle* handle, Expect expect, int) {
        Value value = answered;  // the call must overwrite it
        const RK_WS_Status status = call(handle, &value);
        EXPECT_EQ(value, expect == Expect::Answer ? answered : Value());
        return status;
    };
}

// ---- Cases --------------------------------------------------------------------------------------

struct Field {
    std::string name;
    std::string text;
};

struct CallCase {
    const char* function;
    const char* operation;                        // the SOAP operation sent
    const char* path;                             // endpoint path
    std::vector<Field> fields;                    // request children, in order, with their text
    std::function<std::string(int code)> result;  // content of the answer's result element
    CallFn call;
    RK_WS_Status statusOfCode3;       // status when the answer carries ResponseCode 3
    LogLineFn log;                    // null: the call writes no log line
    const char* cacheName = nullptr;  // service-table row the answer is cached under; null: not cached
    std::string cacheKey = "";
};

// A case in a test's failure and in the listing of the tests: its C function and, in brackets, the
// operation it sends (the listing of the call tables is read by call_tables_test.cpp).
inline void PrintTo(const CallCase& c, std::ostream* os)
{
    *os << c.function << " (" << c.operation << ")";
}

// The request as sent: endpoint, SOAP action, the service's device settings entry, one request
// element with the fields in order.
inline void ExpectRequest(const rktest::Request& request, const CallCase& c)
{
    const std::string element = "RK1:" + std::string(c.operation);
    EXPECT_EQ(request.requestLine, "POST " + std::string(c.path) + " HTTP/1.1");
    EXPECT_EQ(request.Header("SOAPAction"), "\"" + kNs + c.operation + "\"");
    EXPECT_EQ(soaptest::Children(request.body, "SOAP-ENV:Body"), std::vector<std::string>{element});
    const struct {
        const char* path;
        const char* settings;
    } services[] = {{kCatalogue, "RK1:DeviceSettings"}, {kStreaming, "RK1:StreamDeviceRequestSettings"},
        {kDownload, "RK1:DownloadDeviceRequestSettings"}};
    for (const auto& service : services)
        EXPECT_EQ(soaptest::StartTag(request.body, service.settings).empty(), std::string(c.path) != service.path)
            << service.settings;
    std::vector<std::string> names;
    for (const Field& f : c.fields)
        names.push_back(f.name);
    EXPECT_EQ(soaptest::Children(request.body, element), names);
    const size_t start = request.body.find(soaptest::StartTag(request.body, element));
    const std::string body = start == std::string::npos ? std::string() : request.body.substr(start);
    for (const Field& f : c.fields)
        EXPECT_EQ(soaptest::Text(body, f.name), f.text) << f.name;
}

// The service answers with the response code: request, record, status and log line.
inline void ExpectAnswered(RK_WS_Handle* handle, const CallCase& c, int code)
{
    SCOPED_TRACE(std::string(c.function) + " with response code " + std::to_string(code));
    Service().Enqueue(Answer(c.operation, c.result(code)));
    const size_t before = RequestCount();
    StartLog();
    const RK_WS_Status status = c.call(handle, Expect::Answer, code);
    EXPECT_EQ(status, code == 0 ? RK_WS_OK : c.statusOfCode3);
    ASSERT_EQ(RequestCount(), before + 1);
    ExpectRequest(LastRequest(), c);
    const std::vector<std::string> expected =
        c.log ? std::vector<std::string>{c.log(0, code, true)} : std::vector<std::string>{};
    EXPECT_EQ(CallLog(), expected);
}

// The call fails or gets nothing: the record stays tagged and empty.
inline void ExpectEmpty(
    RK_WS_Handle* handle, const CallCase& c, RK_WS_Status status, size_t requests, const std::vector<std::string>& log)
{
    const size_t before = RequestCount();
    StartLog();
    EXPECT_EQ(c.call(handle, Expect::Empty, 0), status);
    EXPECT_EQ(RequestCount(), before + requests);
    EXPECT_EQ(CallLog(), log);
}

inline HandleOptions WithAccess(int accessType)
{
    HandleOptions options;
    options.accessType = accessType;
    return options;
}

inline void ExpectAnswerWithoutResultLeavesTheRecordEmpty(const CallCase& c, int accessType)
{
    Handle handle(WithAccess(accessType));
    Service().Enqueue(NoResult(c.operation));
    ExpectEmpty(handle.get(), c, RK_WS_OK, 1,
        c.log ? std::vector<std::string>{c.log(0, 0, false)} : std::vector<std::string>{});
}

inline void ExpectNoInstanceGivesInvalidParameter(const CallCase& c)
{
    RK_WS_Handle empty = {};
    ExpectEmpty(&empty, c, RK_WS_ERR_INVALID_PARAMETER, 0, {});
    ExpectEmpty(nullptr, c, RK_WS_ERR_INVALID_PARAMETER, 0, {});
}

inline void ExpectRefusedConnectionGivesConnectError(const CallCase& c, int accessType)
{
    HandleOptions refusing = WithAccess(accessType);
    refusing.env = RK_WS_ENV_STG;
    Handle handle(refusing);
    ExpectEmpty(handle.get(), c, RK_WS_ERR_CONNECT, 0,
        c.log ? std::vector<std::string>{c.log(kTcpError, 0, false)} : std::vector<std::string>{});
}

// The call answered with the response code, on a handle with each access type.
inline void ExpectAnsweredOnEach(const CallCase& c, int code, const std::vector<int>& accessTypes)
{
    for (int accessType : accessTypes) {
        SCOPED_TRACE("access type " + std::to_string(accessType));
        Handle handle(WithAccess(accessType));
        ExpectAnswered(handle.get(), c, code);
    }
}

// A call's name among the tests: its C function without "RK_WS_".
inline std::string CaseName(const ::testing::TestParamInfo<CallCase>& info)
{
    const std::string function = info.param.function;
    return function.compare(0, 6, "RK_WS_") == 0 ? function.substr(6) : function;
}

// The checks every table of calls gets, each a test of every call of the table, named
// <suite>/<suite>Table.<check>/<call> (e.g. CatalogueCalls/CatalogueCallsTable.
// ResponseCodeOfTheAnswerMapsPerCall/getTitles): each call sends its request and fills its record
// (check eachCallTest, on handles with each of the access types given), the answer's response code,
// an answer without result and a refused connection (on handles with the first of them), and a
// handle without instance. The test program names the suite among its TABLES (flashapps_test), so
// that a table is one CTest entry. Every operation of the service has a case in a table
// (call_tables_test.cpp).
#define RKWS_CALL_TABLE_TESTS(suite, cases, eachCallTest, ...)                                                         \
    const std::vector<int> suite##AccessTypes = {__VA_ARGS__};                                                         \
    class suite##Table : public ::testing::TestWithParam<calltest::CallCase> {};                                       \
    TEST_P(suite##Table, eachCallTest)                                                                                 \
    {                                                                                                                  \
        calltest::ExpectAnsweredOnEach(GetParam(), 0, suite##AccessTypes);                                             \
    }                                                                                                                  \
    TEST_P(suite##Table, ResponseCodeOfTheAnswerMapsPerCall)                                                           \
    {                                                                                                                  \
        calltest::ExpectAnsweredOnEach(GetParam(), 3, {suite##AccessTypes[0]});                                        \
    }                                                                                                                  \
    TEST_P(suite##Table, AnswerWithoutResultGivesZeroAndAnEmptyRecord)                                                 \
    {                                                                                                                  \
        calltest::ExpectAnswerWithoutResultLeavesTheRecordEmpty(GetParam(), suite##AccessTypes[0]);                    \
    }                                                                                                                  \
    TEST_P(suite##Table, HandleWithoutInstanceGivesInvalidParameterWithoutRequest)                                     \
    {                                                                                                                  \
        calltest::ExpectNoInstanceGivesInvalidParameter(GetParam());                                                   \
    }                                                                                                                  \
    TEST_P(suite##Table, RefusedConnectionGivesConnectErrorAndAnEmptyRecord)                                           \
    {                                                                                                                  \
        calltest::ExpectRefusedConnectionGivesConnectError(GetParam(), suite##AccessTypes[0]);                         \
    }                                                                                                                  \
    INSTANTIATE_TEST_SUITE_P(suite, suite##Table, ::testing::ValuesIn(cases()), calltest::CaseName)

// A call with a missing or empty required argument.
struct RefusedCase {
    std::string what;
    std::function<RK_WS_Status(RK_WS_Handle*)> call;
};

// A refused call whose record must still carry its tag; the record is released.
template <class Record>
RefusedCase Refused(const std::string& what, int tag, std::function<RK_WS_Status(RK_WS_Handle*, Record*)> call)
{
    return {what, [=](RK_WS_Handle* handle) {
                Record r;
                std::memset(static_cast<void*>(&r), 0, sizeof r);
                const RK_WS_Status status = call(handle, &r);
                EXPECT_NE(r.typeTag, nullptr);
                if (r.typeTag != nullptr) {
                    EXPECT_EQ(*r.typeTag, tag);
                }
                EXPECT_EQ(RK_WS_release(&r), RK_WS_OK);
                return status;
            }};
}

// Each call gives -1000 before anything is sent or logged.
inline void ExpectRefusedBeforeAnyRequest(RK_WS_Handle* handle, const std::vector<RefusedCase>& cases)
{
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = RequestCount();
        StartLog();
        EXPECT_EQ(c.call(handle), RK_WS_ERR_INVALID_PARAMETER);
        EXPECT_EQ(RequestCount(), before);
        EXPECT_TRUE(CallLog().empty());
    }
}

}  // namespace calltest

#endif
