// A hostile service on loopback: answers that are too large (compressed, in one value, in endless
// chunks or header lines) or that come too slowly. Each ends the call with its status within its
// time bound, and the client's memory stays bounded.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <functional>
#include <string>

#include "HandleTestSupport.h"
#include "ServiceCallTestSupport.h"
#include "base/RKLimits.h"

namespace {

using namespace calltest;

rktest::ScriptedPeer* web = nullptr;  // the web host: box art

const ::testing::Environment* const kEnvironment = ::testing::AddGlobalTestEnvironment(rktest::WebHostPeer(&web));

const uint64_t kMaxAnswer = 2 * 1024 * 1024;
const uint64_t kMaxValue = 256 * 1024;
// The deadline of the cases that test it; the cases of a size bound get a long one, so that only
// their bound can end them, also on a slow machine or under an emulator.
const int64_t kDeadlineMs = 500;
const int64_t kSizeCaseDeadlineMs = 60000;

const std::string kHead = "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nConnection: close\r\n";

// The envelope of a titles page up to the start of one title's name, and from its end on.
std::string PageStart()
{
    return rktest::Soap11(
        ResponseElement("getTitlesByNavigation",
            E("getTitlesByNavigationResult",
                E("ResponseCode", "0") + "<RK1:Titles><RK1:TitleListing>" + E("TitleID", "5") + "<RK1:TitleName>@")))
        .substr(0,
            rktest::Soap11(ResponseElement("getTitlesByNavigation",
                               E("getTitlesByNavigationResult",
                                   E("ResponseCode", "0") + "<RK1:Titles><RK1:TitleListing>" + E("TitleID", "5") +
                                       "<RK1:TitleName>@")))
                .find('@'));
}

// A titles page with one title; `between` stands between its elements.
std::string Page(const std::string& titleName, const std::string& between = "")
{
    return rktest::Soap11(ResponseElement("getTitlesByNavigation",
        E("getTitlesByNavigationResult",
            E("ResponseCode", "0") + "<RK1:Titles><RK1:TitleListing>" + E("TitleID", "5") + between +
                E("TitleName", titleName) + "</RK1:TitleListing></RK1:Titles>")));
}

rktest::Reply Raw(const std::string& bytes)
{
    rktest::Reply reply;
    reply.stream = [bytes](size_t i) { return i == 0 ? bytes : std::string(); };
    return reply;
}

rktest::Reply Endless(const std::string& start, const std::string& repeated, int intervalMs = 0)
{
    rktest::Reply reply;
    reply.stream = [start, repeated](size_t i) { return i == 0 ? start : repeated; };
    reply.intervalMs = intervalMs;
    return reply;
}

// The bytes one by one, intervalMs apart, to the last: the peer never gives up first.
rktest::Reply Drip(const std::string& bytes, int intervalMs)
{
    rktest::Reply reply;
    reply.stream = [bytes](size_t i) { return i < bytes.size() ? bytes.substr(i, 1) : std::string(); };
    reply.intervalMs = intervalMs;
    reply.streamForMs = static_cast<int>(kSizeCaseDeadlineMs);
    return reply;
}

long PeakKilobytes()
{
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

RK_WS_Status Titles(Handle& handle)
{
    const RK_WS_PageInfo page = {1, 10};
    RK_WS_TitlesResponse titles = {};
    const RK_WS_Status status = RK_WS_getTitles(handle.get(), 3, &page, 0, &titles);
    RK_WS_release(&titles);
    return status;
}

RK_WS_Status ImageData(Handle& handle)
{
    RK_WS_Image image = {};
    const RK_WS_Status status = RK_WS_getBoxArtImageData(handle.get(), 1, "ABC", &image);
    RK_WS_release(&image);
    return status;
}

struct HostileCase {
    const char* name;
    std::function<void()> script;  // what the peer answers next
    std::function<RK_WS_Status(Handle&)> call;
    RK_WS_Status status;
    int64_t deadlineMs;
};

TEST(HostilePeer, EachAnswerEndsWithinItsBounds)
{
    const RK_WS_Status kLength = RK_WS_ERR_SOAP_BASE - 45;
    const std::string bomb = rktest::Gzip(Page("t", std::string(16 * 1024 * 1024, ' ')));
    const std::string image(64 * 1024, 'j');
    const HostileCase cases[] = {
        {"gzip answer that inflates to 16 MiB",
            [&] {
                Service().Enqueue(Raw(kHead +
                    "Content-Encoding: gzip\r\nContent-Length: " + std::to_string(bomb.size()) + "\r\n\r\n" + bomb));
            },
            Titles, kLength, kSizeCaseDeadlineMs},
        {"one text value of 1 MiB",
            [] {
                const std::string page = Page(std::string(1024 * 1024, 'v'));
                Service().Enqueue(Raw(kHead + "Content-Length: " + std::to_string(page.size()) + "\r\n\r\n" + page));
            },
            Titles, kLength, kSizeCaseDeadlineMs},
        {"a chunked text value without end",
            [] {
                const std::string start = PageStart();
                char size[16];
                std::snprintf(size, sizeof size, "%zx\r\n", start.size());
                Service().Enqueue(Endless(kHead + "Transfer-Encoding: chunked\r\n\r\n" + size + start + "\r\n",
                    "10000\r\n" + std::string(0x10000, 'a') + "\r\n"));
            },
            Titles, kLength, kSizeCaseDeadlineMs},
        {"header lines without end",
            [] {
                std::string lines;
                while (lines.size() < 65536)
                    lines += "X-Line: more\r\n";
                Service().Enqueue(Endless(kHead, lines));
            },
            Titles, kLength, kSizeCaseDeadlineMs},
        {"an answer one byte every 10 ms",
            [] {
                const std::string page = Page("slow");
                Service().Enqueue(
                    Drip(kHead + "Content-Length: " + std::to_string(page.size()) + "\r\n\r\n" + page, 10));
            },
            Titles, RK_WS_ERR_EOF, kDeadlineMs},
        {"a box-art answer in pieces 30 ms apart",
            [&] {
                std::vector<std::string> pieces = {
                    "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(image.size()) + "\r\n\r\n"};
                for (size_t at = 0; at < image.size(); at += 1024)
                    pieces.push_back(image.substr(at, 1024));
                web->Enqueue(rktest::Reply::Raw(pieces, 30));
            },
            ImageData, RK_WS_ERR_IO, kDeadlineMs},
    };
    Handle handle;
    const long peakBefore = PeakKilobytes();
    for (const HostileCase& c : cases) {
        RKLimits::Override(kMaxAnswer, kMaxValue, c.deadlineMs);
        c.script();
        // The status tells which bound ended the call: the slow answers arrive whole in a few
        // seconds, so only the deadline makes them fail. The time taken only guards against a hang.
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(c.status, c.call(handle)) << c.name;
        const auto elapsed = std::chrono::steady_clock::now() - start;
        EXPECT_LT(elapsed, std::chrono::milliseconds(kSizeCaseDeadlineMs + 1000)) << c.name;
    }
    EXPECT_LT(PeakKilobytes() - peakBefore, 64 * 1024) << "kilobytes of memory above the peak before";
    RKLimits::Reset();

    // A sound answer goes through as before.
    Service().Enqueue(rktest::Reply::Envelope(Page("sound")));
    EXPECT_EQ(RK_WS_OK, Titles(handle));
}

}  // namespace
