// The ThreadSanitizer suppressions (cmake/tsan.supp) as the tests of the tsan preset run with them:
// a lock-order cycle of the project's own locks is reported, also on threads that DirectFB started
// (where every stack passes through DirectFB's thread code), and a cycle of DirectFB's own locks
// is not. A cycle of one of our locks with one of DirectFB's is not reported either: the limit that
// cmake/tsan.supp and the README state (ThreadSanitizer hides a report when any frame of any of its
// stacks matches a suppression, so it cannot tell such a cycle from DirectFB's own).
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "ChildProcess.h"

namespace {

struct Case {
    const char* mode;  // of lock_order_probe
    bool reported;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.mode;
}

class SuppressionsTest : public ::testing::TestWithParam<Case> {};

TEST_P(SuppressionsTest, ALockOrderCycleIsReportedUnlessOneOfItsLocksIsDirectFBs)
{
    testkit::ChildOptions options;
    options.args = {GetParam().mode};
    // As the preset runs the tests, but on to the end: each cycle is reported.
    options.env = {{"TSAN_OPTIONS", "second_deadlock_stack=1:suppressions=" TSAN_SUPPRESSIONS}};
    testkit::ChildRun run = testkit::RunChild(LOCK_ORDER_PROBE, options, std::chrono::seconds(60));
    ASSERT_FALSE(run.timedOut);
    bool reported = run.err.find("WARNING: ThreadSanitizer: lock-order-inversion") != std::string::npos;
    EXPECT_EQ(reported, GetParam().reported) << run.err;
    EXPECT_EQ(run.status, GetParam().reported ? 66 : 0) << run.err;  // ThreadSanitizer's exit code
    EXPECT_EQ(run.out, "done\n");
}

INSTANTIATE_TEST_SUITE_P(Cycles, SuppressionsTest,
    ::testing::Values(Case{"own", true}, Case{"directfb", false}, Case{"mixed", false}),
    [](const ::testing::TestParamInfo<Case>& p) { return std::string(p.param.mode); });

}  // namespace
