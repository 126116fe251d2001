/*
 * Implements the three SOAP service objects and the router of the account operations. RKService
 * configures a generated proxy at construction and again in SetParams: time-outs, the HTTP proxy,
 * the endpoint and the addressing plugin. Before each request, Setup builds the SOAP header from
 * the stored parameters: WS-Addressing entries, a WS-Security digest token and one device settings
 * record. X-macros define one override per operation, which wraps the proxy call in a ProxyTrace
 * and maps its result through ClassifyError. StreamDownloadAPI forwards the shared account
 * operations to one of two services, chosen by access type.
 */
#include "soap/RKServices.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "RKWSConfig.h"
#include "RK_Log.h"
#include "soap/RKSoapTransport.h"
#include "soapH.h"
#include "wsaapi.h"

namespace {

const char kPasswordDigestType[] =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-username-token-profile-1.0#PasswordDigest";
// The service host is joined by the preprocessor, so each action URI is this prefix plus the
// operation name.
const char kActionPrefix[] = "http://" RKWS_SERVICE_HOST "/api/";
// Written as the token's wsu:Id in every header.
const char kTokenId[] = "User";
// Twenty random bytes per request, matching the nonce array and the Base64 nonce in the token.
const int kNonceBytes = 20;

// "Entering" and "Exiting" lines around one proxy operation, in the context's log area.
class ProxyTrace {
public:
    // The constructor and destructor bracket the operation, so the "Exiting" line is written even
    // on an early return.
    ProxyTrace(soap* ctx, const char* name) : m_Area(RKSoapTransport::LogArea(ctx)), m_Name(name)
    {
        RK_LogOutput(m_Area, RK_LOG_LEVEL_TRACE, "Entering %s\n", m_Name);
    }
    ~ProxyTrace() { RK_LogOutput(m_Area, RK_LOG_LEVEL_TRACE, "Exiting %s\n", m_Name); }
    ProxyTrace(const ProxyTrace&) = delete;
    ProxyTrace& operator=(const ProxyTrace&) = delete;

private:
    // The log area is looked up once, from the context at construction.
    int m_Area;
    const char* m_Name;
};

// The current UTC time as xsd:dateTime with milliseconds, so that two requests differ.
const char* CreatedNow(soap* ctx)
{
    // Example: if tv_nsec is 123456789, the division by 1000000 gives 123 and the text ends
    // ".123Z".
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm utc{};
    gmtime_r(&now.tv_sec, &utc);
    char text[40];
    // strftime returns the number of characters written (19 for this format), and the milliseconds
    // are appended at that offset.
    size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    std::snprintf(text + n, sizeof text - n, ".%03ldZ", now.tv_nsec / 1000000);
    // The text is copied onto the context, so it lives until soap_end, as the token's Created
    // field needs.
    return soap_strdup(ctx, text);
}

// A WS-Security header with a user-name token whose password goes as its digest:
// Base64(SHA-1(nonce + created + password)) with a fresh 20-byte nonce and the current UTC time.
void AddUsernameToken(soap* ctx, const RKString& user, const RKString& password)
{
    unsigned char nonce[kNonceBytes];
    // If no random bytes are available, the sender error is set and no Security header is added.
    if (RAND_bytes(nonce, sizeof nonce) != 1) {
        soap_set_sender_error(ctx, "No random bytes for the WS-Security nonce", nullptr, SOAP_SSL_ERROR);
        return;
    }
    const char* created = CreatedNow(ctx);
    // The digest input is the raw nonce bytes, then the Created text, then the password, in that
    // order. The server must rebuild the same bytes to check it.
    std::string input(reinterpret_cast<const char*>(nonce), sizeof nonce);
    input += created;
    input.append(password.c_str(), password.length());
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    int digested = EVP_Digest(input.data(), input.size(), digest, &digestLength, EVP_sha1(), nullptr);
    // The buffer held the password in clear text, so it is wiped whether or not the digest worked.
    OPENSSL_cleanse(&input[0], input.size());
    if (!digested) {
        soap_set_sender_error(ctx, "No SHA-1 digest for the WS-Security token", nullptr, SOAP_SSL_ERROR);
        return;
    }

    _wsse__UsernameToken* token = soap_new__wsse__UsernameToken(ctx);
    _wsse__Password* digestPassword = soap_new__wsse__Password(ctx);
    _wsse__Security* security = soap_new__wsse__Security(ctx);
    // If any allocation fails, the request goes out without a Security header.
    if (!token || !digestPassword || !security)
        return;
    digestPassword->__item = soap_s2base64(ctx, digest, nullptr, static_cast<int>(digestLength));
    digestPassword->Type = soap_strdup(ctx, kPasswordDigestType);
    token->wsu__Id = soap_strdup(ctx, kTokenId);
    token->Username = soap_strdup(ctx, user.c_str());
    token->Password = digestPassword;
    // The raw nonce used in the digest is sent Base64-encoded.
    token->Nonce = soap_s2base64(ctx, nonce, nullptr, kNonceBytes);
    // This must be the same Created string that went into the digest, or the server's check fails.
    token->wsu__Created = const_cast<char*>(created);
    security->UsernameToken = token;
    // Setup calls this only after checking that context->header exists.
    ctx->header->wsse__Security = security;
}

// gSOAP 2.8 reports every fault it receives as SOAP_FAULT, and an answer that holds neither the
// expected element nor a fault as its HTTP status (200). The client's statuses tell them apart as
// the toolkit's earlier versions did: by the fault code, and as a tag mismatch.
// The toolkit hands the code over with the prefix of its namespace table, so a code of the SOAP
// envelope's namespace reads "SOAP-ENV:..." whatever prefix the service used; a code of another
// namespace is another code.
struct FaultCode {
    const char* qualifiedName;
    int error;
};
const FaultCode kFaultCodes[] = {
    {"SOAP-ENV:Server", SOAP_SVR_FAULT},
    {"SOAP-ENV:Receiver", SOAP_SVR_FAULT},
    {"SOAP-ENV:Client", SOAP_CLI_FAULT},
    {"SOAP-ENV:Sender", SOAP_CLI_FAULT},
    {"SOAP-ENV:MustUnderstand", SOAP_MUSTUNDERSTAND},
    {"SOAP-ENV:VersionMismatch", SOAP_VERSIONMISMATCH},
};

// The checks run in a fixed order: the client's own size and deadline limits first, then HTTP 2xx
// answers, then SOAP faults. Each remapped value is also stored in ctx->error, so the context and
// the return value agree.
int ClassifyError(soap* ctx, int error)
{
    // An exchange ended by a bound of the client: the answer's size is a length failure, its
    // deadline a receive time-out (the end of the connection).
    if (error != SOAP_OK && RKSoapTransport::AnswerOverLimit(ctx))
        return ctx->error = SOAP_LENGTH;
    if (error != SOAP_OK && RKSoapTransport::PastDeadline(ctx))
        return ctx->error = SOAP_EOF;
    if (error >= 200 && error <= 299)
        return ctx->error = SOAP_TAG_MISMATCH;
    if (error != SOAP_FAULT || !ctx->fault)
        return error;
    // soap_faultcode points to the slot that holds the code text, which may be null.
    const char* code = *soap_faultcode(ctx);
    if (!code)
        return error;
    // Matching is exact. For example, "SOAP-ENV:Sender" gives SOAP_CLI_FAULT, while any unlisted
    // code stays SOAP_FAULT.
    for (const FaultCode& entry : kFaultCodes) {
        if (std::strcmp(code, entry.qualifiedName) == 0)
            return ctx->error = entry.error;
    }
    return error;
}

}  // namespace

// ---- Shared part of the service objects ---------------------------------------------------------

template <class ProxyType>
RKService<ProxyType>::RKService(const char* endpointSuffix, RKDeviceSettingsEntry entry)
    : ProxyType(SOAP_C_UTFSTRING, SOAP_C_UTFSTRING), m_EndpointSuffix(endpointSuffix), m_Entry(entry), m_Params(nullptr)
{
    // These defaults apply until SetParams replaces the time-outs with the handle's values.
    this->recv_timeout = RKTimeouts::kRecvSeconds;
    this->send_timeout = RKTimeouts::kSendSeconds;
    this->connect_timeout = RKTimeouts::kSendSeconds;
    // With MSG_NOSIGNAL, writing to a closed connection returns an error instead of raising
    // SIGPIPE.
    this->socket_flags |= MSG_NOSIGNAL;
    this->ssl_flags = SOAP_SSL_REQUIRE_SERVER_AUTHENTICATION;
    soap_set_namespaces(this, namespaces);
    // Registers the context with the transport, which supplies its log area and checks its size
    // and deadline limits.
    RKSoapTransport::Register(this);
}

template <class ProxyType> RKService<ProxyType>::~RKService() = default;

template <class ProxyType> void RKService<ProxyType>::SetParams(const RK_WS_SetupParams2* params)
{
    m_Params = params;
    // For example, a base URL ending in '/' plus "StreamAPI.asmx" gives the full endpoint. It is
    // kept in a member because soap_endpoint points into it.
    m_Endpoint = params->ServiceBaseURL + m_EndpointSuffix;
    if (!params->ProxyHost.empty()) {
        // The proxy fields borrow pointers into params, so the record must stay alive and
        // unchanged.
        this->proxy_host = params->ProxyHost.c_str();
        this->proxy_port = params->ProxyPort;
        // Credentials only when some were given: an empty user sends no Proxy-Authorization.
        bool credentials = !params->ProxyUserName.empty();
        this->proxy_userid = credentials ? params->ProxyUserName.c_str() : nullptr;
        this->proxy_passwd = credentials ? params->ProxyPassword.c_str() : nullptr;
        // When no proxy host is given, the proxy fields are cleared so that an earlier SetParams
        // leaves no proxy behind.
        this->proxy_http_version = "1.1";
    } else {
        this->proxy_host = nullptr;
        this->proxy_userid = nullptr;
        this->proxy_passwd = nullptr;
    }
    RKSoapTransport::SetUserAgent(this, params->UserAgent.empty() ? nullptr : params->UserAgent.c_str());
    this->send_timeout = params->SendTimeout;
    this->connect_timeout = params->SendTimeout;
    this->recv_timeout = params->RecvTimeout;
    this->soap_endpoint = m_Endpoint.c_str();
    // soap_wsa_request in Setup needs the WS-Addressing plugin to be registered first.
    soap_register_plugin(this, soap_wsa);
}

template <class ProxyType> void RKService<ProxyType>::Setup(const RKString& operation)
{
    soap* context = this;
    context->header = nullptr;  // the previous request's header went with the context's data
    // For example, "getConfig" gives the message id "uuid:getConfig" and an action made of the
    // prefix plus "getConfig".
    RKString messageId = RKString("uuid:") + operation;
    RKString actionUri = RKString(kActionPrefix) + operation;
    // If the addressing header cannot be built, the request gets no token and no settings record.
    if (soap_wsa_request(context, messageId.c_str(), m_Endpoint.c_str(), actionUri.c_str()) != SOAP_OK ||
        !context->header)
        return;
    // m_Params is read here, so SetParams must have been called before the first Setup.
    AddUsernameToken(context, m_Params->UserName, m_Params->Password);

    RK1__StreamDeviceRequestSettings* settings = nullptr;
    // Only the header field that matches m_Entry is filled; the other two stay as the toolkit
    // allocated them.
    switch (m_Entry) {
    case RKDeviceSettingsEntry::Stream:
        settings = context->header->RK1__StreamDeviceRequestSettings_ =
            soap_new_RK1__StreamDeviceRequestSettings(context);
        break;
    case RKDeviceSettingsEntry::Catalogue:
        settings = context->header->RK1__DeviceSettings_ = soap_new_RK1__DeviceSettings(context);
        break;
    case RKDeviceSettingsEntry::Download:
        settings = context->header->RK1__DownloadDeviceRequestSettings_ =
            soap_new_RK1__DownloadDeviceRequestSettings(context);
        break;
    }
    // settings stays null if the allocation fails, and then no settings record is filled.
    if (!settings)
        return;
    // The strings are copied onto the context, so they live until soap_end even if the params
    // change later.
    settings->APIKey = soap_strdup(context, m_Params->APIKey.c_str());
    settings->DestinationUniqueID = soap_strdup(context, m_Params->DestinationUniqueID.c_str());
    settings->DestinationTypeID = m_Params->DestinationTypeID;
    settings->AuthToken = soap_strdup(context, m_Params->AuthToken.c_str());
}

// The template's members are defined in this file, so each proxy type in use is instantiated here.
template class RKService<RealTimeBrowseSoap12Proxy>;
template class RKService<StreamAPISoap12Proxy>;
template class RKService<DownloadAPISoap12Proxy>;

// ---- The three services -------------------------------------------------------------------------

#define RKWS_DEFINE_TRACED_OPERATION(Class, proxyName, op)                                                             \
    int Class::op(_RK1__##op* request, _RK1__##op##Response* response)                                                 \
    {                                                                                                                  \
        ProxyTrace trace(this, proxyName "::" #op);                                                                    \
        return ClassifyError(this, Proxy::op(request, response));                                                      \
    }

// The endpoint suffix and the settings record differ between the three services; everything else
// comes from RKService.
RealTimeBrowse::RealTimeBrowse() : RKService("RealTimeBrowse.asmx", RKDeviceSettingsEntry::Catalogue) {}
RealTimeBrowse::~RealTimeBrowse() = default;
#define RKWS_CATALOGUE_TRACED(op) RKWS_DEFINE_TRACED_OPERATION(RealTimeBrowse, "RealTimeBrowseSoap12Proxy", op)
// Expands to one traced override per catalogue operation, each one calling the generated proxy
// method through Proxy::op.
RKWS_CATALOGUE_OPERATIONS(RKWS_CATALOGUE_TRACED)

StreamAPI::StreamAPI() : RKService("StreamAPI.asmx", RKDeviceSettingsEntry::Stream) {}
StreamAPI::~StreamAPI() = default;
#define RKWS_STREAMING_TRACED(op) RKWS_DEFINE_TRACED_OPERATION(StreamAPI, "StreamAPISoap12Proxy", op)
// The streaming service defines both the shared and its own operations, so the router can reach
// either service.
RKWS_SHARED_ACCOUNT_OPERATIONS(RKWS_STREAMING_TRACED)
RKWS_STREAMING_ONLY_OPERATIONS(RKWS_STREAMING_TRACED)

DownloadAPI::DownloadAPI() : RKService("DownloadAPI.asmx", RKDeviceSettingsEntry::Download) {}
DownloadAPI::~DownloadAPI() = default;
#define RKWS_DOWNLOAD_TRACED(op) RKWS_DEFINE_TRACED_OPERATION(DownloadAPI, "DownloadAPISoap12Proxy", op)
// Same pattern as the streaming service, with its own two extra operations.
RKWS_SHARED_ACCOUNT_OPERATIONS(RKWS_DOWNLOAD_TRACED)
RKWS_DOWNLOAD_ONLY_OPERATIONS(RKWS_DOWNLOAD_TRACED)

// ---- Router -------------------------------------------------------------------------------------

StreamDownloadAPI::StreamDownloadAPI() : m_StreamAPI(nullptr), m_DownloadAPI(nullptr), m_AccessType(0) {}

StreamDownloadAPI::~StreamDownloadAPI() {}

// Only pointers are stored; the caller keeps the services alive for as long as the router is used.
void StreamDownloadAPI::Init(StreamAPI* stapi, DownloadAPI* dlapi, RK_WS_AccessType accessType)
{
    m_StreamAPI = stapi;
    m_DownloadAPI = dlapi;
    m_AccessType = accessType;
}

void StreamDownloadAPI::Setup(const RKString& operation)
{
    // The same access type picks the service in Setup, SetParams, the conversion and every
    // operation, so one request never mixes contexts.
    if (ToDownload()) {
        m_DownloadAPI->Setup(operation);
    } else {
        m_StreamAPI->Setup(operation);
    }
}

void StreamDownloadAPI::SetParams(const RK_WS_SetupParams2* params)
{
    if (ToDownload()) {
        m_DownloadAPI->SetParams(params);
    } else {
        m_StreamAPI->SetParams(params);
    }
}

// The caller's soap_destroy and soap_end act on the context of the chosen service, the same one
// that Setup filled.
StreamDownloadAPI::operator soap&()
{
    if (ToDownload())
        return *m_DownloadAPI;
    return *m_StreamAPI;
}

#define RKWS_DEFINE_ROUTED_OPERATION(op)                                                                               \
    int StreamDownloadAPI::op(_RK1__##op* request, _RK1__##op##Response* response)                                     \
    {                                                                                                                  \
        return ToDownload() ? m_DownloadAPI->op(request, response) : m_StreamAPI->op(request, response);               \
    }
// These need no trace of their own, because the service method they call already writes the
// Entering and Exiting lines.
RKWS_SHARED_ACCOUNT_OPERATIONS(RKWS_DEFINE_ROUTED_OPERATION)
