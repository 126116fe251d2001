// The service's test calls RK_WS_returnError and RK_WS_returnTimeout: which status an error answer
// and a late answer produce.
#include "ServiceCallTestSupport.h"
#include "stdsoap2.h"

namespace {

using calltest::Handle;
using calltest::HandleOptions;

struct TestCallCase {
    const char* operation;
    RK_WS_Status (*call)(RK_WS_Handle*, RK_WS_StandardResponse*);
};

const TestCallCase kCalls[] = {
    {"ReturnError", RK_WS_returnError},
    {"ReturnTimeout", RK_WS_returnTimeout},
};

// Both go to the streaming service, also on a handle whose account operations go to the download
// service, and a nonzero ResponseCode gives the generic failure with the answer in the record.
TEST(TestCalls, ErrorAnswerGoesIntoTheRecordAndGivesTheGenericFailure)
{
    HandleOptions options;
    options.accessType = RK_WS_ACCESS_DOWNLOAD;
    Handle handle(options);
    for (const TestCallCase& c : kCalls) {
        SCOPED_TRACE(c.operation);
        size_t before = calltest::RequestCount();
        calltest::Service().Enqueue(calltest::Answer(c.operation, calltest::Std(7)));
        calltest::StartLog();
        RK_WS_StandardResponse record;
        EXPECT_EQ(RK_WS_ERR_GENERIC, c.call(handle.get(), &record));
        EXPECT_EQ(RK_WS_TAG_STANDARD_RESPONSE, *record.typeTag);
        EXPECT_EQ(7, record.ResponseCode);
        EXPECT_STREQ("message 7", record.ResponseMessage);
        EXPECT_TRUE(calltest::CallLog().empty()) << "the test calls write no log line";
        ASSERT_EQ(before + 1, calltest::RequestCount());
        rktest::Request request = calltest::LastRequest();
        EXPECT_EQ(std::string("POST ") + calltest::kStreaming + " HTTP/1.1", request.requestLine);
        EXPECT_EQ(std::vector<std::string>{"RK1:" + std::string(c.operation)},
            soaptest::Children(request.body, "SOAP-ENV:Body"));
        RK_WS_release(&record);
    }
}

TEST(TestCalls, LateAnswerGivesTheEndOfFileStatus)
{
    Handle handle;
    handle.impl().StreamingContext().recv_timeout = -200000;  // 0.2 s instead of 88 s
    rktest::Reply late;
    late.silent = true;
    calltest::Service().Enqueue(late);
    RK_WS_StandardResponse record;
    EXPECT_EQ(RK_WS_ERR_EOF, RK_WS_returnTimeout(handle.get(), &record));
    EXPECT_EQ(RK_WS_TAG_STANDARD_RESPONSE, *record.typeTag);
    EXPECT_EQ(0, record.ResponseCode);
    RK_WS_release(&record);
}

TEST(TestCalls, HandleWithoutInstanceIsRefused)
{
    RK_WS_Handle empty = {};
    for (const TestCallCase& c : kCalls) {
        RK_WS_StandardResponse record;
        EXPECT_EQ(RK_WS_ERR_INVALID_PARAMETER, c.call(&empty, &record));
        EXPECT_EQ(RK_WS_TAG_STANDARD_RESPONSE, *record.typeTag);
        RK_WS_release(&record);
    }
}

}  // namespace
