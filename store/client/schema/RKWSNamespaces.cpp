// The namespace table of the store's SOAP messages: every request envelope declares these
// prefixes in this order. The third column lists the forms also accepted on input.
#include "RKWSConfig.h"
#include "stdsoap2.h"

// Adjacent string literals are joined at compile time, so RKWS_SERVICE_HOST must expand to a
// string literal. Every RK namespace URI starts from this base.
#define RKWS_API_NS "http://" RKWS_SERVICE_HOST "/api/"

// The SOAP toolkit finds this table by its name, namespaces, and the final all-null entry ends it.
// Each of RK1 to RK5 maps to its own exact URI, even though the RK2 to RK5 URIs extend the RK1
// URI. The wildcard patterns in the third column let the SOAP and schema prefixes match other W3C
// year paths on input.
SOAP_NMAC struct Namespace namespaces[] = {
    {"SOAP-ENV", "http://schemas.xmlsoap.org/soap/envelope/", "http://www.w3.org/*/soap-envelope", nullptr},
    {"SOAP-ENC", "http://schemas.xmlsoap.org/soap/encoding/", "http://www.w3.org/*/soap-encoding", nullptr},
    {"xsi", "http://www.w3.org/2001/XMLSchema-instance", "http://www.w3.org/*/XMLSchema-instance", nullptr},
    {"xsd", "http://www.w3.org/2001/XMLSchema", "http://www.w3.org/*/XMLSchema", nullptr},
    {"c14n", "http://www.w3.org/2001/10/xml-exc-c14n#", nullptr, nullptr},
    {"wsu", "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd", nullptr, nullptr},
    {"ds", "http://www.w3.org/2000/09/xmldsig#", nullptr, nullptr},
    {"wsse", "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd", nullptr, nullptr},
    {"wsa", "http://schemas.xmlsoap.org/ws/2004/08/addressing", nullptr, nullptr},
    {"RK2", RKWS_API_NS "StreamAPISoap12", nullptr, nullptr},
    {"RK3", RKWS_API_NS "RealTimeBrowseSoap12", nullptr, nullptr},
    {"RK4", RKWS_API_NS "DownloadAPISoap12", nullptr, nullptr},
    {"RK1", RKWS_API_NS, nullptr, nullptr},
    {"RK5", RKWS_API_NS "DownloadAuthenticateSoap12", nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};
