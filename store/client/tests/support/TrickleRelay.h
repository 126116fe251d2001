// A TCP relay on 127.0.0.1 in front of a loopback service: what the client sends goes on at once,
// what the service answers comes back in pieces of a few bytes with a pause between them, as over a
// slow link. One connection at a time; every wait is bounded.
#ifndef RKWS_TESTS_TRICKLE_RELAY_H
#define RKWS_TESTS_TRICKLE_RELAY_H

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "ScriptedPeer.h"

class TrickleRelay {
public:
    TrickleRelay(int targetPort, size_t pieceBytes, int intervalMs)
        : target_(targetPort), piece_(pieceBytes), interval_(intervalMs),
          listener_([this](int client, const std::atomic<bool>& stop) { Serve(client, stop); })
    {
    }

    int Port() const { return listener_.Port(); }

private:
    void Serve(int client, const std::atomic<bool>& stop)
    {
        const int service = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(target_));
        if (service >= 0 && connect(service, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
            Relay(client, service, stop);
        if (service >= 0)
            close(service);
    }

    // Until either side closes, or 20 s at most.
    void Relay(int client, int service, const std::atomic<bool>& stop)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        char buf[16384];
        while (!stop && std::chrono::steady_clock::now() < end) {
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

    const int target_;
    const size_t piece_;
    const int interval_;
    rktest::LoopbackListener listener_;  // last: its thread uses the members above
};

#endif  // RKWS_TESTS_TRICKLE_RELAY_H
