// What the three services put on the wire: HTTP request, envelope, namespace table, header entries
// and request elements, checked against the message format the store's services expect.
#include <openssl/evp.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <new>
#include <sstream>
#include <thread>

#include "SoapTestSupport.h"

namespace {

using soaptest::Attribute;
using soaptest::Children;
using soaptest::StartTag;
using soaptest::Text;

// API namespace URI from the test support; tests use it as the prefix of each SOAPAction and
// wsa:Action value and of the RK namespace URIs, and as the RK1 namespace on its own.
const std::string kNs = rktest::ApiNamespace();

// One operation as a test sends it: fills and sends a request on the services.
struct OperationCase {
    // Test label; the part before the first space is the operation name used for SOAPAction,
    // wsa:Action, wsa:MessageID and the request element, so "getWishlistItems (download)" checks
    // the operation getWishlistItems.
    const char* name;
    // Fills and sends one request and returns the gSOAP status; every test expects SOAP_OK.
    std::function<int(soaptest::Services&)> send;
    const char* path;                                         // endpoint path the request must go to
    const char* settingsEntry;                                // the device settings header entry
    const char* settingsType;                                 // its xsi:type, "" for none
    // Expected children of the request element, in the order they must appear; text is compared as
    // written in the XML, so escapes stay escaped and nested elements appear as markup.
    std::vector<std::pair<std::string, std::string>> fields;  // request children and their text
};

// The table is a function-local static, so it is built once on first use and the returned
// reference stays valid for the rest of the run.
const std::vector<OperationCase>& Cases()
{
    static const std::vector<OperationCase> cases = {
        {"getTitlesByNavigation",
            [](soaptest::Services& s) {
                // ItemsPerPage is 0 here and the expected fields still list "0", so a zero value
                // is written rather than left out.
                return soaptest::Call(s.catalogue, "getTitlesByNavigation", &RealTimeBrowse::getTitlesByNavigation,
                    [](soap*, _RK1__getTitlesByNavigation& r) {
                        r.GenreID = 12;
                        r.CurrentPageNumber = 2;
                        r.ItemsPerPage = 0;
                        r.PurchaseType = RK1__StreamAPIPurchaseType__buy;
                    });
            },
            "/api/RealTimeBrowse.asmx", "RK1:DeviceSettings", "RK1:DeviceSettings",
            {{"RK1:GenreID", "12"}, {"RK1:CurrentPageNumber", "2"}, {"RK1:ItemsPerPage", "0"},
                {"RK1:PurchaseType", "buy"}}},
        {"searchForTitle",
            [](soaptest::Services& s) {
                return soaptest::Call(s.catalogue, "searchForTitle", &RealTimeBrowse::searchForTitle,
                    [](soap* ctx, _RK1__searchForTitle& r) {
                        // The query holds &, < and >; the expected text "star &amp; &lt;wars&gt;"
                        // checks that all three are escaped.
                        r.Query = soap_strdup(ctx, "star & <wars>");
                        r.ItemsPerPage = 25;
                        r.CurrentPageNumber = 1;
                        r.PurchaseType = RK1__StreamAPIPurchaseType__any;
                        r.TitleType = RK1__TitleTypeFilter__movies;
                    });
            },
            "/api/RealTimeBrowse.asmx", "RK1:DeviceSettings", "RK1:DeviceSettings",
            {{"RK1:Query", "star &amp; &lt;wars&gt;"}, {"RK1:ItemsPerPage", "25"}, {"RK1:CurrentPageNumber", "1"},
                {"RK1:PurchaseType", "any"}, {"RK1:TitleType", "movies"}}},
        {"getTitlesByGenreArray",
            [](soaptest::Services& s) {
                // No PurchaseType is set in this fill, yet the expected fields list it as "rent",
                // so the element goes out with the value the request starts with.
                return soaptest::Call(s.catalogue, "getTitlesByGenreArray", &RealTimeBrowse::getTitlesByGenreArray,
                    [](soap* ctx, _RK1__getTitlesByGenreArray& r) {
                        // The array and its ints are allocated on the context; __sizeint_ must
                        // match the number of filled entries, and each entry is written as its own
                        // RK1:int child.
                        r.GenreIDs = soap_new_RK1__ArrayOfInt(ctx);
                        r.GenreIDs->__sizeint_ = 2;
                        r.GenreIDs->int_ = static_cast<int*>(soap_malloc(ctx, 2 * sizeof(int)));
                        r.GenreIDs->int_[0] = 3;
                        r.GenreIDs->int_[1] = 4;
                        r.CurrentPageNumber = 1;
                        r.ItemsPerPage = 10;
                    });
            },
            "/api/RealTimeBrowse.asmx", "RK1:DeviceSettings", "RK1:DeviceSettings",
            {{"RK1:GenreIDs", "<RK1:int>3</RK1:int><RK1:int>4</RK1:int>"}, {"RK1:CurrentPageNumber", "1"},
                {"RK1:ItemsPerPage", "10"}, {"RK1:PurchaseType", "rent"}}},
        {"getStreamingAssetLocation",
            [](soaptest::Services& s) {
                return soaptest::Call(s.streaming, "getStreamingAssetLocation", &StreamAPI::getStreamingAssetLocation,
                    [](soap*, _RK1__getStreamingAssetLocation& r) {
                        r.PassID = 99;
                        // The enum constant spells underscores as _USCORE; the expected text
                        // HIGH_DEFINITION_REALD_3D shows they are written as plain underscores.
                        r.FileProfile = RK1__FileProfile__HIGH_USCOREDEFINITION_USCOREREALD_USCORE3D;
                    });
            },
            "/api/StreamAPI.asmx", "RK1:StreamDeviceRequestSettings", "",
            {{"RK1:PassID", "99"}, {"RK1:FileProfile", "HIGH_DEFINITION_REALD_3D"}}},
        {"removeAllMyPurchases",
            [](soaptest::Services& s) {
                return soaptest::Call(s.streaming, "removeAllMyPurchases", &StreamAPI::removeAllMyPurchases,
                    [](soap* ctx, _RK1__removeAllMyPurchases& r) { r.password = soap_strdup(ctx, ""); });
            },
            "/api/StreamAPI.asmx", "RK1:StreamDeviceRequestSettings", "", {{"RK1:password", ""}}},
        {"setAudioDefaultProperty",
            [](soaptest::Services& s) {
                return soaptest::Call(s.streaming, "setAudioDefaultProperty", &StreamAPI::setAudioDefaultProperty,
                    [](soap*, _RK1__setAudioDefaultProperty& r) {
                        r.AudioSetting = RK1__AudioProfile__Dolby_USCOREDigital_USCOREPlus_USCORE51;
                    });
            },
            "/api/StreamAPI.asmx", "RK1:StreamDeviceRequestSettings", "",
            {{"RK1:AudioSetting", "Dolby_Digital_Plus_51"}}},
        {"getMyVideos",
            [](soaptest::Services& s) {
                return soaptest::Call(
                    s.download, "getMyVideos", &DownloadAPI::getMyVideos, [](soap*, _RK1__getMyVideos& r) {
                        r.CurrentPageNumber = 1;
                        r.ItemsPerPage = 8;
                        r.TitleType = RK1__TitleTypeFilter__tv;
                        // Undefined is sent as the literal text "Undefined" and not dropped.
                        r.WatchStatusFilter = RK1__WatchStatus__Undefined;
                    });
            },
            "/api/DownloadAPI.asmx", "RK1:DownloadDeviceRequestSettings", "RK1:DownloadDeviceRequestSettings",
            {{"RK1:CurrentPageNumber", "1"}, {"RK1:ItemsPerPage", "8"}, {"RK1:PurchaseType", "rent"},
                {"RK1:TitleType", "tv"}, {"RK1:WatchStatusFilter", "Undefined"}}},
        {"getWishlistItems (download)",
            [](soaptest::Services& s) {
                return soaptest::Call(s.download, "getWishlistItems", &DownloadAPI::getWishlistItems,
                    [](soap*, _RK1__getWishlistItems& r) {
                        // TitleType is not set, and the expected fields list it as "any", the
                        // value this request starts with.
                        r.sortOrder = 2;
                        r.CurrentPageNumber = 3;
                        r.ItemsPerPage = 4;
                    });
            },
            "/api/DownloadAPI.asmx", "RK1:DownloadDeviceRequestSettings", "RK1:DownloadDeviceRequestSettings",
            {{"RK1:sortOrder", "2"}, {"RK1:CurrentPageNumber", "3"}, {"RK1:ItemsPerPage", "4"},
                {"RK1:TitleType", "any"}}},
        {"checkAdultVerificationPin (no PIN)",
            [](soaptest::Services& s) {
                // The fill sets nothing and the expected field list is empty, so the request
                // element must have no children at all.
                return soaptest::Call(s.streaming, "checkAdultVerificationPin", &StreamAPI::checkAdultVerificationPin,
                    [](soap*, _RK1__checkAdultVerificationPin&) {});
            },
            "/api/StreamAPI.asmx", "RK1:StreamDeviceRequestSettings", "", {}},
    };
    return cases;
}

// EVP_DecodeBlock decodes whole 4-character groups and counts padding as zero bytes, so its length
// includes them; the trailing '=' count is subtracted. A 20-byte nonce encodes to 28 characters
// with one '=', decodes to 21, and 21 - 1 gives 20. Empty or failing input yields an empty string.
std::string Base64Decode(const std::string& text)
{
    std::string out(text.size() / 4 * 3 + 3, '\0');
    int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(&out[0]),
        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    size_t padding = text.size() - text.find_last_not_of('=') - 1;
    out.resize(n > 0 ? static_cast<size_t>(n) - padding : 0);
    return out;
}

// Base64 of a SHA-1 digest: 20 digest bytes need 4 * ((20 + 2) / 3) = 28 characters plus the NUL
// that EVP_EncodeBlock writes, and the resize at that NUL trims the buffer to the encoded text.
std::string Base64Sha1(const std::string& input)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(input.data(), input.size(), digest, &length, EVP_sha1(), nullptr);
    std::string out(4 * ((length + 2) / 3) + 1, '\0');
    EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&out[0]), digest, static_cast<int>(length));
    out.resize(out.find('\0'));
    return out;
}

// Each test gets a fresh ScriptedPeer, so request and connection counts start from zero in each
// test.
class WireTest : public ::testing::Test {
protected:
    // Sends the case and returns the request the service recorded.
    rktest::Request SendAndRecord(const OperationCase& c, soaptest::Services& services)
    {
        // Counting before the call and waiting for one more makes back() the request this call
        // produced, even when earlier cases were sent on the same peer.
        size_t before = service.Requests().size();
        EXPECT_EQ(SOAP_OK, c.send(services)) << c.name;
        EXPECT_TRUE(service.WaitForRequests(before + 1));
        return service.Requests().back();
    }

    rktest::ScriptedPeer service;
};

TEST_F(WireTest, HttpRequestLinesAndHeadersAreThoseOfTheServices)
{
    soaptest::Services services(service);
    for (const OperationCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        rktest::Request request = SendAndRecord(c, services);
        EXPECT_EQ(std::string("POST ") + c.path + " HTTP/1.1", request.requestLine);
        // Header names are compared as an ordered list, so both the set of headers and their order
        // are checked.
        EXPECT_EQ((std::vector<std::string>{"Host", "User-Agent", "Content-Type", "Content-Length", "Connection",
                      "Accept-Encoding", "SOAPAction"}),
            request.HeaderNames());
        EXPECT_EQ(service.HostPort(), request.Header("Host"));
        EXPECT_EQ("gSOAP/2.7", request.Header("User-Agent"));
        EXPECT_EQ("text/xml; charset=utf-8", request.Header("Content-Type"));
        // Content-Length must equal the recorded body size, so the body is sent whole with a
        // length and not chunked.
        EXPECT_EQ(std::to_string(request.body.size()), request.Header("Content-Length"));
        EXPECT_EQ("close", request.Header("Connection"));
        EXPECT_EQ("gzip, deflate", request.Header("Accept-Encoding"));
        std::string operation = std::string(c.name).substr(0, std::string(c.name).find(' '));
        // SOAPAction is the namespace plus operation name, enclosed in double quotes.
        EXPECT_EQ("\"" + kNs + operation + "\"", request.Header("SOAPAction"));
    }
    // Each call has "Connection: close", so the peer must see exactly one connection per case.
    EXPECT_EQ(static_cast<int>(Cases().size()), service.Connections()) << "one connection per call";
}

TEST_F(WireTest, EnvelopeDeclaresTheNamespaceTableInOrder)
{
    soaptest::Services services(service);
    // Only the first case, a catalogue call, is used to check the envelope.
    rktest::Request request = SendAndRecord(Cases()[0], services);
    // Order matters: the table is compared as an ordered list of prefix/URI pairs, with RK1 placed
    // between RK4 and RK5.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"SOAP-ENV", "http://schemas.xmlsoap.org/soap/envelope/"},
        {"SOAP-ENC", "http://schemas.xmlsoap.org/soap/encoding/"},
        {"xsi", "http://www.w3.org/2001/XMLSchema-instance"},
        {"xsd", "http://www.w3.org/2001/XMLSchema"},
        {"c14n", "http://www.w3.org/2001/10/xml-exc-c14n#"},
        {"wsu", "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd"},
        {"ds", "http://www.w3.org/2000/09/xmldsig#"},
        {"wsse", "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd"},
        {"wsa", "http://schemas.xmlsoap.org/ws/2004/08/addressing"},
        {"RK2", kNs + "StreamAPISoap12"},
        {"RK3", kNs + "RealTimeBrowseSoap12"},
        {"RK4", kNs + "DownloadAPISoap12"},
        {"RK1", kNs},
        {"RK5", kNs + "DownloadAuthenticateSoap12"},
    };
    EXPECT_EQ(expected, soaptest::Namespaces(request.body));
    std::string envelope = StartTag(request.body, "SOAP-ENV:Envelope");
    EXPECT_EQ(std::string::npos, envelope.find("encodingStyle")) << "document/literal";
    // The envelope must hold exactly a Header followed by a Body.
    EXPECT_EQ(
        (std::vector<std::string>{"SOAP-ENV:Header", "SOAP-ENV:Body"}), Children(request.body, "SOAP-ENV:Envelope"));
}

TEST_F(WireTest, HeaderEntriesComeInOrderWithTheirAttributes)
{
    soaptest::Services services(service);
    for (const OperationCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        std::string body = SendAndRecord(c, services).body;
        // The header entries are compared as an ordered list, so the device settings entry must
        // come last.
        EXPECT_EQ((std::vector<std::string>{
                      "wsse:Security", "wsa:MessageID", "wsa:ReplyTo", "wsa:To", "wsa:Action", c.settingsEntry}),
            Children(body, "SOAP-ENV:Header"));
        for (const char* entry : {"wsse:Security", "wsa:ReplyTo", "wsa:To", "wsa:Action", c.settingsEntry}) {
            EXPECT_EQ("1", Attribute(StartTag(body, entry), "SOAP-ENV:mustUnderstand")) << entry;
        }
        // wsa:MessageID alone carries no mustUnderstand; Attribute gives "" when the attribute is
        // absent.
        EXPECT_EQ("", Attribute(StartTag(body, "wsa:MessageID"), "SOAP-ENV:mustUnderstand"));
        std::string operation = std::string(c.name).substr(0, std::string(c.name).find(' '));
        // The message ID is built from the operation name; the password test below checks it
        // repeats across calls.
        EXPECT_EQ("uuid:" + operation, Text(body, "wsa:MessageID"));
        EXPECT_EQ(service.Url(c.path), Text(body, "wsa:To"));
        EXPECT_EQ(kNs + operation, Text(body, "wsa:Action"));
        // Text returns the element's inner content as written, so ReplyTo is matched with its
        // nested wsa:Address markup.
        EXPECT_EQ("<wsa:Address>http://schemas.xmlsoap.org/ws/2004/08/addressing/role/anonymous</wsa:Address>",
            Text(body, "wsa:ReplyTo"));
        // An empty settingsType requires the entry to have no xsi:type attribute, as for the
        // streaming entry.
        EXPECT_EQ(c.settingsType, Attribute(StartTag(body, c.settingsEntry), "xsi:type"));
        EXPECT_EQ((std::vector<std::string>{
                      "RK1:APIKey", "RK1:DestinationUniqueID", "RK1:DestinationTypeID", "RK1:AuthToken"}),
            Children(body, c.settingsEntry));
        // The values expected here are those the Services set up on the handle.
        EXPECT_EQ("api-key-1", Text(body, "RK1:APIKey"));
        EXPECT_EQ("00-11-22-33-44-55", Text(body, "RK1:DestinationUniqueID"));
        EXPECT_EQ("7", Text(body, "RK1:DestinationTypeID"));
        // With no token set, AuthToken must be a self-closing element, not an open and close pair.
        EXPECT_EQ("<RK1:AuthToken/>", StartTag(body, "RK1:AuthToken")) << "an empty token is an empty element";
    }
}

TEST_F(WireTest, RequestElementHoldsTheFieldsInOrder)
{
    soaptest::Services services(service);
    for (const OperationCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        std::string body = SendAndRecord(c, services).body;
        std::string operation = std::string(c.name).substr(0, std::string(c.name).find(' '));
        // The body holds a single child, the request element named after the operation.
        EXPECT_EQ(std::vector<std::string>{"RK1:" + operation}, Children(body, "SOAP-ENV:Body"));
        std::vector<std::string> names;
        for (const auto& field : c.fields) {
            names.push_back(field.first);
            // Text is checked per field, then the collected names are compared with the request's
            // children, which catches extra, missing or reordered fields.
            EXPECT_EQ(field.second, Text(body, field.first)) << field.first;
        }
        EXPECT_EQ(names, Children(body, "RK1:" + operation));
    }
}

TEST_F(WireTest, PasswordGoesAsDigestOfNonceCreatedAndPassword)
{
    soaptest::Services services(service);
    // Two sends of the same case show which header values are fixed per operation and which change
    // per request.
    std::string first = SendAndRecord(Cases()[0], services).body;
    std::string second = SendAndRecord(Cases()[0], services).body;
    for (const std::string& body : {first, second}) {
        EXPECT_EQ((std::vector<std::string>{"wsse:UsernameToken"}), Children(body, "wsse:Security"));
        EXPECT_EQ("User", Attribute(StartTag(body, "wsse:UsernameToken"), "wsu:Id"));
        EXPECT_EQ((std::vector<std::string>{"wsse:Username", "wsse:Password", "wsse:Nonce", "wsu:Created"}),
            Children(body, "wsse:UsernameToken"));
        EXPECT_EQ("device-user", Text(body, "wsse:Username"));
        EXPECT_EQ("http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-username-token-profile-1.0#PasswordDigest",
            Attribute(StartTag(body, "wsse:Password"), "Type"));
        std::string nonce = Base64Decode(Text(body, "wsse:Nonce"));
        // The nonce decodes to 20 bytes.
        EXPECT_EQ(20u, nonce.size());
        std::string created = Text(body, "wsu:Created");
        // The Created timestamp has millisecond precision in UTC, so it is 24 characters ending in
        // Z.
        EXPECT_EQ(24u, created.size()) << created;  // 2026-12-14T15:07:46.123Z
        EXPECT_EQ('Z', created.back());
        // The service's check, done independently: Base64(SHA-1(nonce + created + password)).
        EXPECT_EQ(Base64Sha1(nonce + created + "pass:word&1"), Text(body, "wsse:Password"));
        EXPECT_EQ(std::string::npos, body.find("pass:word")) << "the password itself never goes on the wire";
    }
    // The MessageID stays the same across calls, while the nonce and timestamp must differ on
    // every request.
    EXPECT_EQ(Text(first, "wsa:MessageID"), Text(second, "wsa:MessageID"));
    EXPECT_NE(Text(first, "wsse:Nonce"), Text(second, "wsse:Nonce"));
    EXPECT_NE(Text(first, "wsu:Created"), Text(second, "wsu:Created"));
}

TEST_F(WireTest, UserAgentIsTheHandlesTextWhenSet)
{
    // Access type 2 with a setup hook setting UserAgent; the header must carry the text unchanged,
    // spaces and '|' included.
    soaptest::Services services(service, 2, [](RK_WS_SetupParams2& p) { p.UserAgent = "RKSDK: 1.0|2.0 RKMODEL:BX-1"; });
    EXPECT_EQ("RKSDK: 1.0|2.0 RKMODEL:BX-1", SendAndRecord(Cases()[0], services).Header("User-Agent"));
}

TEST_F(WireTest, NewTokenIsSentFromTheNextRequestOn)
{
    soaptest::Services services(service);
    // The token is changed on the live parameters after setup; the next request, a streaming call,
    // must carry it in RK1:AuthToken.
    services.params.AuthToken = "token-after-authorization";
    std::string body = SendAndRecord(Cases()[3], services).body;
    EXPECT_EQ("token-after-authorization", Text(body, "RK1:AuthToken"));
}

// Records that extend another record carry their own type whenever they are written (the response
// cache stores answers so); the others are written without one.
TEST(SchemaTest, DerivedRecordsAreWrittenWithTheirType)
{
    soap ctx(SOAP_C_UTFSTRING);
    // The client's global namespace table is used, so the RK1 prefix resolves as it does on the
    // services.
    soap_set_namespaces(&ctx, namespaces);
    std::ostringstream out;
    // Output goes to the string stream instead of a socket; os is cleared after sending so the
    // context does not keep a pointer to the local stream.
    ctx.os = &out;
    RK1__TitleListing listing;
    // Each record is defaulted before use, so unset members go out with default values, such as
    // TitleID as "0".
    listing.soap_default(&ctx);
    RK1__TitleListing* items[] = {&listing};
    RK1__ArrayOfTitleListing titles;
    titles.soap_default(&ctx);
    titles.__sizeTitleListing = 1;
    // The array holds pointers to records; one entry, pointing at the local listing.
    titles.TitleListing = items;
    RK1__GetTitlesResponse page;
    page.soap_default(&ctx);
    page.Titles = &titles;
    _RK1__getTitlesByNavigationResponse response;
    response.soap_default(&ctx);
    response.getTitlesByNavigationResult = &page;
    // This is gSOAP's write order: begin_send, serialize to mark the graph, put to write the
    // element, end_send to flush; skipping serialize or end_send can leave the output incomplete.
    ASSERT_EQ(SOAP_OK, soap_begin_send(&ctx));
    response.soap_serialize(&ctx);
    // "RKWSLib" is the root element name, written with no type.
    ASSERT_EQ(SOAP_OK, response.soap_put(&ctx, "RKWSLib", nullptr));
    ASSERT_EQ(SOAP_OK, soap_end_send(&ctx));
    ctx.os = nullptr;
    std::string xml = out.str();
    EXPECT_EQ("", Attribute(StartTag(xml, "RKWSLib"), "xsi:type"));
    // Only the result element carries its xsi:type here; the root, the array and its listing must
    // have none.
    EXPECT_EQ("RK1:GetTitlesResponse", Attribute(StartTag(xml, "RK1:getTitlesByNavigationResult"), "xsi:type"));
    EXPECT_EQ("", Attribute(StartTag(xml, "RK1:Titles"), "xsi:type"));
    EXPECT_EQ("", Attribute(StartTag(xml, "RK1:TitleListing"), "xsi:type"));
    EXPECT_EQ("0", Text(xml, "RK1:TitleID"));
}

// A bare proxy speaks with the client's namespace table; one made from a context keeps its table.
TEST(SchemaTest, ProxiesUseTheClientsNamespaceTable)
{
    RealTimeBrowseSoap12Proxy catalogue(SOAP_C_UTFSTRING, SOAP_C_UTFSTRING);
    StreamAPISoap12Proxy streaming;
    DownloadAPISoap12Proxy download(SOAP_C_UTFSTRING);
    // Pointer comparison: each proxy points at the client's global table itself.
    EXPECT_EQ(namespaces, catalogue.namespaces);
    EXPECT_EQ(namespaces, streaming.namespaces);
    EXPECT_EQ(namespaces, download.namespaces);

    // A one-entry table ended by an all-null entry, which is how gSOAP marks the end of a
    // namespace table.
    static const Namespace own[] = {{"SOAP-ENV", "http://schemas.xmlsoap.org/soap/envelope/", nullptr, nullptr},
        {nullptr, nullptr, nullptr, nullptr}};
    soap context(SOAP_C_UTFSTRING, SOAP_XML_INDENT);
    soap_set_namespaces(&context, own);
    // Made in memory full of other bytes, so that an endpoint left unset would show.
    alignas(RealTimeBrowseSoap12Proxy) unsigned char memory[sizeof(RealTimeBrowseSoap12Proxy)];
    std::memset(memory, 0xA5, sizeof memory);
    // Placement new into the 0xA5-filled buffer, so any member the context constructor leaves
    // unset keeps that byte pattern and fails the checks below.
    auto* copy = new (memory) RealTimeBrowseSoap12Proxy(context);
    EXPECT_EQ(own, copy->namespaces);
    // The endpoint must be null, not left as leftover buffer bytes.
    EXPECT_EQ(nullptr, copy->soap_endpoint);
    // The input and output modes are copied from the context.
    EXPECT_EQ(context.imode, copy->imode);
    EXPECT_EQ(context.omode, copy->omode);
    // The object was built with placement new in a stack buffer, so it is destroyed by an explicit
    // destructor call and never deleted.
    copy->~RealTimeBrowseSoap12Proxy();
}

// The router sends the shared account operations to the service of the handle's access type.
TEST_F(WireTest, RouterChoosesTheServiceByAccessType)
{
    struct Route {
        RK_WS_AccessType accessType;
        const char* path;
        const char* entry;
    };
    size_t sent = 0;
    // Access type 1 routes to the download service; types 2 and 0 both route to the streaming
    // service.
    for (const Route& route : {Route{1, "/api/DownloadAPI.asmx", "RK1:DownloadDeviceRequestSettings"},
             Route{2, "/api/StreamAPI.asmx", "RK1:StreamDeviceRequestSettings"},
             Route{0, "/api/StreamAPI.asmx", "RK1:StreamDeviceRequestSettings"}}) {
        SCOPED_TRACE(route.accessType);
        // Each route gets new Services on the same peer, so the request count keeps growing across
        // routes.
        soaptest::Services services(service, route.accessType);
        EXPECT_EQ(SOAP_OK,
            soaptest::Call(services.router, "authorizeDevice", &StreamDownloadAPI::authorizeDevice,
                [](soap*, _RK1__authorizeDevice& r) { r.Pin = 0; }));
        // sent is the running total of requests, so each wait is for one more than the previous
        // route.
        ASSERT_TRUE(service.WaitForRequests(++sent));
        rktest::Request recorded = service.Requests().back();
        EXPECT_EQ(std::string("POST ") + route.path + " HTTP/1.1", recorded.requestLine);
        // The last header entry names the device settings of the service chosen.
        EXPECT_EQ(route.entry, Children(recorded.body, "SOAP-ENV:Header").back());
        // A PIN of 0 is still written as "0" and not left out.
        EXPECT_EQ("0", Text(recorded.body, "RK1:Pin")) << "a PIN of 0 is written";
    }
}

}  // namespace
