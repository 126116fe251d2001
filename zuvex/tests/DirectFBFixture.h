// One DirectFB per test process, drawing through the module on the stand-in GPU (linked into the
// test, so the module's dlopen of "libtarvik.so.1" finds it) over a memory file.
#ifndef ZUVEX_DIRECTFB_FIXTURE_H
#define ZUVEX_DIRECTFB_FIXTURE_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "DfbHost.h"
#include "TarvikStandin.h"

// A set-up that fails ends the program with a failure: GoogleTest would report every test as
// skipped, and CTest counts skipped tests as passed.
class DirectFBEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        memory_ = zuvexhost::MakeVideoMemory();
        Require(!memory_.empty(), "no memory file to stand for video memory");
        Require(zuvexhost::StartDirectFB("zuvex_test", {}, &dfb_) == DFB_OK, "DirectFB does not start");
    }
    void TearDown() override
    {
        if (dfb_ != nullptr)
            dfb_->Release(dfb_);
        dfb_ = nullptr;
        unlink(memory_.c_str());
    }

    static IDirectFB* Dfb() { return dfb_; }

private:
    static void Require(bool ok, const char* what)
    {
        if (ok)
            return;
        std::fprintf(stderr, "DirectFB test environment: %s\n", what);
        std::exit(1);
    }

    static inline IDirectFB* dfb_ = nullptr;
    std::string memory_;
};

#endif  // ZUVEX_DIRECTFB_FIXTURE_H
