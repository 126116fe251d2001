// One DirectFB per test process, drawing through the module on the stand-in GPU (linked into the
// test, so the module's dlopen of "libtarvik.so.1" finds it) over a memory file.
#ifndef ZUVEX_DIRECTFB_FIXTURE_H
#define ZUVEX_DIRECTFB_FIXTURE_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "DfbHost.h"
#include "TarvikStub.h"

class DirectFBEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        char name[] = "/tmp/zuvex-vram-XXXXXX";
        int fd = mkstemp(name);
        ASSERT_GE(fd, 0);
        close(fd);
        memory_ = name;
        ASSERT_TRUE(zuvexhost::PrepareVideoMemory(memory_));
        ASSERT_EQ(zuvexhost::StartDirectFB("zuvex_test", {}, &dfb_), DFB_OK);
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
    static inline IDirectFB* dfb_ = nullptr;
    std::string memory_;
};

#endif  // ZUVEX_DIRECTFB_FIXTURE_H
