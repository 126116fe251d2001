// What the store service client's fuzz targets share: a service handle whose contexts open no
// connection but read the input's answers, the C API's network calls, and the check that no log
// area shows the handle's secrets.
#ifndef RKWS_FUZZ_H
#define RKWS_FUZZ_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "RK_WS.h"

namespace rkwsfuzz {

// Secrets of the handle that no log area may show.
extern const char kPassword[];
extern const char kDeviceID[];
extern const char kToken[];

// Answers of one input are separated by this line.
extern const char kAnswerSeparator[];

// The handle's set-up: staging environment, streaming access, no cache, the secrets above.
RK_WS_SetupParams Setup();

// A handle whose three contexts open no connection: each exchange a call starts goes the way of a
// real one (the client's transport with its deadline, bounds and trace, the toolkit's reading and
// writing), but in place of the TCP connection and the TLS handshake it reads the next answer given
// and is refused when there is none; what the calls send goes nowhere. One per process.
class NoNetworkHandle {
public:
    explicit NoNetworkHandle(const RK_WS_SetupParams& params);
    // Releases the handle; another may be made after it.
    ~NoNetworkHandle();
    NoNetworkHandle(const NoNetworkHandle&) = delete;
    NoNetworkHandle& operator=(const NoNetworkHandle&) = delete;
    RK_WS_Handle* Get() { return &m_Handle; }
    // The answers of the next connections, separated by kAnswerSeparator.
    void SetAnswers(std::string_view answers);
    // The set-up record as set up (a call may change its token or bandwidth test address), no
    // answers left, nothing sent kept.
    void Forget();
    // How many connections the calls opened or tried (refused ones too) since the last Forget.
    size_t Connections() const;
    // What the calls sent since the last Forget: every request written on a connection.
    std::string Sent() const;

    struct State;  // what the contexts' open callback reads

private:
    RK_WS_Handle m_Handle = {};
    State* m_State;
};

// The C API's calls that reach the network through a handle, with fixed arguments. Each leaves its
// result record tagged (checked) and releases it.
struct Call {
    const char* name;
    RK_WS_Status (*run)(RK_WS_Handle* h);
};
extern const Call kCalls[];
extern const size_t kCallCount;

// Plays one input of the SOAP target (not empty): its first byte chooses the call (modulo the
// number of calls), the rest are the answers, which it returns.
std::string_view Play(NoNetworkHandle& handle, std::string_view input);

// No log area line shows a secret of the handle, unless the answers carry it themselves.
void CheckLogs(std::string_view answers);

}  // namespace rkwsfuzz

#endif  // RKWS_FUZZ_H
