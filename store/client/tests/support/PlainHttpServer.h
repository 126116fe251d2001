// A plain HTTP peer on 127.0.0.1 for tests: answers each connection with the next scripted reply,
// written in the given pieces (a short pause between pieces lets them arrive as separate
// segments), and keeps the request heads it received.
#ifndef RKWS_TEST_PLAIN_HTTP_SERVER_H
#define RKWS_TEST_PLAIN_HTTP_SERVER_H

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "soap/RKSoapTransport.h"

class PlainHttpServer {
public:
    struct Reply {
        std::vector<std::string> pieces;  // written one after the other; none: close at once
        int intervalMs = 0;               // pause before each piece after the first
        // Runs before each piece after the first (with its index), e.g. to wait until the client
        // reads again: WhenClientReadsAgain().
        std::function<void(size_t index)> beforePiece = nullptr;
    };

    // A beforePiece that waits (at most 10 s per piece) until the client has begun another read of
    // a context with the client's transport, so that each piece meets a client that waits for it.
    static std::function<void(size_t)> WhenClientReadsAgain()
    {
        const unsigned long base = RKSoapTransport::ReadsStarted();
        return [base](size_t index) {
            for (int i = 0; i < 10000 && RKSoapTransport::ReadsStarted() < base + index + 1; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
    }

    PlainHttpServer()
    {
        listener_ = BoundSocket(port_);
        listen(listener_, 8);
        thread_ = std::thread([this] { Serve(); });
    }

    ~PlainHttpServer()
    {
        stop_ = true;
        thread_.join();
        close(listener_);
    }

    int Port() const { return port_; }
    std::string HostPort() const { return "127.0.0.1:" + std::to_string(port_); }

    void Answer(Reply reply)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        replies_.push_back(std::move(reply));
    }
    void Answer(std::initializer_list<std::string> pieces) { Answer(Reply{pieces, 0, nullptr}); }
    // Pieces that each meet a client waiting for them.
    void AnswerInPieces(std::initializer_list<std::string> pieces) { Answer(Reply{pieces, 0, WhenClientReadsAgain()}); }

    // The request heads received so far, waiting (bounded) until at least n have come.
    std::vector<std::string> Requests(size_t n = 0)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        received_.wait_for(lock, std::chrono::seconds(30), [&] { return requests_.size() >= n; });
        return requests_;
    }

    // A port on which nothing listens.
    static int ClosedPort()
    {
        int port = 0;
        close(BoundSocket(port));
        return port;
    }

private:
    // A TCP socket bound to a free port of 127.0.0.1.
    static int BoundSocket(int& port)
    {
        int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        return s;
    }

    void Serve()
    {
        while (!stop_) {
            pollfd p = {listener_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0)
                continue;
            int peer = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (peer < 0)
                continue;
            int one = 1;
            setsockopt(peer, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            Reply reply;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (!replies_.empty()) {
                    reply = replies_.front();
                    replies_.pop_front();
                }
            }
            std::string head = ReadHead(peer);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                requests_.push_back(head);
            }
            received_.notify_all();
            for (size_t i = 0; i < reply.pieces.size(); ++i) {
                if (i > 0 && reply.intervalMs > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(reply.intervalMs));
                if (i > 0 && reply.beforePiece)
                    reply.beforePiece(i);
                const std::string& piece = reply.pieces[i];
                if (send(peer, piece.data(), piece.size(), MSG_NOSIGNAL) < 0)
                    break;
            }
            shutdown(peer, SHUT_WR);
            Drain(peer);
            close(peer);
        }
    }

    static std::string ReadHead(int peer)
    {
        std::string head;
        char buf[4096];
        while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
            pollfd p = {peer, POLLIN, 0};
            if (poll(&p, 1, 10000) <= 0)
                break;
            ssize_t n = recv(peer, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            head.append(buf, static_cast<size_t>(n));
        }
        return head;
    }

    // Waits (bounded) for the client to close, so that the reply is never cut by a reset.
    static void Drain(int peer)
    {
        char buf[4096];
        for (int i = 0; i < 100; ++i) {
            pollfd p = {peer, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0)
                continue;
            if (recv(peer, buf, sizeof buf, 0) <= 0)
                return;
        }
    }

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable received_;
    std::deque<Reply> replies_;
    std::vector<std::string> requests_;
};

// A plain HTTP peer as the service's web host (box art, server time) for a whole test program; the
// other hosts are left as they are.
//   PlainHttpServer* web = nullptr;
//   const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new WebHostPeer(&web));
class WebHostPeer : public ::testing::Environment {
public:
    explicit WebHostPeer(PlainHttpServer** peer) : peer_(peer) {}
    void SetUp() override
    {
        *peer_ = new PlainHttpServer;
        setenv("RKWS_HOST_PRODUCTION", (*peer_)->HostPort().c_str(), 1);
    }
    void TearDown() override
    {
        delete *peer_;
        *peer_ = nullptr;
    }

private:
    PlainHttpServer** peer_;
};

#endif  // RKWS_TEST_PLAIN_HTTP_SERVER_H
