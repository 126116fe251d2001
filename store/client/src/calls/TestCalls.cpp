// The service's test calls (exported; nothing in the system calls them): the streaming service
// answers ReturnError with an error answer and ReturnTimeout late, so that a test can see which
// status each outcome produces. Both go to the streaming service whatever the access type, write no
// log line and map the toolkit error with the answer's ResponseCode and no table.
#include "calls/AccountCall.h"

using namespace rkcall;

namespace {

struct ReturnError : AnswerCall<ReturnError, Streaming::ReturnError, RK_WS_StandardResponse> {
    using AnswerCall::AnswerCall;
    static constexpr const char* kFunction = "RK_WS_returnError";
    static constexpr LogLine kLog = LogLine::None;
};

struct ReturnTimeout : AnswerCall<ReturnTimeout, Streaming::ReturnTimeout, RK_WS_StandardResponse> {
    using AnswerCall::AnswerCall;
    static constexpr const char* kFunction = "RK_WS_returnTimeout";
    static constexpr LogLine kLog = LogLine::None;
};

}  // namespace

RK_WS_Status RK_WS_returnError(RK_WS_Handle* handle, RK_WS_StandardResponse* result)
{
    return Run<ReturnError>(handle, result);
}

RK_WS_Status RK_WS_returnTimeout(RK_WS_Handle* handle, RK_WS_StandardResponse* result)
{
    return Run<ReturnTimeout>(handle, result);
}
