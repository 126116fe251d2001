// Status codes: the toolkit's error codes and the service's response codes turned into RK_WS_Status.

#include "soap/RKStatus.h"

namespace {

template <class T, unsigned N> constexpr unsigned CountOf(const T (&)[N])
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

}  // namespace

// ---- Response code -> status, per operation -------------------------------------------------
// Each row is indexed by response code - 1.

namespace {

const RK_WS_Status kAuthorizeDeviceCodes[] = {RK_WS_ERR_AUTHORIZE_CODE_1, RK_WS_ERR_AUTHORIZE_CODE_2};
const RK_WS_Status kPurchaseCodes[] = {
    RK_WS_ERR_PURCHASE_CODE_1, RK_WS_ERR_PURCHASE_CODE_2, RK_WS_ERR_PURCHASE_CODE_3, RK_WS_ERR_PURCHASE_CODE_4,
    RK_WS_ERR_PURCHASE_CODE_5, RK_WS_ERR_PURCHASE_CODE_6, RK_WS_ERR_PURCHASE_CODE_7, RK_WS_ERR_PURCHASE_CODE_8,
    RK_WS_ERR_PURCHASE_CODE_9, RK_WS_ERR_PURCHASE_CODE_10, RK_WS_ERR_PURCHASE_CODE_11,
    RK_WS_ERR_PURCHASE_CODE_12,                                                                     // 1-12
    RK_WS_ERR_GENERIC, RK_WS_ERR_GENERIC, RK_WS_ERR_GENERIC, RK_WS_ERR_GENERIC, RK_WS_ERR_GENERIC,  //
    RK_WS_ERR_GENERIC, RK_WS_ERR_GENERIC,                                                           // 13-19
    RK_WS_ERR_PURCHASE_CODE_20, RK_WS_ERR_PURCHASE_CODE_21, RK_WS_ERR_PURCHASE_CODE_22,             // 20-22
};
// Billing codes share the purchase's statuses: 1, 2, 3, 4 as the purchase's 2, 11, 5, 6.
const RK_WS_Status kBillingInfoCodes[] = {
    RK_WS_ERR_PURCHASE_CODE_2, RK_WS_ERR_PURCHASE_CODE_11, RK_WS_ERR_PURCHASE_CODE_5, RK_WS_ERR_PURCHASE_CODE_6};
const RK_WS_Status kGiftCertificateCodes[] = {RK_WS_ERR_GIFT_CERTIFICATE_CODE_1, RK_WS_ERR_GIFT_CERTIFICATE_CODE_2};
const RK_WS_Status kTaxCodes[] = {
    RK_WS_ERR_TAX_CODE_1, RK_WS_ERR_TAX_CODE_2, RK_WS_ERR_TAX_CODE_3,                               // 1-3
    RK_WS_ERR_GENERIC, RK_WS_ERR_GENERIC, RK_WS_ERR_GENERIC, RK_WS_ERR_GENERIC, RK_WS_ERR_GENERIC,  //
    RK_WS_ERR_GENERIC, RK_WS_ERR_GENERIC,                                                           // 4-10
    RK_WS_ERR_TAX_CODE_11, RK_WS_ERR_TAX_CODE_12,                                                   // 11-12
    RK_WS_ERR_GENERIC, RK_WS_ERR_GENERIC, RK_WS_ERR_GENERIC, RK_WS_ERR_GENERIC, RK_WS_ERR_GENERIC,  //
    RK_WS_ERR_GENERIC, RK_WS_ERR_GENERIC,                                                           // 13-19
    RK_WS_ERR_PURCHASE_CODE_20,  // 20: the purchase's code 20 too
};

}  // namespace

namespace RKStatusTables {
const RKResponseCodeTable AuthorizeDevice = {kAuthorizeDeviceCodes, CountOf(kAuthorizeDeviceCodes)};
const RKResponseCodeTable DoPurchaseSavedBilling = {kPurchaseCodes, CountOf(kPurchaseCodes)};
const RKResponseCodeTable GetBillingInfo = {kBillingInfoCodes, CountOf(kBillingInfoCodes)};
const RKResponseCodeTable AssignGiftCertificateToUser = {kGiftCertificateCodes, CountOf(kGiftCertificateCodes)};
const RKResponseCodeTable CalcOrderTax = {kTaxCodes, CountOf(kTaxCodes)};
}  // namespace RKStatusTables

RK_WS_Status RKUtilities::To_RK_WS_Status(int soapError)
{
    for (const ToolkitRange& range : kToolkitRanges) {
        if (soapError >= range.first && soapError <= range.last)
            return range.offset ? range.value - soapError : range.value;
    }
    return RK_WS_ERR_GENERIC;
}

RK_WS_Status RKUtilities::To_RK_WS_Status(int soapError, int responseCode, const RKResponseCodeTable* table)
{
    if (soapError != kSoapOk)
        return To_RK_WS_Status(soapError);
    if (responseCode == 0)
        return RK_WS_OK;
    if (table != nullptr && responseCode >= 1 && static_cast<unsigned>(responseCode) <= table->count)
        return table->statuses[responseCode - 1];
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
