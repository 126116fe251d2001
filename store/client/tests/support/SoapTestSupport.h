// Helpers of the SOAP layer's tests: the three services and the router set up against a loopback
// scripted peer, and one call of an operation on them.
#ifndef RKWS_TESTS_SOAP_TEST_SUPPORT_H
#define RKWS_TESTS_SOAP_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ScriptedPeer.h"
#include "StoreAnswers.h"
#include "XmlTestSupport.h"
#include "RKWSConfig.h"
#include "soap/RKSSL.h"
#include "soap/RKServices.h"

namespace soaptest {

// The process-wide TLS set-up, made once, trusting the test CA from then on.
inline void PrepareTls()
{
    static AutoSSL ssl;
    static const std::string caFile = rktest::TrustTestCa();
}

// What a handle holds: the set-up record, the three services and the router, set up against a
// scripted peer the way a handle's set-up does it.
struct Services {
    RK_WS_SetupParams2 params;
    RealTimeBrowse catalogue;
    StreamAPI streaming;
    DownloadAPI download;
    StreamDownloadAPI router;

    // `adjust` may change the record before the services are set up with it.
    explicit Services(const rktest::ScriptedPeer& service, RK_WS_AccessType accessType = 2,
        const std::function<void(RK_WS_SetupParams2&)>& adjust = nullptr)
    {
        PrepareTls();
        params.APIKey = "api-key-1";
        params.DestinationUniqueID = "00-11-22-33-44-55";
        params.DestinationTypeID = 7;
        params.UserName = "device-user";
        params.Password = "pass:word&1";
        params.AuthToken = "";
        params.ServiceBaseURL = service.Url("/api/").c_str();
        params.AccessType = accessType;
        if (adjust)
            adjust(params);
        EXPECT_EQ(0, Setup_SSL_Client_CACerts(&catalogue));
        EXPECT_EQ(0, Setup_SSL_Client_CACerts(&streaming));
        EXPECT_EQ(0, Setup_SSL_Client_CACerts(&download));
        catalogue.SetParams(&params);
        streaming.SetParams(&params);
        download.SetParams(&params);
        router.Init(&streaming, &download, accessType);
    }
};

// Frees what one call allocated in a context.
inline void EndCall(soap* ctx)
{
    soap_destroy(ctx);
    soap_end(ctx);
}

// One call of an operation on a service or the router: makes the request (filled by `fill`),
// prepares the header, sends, hands the response to `check` and frees what the call allocated.
template <class Service, class Request, class Response, class Fill, class Check>
int Call(Service& service, const char* operation, int (Service::*op)(Request*, Response*), Fill fill, Check check)
{
    soap& ctx = service;
    Request request;
    Response response;
    request.soap_default(&ctx);
    service.Setup(operation);
    fill(&ctx, request);
    int rc = (service.*op)(&request, &response);
    check(response);
    EndCall(&ctx);
    return rc;
}

// The same without a look at the response.
template <class Service, class Request, class Response, class Fill>
int Call(Service& service, const char* operation, int (Service::*op)(Request*, Response*), Fill fill)
{
    return Call(service, operation, op, fill, [](const Response&) {});
}

}  // namespace soaptest

#endif  // RKWS_TESTS_SOAP_TEST_SUPPORT_H
