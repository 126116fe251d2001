// How the services read what the store's services answer: SOAP 1.1 and 1.2 envelopes, unknown and
// missing elements, empty and missing arrays, typed records, compressed and chunked bodies, faults,
// HTTP errors and peers that answer late or never.
#include <functional>

#include "base/RKUtilities.h"
#include "SoapTestSupport.h"
#include "soap/RKStatus.h"

namespace {

// The default namespace of every response body, so the elements match the generated types.
const std::string kNs = rktest::ApiNamespace();

// Wraps inner fields in the response and result elements. resultAttributes is spliced into the
// result's start tag, for example to add an xsi:type.
std::string TitlesPage(const std::string& resultAttributes, const std::string& inner)
{
    return "<getTitlesByNavigationResponse xmlns=\"" + kNs + "\"><getTitlesByNavigationResult" + resultAttributes +
        ">" + inner + "</getTitlesByNavigationResult></getTitlesByNavigationResponse>";
}

// One page with every field set. The first listing has an escaped ampersand and booleans written
// as true, false and 1. The second has only an ID and a name, so absent elements can be checked to
// stay null.
const char kFullPage[] =
    "<ResponseCode>0</ResponseCode><ResponseMessage>ok</ResponseMessage><GenreID>12</GenreID>"
    "<CurrentPageNumber>2</CurrentPageNumber><ItemsPerPage>3</ItemsPerPage><TotalPages>9</TotalPages>"
    "<TotalItems>27</TotalItems><Titles>"
    "<TitleListing><TitleID>101</TitleID><TitleName>First &amp; Best</TitleName><BoxArtPrefix>b/101</BoxArtPrefix>"
    "<TitlePosition>1</TitlePosition><EpisodeNumber>0</EpisodeNumber><IsTvListing>true</IsTvListing>"
    "<MPAARating>PG</MPAARating><IsTHXMediaDirectorEnabled>false</IsTHXMediaDirectorEnabled>"
    "<IsTHXMediaDirectorEnabledForTrailer>1</IsTHXMediaDirectorEnabledForTrailer></TitleListing>"
    "<TitleListing><TitleID>102</TitleID><TitleName>Second</TitleName></TitleListing>"
    "</Titles>";

// Calls getTitlesByNavigation with the scripted reply and hands the answer to `check`.
int CallTitles(rktest::ScriptedPeer& service, rktest::Reply reply,
    const std::function<void(const _RK1__getTitlesByNavigationResponse&)>& check)
{
    soaptest::Services services(service);
    // The reply is queued before the call, so the peer has it ready when the request arrives.
    service.Enqueue(std::move(reply));
    // The request filler leaves the request empty, and check receives the parsed response.
    int rc = soaptest::Call(
        services.catalogue, "getTitlesByNavigation", &RealTimeBrowse::getTitlesByNavigation,
        [](soap*, _RK1__getTitlesByNavigation&) {}, check);
    EXPECT_FALSE(soap_valid_socket(services.catalogue.socket)) << "the connection is closed after every call";
    return rc;
}

void ExpectFullPage(const _RK1__getTitlesByNavigationResponse& response)
{
    // The ASSERTs stop the check on a missing page or array before anything is dereferenced.
    const RK1__GetTitlesResponse* page = response.getTitlesByNavigationResult;
    ASSERT_NE(nullptr, page);
    EXPECT_EQ(0, page->ResponseCode);
    EXPECT_STREQ("ok", page->ResponseMessage);
    EXPECT_EQ(12, page->GenreID);
    EXPECT_EQ(2, page->CurrentPageNumber);
    EXPECT_EQ(3, page->ItemsPerPage);
    EXPECT_EQ(9, page->TotalPages);
    EXPECT_EQ(27, page->TotalItems);
    ASSERT_NE(nullptr, page->Titles);
    ASSERT_EQ(2, page->Titles->__sizeTitleListing);
    const RK1__TitleListing* first = page->Titles->TitleListing[0];
    EXPECT_EQ(101, first->TitleID);
    // The &amp; entity is decoded.
    EXPECT_STREQ("First & Best", first->TitleName);
    EXPECT_STREQ("b/101", first->BoxArtPrefix);
    EXPECT_EQ(1, first->TitlePosition);
    EXPECT_EQ(true_, first->IsTvListing);
    EXPECT_STREQ("PG", first->MPAARating);
    EXPECT_EQ(false_, first->IsTHXMediaDirectorEnabled);
    // "1" reads as true_, just as "true" does.
    EXPECT_EQ(true_, first->IsTHXMediaDirectorEnabledForTrailer);
    const RK1__TitleListing* second = page->Titles->TitleListing[1];
    EXPECT_EQ(102, second->TitleID);
    EXPECT_EQ(nullptr, second->MPAARating) << "an absent text stays absent";
    EXPECT_EQ(nullptr, second->BonusAssets);
    EXPECT_EQ(nullptr, second->AvailableProducts);
}

class ResponseTest : public ::testing::Test {
protected:
    rktest::ScriptedPeer service;
};

// The same page, written in every form the services may use, reads the same.
TEST_F(ResponseTest, PageReadsTheSameInEveryForm)
{
    struct Form {
        const char* name;
        rktest::Reply reply;
    };
    // Takes the reply by value, lets change alter it, and returns that altered copy.
    auto with = [](rktest::Reply r, const std::function<void(rktest::Reply&)>& change) {
        change(r);
        return r;
    };
    std::string inner = kFullPage;
    const std::vector<Form> forms = {
        {"SOAP 1.1", rktest::Reply::Envelope(rktest::Soap11(TitlesPage("", inner)))},
        {"SOAP 1.2",
            with(rktest::Reply::Envelope(rktest::Soap12(TitlesPage("", inner))),
                [](rktest::Reply& r) { r.contentType = "application/soap+xml; charset=utf-8"; })},
        {"typed result",
            rktest::Reply::Envelope(
                rktest::Soap11(TitlesPage(" xmlns:t=\"" + kNs + "\" xsi:type=\"t:GetTitlesResponse\"", inner)))},
        {"unknown elements and header",
            rktest::Reply::Envelope(
                rktest::Soap11(TitlesPage("", "<Unknown><Deep>1</Deep></Unknown>" + inner + "<Later>x</Later>"),
                    "<Trace xmlns=\"urn:other\">t</Trace>"))},
        {"gzip",
            with(rktest::Reply::Envelope(rktest::Soap11(TitlesPage("", inner))),
                [](rktest::Reply& r) { r.gzip = true; })},
        {"chunked",
            with(rktest::Reply::Envelope(rktest::Soap11(TitlesPage("", inner))),
                [](rktest::Reply& r) { r.chunked = true; })},
        {"gzip and chunked",
            with(rktest::Reply::Envelope(rktest::Soap11(TitlesPage("", inner))),
                [](rktest::Reply& r) { r.gzip = r.chunked = true; })},
    };
    for (const Form& form : forms) {
        // Labels each failure with the form's name.
        SCOPED_TRACE(form.name);
        EXPECT_EQ(SOAP_OK, CallTitles(service, form.reply, ExpectFullPage));
    }
}

TEST_F(ResponseTest, MissingFieldsKeepTheirDefaults)
{
    EXPECT_EQ(SOAP_OK,
        CallTitles(service, rktest::Reply::Envelope(rktest::Soap11(TitlesPage("", "<GenreID>4</GenreID>"))),
            [](const _RK1__getTitlesByNavigationResponse& response) {
                const RK1__GetTitlesResponse* page = response.getTitlesByNavigationResult;
                ASSERT_NE(nullptr, page);
                EXPECT_EQ(0, page->ResponseCode) << "a missing ResponseCode reads as 0";
                EXPECT_EQ(nullptr, page->ResponseMessage);
                EXPECT_EQ(4, page->GenreID);
                EXPECT_EQ(0, page->TotalPages);
                EXPECT_EQ(nullptr, page->Titles) << "a missing array is no array";
            }));
}

TEST_F(ResponseTest, EmptyArrayIsAnArrayWithoutItems)
{
    // Both spellings of an empty element.
    for (const char* titles : {"<Titles/>", "<Titles></Titles>"}) {
        SCOPED_TRACE(titles);
        EXPECT_EQ(SOAP_OK,
            CallTitles(service, rktest::Reply::Envelope(rktest::Soap11(TitlesPage("", titles))),
                [](const _RK1__getTitlesByNavigationResponse& response) {
                    ASSERT_NE(nullptr, response.getTitlesByNavigationResult);
                    ASSERT_NE(nullptr, response.getTitlesByNavigationResult->Titles);
                    EXPECT_EQ(0, response.getTitlesByNavigationResult->Titles->__sizeTitleListing);
                }));
    }
}

TEST_F(ResponseTest, AnswerWithoutResultElementIsNoError)
{
    // A response element with no result element still succeeds, with the result left null.
    EXPECT_EQ(SOAP_OK,
        CallTitles(service,
            rktest::Reply::Envelope(rktest::Soap11("<getTitlesByNavigationResponse xmlns=\"" + kNs + "\"/>")),
            [](const _RK1__getTitlesByNavigationResponse& response) {
                EXPECT_EQ(nullptr, response.getTitlesByNavigationResult);
            }));
}

// Declared ahead so the test can pass it; defined after the test.
void ExpectListing(const _RK1__getTitleListingResponse& response);

TEST_F(ResponseTest, TitleListingCarriesAttributesEnumerationsAndSynopsys)
{
    soaptest::Services services(service);
    // Covers attributes, enumerations, nested arrays, a decimal, a date-time and the Synopsys
    // field in one listing.
    service.Enqueue(rktest::Reply::Envelope(rktest::Soap11("<getTitleListingResponse xmlns=\"" + kNs +
        "\"><getTitleListingResult>"
        "<TitleID>7</TitleID><BonusAssets><BonusAsset BonusAssetID=\"55\" Profile=\"HIGH_DEFINITION\" "
        "BonusType=\"Trailer\"/></BonusAssets><AvailableProducts><ProductListing><SkuID>900</SkuID>"
        "<PurchaseType>buy</PurchaseType><Price>14.99</Price><AvailableAssets><FileProfile>STANDARD</FileProfile>"
        "<FileProfile>HIGH_DEFINITION_3D</FileProfile></AvailableAssets><ExpireDate>2030-01-02T03:04:05Z</ExpireDate>"
        "<AvailableAudioProfiles><AudioFile><AssetAudioID>3</AssetAudioID><ContainsVideo>true</ContainsVideo>"
        "<AudioAssetProfile>DTS_Express_51</AudioAssetProfile></AudioFile></AvailableAudioProfiles>"
        "<RentalPeriod>48</RentalPeriod></ProductListing></AvailableProducts>"
        "<ResponseCode>0</ResponseCode><Synopsys>A story.</Synopsys><IsAvailInUserWishList>true</IsAvailInUserWishList>"
        "</getTitleListingResult></getTitleListingResponse>")));
    EXPECT_EQ(SOAP_OK,
        soaptest::Call(
            services.catalogue, "getTitleListing", &RealTimeBrowse::getTitleListing,
            [](soap*, _RK1__getTitleListing&) {}, ExpectListing));
}

void ExpectListing(const _RK1__getTitleListingResponse& response)
{
    const RK1__TitleListingResponse* listing = response.getTitleListingResult;
    ASSERT_NE(nullptr, listing);
    EXPECT_EQ(7, listing->TitleID);
    EXPECT_STREQ("A story.", listing->Synopsys);
    EXPECT_EQ(true_, listing->IsAvailInUserWishList);
    ASSERT_NE(nullptr, listing->BonusAssets);
    ASSERT_EQ(1, listing->BonusAssets->__sizeBonusAsset);
    EXPECT_EQ(55, listing->BonusAssets->BonusAsset[0]->BonusAssetID);
    // The generated enumerators write each underscore as _USCORE, so HIGH_DEFINITION becomes
    // RK1__FileProfile__HIGH_USCOREDEFINITION.
    EXPECT_EQ(RK1__FileProfile__HIGH_USCOREDEFINITION, listing->BonusAssets->BonusAsset[0]->Profile);
    ASSERT_EQ(1, listing->AvailableProducts->__sizeProductListing);
    const RK1__ProductListing* product = listing->AvailableProducts->ProductListing[0];
    EXPECT_EQ(RK1__StreamAPIPurchaseType__buy, product->PurchaseType);
    EXPECT_STREQ("14.99", product->Price) << "a decimal is kept as written";
    ASSERT_EQ(2, product->AvailableAssets->__sizeFileProfile);
    // The second FileProfile in the array, in document order.
    EXPECT_EQ(RK1__FileProfile__HIGH_USCOREDEFINITION_USCORE3D, product->AvailableAssets->FileProfile[1]);
    EXPECT_STREQ("2030-01-02T03:04:05Z", product->ExpireDate);
    ASSERT_EQ(1, product->AvailableAudioProfiles->__sizeAudioFile);
    EXPECT_EQ(RK1__AudioProfile__DTS_USCOREExpress_USCORE51,
        product->AvailableAudioProfiles->AudioFile[0]->AudioAssetProfile);
    EXPECT_EQ(48, product->RentalPeriod);
}

TEST_F(ResponseTest, LiteralXmlKeepsItsText)
{
    soaptest::Services services(service);
    // Answered in SOAP 1.2.
    service.Enqueue(rktest::Reply::Envelope(rktest::Soap12("<authorizeDeviceResponse xmlns=\"" + kNs +
        "\"><authorizeDeviceResult><ResponseCode>2</ResponseCode>"
        "<AuthToken>tok</AuthToken><IsAdultVerificationEnabled>TRUE</IsAdultVerificationEnabled>"
        "<DeviceName>Living room</DeviceName></authorizeDeviceResult></authorizeDeviceResponse>")));
    EXPECT_EQ(SOAP_OK,
        soaptest::Call(
            services.streaming, "authorizeDevice", &StreamAPI::authorizeDevice, [](soap*, _RK1__authorizeDevice&) {},
            [](const _RK1__authorizeDeviceResponse& response) {
                ASSERT_NE(nullptr, response.authorizeDeviceResult);
                EXPECT_EQ(2, response.authorizeDeviceResult->ResponseCode);
                EXPECT_STREQ("tok", response.authorizeDeviceResult->AuthToken);
                // This field is text, so "TRUE" is kept as written rather than turned into a
                // boolean.
                EXPECT_STREQ("TRUE", response.authorizeDeviceResult->IsAdultVerificationEnabled);
                EXPECT_STREQ("Living room", response.authorizeDeviceResult->DeviceName);
            }));
}

// A SOAP 1.1 fault whose code element declares a namespace.
rktest::Reply ForeignFault(const std::string& declaration, const std::string& code)
{
    // Only the body is replaced, so the faultcode element can carry its own namespace declaration.
    rktest::Reply r = rktest::Reply::SoapFault(code, "foreign");
    r.body = rktest::Soap11("<soap:Fault><faultcode " + declaration + ">" + code +
        "</faultcode><faultstring>foreign</faultstring></soap:Fault>");
    return r;
}

// Failures: the toolkit's code and the status the client makes of it.
TEST_F(ResponseTest, FaultsAndHttpErrorsGiveTheirCodes)
{
    struct Case {
        const char* name;
        rktest::Reply reply;
        int soapError;
        RK_WS_Status status;
        const char* faultString;
    };
    // Each case gives the toolkit code returned and the status that LegacySoapError and
    // To_RK_WS_Status make of it. A fault code's prefix counts only through the namespace it is
    // bound to: x:Server in another namespace is a plain fault, while e:Server bound to the SOAP
    // 1.1 envelope namespace is a server fault. HTTP errors come back as their status number.
    const std::vector<Case> cases = {
        {"server fault", rktest::Reply::SoapFault("soap:Server", "Server was unable to process request"),
            SOAP_SVR_FAULT, -6002, "Server was unable to process request"},
        {"client fault", rktest::Reply::SoapFault("soap:Client", "bad request"), SOAP_CLI_FAULT, -6001, "bad request"},
        {"fault without a known code", rktest::Reply::SoapFault("x:Other", "odd"), SOAP_FAULT, -6012, "odd"},
        {"server code of another namespace", ForeignFault("xmlns:x=\"urn:other\"", "x:Server"), SOAP_FAULT, -6012,
            "foreign"},
        {"server code of the envelope under another prefix",
            ForeignFault("xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\"", "e:Server"), SOAP_SVR_FAULT, -6002,
            "foreign"},
        {"unexpected element", rktest::Reply::Envelope(rktest::Soap11("<other xmlns=\"urn:x\"/>")), SOAP_TAG_MISMATCH,
            -6003, nullptr},
        {"HTTP 404", rktest::Reply::HttpError(404, "Not Found"), 404, -4404, nullptr},
        {"HTTP 503", rktest::Reply::HttpError(503, "Service Unavailable"), 503, -4503, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh services for each case, so no state carries over between cases.
        soaptest::Services services(service);
        service.Enqueue(c.reply);
        RealTimeBrowse& catalogue = services.catalogue;
        _RK1__getFileType request;
        _RK1__getFileTypeResponse response;
        // Each call is framed by Setup with the operation name before it and EndCall after it.
        catalogue.Setup("getFileType");
        int rc = catalogue.getFileType(&request, &response);
        EXPECT_EQ(c.soapError, rc);
        EXPECT_EQ(c.status, RKUtilities::To_RK_WS_Status(RKUtilities::LegacySoapError(rc)));
        // Only the fault cases carry a fault string.
        if (c.faultString) {
            EXPECT_STREQ(c.faultString, catalogue.soap_fault_string());
        }
        EXPECT_FALSE(soap_valid_socket(catalogue.socket)) << "the connection is closed";
        soaptest::EndCall(&catalogue);
    }
}

// A peer that answers within the receive time-out is waited for; one that never answers ends the
// call when the time-out passes.
TEST_F(ResponseTest, ReceiveTimeOutBoundsASilentPeer)
{
    soaptest::Services services(service);
    RealTimeBrowse& catalogue = services.catalogue;
    rktest::Reply slow = rktest::Reply::Envelope(rktest::Soap11("<getFileTypeResponse xmlns=\"" + kNs +
        "\"><getFileTypeResult><File_DRMProvider>WIDEVINE</File_DRMProvider>"
        "</getFileTypeResult></getFileTypeResponse>"));
    // The first reply comes 300 ms late, and the call must still succeed.
    slow.delayMs = 300;
    service.Enqueue(slow);
    // The second reply never answers.
    rktest::Reply silent;
    silent.silent = true;
    service.Enqueue(silent);

    _RK1__getFileType request;
    _RK1__getFileTypeResponse response;
    catalogue.Setup("getFileType");
    EXPECT_EQ(SOAP_OK, catalogue.getFileType(&request, &response)) << "a slow peer is waited for";
    ASSERT_NE(nullptr, response.getFileTypeResult);
    EXPECT_EQ(RK1__DRMProvider__WIDEVINE, response.getFileTypeResult->File_USCOREDRMProvider);
    soaptest::EndCall(&catalogue);

    // A negative recv_timeout counts microseconds in gSOAP, so the silent peer is given 0.2 s.
    catalogue.recv_timeout = -200000;  // 0.2 s
    catalogue.Setup("getFileType");
    int rc = catalogue.getFileType(&request, &response);
    // When the time-out passes, the call ends with SOAP_EOF, which the client turns into
    // RK_WS_ERR_EOF.
    EXPECT_EQ(SOAP_EOF, rc);
    EXPECT_EQ(RK_WS_ERR_EOF, RKUtilities::To_RK_WS_Status(RKUtilities::LegacySoapError(rc)));
    soaptest::EndCall(&catalogue);
}

}  // namespace
