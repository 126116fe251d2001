// The tables of calls against the service's own lists of operations (soap/RKServiceOperations.h):
// every operation has a case in a call table of the client's tests (the tables of the *_calls_test
// programs, as their listing of tests names each case's operation) and a call in the SOAP fuzz
// target's list (kCalls, fuzz/RKWSFuzz.cpp) that sends it.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "RKWSFuzz.h"
#include "soap/RKServiceOperations.h"

namespace {

std::vector<std::string> Operations()
{
    return {
#define RKWS_OPERATION(name) #name,
        RKWS_CATALOGUE_OPERATIONS(RKWS_OPERATION) RKWS_SHARED_ACCOUNT_OPERATIONS(RKWS_OPERATION)
            RKWS_STREAMING_ONLY_OPERATIONS(RKWS_OPERATION) RKWS_DOWNLOAD_ONLY_OPERATIONS(RKWS_OPERATION)
#undef RKWS_OPERATION
    };
}

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    std::istringstream in(text);
    for (std::string piece; std::getline(in, piece, separator);)
        pieces.push_back(piece);
    return pieces;
}

// The operations of the cases of the call tables, from the call test programs' listings of their
// tests: "  <check>/<call>  # GetParam() = RK_WS_<call> (<operation>)".
std::set<std::string> TableOperations()
{
    std::set<std::string> operations;
    for (const std::string& program : Split(CALL_TEST_PROGRAMS, ':')) {
        testkit::ChildOptions options;
        options.args = {"--gtest_list_tests"};
        const testkit::ChildRun run = testkit::RunChild(program, options, std::chrono::seconds(60));
        EXPECT_EQ(run.status, 0) << program << ": " << run.err;
        for (const std::string& line : Split(run.out, '\n')) {
            const size_t param = line.find("# GetParam() = ");
            const size_t open = line.rfind(" (");
            if (param != std::string::npos && open != std::string::npos && open > param && line.back() == ')')
                operations.insert(line.substr(open + 2, line.size() - open - 3));
        }
    }
    return operations;
}

// The operations the fuzz target's calls send, each call played on the target's handle without a
// network, every connection answered with a server error.
std::set<std::string> FuzzOperations()
{
    std::set<std::string> operations;
    rkwsfuzz::NoNetworkHandle handle(rkwsfuzz::Setup());
    const std::string error = "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n";
    for (size_t i = 0; i < rkwsfuzz::kCallCount; ++i) {
        handle.SetAnswers(error + rkwsfuzz::kAnswerSeparator + error + rkwsfuzz::kAnswerSeparator + error);
        rkwsfuzz::kCalls[i].run(handle.Get());
        const std::string sent = handle.Sent();
        const std::string header = "SOAPAction: \"";
        for (size_t at = sent.find(header); at != std::string::npos; at = sent.find(header, at + 1)) {
            const size_t end = sent.find('"', at + header.size());
            const size_t slash = sent.rfind('/', end);
            if (end != std::string::npos && slash != std::string::npos && slash > at)
                operations.insert(sent.substr(slash + 1, end - slash - 1));
        }
        handle.Forget();
    }
    return operations;
}

TEST(CallTables, EveryOperationHasACaseInACallTable)
{
    const std::set<std::string> cases = TableOperations();
    ASSERT_FALSE(cases.empty()) << "no case listed by " << CALL_TEST_PROGRAMS;
    for (const std::string& operation : Operations())
        EXPECT_EQ(cases.count(operation), 1u)
            << "the operation " << operation << " has no case in a call table (store/client/tests/*_calls_test.cpp)";
}

TEST(CallTables, EveryOperationHasACallInTheSoapFuzzTarget)
{
    const std::set<std::string> calls = FuzzOperations();
    ASSERT_FALSE(calls.empty()) << "the fuzz target's calls sent nothing";
    for (const std::string& operation : Operations())
        EXPECT_EQ(calls.count(operation), 1u)
            << "the operation " << operation << " is sent by no call of kCalls (fuzz/RKWSFuzz.cpp)";
}

}  // namespace
