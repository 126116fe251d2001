/*
 * Table-driven checks of RKUtilities' status conversions. They cover a toolkit error alone, a
 * toolkit error with an operation's response code and code table, the renumbering of installed
 * toolkit errors, and the bounds rules of safe_snprintf. Each table row pairs an input with its
 * expected result, and one loop per test feeds every row and labels a failure with its input. A
 * separate sweep checks the group structure over a wide range of errors, so values absent from the
 * rows are covered too. The death test expects safe_snprintf to stop the process, with output
 * matching the escaped pattern.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "base/RKUtilities.h"
#include "soap/RKStatus.h"

namespace {

// ---- Toolkit error alone (original toolkit numbering) -----------------------------------------

struct ToolkitCase {
    // Fed to the one-argument To_RK_WS_Status; it may be negative, as the rows show.
    int error;
    RK_WS_Status expected;
};

// Groups shown by the rows: 0 stays 0, 28 and -1 have statuses of their own, the HTTP-like errors
// map to -4000 - e (404 gives -4404), 30 gives -5030, and the listed SOAP-like errors map to -6000
// - e (3 gives -6003). Every other value falls to -1004, including gaps such as 4 and 46 and
// negatives such as -2.
const ToolkitCase kToolkitCases[] = {
    {0, 0},
    {28, -2011},
    {-1, -2012},
    {14, -4014},
    {15, -4015},
    {16, -4016},
    {17, -4017},
    {18, -4018},
    {19, -4019},
    {29, -4029},
    {100, -4100},
    {404, -4404},
    {500, -4500},
    {503, -4503},
    {599, -4599},
    {30, -5030},
    {1, -6001},
    {2, -6002},
    {3, -6003},
    {5, -6005},
    {6, -6006},
    {8, -6008},
    {9, -6009},
    {12, -6012},
    {13, -6013},
    {23, -6023},
    {24, -6024},
    {25, -6025},
    {26, -6026},
    {39, -6039},
    {42, -6042},
    {43, -6043},
    {44, -6044},
    {45, -6045},
    // everything else is generic
    {4, -1004},
    {7, -1004},
    {10, -1004},
    {11, -1004},
    {20, -1004},
    {21, -1004},
    {22, -1004},
    {27, -1004},
    {31, -1004},
    {32, -1004},
    {33, -1004},
    {34, -1004},
    {35, -1004},
    {36, -1004},
    {37, -1004},
    {38, -1004},
    {40, -1004},
    {41, -1004},
    {46, -1004},
    {47, -1004},
    {99, -1004},
    {600, -1004},
    {1000, -1004},
    {-2, -1004},
    {-1000, -1004},
};

TEST(ToolkitStatus, EveryGroup)
{
    for (const ToolkitCase& c : kToolkitCases)
        EXPECT_EQ(c.expected, RKUtilities::To_RK_WS_Status(c.error)) << "error " << c.error;
}

// Sweeps -50 to 700, so errors that no row names are held to the same groups as the listed ones.
TEST(ToolkitStatus, EveryErrorFallsInExactlyTheGroupOfItsStatus)
{
    for (int e = -50; e <= 700; ++e) {
        const RK_WS_Status s = RKUtilities::To_RK_WS_Status(e);
        // Bands in which a status encodes its error, from -4014 down to -4599 and from -6001 down
        // to -6045.
        const bool http = s <= -4014 && s >= -4599;
        const bool soap = s <= -6001 && s >= -6045;
        EXPECT_TRUE(s == 0 || s == -2011 || s == -2012 || s == -5030 || s == -1004 || http || soap) << e;
        if (http || soap) {
            // Inverts the group offset: an error of 17 gives -4017, and -4000 - (-4017) gives back
            // 17.
            EXPECT_EQ(e, (http ? -4000 : -6000) - s) << e;
        }
    }
}

// ---- Toolkit error with response code and the operation's table ---------------------------------

struct ResponseCase {
    int error;
    int responseCode;
    // nullptr means no table; then any nonzero response code gives -1004.
    const RKResponseCodeTable* table;
    RK_WS_Status expected;
};

// One table per operation. The same code means different things per table: code 1 is -1005 for
// authorisation but -1007 for purchase.
const RKResponseCodeTable* const kAuthorize = &RKStatusTables::AuthorizeDevice;
const RKResponseCodeTable* const kPurchase = &RKStatusTables::DoPurchaseSavedBilling;
const RKResponseCodeTable* const kBilling = &RKStatusTables::GetBillingInfo;
const RKResponseCodeTable* const kGift = &RKStatusTables::AssignGiftCertificateToUser;
const RKResponseCodeTable* const kTax = &RKStatusTables::CalcOrderTax;

// Precedence shown by the rows: a nonzero toolkit error decides first, even with a code of 0 (-1
// with kTax gives -2012); then code 0 is success; then the table's entry. Codes a table does not
// list, including INT_MAX and INT_MIN, give -1004.
const ResponseCase kResponseCases[] = {
    // The response code 0 is success whatever the table.
    {0, 0, nullptr, 0},
    {0, 0, kPurchase, 0},
    // No table: any nonzero code is generic.
    {0, 7, nullptr, -1004},
    {0, -1, nullptr, -1004},
    // A toolkit error wins over the response code.
    {28, 2, kAuthorize, -2011},
    {503, 1, kPurchase, -4503},
    {3, 5, nullptr, -6003},
    {-1, 0, kTax, -2012},
    // Authorisation.
    {0, 1, kAuthorize, -1005},
    {0, 2, kAuthorize, -1006},
    {0, 3, kAuthorize, -1004},
    {0, -1, kAuthorize, -1004},
    // Purchase.
    {0, 1, kPurchase, -1007},
    {0, 2, kPurchase, -1008},
    {0, 3, kPurchase, -1009},
    {0, 4, kPurchase, -1010},
    {0, 5, kPurchase, -1011},
    {0, 6, kPurchase, -1012},
    {0, 7, kPurchase, -1013},
    {0, 8, kPurchase, -1014},
    {0, 9, kPurchase, -1015},
    {0, 10, kPurchase, -1016},
    {0, 11, kPurchase, -1017},
    {0, 12, kPurchase, -1018},
    {0, 13, kPurchase, -1004},
    {0, 14, kPurchase, -1004},
    {0, 15, kPurchase, -1004},
    {0, 16, kPurchase, -1004},
    {0, 17, kPurchase, -1004},
    {0, 18, kPurchase, -1004},
    {0, 19, kPurchase, -1004},
    {0, 20, kPurchase, -1028},
    {0, 21, kPurchase, -1021},
    {0, 22, kPurchase, -1022},
    {0, 23, kPurchase, -1004},
    {0, -1, kPurchase, -1004},
    // Billing information.
    {0, 1, kBilling, -1008},
    {0, 2, kBilling, -1017},
    {0, 3, kBilling, -1011},
    {0, 4, kBilling, -1012},
    {0, 5, kBilling, -1004},
    // Gift certificate.
    {0, 1, kGift, -1019},
    {0, 2, kGift, -1020},
    {0, 3, kGift, -1004},
    // Tax calculation.
    {0, 1, kTax, -1023},
    {0, 2, kTax, -1024},
    {0, 3, kTax, -1025},
    {0, 4, kTax, -1004},
    {0, 5, kTax, -1004},
    {0, 6, kTax, -1004},
    {0, 7, kTax, -1004},
    {0, 8, kTax, -1004},
    {0, 9, kTax, -1004},
    {0, 10, kTax, -1004},
    {0, 11, kTax, -1026},
    {0, 12, kTax, -1027},
    {0, 13, kTax, -1004},
    {0, 14, kTax, -1004},
    {0, 15, kTax, -1004},
    {0, 16, kTax, -1004},
    {0, 17, kTax, -1004},
    {0, 18, kTax, -1004},
    {0, 19, kTax, -1004},
    {0, 20, kTax, -1028},
    {0, 21, kTax, -1004},
    {0, 0x7FFFFFFF, kTax, -1004},
    {0, -0x7FFFFFFF - 1, kTax, -1004},
};

TEST(ResponseStatus, EveryCodeOfEveryTable)
{
    for (const ResponseCase& c : kResponseCases) {
        EXPECT_EQ(c.expected, RKUtilities::To_RK_WS_Status(c.error, c.responseCode, c.table))
            << "error " << c.error << " code " << c.responseCode;
    }
}

// ---- Installed toolkit numbering -> original numbering ----------------------------------------

struct RenumberCase {
    // An error number as the installed toolkit reports it.
    int installed;
    // The number the one-argument converter expects for the same error.
    int legacy;
};

// 17 and 18 move (17 gives 19, 18 gives 17), 46 and 47 shift down by one, 48 to 53 fold onto older
// errors such as 5, 29, 42 and 45, and 99 gives -1. Values beyond the renumbered ones, such as 404
// and 1000, pass through.
const RenumberCase kRenumberCases[] = {
    {0, 0},
    {-1, -1},
    {1, 1},
    {14, 14},
    {15, 15},
    {16, 16},
    {17, 19},
    {18, 17},
    {19, 19},
    {28, 28},
    {29, 29},
    {30, 30},
    {45, 45},
    {46, 45},
    {47, 46},
    {48, 5},
    {49, 29},
    {50, 5},
    {51, 45},
    {52, 42},
    {53, 5},
    {99, -1},
    {404, 404},
    {1000, 1000},
};

TEST(LegacySoapError, RenumbersOnlyWhatDiffers)
{
    for (const RenumberCase& c : kRenumberCases)
        EXPECT_EQ(c.legacy, RKUtilities::LegacySoapError(c.installed)) << c.installed;
}

// Spans 0 to 16 and 19 to 45 and skips 17 and 18, which the rows show are renumbered.
TEST(LegacySoapError, IdentityOutsideTheTable)
{
    for (int e = 0; e <= 16; ++e)
        EXPECT_EQ(e, RKUtilities::LegacySoapError(e));
    for (int e = 19; e <= 45; ++e)
        EXPECT_EQ(e, RKUtilities::LegacySoapError(e));
}

// ---- safe_snprintf --------------------------------------------------------------------------

TEST(SafeSnprintf, CutsAndTerminates)
{
    // 300 characters into 256 bytes: 255 are kept, and the last byte ends the string.
    char buf[256];
    const std::string longText(300, 'x');
    // The return value is the buffer itself.
    EXPECT_EQ(buf, RKUtilities::safe_snprintf(buf, sizeof buf, "%s", longText.c_str()));
    EXPECT_EQ(std::string(255, 'x'), buf);

    char pin[20];
    RKUtilities::safe_snprintf(pin, sizeof pin, "%d,%d,%s", 12, -3, "abc");
    EXPECT_STREQ("12,-3,abc", pin);

    // A two-byte buffer holds one character plus the terminator, the smallest size the
    // precondition allows.
    char two[2];
    RKUtilities::safe_snprintf(two, sizeof two, "%s", "hello");
    EXPECT_STREQ("h", two);
}

TEST(SafeSnprintfDeathTest, StopsOnBadArguments)
{
    // A regular expression, hence the escaped parentheses; one pattern serves all four calls
    // because all three preconditions are checked together.
    const char* const kMessage = "\\(buf != 0\\) && \\(format != 0\\) && \\(bufsize > 1\\)";
    char buf[8];
    char* const nullBuf = nullptr;
    const char* const nullFormat = nullptr;
    EXPECT_DEATH(RKUtilities::safe_snprintf(nullBuf, 8, "x"), kMessage);
    EXPECT_DEATH(RKUtilities::safe_snprintf(buf, sizeof buf, nullFormat), kMessage);
    // A size of 1 is refused like 0, since bufsize must exceed 1.
    EXPECT_DEATH(RKUtilities::safe_snprintf(buf, 1, "x"), kMessage);
    EXPECT_DEATH(RKUtilities::safe_snprintf(buf, 0, "x"), kMessage);
}

}  // namespace
