// The hand-written HTTP exchange over a toolkit context, against a loopback peer.
#include <dirent.h>
#include <gtest/gtest.h>
#include <stdsoap2.h>

#include <string>

#include "HandleTestSupport.h"
#include "http/PlainHttp.h"
#include "soap/RKSoapTransport.h"

namespace {

// Counts the entries of /proc/self/fd. The count includes "." and "..", and the descriptor that
// opendir itself holds. Those extras are the same on every call, so they cancel out when two
// counts are compared. If the directory cannot be opened, it returns 0.
int OpenDescriptors()
{
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir))
            ++count;
        closedir(dir);
    }
    return count;
}

// Each test gets a fresh toolkit context and its own plain loopback peer, so one test's scripted
// replies or open connections never reach another.
class PlainHttpTest : public ::testing::Test {
protected:
    // The client's transport on the context, as on every context of a handle.
    void SetUp() override { ASSERT_EQ(SOAP_OK, RKSoapTransport::Register(&ctx_)); }
    // A failed connect leaves its error record on the context, as every toolkit call does.
    void TearDown() override
    {
        soap_destroy(&ctx_);
        soap_end(&ctx_);
    }
    // Runs the exchange in order: connect, request line, closing block, then read the head. The
    // first step that fails ends it, and its status is returned. Only the head is read; any body
    // bytes that came with it stay in the head buffer.
    RK_WS_Status Exchange(PlainHttpExchange& http)
    {
        const std::string url = "http://" + server_.HostPort() + "/x";
        RK_WS_Status status = http.Connect(url.c_str(), "127.0.0.1", server_.Port());
        if (status == RK_WS_OK)
            status = http.Send("GET /x HTTP/1.1\r\n");
        // As RequestLinesGoOutAsGiven shows, this adds the User-Agent and Host lines and the blank
        // line that ends the request.
        if (status == RK_WS_OK)
            status = http.SendClosingBlock(server_.HostPort().c_str());
        if (status == RK_WS_OK)
            status = http.ReadHead();
        return status;
    }
    std::string Body(PlainHttpExchange& http)
    {
        const char* body = nullptr;
        size_t n = 0;
        return http.BodyInHead(body, n) ? std::string(body, n) : "<none>";
    }

    rktest::ScriptedPeer server_{rktest::PlainPeer()};
    soap ctx_;
};

TEST_F(PlainHttpTest, HeadFieldsAndBodyFromPiecesOfAnyLength)
{
    // The pieces split the status line, a field name and the blank line across reads.
    // "X-Content-Length: 99" must not count as Content-Length, since 5 is expected.
    server_.Enqueue(rktest::InPieces({"HTTP/1.1 200 O", "K\r\nX-Content-Length: 99\r\nContent-Le", "ngth: 5\r\n",
        "Last-Modified: Tue, 01 Mar 2011\r\n\r", "\nab", "cde"}));
    PlainHttpExchange http(&ctx_);
    ASSERT_EQ(RK_WS_OK, Exchange(http));
    EXPECT_TRUE(http.HasStatus("HTTP/1.1 200 OK\r\n"));
    EXPECT_FALSE(http.HasStatus("HTTP/1.1 404 Not Found\r\n"));
    long long length = 0;
    ASSERT_TRUE(http.ContentLength(length));
    EXPECT_EQ(5, length);
    RKString value;
    ASSERT_TRUE(http.Header("Last-Modified", value));
    EXPECT_STREQ("Tue, 01 Mar 2011", value.c_str());
    EXPECT_FALSE(http.Header("ETag", value));
    // Only part of the body may have arrived with the head; FillBody reads on until all 5 bytes
    // are there.
    ASSERT_TRUE(http.FillBody(5));
    EXPECT_EQ("abcde", Body(http));
}

// A body that looks like header lines is body: fields come from the head only.
TEST_F(PlainHttpTest, FieldsInTheBodyAreNotHeaderFields)
{
    server_.Enqueue(rktest::Reply::Raw(
        {"HTTP/1.1 200 OK\r\nX-Other: 1\r\n\r\nab\r\nContent-Length: 5\r\nLast-Modified: x\r\n\r\nhello"}));
    PlainHttpExchange http(&ctx_);
    ASSERT_EQ(RK_WS_OK, Exchange(http));
    long long length = 0;
    EXPECT_FALSE(http.ContentLength(length));
    RKString value;
    EXPECT_FALSE(http.Header("Last-Modified", value));
    EXPECT_TRUE(http.Header("X-Other", value));
    EXPECT_EQ("<none>", Body(http));
}

TEST_F(PlainHttpTest, RequestLinesGoOutAsGiven)
{
    server_.Enqueue(rktest::Reply::Raw({"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"}));
    PlainHttpExchange http(&ctx_);
    ASSERT_EQ(RK_WS_OK, Exchange(http));
    EXPECT_EQ(
        "GET /x HTTP/1.1\r\nUser-Agent: RKWSLib\r\nHost: " + server_.HostPort() + "\r\n\r\n", server_.Heads(1).back());
}

TEST_F(PlainHttpTest, TheHeadIsReadNoFurtherThanItsBuffer)
{
    // The 3000-byte filler runs past the head buffer. The status line is still matched, but the
    // Content-Length after the filler is never seen, and FillBody(1) fails.
    server_.Enqueue(rktest::Reply::Raw(
        {"HTTP/1.1 200 OK\r\nX-Filler: " + std::string(3000, 'f') + "\r\nContent-Length: 1\r\n\r\n1"}));
    PlainHttpExchange http(&ctx_);
    ASSERT_EQ(RK_WS_OK, Exchange(http));
    EXPECT_TRUE(http.HasStatus("HTTP/1.1 200 OK\r\n"));
    long long length = 0;
    EXPECT_FALSE(http.ContentLength(length));
    EXPECT_EQ("<none>", Body(http));
    EXPECT_FALSE(http.FillBody(1));
}

TEST_F(PlainHttpTest, BodyBeyondTheHeadComesInReadsOfAtMost2048Bytes)
{
    const std::string body(5000, 'b');
    server_.Enqueue(
        rktest::InPieces({"HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n", body.substr(0, 100), body.substr(100)}));
    PlainHttpExchange http(&ctx_);
    ASSERT_EQ(RK_WS_OK, Exchange(http));
    // The body bytes that came with the head are where the received text starts. The failed
    // FillBody at the next line leaves them in place.
    std::string received = Body(http);
    EXPECT_FALSE(http.FillBody(5000));  // does not fit in the head buffer
    received = Body(http);
    char buf[4096];
    size_t got = 0;
    while (received.size() < body.size()) {
        // The buffer holds 4096 bytes, yet each read returns at most kReadSize, so the 4900
        // remaining bytes take several reads.
        ASSERT_EQ(RK_WS_OK, http.Read(buf, sizeof buf, got));
        ASSERT_LE(got, PlainHttpExchange::kReadSize);
        received.append(buf, got);
    }
    EXPECT_EQ(body, received);
    EXPECT_EQ(RK_WS_ERR_IO, http.Read(buf, sizeof buf, got));  // the peer has finished
}

TEST_F(PlainHttpTest, NothingReceivedAndRefusedConnection)
{
    // The peer closes without sending anything, so reading the head fails with an I/O status, not
    // a connect status.
    server_.Enqueue(rktest::Reply::Closed());
    PlainHttpExchange http(&ctx_);
    EXPECT_EQ(RK_WS_ERR_IO, Exchange(http));
    // The same exchange object is reused after its failure. A refused connection must give
    // RK_WS_ERR_CONNECT.
    const int port = rktest::RefusingPort();
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
    EXPECT_EQ(RK_WS_ERR_CONNECT, http.Connect(url.c_str(), "127.0.0.1", port));
}

TEST_F(PlainHttpTest, EveryConnectionIsClosed)
{
    // Odd rounds close explicitly, and even rounds only let the exchange go out of scope. Both
    // ways must give back the socket, or the count would grow by 10 or more.
    const int before = OpenDescriptors();
    for (int i = 0; i < 20; ++i) {
        server_.Enqueue(rktest::Reply::Raw({"HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\n1"}));
        PlainHttpExchange http(&ctx_);
        ASSERT_EQ(RK_WS_OK, Exchange(http));
        if (i % 2)
            http.Close();
    }
    // The peer closes its side once it sees ours closed; wait (bounded) until it has.
    int now = OpenDescriptors();
    // The wait is bounded at 500 × 10 ms, that is 5 s, before the counts are compared.
    for (int i = 0; i < 500 && now != before; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        now = OpenDescriptors();
    }
    EXPECT_EQ(before, now);
}

}  // namespace
