// The store service's answers to every network call of the service client's C API: SOAP answers
// of the three services and the plain HTTP answers that the same handle's contexts read (bandwidth
// test, box art, environment query).
//
// One handle without a network (RKWSFuzz.h: staging environment, streaming access, no cache)
// serves every input; every trace area is on.
//
// Input: one byte that chooses the call (modulo the number of calls), then the answers, one per
// connection, separated by a line "#NEXT#"; a connection beyond the last answer is refused.
//
// Properties: every call leaves its result record tagged, so that it can be released; no log area
// receives the handle's password, the device identifier or the authorisation token (unless the
// answers themselves carry it).
//
// Reached: answers received through the client's transport (its trace in "soap_recv"), and SOAP
// answers that a response deserializer read whole (the call's line in "soap_proxy" says "ret:0").
#include "FuzzSupport.h"
#include "RKLogAreas.h"
#include "RKLogStandin.h"
#include "RKWSFuzz.h"

namespace {

// The switch bits of the six log areas.
const unsigned kAllAreas = 0x3F00;

fuzzsupport::Reach g_received("an answer received through the client's transport (traced in soap_recv)");
fuzzsupport::Reach g_parsed("a SOAP answer read whole by a response deserializer (logged ret:0)");

// Whether a call logged that its operation's answer was read without error: "NAME, ret:0", alone
// or followed by ",LABEL:VALUE".
bool AnswerRead()
{
    for (const rklogstandin::Line& line : rklogstandin::LinesOf("soap_proxy")) {
        const size_t at = line.text.find(", ret:0");
        if (at != std::string::npos && (at + 7 == line.text.size() || line.text[at + 7] == ','))
            return true;
    }
    return false;
}

rkwsfuzz::NoNetworkHandle& Handle()
{
    static rkwsfuzz::NoNetworkHandle* handle = new rkwsfuzz::NoNetworkHandle(rkwsfuzz::Setup());
    return *handle;
}

}  // namespace

void fuzzsupport::Forget()
{
    Handle().Forget();
    rklogstandin::ClearLines();
    rklogstandin::ActivateAll(true);
    RKLogAreas::Switch(kAllAreas);  // the client traces only into the areas switched on
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    rkwsfuzz::CheckLogs(rkwsfuzz::Play(Handle(), fuzzsupport::Text(data, size)));
    if (!rklogstandin::LinesOf("soap_recv").empty())
        g_received.Hit();
    if (AnswerRead())
        g_parsed.Hit();
    fuzzsupport::Forget();
    return 0;
}
