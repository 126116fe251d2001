// Allocations inside the calls, seen through this program's global operator new, which counts the
// bytes the calling thread asks for and can refuse its large requests (the peers' threads are left
// alone): an allocation failure
// never leaves a call as an exception, and a download into memory allocates in proportion to the
// image, not to its square.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "HandleTestSupport.h"
#include "RKLogAreas.h"
#include "ServiceCallTestSupport.h"

namespace {

thread_local size_t t_refuseAbove = 0;  // 0: refuse nothing
thread_local bool t_counting = false;
thread_local unsigned long long t_allocated = 0;

void* Allocate(size_t n)
{
    if (t_refuseAbove != 0 && n > t_refuseAbove)
        throw std::bad_alloc();
    if (t_counting)
        t_allocated += n;
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}

void* AllocateOrNull(size_t n) noexcept
{
    try {
        return Allocate(n);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

void* operator new(size_t n)
{
    return Allocate(n);
}
void* operator new[](size_t n)
{
    return Allocate(n);
}
void* operator new(size_t n, const std::nothrow_t&) noexcept
{
    return AllocateOrNull(n);
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept
{
    return AllocateOrNull(n);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept
{
    std::free(p);
}

namespace {

using namespace calltest;

rktest::ScriptedPeer* web = nullptr;  // the web host: box art

const ::testing::Environment* const kEnvironment = ::testing::AddGlobalTestEnvironment(rktest::WebHostPeer(&web));

// Refuses every allocation of this thread above `bytes` while it lives.
class RefuseAbove {
public:
    explicit RefuseAbove(size_t bytes) { t_refuseAbove = bytes; }
    ~RefuseAbove() { t_refuseAbove = 0; }
};

std::string TitlesPage(const std::string& titleName)
{
    return E("ResponseCode", "0") + E("GenreID", "3") + "<RK1:Titles><RK1:TitleListing>" + E("TitleID", "5") +
        E("TitleName", titleName) + "</RK1:TitleListing></RK1:Titles>";
}

TEST(Allocation, AFailedAllocationEndsTheCallWithAStatus)
{
    Handle handle;
    const RK_WS_PageInfo page = {1, 10};
    Service().Enqueue(Answer("getTitlesByNavigation", TitlesPage(std::string(512 * 1024, 't'))));
    RK_WS_TitlesResponse titles = {};
    {
        RefuseAbove refuse(256 * 1024);
        EXPECT_EQ(RK_WS_ERR_GENERIC, RK_WS_getTitles(handle.get(), 3, &page, 0, &titles));
    }
    ASSERT_NE(nullptr, titles.typeTag);
    EXPECT_EQ(RK_WS_TAG_TITLES_RESPONSE, *titles.typeTag);
    EXPECT_EQ(RK_WS_OK, RK_WS_release(&titles));

    // The handle goes on serving.
    Service().Enqueue(Answer("getTitlesByNavigation", TitlesPage("short")));
    ASSERT_EQ(RK_WS_OK, RK_WS_getTitles(handle.get(), 3, &page, 0, &titles));
    ASSERT_EQ(1u, titles.Titles.count);
    EXPECT_STREQ("short", titles.Titles.items[0].TitleName);
    RK_WS_release(&titles);
}

// The answer a call receives is copied for the trace (and masked) only while "soap_recv" is on.
TEST(Allocation, AnAnswerIsCopiedForTheTraceOnlyWhileItsAreaIsOn)
{
    Handle handle;
    const RK_WS_PageInfo page = {1, 10};
    const size_t padding = 1024 * 1024;
    const std::string answer = E("ResponseCode", "0") + std::string(padding, ' ') + E("GenreID", "3");
    uint32_t word0 = 0, word1 = 0;  // the trace goes nowhere
    ASSERT_EQ(0, RK_LogGetFileTarget("/dev/null", &word0, &word1, 0, 1));
    ASSERT_EQ(0, RK_LogSetTarget(word0, word1));
    unsigned long long allocated[2] = {};
    for (bool on : {false, true}) {
        RKLogAreas::Switch(on ? 0x3F00 : 0);
        Service().Enqueue(Answer("getTitlesByNavigation", answer));
        RK_WS_TitlesResponse titles = {};
        t_allocated = 0;
        t_counting = true;
        EXPECT_EQ(RK_WS_OK, RK_WS_getTitles(handle.get(), 3, &page, 0, &titles));
        t_counting = false;
        RK_WS_release(&titles);
        allocated[on] = t_allocated;
    }
    RKLogAreas::Switch(0);
    rklogstandin::Reset();
    EXPECT_LT(allocated[0], padding / 2) << "bytes allocated with the trace areas off";
    EXPECT_GT(allocated[1], padding) << "bytes allocated with the trace areas on";
}

TEST(Allocation, ADownloadIntoMemoryAllocatesInProportionToTheImage)
{
    Handle handle;
    const size_t size = 4 * 1024 * 1024;
    web->Enqueue(rktest::Reply::Raw(
        {"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(size) + "\r\n\r\n" + std::string(size, 'j')}));
    RK_WS_Image image = {};
    t_allocated = 0;
    t_counting = true;
    const RK_WS_Status status = RK_WS_getBoxArtImageData(handle.get(), 1, "ABC", &image);
    t_counting = false;
    ASSERT_EQ(RK_WS_OK, status);
    EXPECT_EQ(size, image.size);
    EXPECT_LT(t_allocated, 4ull * size) << "bytes allocated for a " << size << "-byte image";
    RK_WS_release(&image);
}

}  // namespace
