// Helpers of the SOAP layer's tests: the three services and the router set up against a loopback
// test service, and small readers of the XML the services send.
#ifndef RKWS_TESTS_SOAP_TEST_SUPPORT_H
#define RKWS_TESTS_SOAP_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "RKTestService.h"
#include "RKWSConfig.h"
#include "soap/RKSSL.h"
#include "soap/RKServices.h"

namespace soaptest {

// "http://" service host "/api/"
inline std::string ApiNamespace()
{
    return "http://" RKWS_SERVICE_HOST "/api/";
}

// The process-wide TLS set-up, made once, trusting the test CA from then on.
inline void PrepareTls()
{
    static AutoSSL ssl;
    static const std::string caFile = rktest::TrustTestCa();
}

// What a handle holds: the set-up record, the three services and the router, set up against a
// test service the way a handle's set-up does it.
struct Services {
    RK_WS_SetupParams2 params;
    RealTimeBrowse catalogue;
    StreamAPI streaming;
    DownloadAPI download;
    StreamDownloadAPI router;

    // `adjust` may change the record before the services are set up with it.
    explicit Services(const rktest::TestService& service, RK_WS_AccessType accessType = 2,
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

// Start tag of the first element named `qname` ("" when there is none).
inline std::string StartTag(const std::string& xml, const std::string& qname)
{
    for (size_t pos = xml.find("<" + qname); pos != std::string::npos; pos = xml.find("<" + qname, pos + 1)) {
        char next = xml[pos + 1 + qname.size()];
        if (next == ' ' || next == '>' || next == '/')
            return xml.substr(pos, xml.find('>', pos) + 1 - pos);
    }
    return {};
}

// Text content of the first element named `qname` ("" when empty or absent).
inline std::string Text(const std::string& xml, const std::string& qname)
{
    std::string tag = StartTag(xml, qname);
    if (tag.empty() || tag[tag.size() - 2] == '/')
        return {};
    size_t start = xml.find(tag) + tag.size();
    return xml.substr(start, xml.find("</" + qname + ">", start) - start);
}

// Qualified names of the direct children of the first element named `parent`, in order.
inline std::vector<std::string> Children(const std::string& xml, const std::string& parent)
{
    std::vector<std::string> names;
    std::string tag = StartTag(xml, parent);
    if (tag.empty() || tag[tag.size() - 2] == '/')
        return names;
    size_t pos = xml.find(tag) + tag.size();
    int depth = 0;
    while ((pos = xml.find('<', pos)) != std::string::npos) {
        size_t end = xml.find('>', pos);
        bool closing = xml[pos + 1] == '/';
        bool empty = xml[end - 1] == '/';
        if (closing) {
            if (depth-- == 0)
                break;
        } else {
            if (depth == 0)
                names.push_back(xml.substr(pos + 1, xml.find_first_of(" />", pos + 1) - pos - 1));
            if (!empty)
                ++depth;
        }
        pos = end;
    }
    return names;
}

// The namespace declarations of the envelope's start tag, in order: (prefix, URI).
inline std::vector<std::pair<std::string, std::string>> Namespaces(const std::string& xml)
{
    std::vector<std::pair<std::string, std::string>> out;
    std::string tag = StartTag(xml, "SOAP-ENV:Envelope");
    for (size_t pos = tag.find("xmlns:"); pos != std::string::npos; pos = tag.find("xmlns:", pos + 1)) {
        size_t eq = tag.find('=', pos);
        size_t end = tag.find('"', eq + 2);
        out.emplace_back(tag.substr(pos + 6, eq - pos - 6), tag.substr(eq + 2, end - eq - 2));
    }
    return out;
}

// Value of an attribute in a start tag ("" when absent).
inline std::string Attribute(const std::string& startTag, const std::string& name)
{
    size_t pos = startTag.find(" " + name + "=\"");
    if (pos == std::string::npos)
        return {};
    pos += name.size() + 3;
    return startTag.substr(pos, startTag.find('"', pos) - pos);
}

}  // namespace soaptest

#endif  // RKWS_TESTS_SOAP_TEST_SUPPORT_H
