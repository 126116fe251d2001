// Status codes: the toolkit's error codes and the service's response codes turned into RK_WS_Status.
#ifndef RK_STATUS_H
#define RK_STATUS_H

#include "RK_WS.h"

// The statuses of one operation's response codes 1, 2, ...: a code the table does not list gives
// RK_WS_ERR_GENERIC. The calls name their table by reference (RKStatusTables).
struct RKResponseCodeTable {
    const RK_WS_Status* statuses;  // indexed by response code - 1
    unsigned count;
};

namespace RKStatusTables {
extern const RKResponseCodeTable AuthorizeDevice;
extern const RKResponseCodeTable DoPurchaseSavedBilling;
extern const RKResponseCodeTable GetBillingInfo;
extern const RKResponseCodeTable AssignGiftCertificateToUser;
extern const RKResponseCodeTable CalcOrderTax;
}  // namespace RKStatusTables

namespace RKUtilities {

// Status of a toolkit error code, in the toolkit's original (2.7) numbering.
RK_WS_Status To_RK_WS_Status(int soapError);
// Status of a SOAP call that also carries the service's ResponseCode: a toolkit error wins; a
// nonzero ResponseCode gives its status in table, or RK_WS_ERR_GENERIC without a table.
RK_WS_Status To_RK_WS_Status(int soapError, int responseCode, const RKResponseCodeTable* table);
// The installed toolkit's error code (soap::error) in the numbering To_RK_WS_Status reads.
int LegacySoapError(int installedError);

}  // namespace RKUtilities

#endif
