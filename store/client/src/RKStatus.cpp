// Status codes: the toolkit's error codes and the service's response codes turned into RK_WS_Status.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "rk/RKUtilities.h"

namespace {

template <class T, size_t N> constexpr size_t CountOf(const T (&)[N])
{
    return N;
}

// ---- Toolkit error -> status -----------------------------------------------------------------
// Error codes are those of the toolkit's original numbering (the one the status values were defined
// on); LegacySoapError brings the installed toolkit's codes to it.

struct ToolkitRange {
    int first;
    int last;
    bool offset;  // status = value - error, else status = value
    RK_WS_Status value;
};

const int kSoapOk = 0;
const int kSoapEof = -1;

// Tested in order; an error in no range gives RK_WS_ERR_GENERIC.
const ToolkitRange kToolkitRanges[] = {
    {0, 0, false, RK_WS_OK}, {28, 28, false, RK_WS_ERR_CONNECT},  // TCP error
    {-1, -1, false, RK_WS_ERR_EOF},                               // end of file: the peer closed the connection
    {14, 19, true, RK_WS_ERR_HTTP_BASE},                          // no data; GET, PUT, DEL, HEAD and other HTTP methods
    {29, 29, true, RK_WS_ERR_HTTP_BASE},                          // HTTP error
    {100, 599, true, RK_WS_ERR_HTTP_BASE},                        // HTTP status returned as the error
    {30, 30, false, RK_WS_ERR_SSL},                               // SSL error
    {1, 3, true, RK_WS_ERR_SOAP_BASE},                            // client fault, server fault, tag mismatch
    {5, 6, true, RK_WS_ERR_SOAP_BASE},                            // syntax error, no tag
    {8, 9, true, RK_WS_ERR_SOAP_BASE},                            // must understand, namespace
    {12, 13, true, RK_WS_ERR_SOAP_BASE},                          // fault, no method
    {23, 26, true, RK_WS_ERR_SOAP_BASE},                          // null, duplicate id, missing id, href
    {39, 39, true, RK_WS_ERR_SOAP_BASE},                          // version mismatch
    {42, 45, true, RK_WS_ERR_SOAP_BASE},                          // required, prohibited, occurs, length
};

// ---- Installed toolkit error -> original numbering --------------------------------------------
// The installed toolkit numbers a few errors differently and has some the original lacks; those are
// given the original code that reports the same kind of failure. Every other code is the same.
struct ErrorRenumbering {
    int installed;
    int legacy;
};

const ErrorRenumbering kErrorRenumbering[] = {
    {17, 19},        // PATCH method: the original has none, an unsupported HTTP method
    {18, 17},        // DEL method
    {46, 45},        // pattern restriction: a value restriction like the length
    {47, 46},        // too many descriptors
    {48, 5},         // bad UTF-8: an XML syntax error
    {49, 29},        // NTLM authentication: an HTTP error
    {50, 5},         // nesting too deep: an XML syntax error
    {51, 45},        // fixed value restriction: a value restriction like the length
    {52, 42},        // empty where a value is required
    {53, 5},         // wrong end tag: the original reports an XML syntax error
    {99, kSoapEof},  // generic error: the original's SOAP_ERR is the end-of-file code
};

// ---- Response code -> status, per calling function -------------------------------------------
// Each row is indexed by response code - 1; codes outside the row give RK_WS_ERR_GENERIC.
const RK_WS_Status kAuthorizeCodes[] = {-1005, -1006};
const RK_WS_Status kPurchaseCodes[] = {
    -1007, -1008, -1009, -1010, -1011, -1012, -1013, -1014, -1015, -1016, -1017, -1018,  // 1-12
    -1004, -1004, -1004, -1004, -1004, -1004, -1004,                                     // 13-19
    -1028, -1021, -1022,                                                                 // 20-22
};
const RK_WS_Status kBillingCodes[] = {-1008, -1017, -1011, -1012};
const RK_WS_Status kGiftCertificateCodes[] = {-1019, -1020};
const RK_WS_Status kTaxCodes[] = {
    -1023, -1024, -1025,                              // 1-3
    -1004, -1004, -1004, -1004, -1004, -1004, -1004,  // 4-10
    -1026, -1027,                                     // 11-12
    -1004, -1004, -1004, -1004, -1004, -1004, -1004,  // 13-19
    -1028,                                            // 20
};

struct ResponseCodeTable {
    const char* name;
    const RK_WS_Status* statuses;
    size_t count;
};

const ResponseCodeTable kResponseCodeTables[] = {
    {"RK_WS_authorizeDevice", kAuthorizeCodes, CountOf(kAuthorizeCodes)},
    {"RK_WS_doPurchaseSavedBilling", kPurchaseCodes, CountOf(kPurchaseCodes)},
    {"RK_WS_getBillingInfo", kBillingCodes, CountOf(kBillingCodes)},
    {"RK_WS_assignGiftCertificateToUser", kGiftCertificateCodes, CountOf(kGiftCertificateCodes)},
    {"RK_WS_calcOrderTax", kTaxCodes, CountOf(kTaxCodes)},
};

}  // namespace

RK_WS_Status RKUtilities::To_RK_WS_Status(int soapError)
{
    for (const ToolkitRange& range : kToolkitRanges) {
        if (soapError >= range.first && soapError <= range.last)
            return range.offset ? range.value - soapError : range.value;
    }
    return RK_WS_ERR_GENERIC;
}

RK_WS_Status RKUtilities::To_RK_WS_Status(int soapError, int responseCode, const char* name)
{
    if (soapError != kSoapOk)
        return To_RK_WS_Status(soapError);
    if (responseCode == 0)
        return RK_WS_OK;
    if (name == nullptr || name[0] == '\0')
        return RK_WS_ERR_GENERIC;
    for (const ResponseCodeTable& table : kResponseCodeTables) {
        if (std::strcmp(table.name, name) != 0)
            continue;
        if (responseCode >= 1 && static_cast<size_t>(responseCode) <= table.count)
            return table.statuses[responseCode - 1];
        break;
    }
    return RK_WS_ERR_GENERIC;
}

int RKUtilities::LegacySoapError(int installedError)
{
    for (const ErrorRenumbering& entry : kErrorRenumbering) {
        if (entry.installed == installedError)
            return entry.legacy;
    }
    return installedError;
}

char* RKUtilities::safe_snprintf(char* buf, size_t bufsize, const char* format, ...)
{
    if (!((buf != 0) && (format != 0) && (bufsize > 1))) {
        std::fprintf(stderr, "%s:%d: %s: Assertion `%s' failed.\n", __FILE__, __LINE__, __func__,
            "(buf != 0) && (format != 0) && (bufsize > 1)");
        std::abort();
    }
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, bufsize, format, args);
    va_end(args);
    return buf;
}
