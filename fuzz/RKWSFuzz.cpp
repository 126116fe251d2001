// What the store service client's fuzz targets share.
#include "RKWSFuzz.h"

#include <fcntl.h>
#include <stdsoap2.h>

#include <functional>
#include <memory>
#include <sstream>

#include "FuzzSupport.h"
#include "HandleTestSupport.h"
#include "RKLogStandin.h"
#include "handle/RKHandleImpl.h"
#include "soap/RKServices.h"
#include "soap/RKSoapTransport.h"

namespace rkwsfuzz {

using fuzzsupport::Require;

// Setup writes these three secrets into the handle, and CheckLogs searches every log line for each
// of them; it skips a secret that the answers themselves carry.
const char kPassword[] = "pw-Secret-7319";
const char kDeviceID[] = "dev-0a1b2c3d4e5f";
const char kToken[] = "tok-9f8e7d6c5b4a";
// SetAnswers splits the answers at this separator. For example, "A\n#NEXT#\nB" becomes the two
// answers "A" and "B", read by the first and second connection a call opens.
const char kAnswerSeparator[] = "\n#NEXT#\n";

RK_WS_SetupParams Setup()
{
    // Starts from the test support's valid set-up and overrides only the three secret fields. The
    // secrets CheckLogs looks for are then the ones the handle holds.
    RK_WS_SetupParams params = rktest::ValidSetup();
    params.Password = kPassword;
    params.DestinationUniqueID = kDeviceID;
    params.AuthToken = kToken;
    return params;
}

// ---- The handle without a network ----

struct NoNetworkHandle::State {
    // Copied after initialization. Forget writes it back, so a change a call made to the handle's
    // parameters, such as the access type, does not carry over into the next input.
    RK_WS_SetupParams2 setUp;  // as the handle was set up
    // The handle's three service contexts. Their connector is OpenNothing, and Forget points their
    // output at sent.
    std::vector<soap*> contexts;
    std::vector<std::string> answers;
    // Index of the answer the next connection reads; it equals answers.size() once every answer is
    // used.
    size_t next = 0;
    size_t tried = 0;                                          // connections asked for
    // Each connection's input stream is kept here because the context holds only a raw pointer to
    // it. Forget frees them once the call is over.
    std::vector<std::unique_ptr<std::istringstream>> streams;  // live until the input ends
    // Output sink shared by all three contexts. Forget replaces it, so Sent reports only the
    // requests written since then.
    std::unique_ptr<std::ostringstream> sent;
};

namespace {

// The connector is a plain function pointer with no user argument, so it reaches the handle's
// state through this global. This is why only one handle may exist per process.
NoNetworkHandle::State* g_state = nullptr;

// The connection of an exchange: everything else of it (its deadline, its size bounds, its trace)
// is the client's own.
SOAP_SOCKET OpenNothing(soap* ctx, const char*, const char*, int)
{
    // Every attempt counts toward Connections, refused ones included.
    NoNetworkHandle::State& s = *g_state;
    ++s.tried;
    // Once the answers are used up, the connection fails as a TCP error. For example, with two
    // answers and three connection attempts, tried ends at 3 and the third attempt is refused.
    if (s.next >= s.answers.size()) {
        ctx->error = SOAP_TCP_ERROR;
        return SOAP_INVALID_SOCKET;
    }
    // The index advances only when a connection gets an answer, so each answer is read by exactly
    // one connection, in the order given.
    s.streams.emplace_back(new std::istringstream(s.answers[s.next++]));
    ctx->is = s.streams.back().get();
    // A descriptor of its own for the toolkit to close.
    return open("/dev/null", O_RDWR | O_CLOEXEC);
}

}  // namespace

NoNetworkHandle::NoNetworkHandle(const RK_WS_SetupParams& params) : m_State(new State)
{
    // Checked before g_state is set, so a second handle fails here instead of redirecting the
    // connector to its own state.
    Require(g_state == nullptr, "one handle without a network per process");
    g_state = m_State;
    // Initialization must succeed before the handle's service contexts can be reached below.
    Require(RK_WS_initialize(&m_Handle, &params) == RK_WS_OK, "the handle sets up");
    RKServiceSet& services = m_Handle.instance->Services();
    // The connector is set on these three contexts of the handle's service set. Forget then points
    // their input and output at the state's streams.
    m_State->contexts = {&services.m_RealTimeBrowse, &services.m_StreamAPI, &services.m_DownloadAPI};
    for (soap* ctx : m_State->contexts)
        RKSoapTransport::SetConnector(ctx, OpenNothing);
    // Captured from the initialized handle rather than from params, so Forget restores exactly
    // what the handle held after set-up.
    m_State->setUp = m_Handle.instance->m_Params;
    // Leaves no answers, a fresh output sink and each context's input null, ready for the first
    // input.
    Forget();
}

NoNetworkHandle::~NoNetworkHandle()
{
    // The handle is released before the state is deleted, since its contexts still point into the
    // state's streams. g_state is cleared last so that another handle can be made.
    RK_WS_release(&m_Handle);
    delete m_State;
    g_state = nullptr;
}

void NoNetworkHandle::SetAnswers(std::string_view answers)
{
    // Appends rather than replaces, so answers given twice before a Forget add up.
    for (std::string_view answer : fuzzsupport::Split(answers, kAnswerSeparator))
        m_State->answers.emplace_back(answer);
}

size_t NoNetworkHandle::Connections() const
{
    return m_State->tried;
}

std::string NoNetworkHandle::Sent() const
{
    // Everything written on any of the three contexts since the last Forget, in the order it was
    // written.
    return m_State->sent->str();
}

void NoNetworkHandle::Forget()
{
    // Undoes changes a call made to the parameters, such as the access type set by
    // OnDownloadService.
    m_Handle.instance->m_Params = m_State->setUp;
    m_State->answers.clear();
    m_State->next = 0;
    m_State->tried = 0;
    // The streams are freed only here, after the calls are done. The context input pointers are
    // nulled just below so that none is left dangling.
    m_State->streams.clear();
    m_State->sent.reset(new std::ostringstream);
    for (soap* ctx : m_State->contexts) {
        ctx->is = nullptr;
        // All three contexts write into the one new sink.
        ctx->os = m_State->sent.get();
    }
}

// ---- The calls ----

namespace {

// A call whose result is a record: tagged by the call, released after it.
template <class Record> RK_WS_Status Released(const std::function<RK_WS_Status(Record*)>& call)
{
    // Zero-initialized so typeTag starts null. The check below then shows that the call itself
    // tagged the record, even when it returned an error status.
    Record record = {};
    RK_WS_Status status = call(&record);
    Require(record.typeTag != nullptr, "the result record is tagged");
    // Release must succeed. Anything the record still holds after release is left to the leak
    // checker.
    Require(RK_WS_release(&record) == RK_WS_OK, "the result record is released");
    return status;
}
// Turns an API call that takes only a handle and a result record into a Call's run pointer, as in
// Simple<RK_WS_ConfigResponse, RK_WS_getConfig>.
template <class Record, RK_WS_Status (*F)(RK_WS_Handle*, Record*)> RK_WS_Status Simple(RK_WS_Handle* h)
{
    return Released<Record>([h](Record* r) { return F(h, r); });
}

// The handle's account calls go to the download service until the next Forget.
void OnDownloadService(RK_WS_Handle* h)
{
    // The change lasts until Forget restores the set-up record. This is why the two "-download"
    // entries call it right before their call.
    h->instance->m_Params.AccessType = RK_WS_ACCESS_DOWNLOAD;
}

// Fixed paging and id arguments shared by the paged calls. Calls pass a count of 2 or 3, so they
// use the first two or all three ids.
const RK_WS_PageInfo kPage = {2, 25};
const int kIDs[] = {3, 4, 5};

}  // namespace

// clang-format off
const Call kCalls[] = {
    {"getConfig", Simple<RK_WS_ConfigResponse, RK_WS_getConfig>},
    {"getLastCacheLoadTimeUTC", Simple<RK_WS_String, RK_WS_getLastCacheLoadTimeUTC>},
    {"shouldUpdateCache", [](RK_WS_Handle* h) { bool b = false; return RK_WS_shouldUpdateCache(h, "2011-01-01T00:00:00", &b); }},
    {"getDefaultEnvID", [](RK_WS_Handle* h) { int env = 0; return RK_WS_getDefaultEnvID(h, &env); }},
    {"checkBandwidth", [](RK_WS_Handle* h) { uint32_t bps = 0; return RK_WS_checkBandwidth(h, &bps); }},
    {"getNavigation", Simple<RK_WS_NavigationArray, RK_WS_getNavigation>},
    {"getGenreLabel", [](RK_WS_Handle* h) { return Released<RK_WS_GenreLabelResponse>([h](auto* r) { return RK_WS_getGenreLabel(h, 12, r); }); }},
    {"getTitles", [](RK_WS_Handle* h) { return Released<RK_WS_TitlesResponse>([h](auto* r) { return RK_WS_getTitles(h, 12, &kPage, 2, r); }); }},
    {"getTitlesByGenreIDs", [](RK_WS_Handle* h) { return Released<RK_WS_TitlesResponseArray>([h](auto* r) { return RK_WS_getTitlesByGenreIDs(h, 2, kIDs, &kPage, 2, r); }); }},
    {"getTitleListing", [](RK_WS_Handle* h) { return Released<RK_WS_TitleListingResponse>([h](auto* r) { return RK_WS_getTitleListing(h, 501, r); }); }},
    {"getTvEpisodeListing", [](RK_WS_Handle* h) { return Released<RK_WS_TitleListingResponse>([h](auto* r) { return RK_WS_getTvEpisodeListing(h, 77, r); }); }},
    {"getTvEpisodeListByTitleID", [](RK_WS_Handle* h) { return Released<RK_WS_TvEpisodeListResponse>([h](auto* r) { return RK_WS_getTvEpisodeListByTitleID(h, 501, r); }); }},
    {"getAllTvEpisodeListings", [](RK_WS_Handle* h) { return Released<RK_WS_TitleListingResponseArray>([h](auto* r) { return RK_WS_getAllTvEpisodeListings(h, 501, r); }); }},
    {"translateTivoExternalID", [](RK_WS_Handle* h) { return Released<RK_WS_TranslateTivoExternalIDResponse>([h](auto* r) { return RK_WS_translateTivoExternalID(h, "EP0001", r); }); }},
    {"translateSkuID", [](RK_WS_Handle* h) { return Released<RK_WS_TranslateSkuIDResponse>([h](auto* r) { return RK_WS_translateSkuID(h, 77, r); }); }},
    {"searchForTitle", [](RK_WS_Handle* h) { return Released<RK_WS_TitlesResponse>([h](auto* r) { return RK_WS_searchForTitle(h, &kPage, 2, 0, "heat", r); }); }},
    {"searchForTitleDetail", [](RK_WS_Handle* h) { return Released<RK_WS_TitlesResponse>([h](auto* r) { return RK_WS_searchForTitleDetail(h, &kPage, 2, 0, "heat", r); }); }},
    {"getRecommendedTitles", [](RK_WS_Handle* h) { return Released<RK_WS_RecommendedTitlesResponse>([h](auto* r) { return RK_WS_getRecommendedTitles(h, 501, r); }); }},
    {"getFileType", Simple<RK_WS_FileTypeResponse, RK_WS_getFileType>},
    {"authorizeDevice", [](RK_WS_Handle* h) { return Released<RK_WS_AuthorizeDeviceResponse>([h](auto* r) { return RK_WS_authorizeDevice(h, 1234, r); }); }},
    {"deactivateDevice", Simple<RK_WS_StandardResponse, RK_WS_deactivateDevice>},
    {"checkAuthToken", [](RK_WS_Handle* h) { bool b = false; return RK_WS_checkAuthToken(h, &b); }},
    {"getCountryID", [](RK_WS_Handle* h) { int id = 0; return RK_WS_getCountryID(h, &id); }},
    {"getEmailAddress", Simple<RK_WS_EmailAddressResponse, RK_WS_getEmailAddress>},
    {"getBillingInfo", Simple<RK_WS_BillingInfoResponse, RK_WS_getBillingInfo>},
    {"getPrePaidCardBalance", Simple<RK_WS_PrePaidCardBalanceResponse, RK_WS_getPrePaidCardBalance>},
    {"getSettingsPageInfo", Simple<RK_WS_SettingsPageInfoResponse, RK_WS_getSettingsPageInfo>},
    {"doPurchaseSavedBilling", [](RK_WS_Handle* h) { return Released<RK_WS_PurchaseResponse>([h](auto* r) { return RK_WS_doPurchaseSavedBilling(h, 77, "192.0.2.7", true, r); }); }},
    {"assignGiftCertificateToUser", [](RK_WS_Handle* h) { return Released<RK_WS_GiftCertificateResponse>([h](auto* r) { return RK_WS_assignGiftCertificateToUser(h, "GIFT-1", r); }); }},
    {"checkAdultVerificationEnabled", Simple<RK_WS_AdultVerificationEnabledResponse, RK_WS_checkAdultVerificationEnabled>},
    {"checkAdultVerificationPin", [](RK_WS_Handle* h) { return Released<RK_WS_AdultVerificationPinResponse>([h](auto* r) { return RK_WS_checkAdultVerificationPin(h, 42, r); }); }},
    {"checkRentalExpiration", [](RK_WS_Handle* h) { return Released<RK_WS_RentalExpirationResponse>([h](auto* r) { return RK_WS_checkRentalExpiration(h, 9, r); }); }},
    {"getWishlistItems", [](RK_WS_Handle* h) { return Released<RK_WS_WishlistResponse>([h](auto* r) { return RK_WS_getWishlistItems(h, 1, &kPage, 0, r); }); }},
    {"addItemToWishlist", [](RK_WS_Handle* h) { return Released<RK_WS_StandardResponse>([h](auto* r) { return RK_WS_addItemToWishlist(h, 501, r); }); }},
    {"removeItemFromWishlist", [](RK_WS_Handle* h) { return Released<RK_WS_StandardResponse>([h](auto* r) { return RK_WS_removeItemFromWishlist(h, 501, r); }); }},
    {"removeAllItemsFromWishlist", Simple<RK_WS_StandardResponse, RK_WS_removeAllItemsFromWishlist>},
    {"checkTitleInWishlist", [](RK_WS_Handle* h) { bool b = false; return RK_WS_checkTitleInWishlist(h, 501, &b); }},
    {"checkTitlesInWishlist", [](RK_WS_Handle* h) { return Released<RK_WS_BoolArray>([h](auto* r) { return RK_WS_checkTitlesInWishlist(h, 3, kIDs, 0, r); }); }},
    {"getMyVideos", [](RK_WS_Handle* h) { return Released<RK_WS_MyVideosResponse>([h](auto* r) { return RK_WS_getMyVideos(h, &kPage, 2, 0, 0, r); }); }},
    {"checkForPurchasedTitle", [](RK_WS_Handle* h) { bool b = false; return RK_WS_checkForPurchasedTitle(h, 501, &b); }},
    {"getBoxArtImage", [](RK_WS_Handle* h) { return Released<RK_WS_String>([h](auto* r) { return RK_WS_getBoxArtImage(h, 1, "box501", r); }); }},
    {"getBoxArtImageData", [](RK_WS_Handle* h) { return Released<RK_WS_Image>([h](auto* r) { return RK_WS_getBoxArtImageData(h, 1, "box501", r); }); }},
    {"checkForPurchasedSku", [](RK_WS_Handle* h) { bool b = false; return RK_WS_checkForPurchasedSku(h, 77, &b); }},
    {"setAudioDefaultProperty", [](RK_WS_Handle* h) { return Released<RK_WS_StandardResponse>([h](auto* r) { return RK_WS_setAudioDefaultProperty(h, 3, r); }); }},
    {"getAudioDefaultProperty", [](RK_WS_Handle* h) { int p = 0; return RK_WS_getAudioDefaultProperty(h, &p); }},
    {"getStreamingAssetLocation", [](RK_WS_Handle* h) { return Released<RK_WS_StreamingAssetLocationResponse>([h](auto* r) { return RK_WS_getStreamingAssetLocation(h, 9, 1, r); }); }},
    {"getStreamingBonusAssetLocation", [](RK_WS_Handle* h) { return Released<RK_WS_StreamingAssetLocationResponse>([h](auto* r) { return RK_WS_getStreamingBonusAssetLocation(h, 900, r); }); }},
    {"loadLastStreamingAssetLocation", [](RK_WS_Handle* h) { return Released<RK_WS_StreamingAssetLocationResponse>([h](auto* r) { return RK_WS_loadLastStreamingAssetLocation(h, 9, 1, r); }); }},
    {"manageStreamingInstanceStatus", [](RK_WS_Handle* h) { return Released<RK_WS_StandardResponse>([h](auto* r) { return RK_WS_manageStreamingInstanceStatus(h, "stream-1", 1, 60, r); }); }},
    {"getTHXMediaDirector", [](RK_WS_Handle* h) { return Released<RK_WS_THXMediaDirectorResponse>([h](auto* r) { return RK_WS_getTHXMediaDirector(h, 9, 1, 2, r); }); }},
    {"getTHXMediaDirectorBonusAsset", [](RK_WS_Handle* h) { return Released<RK_WS_THXMediaDirectorResponse>([h](auto* r) { return RK_WS_getTHXMediaDirectorBonusAsset(h, 900, 1, 0, r); }); }},
    {"calcOrderTax", [](RK_WS_Handle* h) { return Released<RK_WS_OrderTaxResponse>([h](auto* r) { return RK_WS_calcOrderTax(h, 77, r); }); }},
    {"getBillingInfoAndPPCBalance", Simple<RK_WS_BillingInfoAndPPCBalanceResponse, RK_WS_getBillingInfoAndPPCBalance>},
    {"getTitleListingPurchaseds", [](RK_WS_Handle* h) { return Released<RK_WS_TitleListingPurchasedForPassArray>([h](auto* r) { return RK_WS_getTitleListingPurchaseds(h, 2, kIDs, r); }); }},
    {"removeAllMyPurchases", [](RK_WS_Handle* h) { return Released<RK_WS_StandardResponse>([h](auto* r) { return RK_WS_removeAllMyPurchases(h, kPassword, r); }); }},
    {"returnError", Simple<RK_WS_StandardResponse, RK_WS_returnError>},
    {"returnTimeout", Simple<RK_WS_StandardResponse, RK_WS_returnTimeout>},
    {"getMyVideos-download", [](RK_WS_Handle* h) { OnDownloadService(h); return Released<RK_WS_MyVideosResponse>([h](auto* r) { return RK_WS_getMyVideos(h, &kPage, 2, 0, 0, r); }); }},
    {"checkForPurchasedTitle-download", [](RK_WS_Handle* h) { OnDownloadService(h); bool b = false; return RK_WS_checkForPurchasedTitle(h, 501, &b); }},
};
// clang-format on
const size_t kCallCount = sizeof kCalls / sizeof kCalls[0];

// The first byte only picks the call and is not part of any answer. With 59 calls, byte 65 picks
// kCalls[6] (getGenreLabel), and bytes 0 and 59 both pick getConfig.
std::string_view Play(NoNetworkHandle& handle, std::string_view input)
{
    // The input must hold at least one byte for this and the index below.
    const std::string_view answers = input.substr(1);
    handle.SetAnswers(answers);
    // The cast to uint8_t makes a byte above 127 count as 128 to 255, not as a negative value.
    kCalls[static_cast<uint8_t>(input[0]) % kCallCount].run(handle.Get());
    // The caller passes this to CheckLogs, so a secret that arrived in an answer is not held
    // against the logs.
    return answers;
}

// ---- The logs ----

void CheckLogs(std::string_view answers)
{
    // A secret is skipped only when the answers contain it, because then a log line quoting a
    // received answer may show it without the handle leaking it.
    for (const char* secret : {kPassword, kDeviceID, kToken}) {
        if (answers.find(secret) != std::string_view::npos)
            continue;
        for (const rklogstandin::Line& line : rklogstandin::Lines()) {
            // Only the failure message is cut to 2000 characters; the search covers the whole
            // line.
            Require(line.text.find(secret) == std::string::npos,
                std::string("log area ") + line.area + " shows a secret: " + line.text.substr(0, 2000));
        }
    }
}

}  // namespace rkwsfuzz
