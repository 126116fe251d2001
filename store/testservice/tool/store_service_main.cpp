// Stand-in of the video store's web service on loopback, as a program for the demo.
//
//   store_service SETTINGS_FILE [SECONDS]
//
// Starts the service, writes the client's settings for it ("NAME=value" lines: service hosts and
// the test CA) to SETTINGS_FILE, and serves until it receives SIGTERM or SIGINT, or SECONDS (default
// 120) have passed. Then it prints what it served, one line per request.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "StoreService.h"

namespace {
volatile sig_atomic_t g_stop = 0;
}

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s settings-file [seconds]\n", argv[0]);
        return 2;
    }
    const int seconds = argc == 3 ? std::atoi(argv[2]) : 120;
    struct sigaction action = {};
    action.sa_handler = [](int) { g_stop = 1; };
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    storeservice::StoreService service;
    {
        const std::string temporary = std::string(argv[1]) + ".part";
        std::ofstream out(temporary);
        for (const std::string& line : service.Environment())
            out << line << "\n";
        out.close();
        if (!out || std::rename(temporary.c_str(), argv[1]) != 0) {
            std::fprintf(stderr, "cannot write %s\n", argv[1]);
            return 1;
        }
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!g_stop && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (const std::string& line : service.Served())
        std::printf("   served %s\n", line.c_str());
    return 0;
}
