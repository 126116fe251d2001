// The SOAP layer's log areas: entry and exit lines of every proxy operation, the bytes sent and
// received, and no secret in any of them.
#include <openssl/evp.h>

#include <cstdio>
#include <string>
#include <vector>

#include "RKLogAreas.h"
#include "soap/RKTraceMask.h"
#include "RKLogStandin.h"
#include "soap/RKSoapLog.h"
#include "SoapTestSupport.h"

namespace {

using soaptest::Text;

// Put into the xmlns attribute of every answer body this file builds; it is computed once, before
// any test runs.
const std::string kNs = rktest::ApiNamespace();

// Joins the captured lines of every area, each as "area|text" plus a line feed, so that one search
// covers all areas at once. For example, text "abc" logged in soap_sent becomes "soap_sent|abc\n".
std::string AllLoggedText()
{
    std::string all;
    for (const rklogstandin::Line& line : rklogstandin::Lines())
        all += line.area + "|" + line.text + "\n";
    return all;
}

std::string Base64(const std::string& text)
{
    // The buffer holds 4 characters for each started group of 3 input bytes, plus one for the NUL
    // that EVP_EncodeBlock writes. For the 28-byte "proxy-user:proxy-pass-SECRET", that is 4 * 10
    // + 1 = 41.
    std::string out(4 * ((text.size() + 2) / 3) + 1, '\0');
    // EVP_EncodeBlock writes no line breaks, so the result is a single line, as it would be in a
    // Proxy-Authorization value. It returns the length without the NUL (40 in the example above),
    // and resize drops the NUL.
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&out[0]),
        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    out.resize(n);
    return out;
}

// Each test starts and ends with an empty capture, so lines from another test never count toward
// its checks.
class TraceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        rklogstandin::Reset();
        RKLogAreas::Switch(0x3F00);  // all six areas on
    }
    void TearDown() override { rklogstandin::Reset(); }
};

// One tunnelled call per operation carries a device token, proxy credentials, a PIN, a gift code
// and an account password. The answers carry a token and device IDs. Then every area's text is
// searched for each of these values.
TEST_F(TraceTest, NoSecretReachesALogArea)
{
    // The third option makes the same peer serve the CONNECT. Because ProxyPort is set to its own
    // port below, both the tunnel request and the TLS traffic inside it reach this one peer.
    rktest::ScriptedPeer service(rktest::Options{rktest::Certificate::Good, false, true});
    soaptest::Services services(service, 1, [&](RK_WS_SetupParams2& p) {
        p.AuthToken = "token-SECRET-a1";
        p.ProxyHost = "127.0.0.1";
        p.ProxyPort = service.Port();
        p.ProxyUserName = "proxy-user";
        p.ProxyPassword = "proxy-pass-SECRET";
    });
    rktest::Reply authorized = rktest::Reply::Envelope(rktest::Soap11("<authorizeDeviceResponse xmlns=\"" + kNs +
        "\"><authorizeDeviceResult><ResponseCode>0</ResponseCode>"
        "<AuthToken>answer-token-SECRET</AuthToken><EmailAddress>a@b.example</EmailAddress>"
        "<DeviceID>device-id-SECRET</DeviceID><DeviceName>Den</DeviceName></authorizeDeviceResult>"
        "</authorizeDeviceResponse>"));
    authorized.gzip = true;
    authorized.chunked = true;
    service.Enqueue(authorized);
    // Every later call gets this answer, whose DeviceID is also on the secrets list.
    service.SetDefaultReply(rktest::Reply::Envelope(rktest::Soap11("<getSettingsPageInfoResponse xmlns=\"" + kNs +
        "\"><getSettingsPageInfoResult><ResponseCode>0</ResponseCode>"
        "<DeviceID>settings-device-SECRET</DeviceID></getSettingsPageInfoResult></getSettingsPageInfoResponse>")));

    EXPECT_EQ(SOAP_OK,
        soaptest::Call(services.router, "authorizeDevice", &StreamDownloadAPI::authorizeDevice,
            [](soap*, _RK1__authorizeDevice& r) { r.Pin = 4321; }));
    // The answers to the following requests do not matter here.
    soaptest::Call(services.router, "checkAdultVerificationPin", &StreamDownloadAPI::checkAdultVerificationPin,
        [](soap* ctx, _RK1__checkAdultVerificationPin& r) { r.Pin = soap_strdup(ctx, "9876"); });
    soaptest::Call(services.router, "assignGiftCertificateToUser", &StreamDownloadAPI::assignGiftCertificateToUser,
        [](soap* ctx, _RK1__assignGiftCertificateToUser& r) {
            r.GiftCertificateCode = soap_strdup(ctx, "GIFT-SECRET-7");
        });
    soaptest::Call(services.streaming, "removeAllMyPurchases", &StreamAPI::removeAllMyPurchases,
        [](soap* ctx, _RK1__removeAllMyPurchases& r) { r.password = soap_strdup(ctx, "account-pass-SECRET"); });
    // The log is searched only after all four requests have reached the service, so their send and
    // receive lines are already captured.
    ASSERT_TRUE(service.WaitForRequests(4));

    // Lists values that appear in requests and in answers. The proxy credentials are listed both
    // plain and in the Base64 form a Proxy-Authorization header would carry.
    std::vector<std::string> secrets = {
        "pass:word&1",
        "token-SECRET-a1",
        "answer-token-SECRET",
        "device-id-SECRET",
        "settings-device-SECRET",
        "00-11-22-33-44-55",
        "4321",
        "9876",
        "GIFT-SECRET-7",
        "account-pass-SECRET",
        "proxy-pass-SECRET",
        Base64("proxy-user:proxy-pass-SECRET"),
    };
    for (const rktest::Request& request : service.Requests()) {
        // The digest and nonce are read from each body the service received, because they are
        // computed at send time and differ between calls.
        secrets.push_back(Text(request.body, "wsse:Password"));  // the digest
        secrets.push_back(Text(request.body, "wsse:Nonce"));
    }
    std::string logged = AllLoggedText();
    for (const std::string& secret : secrets) {
        // An empty value would match at position 0 of any text, so the check would fail with a
        // confusing message. The ASSERT stops earlier with a clear one.
        ASSERT_FALSE(secret.empty());
        EXPECT_EQ(std::string::npos, logged.find(secret)) << secret;
    }

    // The trace itself is there, with the secrets' places marked.
    std::string sent;
    // Lines are joined with no separator, so a value split across two logged lines is still found.
    for (const rklogstandin::Line& line : rklogstandin::LinesOf("soap_sent"))
        sent += line.text;
    std::string received;
    for (const rklogstandin::Line& line : rklogstandin::LinesOf("soap_recv"))
        received += line.text;
    EXPECT_NE(std::string::npos, sent.find("CONNECT " + service.HostPort()));
    // The header keeps its name and only its value is masked. The same holds for elements: Pin is
    // masked, while Username is logged as it stands, so masking goes by name.
    EXPECT_NE(std::string::npos, sent.find("Proxy-Authorization: ***"));
    EXPECT_NE(std::string::npos, sent.find("<RK1:Pin>***</RK1:Pin>"));
    EXPECT_NE(std::string::npos, sent.find("<wsse:Username>device-user</wsse:Username>"));
    EXPECT_NE(std::string::npos, sent.find("<RK1:DestinationUniqueID>***</RK1:DestinationUniqueID>"));
    // The gzip and chunked answer of the first call shows up decoded and joined here, with its
    // token masked (next line).
    EXPECT_NE(std::string::npos, received.find("<DeviceName>Den</DeviceName>")) << "the gzip body is logged decoded";
    EXPECT_NE(std::string::npos, received.find("<AuthToken>***</AuthToken>"));
    // With four requests, eight lines means one CONNECT line per call, each message written as a
    // single line.
    EXPECT_EQ(8u, rklogstandin::LinesOf("soap_sent").size()) << "each CONNECT and each request, whole";
}

// An authorizeDevice answer whose token the trace must mask, and its envelope in two chunks that
// part at cut.
const std::string kToken = "answer-token-SECRET";

// Puts kToken directly before "</AuthToken><DeviceName>Den", the exact text that
// ExpectMaskedInTheTrace looks for in masked form.
std::string TokenEnvelope()
{
    return rktest::Soap11("<authorizeDeviceResponse xmlns=\"" + kNs +
        "\"><authorizeDeviceResult><ResponseCode>0</ResponseCode><AuthToken>" + kToken +
        "</AuthToken><DeviceName>Den</DeviceName></authorizeDeviceResult></authorizeDeviceResponse>");
}

// Builds a chunked body with lowercase hex sizes. For example, "abcdef" cut at 2 gives
// "2\r\nab\r\n4\r\ncdef\r\n0\r\n\r\n". A cut at 0 would make the first chunk the zero-size last
// chunk, so callers always cut inside the data.
std::string InTwoChunks(const std::string& data, size_t cut)
{
    const auto chunk = [](const std::string& piece) {
        char size[16];
        std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
        // The char array decays to a pointer here, so std::string's operator+ does the joining.
        return size + piece + "\r\n";
    };
    return chunk(data.substr(0, cut)) + chunk(data.substr(cut)) + "0\r\n\r\n";
}

// One raw answer and what to expect from it. With the defaults, the toolkit reads the token and
// the trace shows the masked body.
struct Answer {
    const char* name;
    std::string bytes;
    bool shown = true;  // whether the trace shows the body, or leaves it out as not read with certainty
    bool taken = true;  // whether the toolkit takes the framing (and so reads the token)
};

// Each answer is served to an authorizeDevice call: the toolkit reads the token from it, or does
// not take its framing, and the trace shows no secret: the answer decoded with the token masked,
// wherever chunk boundaries fall (the body as it stands, the token masked where its joined reading
// finds it, when the toolkit does not take the framing), or (not shown) left out.
void ExpectMaskedInTheTrace(const std::vector<Answer>& answers)
{
    // One peer and one set of services serve all the answers. Each answer is queued just before
    // its own call.
    rktest::ScriptedPeer service;
    soaptest::Services services(service, 1);
    for (const Answer& answer : answers) {
        // Clears the captured lines, so the soap_recv checks below see only this answer's call.
        rklogstandin::ClearLines();
        rktest::Reply reply;
        const std::string bytes = answer.bytes;
        // The whole answer, head and body exactly as built here, is the first piece of the stream,
        // and nothing follows it.
        reply.stream = [bytes](size_t i) { return i == 0 ? bytes : std::string(); };
        service.Enqueue(reply);
        std::string read;
        // The response reader fills read only when both a result and its token are present, so
        // read stays empty for an answer the toolkit does not take.
        const int status = soaptest::Call(
            services.router, "authorizeDevice", &StreamDownloadAPI::authorizeDevice,
            [](soap*, _RK1__authorizeDevice& r) { r.Pin = 4321; },
            [&](const _RK1__authorizeDeviceResponse& r) {
                if (r.authorizeDeviceResult && r.authorizeDeviceResult->AuthToken)
                    read = r.authorizeDeviceResult->AuthToken;
            });
        // For an untaken answer the status is not checked. The only requirement is that the token
        // was not read.
        if (answer.taken) {
            EXPECT_EQ(SOAP_OK, status) << answer.name;
            EXPECT_EQ(kToken, read) << answer.name << ": the toolkit reads the answer";
        } else {
            EXPECT_NE(kToken, read) << answer.name << ": the toolkit does not take the framing";
        }
        std::string received;
        for (const rklogstandin::Line& line : rklogstandin::LinesOf("soap_recv"))
            received += line.text;
        // Both halves of the token are searched for, so a token left partly visible at a chunk
        // boundary still fails.
        EXPECT_EQ(std::string::npos, received.find("SECRET")) << answer.name << ": " << received;
        EXPECT_EQ(std::string::npos, received.find("answer-")) << answer.name << ": " << received;
        // When the framing is not taken, the chunks are shown as they stand. A cut at
        // find("<AuthToken>") + 5 puts "<Auth" in the first chunk and "Token>" after the second
        // size line, so only "Token>" onward can be required.
        const std::string masked =
            std::string(answer.taken ? "<AuthToken>" : "Token>") + "***</AuthToken><DeviceName>Den</DeviceName>";
        // shown requires the masked text to be present; a false shown requires it to be absent,
        // since the body is left out.
        EXPECT_EQ(answer.shown, received.find(masked) != std::string::npos)
            << answer.name << ": the body is shown decoded or as it stands, or not at all: " << received;
    }
}

// An answer that opens with an interim head and comes in chunks or compressed, as a service may
// send it.
TEST_F(TraceTest, AnswersAfterAnInterimHeadAreTracedAsTheToolkitReadsThem)
{
    const std::string envelope = TokenEnvelope();
    const std::string interim = "HTTP/1.1 100 Continue\r\n\r\n";
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nConnection: close\r\n";
    const std::string gzip = rktest::Gzip(envelope);
    // The first case cuts 6 bytes into the token, splitting it into "answer" and "-token-SECRET".
    // The third case puts the framing field on the 100 head, leaves the final head without one,
    // and ends that head with the extra line break.
    ExpectMaskedInTheTrace({
        {"a chunk boundary within the token",
            interim + head + "Transfer-Encoding: chunked\r\n\r\n" + InTwoChunks(envelope, envelope.find(kToken) + 6)},
        {"a chunk boundary within the element's name",
            interim + head + "Transfer-Encoding: chunked\r\n\r\n" +
                InTwoChunks(envelope, envelope.find("<AuthToken>") + 5)},
        {"chunked as the interim head says",
            "HTTP/1.1 100 Continue\r\nTransfer-Encoding: chunked\r\n\r\n" + head + "\r\n" +
                InTwoChunks(envelope, envelope.find("<AuthToken>") + 5)},
        {"gzip",
            interim + head + "Content-Encoding: gzip\r\nContent-Length: " + std::to_string(gzip.size()) + "\r\n\r\n" +
                gzip},
    });
}

// Framing fields as the toolkit also reads them: folded onto a continuation line, with another
// character in place of a '-' or a lone carriage return in them, repeated; and a gzip answer
// without a head.
TEST_F(TraceTest, FoldedFramingAndAnswersWithoutAHeadAreTracedAsTheToolkitReadsThem)
{
    const std::string envelope = TokenEnvelope();
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\n";
    const std::string cutInTag = InTwoChunks(envelope, envelope.find("<AuthToken>") + 5);
    // Two cases keep taken but clear shown: the lone carriage return and the NUL line. The toolkit
    // still reads the token, but the trace leaves the body out. 65636 minus 65536 is 100, so read
    // as 16 bits it is an interim status. In the Content-Length case, chunked still decides.
    ExpectMaskedInTheTrace({
        {"a folded Transfer-Encoding, chunks cut within <AuthToken>",
            head + "Transfer-Encoding:\r\n chunked\r\n\r\n" + cutInTag},
        {"a folded Content-Encoding", head + "Content-Encoding:\r\n\tgzip\r\n\r\n" + rktest::Gzip(envelope)},
        {"gzip without a head", rktest::Gzip(envelope)},
        {"deflate folded, with bare line feeds",
            "HTTP/1.1 200 OK\nContent-Encoding:\n \n deflate\n\n" + rktest::Deflate(envelope)},
        {"another character in place of '-'", head + "transfer_encoding: Chunked\r\n\r\n" + cutInTag},
        {"a lone carriage return within the value", head + "Transfer-Encoding: chun\rXked\r\n\r\n" + cutInTag, false},
        {"a line that starts with a NUL byte ends the head",
            head + "Content-Encoding: gzip\r\n" + std::string("\0\r\n", 3) + rktest::Gzip(envelope), false},
        {"the last Transfer-Encoding decides",
            head + "Transfer-Encoding: chunked\r\nTransfer-Encoding: identity\r\n\r\n" + envelope},
        {"a Content-Length beside chunks", head + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n" + cutInTag},
        {"an interim status read as 16 bits",
            "HTTP/1.1 65636 Continue\r\nTransfer-Encoding: chunked\r\n\r\n" + head + "\r\n" + cutInTag},
    });
}

// Answers in framing the toolkit does not take as chunks or compression, so that it does not read
// the token from them: the trace shows no secret either.
TEST_F(TraceTest, AnswersInFramingTheToolkitDoesNotTakeShowNoSecretEither)
{
    const std::string envelope = TokenEnvelope();
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\n";
    const std::string cutInTag = InTwoChunks(envelope, envelope.find("<AuthToken>") + 5);
    // None of these are taken. The first three show the chunks as they stand with the token
    // masked. The uncompressed gzip bytes are not text, so that body is left out.
    ExpectMaskedInTheTrace({
        {"a blank before the colon of Transfer-Encoding", head + "Transfer-Encoding : chunked\r\n\r\n" + cutInTag, true,
            false},
        {"a list of codings", head + "Transfer-Encoding: identity, chunked\r\n\r\n" + cutInTag, true, false},
        {"chunks without a framing field", head + "\r\n" + cutInTag, true, false},
        {"a blank before the colon of Content-Encoding",
            head + "Content-Encoding : gzip\r\n\r\n" + rktest::Gzip(envelope), false, false},
    });
}

// Every proxy line is at level 4. Each operation gets an Entering and an Exiting line in call
// order, named after the proxy class of the service that ran it.
TEST_F(TraceTest, ProxyOperationsAreBracketedByEnteringAndExiting)
{
    rktest::ScriptedPeer service;
    soaptest::Services services(service, 1);
    EXPECT_EQ(SOAP_OK,
        soaptest::Call(services.router, "authorizeDevice", &StreamDownloadAPI::authorizeDevice,
            [](soap*, _RK1__authorizeDevice&) {}));
    EXPECT_EQ(SOAP_OK,
        soaptest::Call(
            services.catalogue, "getNavigation", &RealTimeBrowse::getNavigation, [](soap*, _RK1__getNavigation&) {}));

    std::vector<std::string> proxyLines;
    for (const rklogstandin::Line& line : rklogstandin::LinesOf("soap_proxy")) {
        EXPECT_EQ(4, line.level);
        proxyLines.push_back(line.text);
    }
    EXPECT_EQ(
        (std::vector<std::string>{"Entering DownloadAPISoap12Proxy::authorizeDevice",
            "Exiting DownloadAPISoap12Proxy::authorizeDevice", "Entering RealTimeBrowseSoap12Proxy::getNavigation",
            "Exiting RealTimeBrowseSoap12Proxy::getNavigation"}),
        proxyLines);
}

TEST_F(TraceTest, ExitingIsWrittenWhenTheCountingPassFails)
{
    rktest::ScriptedPeer service;
    soaptest::Services services(service);
    RealTimeBrowse& catalogue = services.catalogue;
    // The hook fails the call before anything is sent. The test checks that the Exiting line is
    // still written and that no connection is made.
    catalogue.fprepareinitsend = [](soap*) { return SOAP_EOM; };
    _RK1__getFileType request;
    _RK1__getFileTypeResponse response;
    catalogue.Setup("getFileType");
    EXPECT_EQ(SOAP_EOM, catalogue.getFileType(&request, &response));
    std::vector<rklogstandin::Line> lines = rklogstandin::LinesOf("soap_proxy");
    // Exactly two lines are logged, Entering followed by Exiting, even though the call failed.
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ("Exiting RealTimeBrowseSoap12Proxy::getFileType", lines[1].text);
    EXPECT_EQ(0, service.Connections()) << "nothing is connected";
}

TEST_F(TraceTest, FormattedLinesAreCutAndNotFormattedAgain)
{
    soap_init_rk_log();
    // The 600-character argument comes out cut to 511 characters, as checked below.
    RKLogOutputwithConfig(RKLogOutputConfig{TEST_RKLogAreaID, 4}, "%s", std::string(600, 'x').c_str());
    // The text arrives only as a %s argument, and the check below shows it unchanged. So %s, %n
    // and %d are never read as format directives, and %n writes nothing.
    RKLogOutputwithConfig(RKLogOutputConfig{TEST_RKLogAreaID, 4}, "%s", "100%s %n %d");
    std::vector<rklogstandin::Line> lines = rklogstandin::LinesOf("soap_test");
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ(std::string(511, 'x'), lines[0].text);
    EXPECT_EQ("100%s %n %d", lines[1].text);
}

// RKMaskTrace takes a pointer and a length and returns the masked copy. Secret contents become
// "***", chunk framing is removed from the output, and a body it cannot decode is replaced by a
// byte count.
TEST(TraceMaskTest, MasksByNameAcrossTheWholeMessage)
{
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    };
    // Worked counts: "not-gzip<Pin>1</Pin>" is 8 + 12 = 20 bytes. After the 5-byte chunk,
    // "zz\r\n<Pin>1</Pin>" is 16 bytes. "2\r\nabcd" is 7 bytes. When a secret start tag is not
    // plain, masking starts right after the name and runs to the end tag.
    const Case cases[] = {
        {"header names ignore case",
            "POST /x HTTP/1.1\r\nproxy-authorization: Basic abc\r\nAuthorization: Basic def\r\nHost: h\r\n\r\n",
            "POST /x HTTP/1.1\r\nproxy-authorization: ***\r\nAuthorization: ***\r\nHost: h\r\n\r\n"},
        {"any prefix, attributes kept",
            "<a:Password Type=\"t\">p</a:Password><Nonce>n</Nonce><x:Username>u</x:Username>",
            "<a:Password Type=\"t\">***</a:Password><Nonce>***</Nonce><x:Username>u</x:Username>"},
        {"names are exact", "<RK1:password>p</RK1:password><PinCode>1</PinCode><RK1:Pin>2</RK1:Pin>",
            "<RK1:password>***</RK1:password><PinCode>1</PinCode><RK1:Pin>***</RK1:Pin>"},
        {"empty element untouched", "<RK1:AuthToken/><RK1:AuthToken></RK1:AuthToken>",
            "<RK1:AuthToken/><RK1:AuthToken>***</RK1:AuthToken>"},
        {"cut message", "<DeviceID>abc", "<DeviceID>***"},
        {"chunked body joined first",
            "HTTP/1.1 200 OK\r\nTransfer-Encoding: "
            "chunked\r\n\r\n6\r\n<Strea\r\nc\r\nmID>s1</Stre\r\n4\r\namID\r\n1\r\n>\r\n0\r\n\r\n",
            "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n<StreamID>***</StreamID>"},
        {"gzip body decoded",
            "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n\r\n" +
                rktest::Gzip("<GiftCertificateCode>g</GiftCertificateCode>"),
            "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n\r\n<GiftCertificateCode>***</GiftCertificateCode>"},
        {"malformed tags: masked from the last '<'", "<<Password>SECRET</Password><<<a:Nonce x>n</a:Nonce>",
            "<<Password>***</Password><<<a:Nonce x>***</a:Nonce>"},
        {"a tag inside a start tag", "<Password<b>SECRET</Password>", "<Password***</Password>"},
        {"a start tag that never ends", "<x/><RK1:AuthToken secret-and-more", "<x/><RK1:AuthToken***"},
        {"a '<' before the tag inside another tag", "<a <RK1:Password>S</RK1:Password>",
            "<a <RK1:Password>***</RK1:Password>"},
        {"a '<' right before the tag", "<a<RK1:Password>S</RK1:Password>", "<a<RK1:Password>***</RK1:Password>"},
        {"inside a comment", "<!--<RK1:Password>S</RK1:Password>-->", "<!--<RK1:Password>***</RK1:Password>-->"},
        {"'/' and '>' inside an attribute value", "<RK1:Password Type=\"x/>y\">S</RK1:Password>",
            "<RK1:Password Type=\"x/>y\">***</RK1:Password>"},
        {"a secret element inside a quoted value of another one's start tag", "<Pin '<password>S</password>'>x</Pin>",
            "<Pin***</Pin>"},
        {"the same with prefixes", "<RK1:Pin a='<RK1:Password>S</RK1:Password>'>x</RK1:Pin>", "<RK1:Pin***</RK1:Pin>"},
        {"an attribute value that never ends", "<a b=\"x><Pin>1</Pin>", "<a b=\"x><Pin>***</Pin>"},
        {"as the body of an HTTP message",
            "HTTP/1.1 200 OK\r\nContent-Length: 34\r\n\r\n<a <RK1:Password>S</RK1:Password>",
            "HTTP/1.1 200 OK\r\nContent-Length: 34\r\n\r\n<a <RK1:Password>***</RK1:Password>"},
        {"undecodable body left out", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n\r\nnot-gzip<Pin>1</Pin>",
            "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n\r\n[20 bytes of compressed content not shown]"},
        {"interim heads, then chunks cut within a secret element",
            "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nTransfer-Encoding: "
            "chunked\r\n\r\n9\r\n<RK1:Auth\r\n8\r\nToken>t1\r\n3\r\n23<\r\nf\r\n/RK1:AuthToken>\r\n0\r\n\r\n",
            "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nTransfer-Encoding: "
            "chunked\r\n\r\n<RK1:AuthToken>***</RK1:AuthToken>"},
        {"an interim head, then a gzip body",
            "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n\r\n" +
                rktest::Gzip("<DeviceID>d</DeviceID>"),
            "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n\r\n<DeviceID>***</DeviceID>"},
        {"any 1xx head is interim",
            "HTTP/1.1 103 Early Hints\r\nSet-Cookie: c\r\n\r\nHTTP/1.1 200 OK\r\n\r\n<Pin>1</Pin>",
            "HTTP/1.1 103 Early Hints\r\nSet-Cookie: ***\r\n\r\nHTTP/1.1 200 OK\r\n\r\n<Pin>***</Pin>"},
        {"framing given by an interim head holds for the body",
            "HTTP/1.1 100 Continue\r\nTransfer-Encoding: chunked\r\n\r\nHTTP/1.1 200 "
            "OK\r\n\r\n4\r\n<Pin\r\n7\r\n>1</Pin\r\n1\r\n>\r\n0\r\n\r\n",
            "HTTP/1.1 100 Continue\r\nTransfer-Encoding: chunked\r\n\r\nHTTP/1.1 200 OK\r\n\r\n<Pin>***</Pin>"},
        {"bare line feeds",
            "HTTP/1.1 200 OK\nCookie: c\nTransfer-Encoding: chunked\n\n4\n<Pin\n7\n>1</Pin\n1\n>\n0\n\n",
            "HTTP/1.1 200 OK\nCookie: ***\nTransfer-Encoding: chunked\n\n<Pin>***</Pin>"},
        {"white space before the head", "\r\n HTTP/1.1 200 OK\r\nSet-Cookie: c\r\n\r\n",
            "\r\n HTTP/1.1 200 OK\r\nSet-Cookie: ***\r\n\r\n"},
        {"a secret element within a head", "HTTP/1.1 200 OK\r\nX: <AuthToken>t</AuthToken>\r\n\r\n<a/>",
            "HTTP/1.1 200 OK\r\nX: <AuthToken>***</AuthToken>\r\n\r\n<a/>"},
        {"a message that ends within its head", "HTTP/1.1 200 OK\r\nAuthorization: a\r\n<Nonce>n",
            "HTTP/1.1 200 OK\r\nAuthorization: ***\r\n<Nonce>***"},
        {"a secret header continued on the next line", "GET /x HTTP/1.1\r\nCookie: a\r\n\tb\r\nHost: h\r\n\r\n",
            "GET /x HTTP/1.1\r\nCookie: ***\r\n\t***\r\nHost: h\r\n\r\n"},
        {"chunks that stop reading as chunks",
            "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\n<a/>x\r\nzz\r\n<Pin>1</Pin>",
            "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n<a/>x[16 bytes of chunked content not shown]"},
        {"chunks cut within their data", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n40\r\n<Pin>12",
            "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n<Pin>***"},
        {"gzip in chunks that stop reading as chunks",
            "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Encoding: gzip\r\n\r\n2\r\nabcd",
            "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Encoding: gzip\r\n\r\n[7 bytes of compressed "
            "content not shown]"},
        {"XML after white space and a byte-order mark", " \xEF\xBB\xBF<Pin>1</Pin>", " \xEF\xBB\xBF<Pin>***</Pin>"},
    };
    // A failing case reports its name, so one loop covers the whole table.
    for (const Case& c : cases) {
        EXPECT_EQ(c.out, RKMaskTrace(c.in.data(), c.in.size())) << c.name;
    }
}

// For example, NotShown(20, "of compressed content") gives "[20 bytes of compressed content not
// shown]", the same marker the earlier table spells out.
std::string NotShown(size_t bytes, const std::string& what)
{
    return "[" + std::to_string(bytes) + " bytes " + what + " not shown]";
}

// The framing is read as the toolkit reads it, and what cannot be read so is never shown as it
// stands.
TEST(TraceMaskTest, ReadsTheFramingAsTheToolkitDoes)
{
    // Holds two secret elements, so a masking pass has to handle more than one element in a single
    // body.
    const std::string secret = "<RK1:AuthToken>t0k3n</RK1:AuthToken><DeviceID>d3v1c3</DeviceID>";
    const std::string masked = "<RK1:AuthToken>***</RK1:AuthToken><DeviceID>***</DeviceID>";
    const std::string cutInTag = InTwoChunks(secret, 7);  // "<RK1:Au" "thToken>..."
    const std::string ok = "HTTP/1.1 200 OK\r\n";
    const std::string gzip = rktest::Gzip(secret);
    // The line is 8 + 9000 + 2 = 9010 bytes. Everything from it to the end of the message is left
    // out, and the count covers both strings.
    const std::string longLine = "X-Long: " + std::string(9000, 'a') + "\r\n";
    const std::string afterLongLine = "Content-Encoding: gzip\r\n\r\n" + gzip;
    const std::string loneReturn = "Transfer-Encoding: chun\rXked\r\n\r\n" + cutInTag;
    // The explicit length of 20 keeps the leading NUL: 3 bytes for NUL and CRLF, 15 for the
    // Set-Cookie line, and 2 for the blank line.
    const std::string nulLine = std::string("\0\r\nSet-Cookie: c\r\n\r\n", 20) + gzip;
    // Chunks as they stand, with the contents their joined reading finds masked.
    const auto contentsMasked = [](std::string chunks) {
        for (const std::string content : {"t0k3n", "d3v1c3"})
            chunks.replace(chunks.find(content), content.size(), "***");
        return chunks;
    };
    const std::string cutInTagMasked = contentsMasked(cutInTag);
    // Each level cuts the previous text at 3 and frames it again. Together with cutInTag's own
    // framing, 3 levels make four deep and 4 levels make five deep.
    const auto chunksIn = [](std::string chunks, int levels) {
        while (levels-- > 0)
            chunks = InTwoChunks(chunks, 3);
        return chunks;
    };
    // A blank before the colon means the toolkit does not take the field, so the chunks below stay
    // as they stand.
    const std::string untaken = ok + "Transfer-Encoding : chunked\r\n\r\n";
    // The table is grouped: framing the toolkit takes, shown decoded; chunks it reads as they
    // stand, masked in place; then a Content-Length beside chunks, and gzip it does not decode.
    // Unlike Transfer-Encoding, a later Content-Encoding does not override gzip.
    const struct {
        const char* name;
        std::string in;
        std::string out;
    } cases[] = {
        {"a folded Transfer-Encoding", ok + "Transfer-Encoding:\r\n chunked\r\n\r\n" + cutInTag,
            ok + "Transfer-Encoding:\r\n chunked\r\n\r\n" + masked},
        {"folded twice, with tabs", ok + "Transfer-Encoding:\r\n\t\r\n\tchunked\r\n\r\n" + cutInTag,
            ok + "Transfer-Encoding:\r\n\t\r\n\tchunked\r\n\r\n" + masked},
        {"a folded Content-Encoding", ok + "Content-Encoding:\r\n gzip\r\n\r\n" + gzip,
            ok + "Content-Encoding:\r\n gzip\r\n\r\n" + masked},
        {"deflate folded, with bare line feeds",
            "HTTP/1.1 200 OK\nContent-Encoding:\n\tdeflate\n\n" + rktest::Deflate(secret),
            "HTTP/1.1 200 OK\nContent-Encoding:\n\tdeflate\n\n" + masked},
        {"gzip without a head", gzip, masked},
        {"gzip without a head, not decodable", gzip.substr(0, 20), NotShown(20, "of compressed content")},
        {"another character in place of '-', any case", ok + "transfer_encoding: CHUNKED\r\n\r\n" + cutInTag,
            ok + "transfer_encoding: CHUNKED\r\n\r\n" + masked},
        {"a quoted value", ok + "Transfer-Encoding: \"chunked\"\r\n\r\n" + cutInTag,
            ok + "Transfer-Encoding: \"chunked\"\r\n\r\n" + masked},
        {"a lone carriage return, which the toolkit drops with the byte after it", ok + loneReturn,
            ok + NotShown(loneReturn.size(), "from a head line that is not plain text on")},
        {"a line that starts with a NUL byte, where the toolkit's head ends",
            ok + "Content-Encoding: gzip\r\n" + nulLine,
            ok + "Content-Encoding: gzip\r\n" + NotShown(nulLine.size(), "from a head line that is not plain text on")},
        {"the last Transfer-Encoding decides",
            ok + "Transfer-Encoding: chunked\r\nTransfer-Encoding: identity\r\n\r\n" + secret,
            ok + "Transfer-Encoding: chunked\r\nTransfer-Encoding: identity\r\n\r\n" + masked},
        {"another Content-Encoding keeps gzip",
            ok + "Content-Encoding: gzip\r\nContent-Encoding: identity\r\n\r\n" + gzip,
            ok + "Content-Encoding: gzip\r\nContent-Encoding: identity\r\n\r\n" + masked},
        {"a status read as 16 bits: 65636 is interim",
            "HTTP/1.1 65636 Continue\r\nTransfer-Encoding: chunked\r\n\r\n" + ok + "\r\n" + cutInTag,
            "HTTP/1.1 65636 Continue\r\nTransfer-Encoding: chunked\r\n\r\n" + ok + "\r\n" + masked},
        {"a line continuing the status line is no field", ok + " Transfer-Encoding: chunked\r\n\r\n" + secret,
            ok + " Transfer-Encoding: chunked\r\n\r\n" + masked},
        {"a secret field folded", ok + "Set-Cookie:\r\n s=1\r\n\r\n", ok + "Set-Cookie: ***\r\n ***\r\n\r\n"},
        {"compressed content under a coding the toolkit does not read", ok + "Content-Encoding: br\r\n\r\n" + gzip,
            ok + "Content-Encoding: br\r\n\r\n" + NotShown(gzip.size(), "that are not text")},
        {"a line too long for the toolkit", ok + longLine + afterLongLine,
            ok + NotShown(longLine.size() + afterLongLine.size(), "from a head line too long to read on")},
        // Chunks the toolkit reads as they stand: masked in that reading and joined.
        {"a blank before the colon of Transfer-Encoding", untaken + cutInTag, untaken + cutInTagMasked},
        {"a list of codings", ok + "Transfer-Encoding: identity, chunked\r\n\r\n" + cutInTag,
            ok + "Transfer-Encoding: identity, chunked\r\n\r\n" + cutInTagMasked},
        {"chunks without a framing field", ok + "Content-Length: 99\r\n\r\n" + cutInTag,
            ok + "Content-Length: 99\r\n\r\n" + cutInTagMasked},
        {"chunks without a head", cutInTag, cutInTagMasked},
        {"chunks within chunks", ok + "Transfer-Encoding: chunked\r\n\r\n" + InTwoChunks(cutInTag, 3),
            ok + "Transfer-Encoding: chunked\r\n\r\n" + cutInTagMasked},
        {"chunks within chunks four deep, as they stand", untaken + chunksIn(cutInTag, 3),
            untaken + contentsMasked(chunksIn(cutInTag, 3))},
        {"chunks within chunks five deep, as they stand", untaken + chunksIn(cutInTag, 4),
            untaken + NotShown(chunksIn(cutInTag, 4).size(), "in chunks within chunks too deep to read")},
        // Beside them: a Content-Length beside chunks, which the toolkit joins; gzip it does not
        // decode.
        {"a Content-Length beside chunks", ok + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n" + cutInTag,
            ok + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n" + masked},
        {"a blank before the colon of Content-Encoding", ok + "Content-Encoding : gzip\r\n\r\n" + gzip,
            ok + "Content-Encoding : gzip\r\n\r\n" + NotShown(gzip.size(), "that are not text")},
    };
    // Each case compares the whole output, so any extra or missing byte around the mask fails the
    // test.
    for (const auto& c : cases) {
        EXPECT_EQ(c.out, RKMaskTrace(c.in.data(), c.in.size())) << c.name;
    }
}

}  // namespace
