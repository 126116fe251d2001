// A TCP relay on 127.0.0.1 in front of a loopback service: what the client sends goes on at once,
// what the service answers comes back in pieces of a few bytes with a pause between them, as over a
// slow link. One connection at a time; every wait is bounded.
#ifndef RKWS_TESTS_TRICKLE_RELAY_H
#define RKWS_TESTS_TRICKLE_RELAY_H

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

class TrickleRelay {
public:
    TrickleRelay(int targetPort, size_t pieceBytes, int intervalMs)
        : target_(targetPort), piece_(pieceBytes), interval_(intervalMs)
    {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = Loopback(0);
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        listen(listener_, 4);
        thread_ = std::thread([this] { Serve(); });
    }
    ~TrickleRelay()
    {
        stop_ = true;
        thread_.join();
        close(listener_);
    }
    TrickleRelay(const TrickleRelay&) = delete;
    TrickleRelay& operator=(const TrickleRelay&) = delete;

    int Port() const { return port_; }

private:
    static sockaddr_in Loopback(int port)
    {
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        return address;
    }

    void Serve()
    {
        while (!stop_) {
            pollfd p = {listener_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0)
                continue;
            const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            const int service = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const sockaddr_in address = Loopback(target_);
            if (client >= 0 && service >= 0 &&
                connect(service, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
                Relay(client, service);
            close(client);
            close(service);
        }
    }

    // Until either side closes, or 20 s at most.
    void Relay(int client, int service)
    {
        int one = 1;
        setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        char buf[16384];
        while (!stop_ && std::chrono::steady_clock::now() < end) {
            pollfd p[2] = {{client, POLLIN, 0}, {service, POLLIN, 0}};
            if (poll(p, 2, 50) <= 0)
                continue;
            if (p[0].revents) {
                const ssize_t n = recv(client, buf, sizeof buf, 0);
                if (n <= 0 || send(service, buf, static_cast<size_t>(n), MSG_NOSIGNAL) != n)
                    return;
            }
            if (p[1].revents) {
                const ssize_t n = recv(service, buf, sizeof buf, 0);
                if (n <= 0)
                    return;
                for (ssize_t at = 0; at < n; at += static_cast<ssize_t>(piece_)) {
                    if (at > 0)
                        std::this_thread::sleep_for(std::chrono::milliseconds(interval_));
                    const size_t size = std::min(piece_, static_cast<size_t>(n - at));
                    if (send(client, buf + at, size, MSG_NOSIGNAL) != static_cast<ssize_t>(size))
                        return;
                }
            }
        }
    }

    int target_;
    size_t piece_;
    int interval_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

#endif  // RKWS_TESTS_TRICKLE_RELAY_H
