/*
 * Sets up TLS for the SOAP client. AutoSSL initialises the toolkit's TLS support and installs a
 * thread-id callback and a locking callback that work over a global mutex array sized by the
 * library, then removes them in its destructor. Setup_SSL_Client_CACerts builds each context's
 * client TLS context and decodes the embedded Base64 roots into its trust store. It may then load
 * one extra PEM file named by an environment variable. Fail turns a failed step into the toolkit's
 * receiver error with the SOAP_SSL_ERROR code. The locking callback indexes the array that AutoSSL
 * allocates, so it works only between AutoSSL's constructor and destructor.
 */
#include "soap/RKSSL.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <pthread.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "stdsoap2.h"

namespace {

// The built-in root certificates, in order: a label (skipped), "-BEG-", the certificate in DER
// form encoded as Base64, "-END-".
const char kBuiltInRoots[] =
    "GTE CyberTrust Root CA"
    "-BEG-"
    "MIIB+jCCAWMCAgGjMA0GCSqGSIb3DQEBBAUAMEUxCzAJBgNVBAYTAlVTMRgwFgYDVQQKEw9HVEUgQ29ycG9yYXRpb24x"
    "HDAaBgNVBAMTE0dURSBDeWJlclRydXN0IFJvb3QwHhcNOTYwMjIzMjMwMTAwWhcNMDYwMjIzMjM1OTAwWjBFMQswCQYD"
    "VQQGEwJVUzEYMBYGA1UEChMPR1RFIENvcnBvcmF0aW9uMRwwGgYDVQQDExNHVEUgQ3liZXJUcnVzdCBSb290MIGfMA0G"
    "CSqGSIb3DQEBAQUAA4GNADCBiQKBgQC45k+625h8cXyvRLfTD0bZZOWTwUKOx7pJjTUteueLveUFMVnGsS8KDPufpz+i"
    "CWaEVh43KRuH6X4MypqfpX/1FZSj1aJGgthoTNE3FQZor734sLPwKfWVWgkWYXcKIiXUT0Wqx73llt/51KiOQswkwB6R"
    "J0q1bQaAYznEol44AwIDAQABMA0GCSqGSIb3DQEBBAUAA4GBABKzdcZfHeFhVYAA1IFLezEPI2PnPfMD+fQ2qLvZ46WX"
    "TeorKeDWanOB5sCJo9Px4KWlIjeaY8JIILTbcuPI9tl8vrGvU9oUtCG41tWW4/5ODFlitppK+ULdjG+BqXH/9ApybW1E"
    "Dp3zdHSo1TRJ6V6e6bR64eVaH4QwnNOfpSXY"
    "-END-"
    "GTE CyberTrust Global Root"
    "-BEG-"
    "MIICWjCCAcMCAgGlMA0GCSqGSIb3DQEBBAUAMHUxCzAJBgNVBAYTAlVTMRgwFgYDVQQKEw9HVEUgQ29ycG9yYXRpb24x"
    "JzAlBgNVBAsTHkdURSBDeWJlclRydXN0IFNvbHV0aW9ucywgSW5jLjEjMCEGA1UEAxMaR1RFIEN5YmVyVHJ1c3QgR2xv"
    "YmFsIFJvb3QwHhcNOTgwODEzMDAyOTAwWhcNMTgwODEzMjM1OTAwWjB1MQswCQYDVQQGEwJVUzEYMBYGA1UEChMPR1RF"
    "IENvcnBvcmF0aW9uMScwJQYDVQQLEx5HVEUgQ3liZXJUcnVzdCBTb2x1dGlvbnMsIEluYy4xIzAhBgNVBAMTGkdURSBD"
    "eWJlclRydXN0IEdsb2JhbCBSb290MIGfMA0GCSqGSIb3DQEBAQUAA4GNADCBiQKBgQCVD6C28FCc6HrHiM3dFw4usJTQ"
    "Gz0O9pTAipTHBsiQl8i4ZBp6fmw8U+E3KHNgf7KXUwefU/ltWJTSr41tiGeA5u2ylc9yMcqlHHK6XALnZELn+aks1joN"
    "rI1CqiQBOeacPwGFVw1Yh0X404Wqk2kmhXBIgD8SFcd5tB8FLztimQIDAQABMA0GCSqGSIb3DQEBBAUAA4GBAG3rGwnp"
    "XtlR22ciYaQqPEh346B8pt5zohQDhT37qw4wxYMWM4ETCJ57NE7fQMh017l93PR2VX2bY1QY6fDq81yx2YtCHrnAlU66"
    "+tXifPVoYb+O7AWXX1uw16OFNMQkpw0PlZPvy5TYnh+dXIVtx6quTx8itc2VrbqnzPmrC3p/"
    "-END-"
    "Thawte Premium Server CA"
    "-BEG-"
    "MIIDJzCCApCgAwIBAgIBATANBgkqhkiG9w0BAQQFADCBzjELMAkGA1UEBhMCWkExFTATBgNVBAgTDFdlc3Rlcm4gQ2Fw"
    "ZTESMBAGA1UEBxMJQ2FwZSBUb3duMR0wGwYDVQQKExRUaGF3dGUgQ29uc3VsdGluZyBjYzEoMCYGA1UECxMfQ2VydGlm"
    "aWNhdGlvbiBTZXJ2aWNlcyBEaXZpc2lvbjEhMB8GA1UEAxMYVGhhd3RlIFByZW1pdW0gU2VydmVyIENBMSgwJgYJKoZI"
    "hvcNAQkBFhlwcmVtaXVtLXNlcnZlckB0aGF3dGUuY29tMB4XDTk2MDgwMTAwMDAwMFoXDTIwMTIzMTIzNTk1OVowgc4x"
    "CzAJBgNVBAYTAlpBMRUwEwYDVQQIEwxXZXN0ZXJuIENhcGUxEjAQBgNVBAcTCUNhcGUgVG93bjEdMBsGA1UEChMUVGhh"
    "d3RlIENvbnN1bHRpbmcgY2MxKDAmBgNVBAsTH0NlcnRpZmljYXRpb24gU2VydmljZXMgRGl2aXNpb24xITAfBgNVBAMT"
    "GFRoYXd0ZSBQcmVtaXVtIFNlcnZlciBDQTEoMCYGCSqGSIb3DQEJARYZcHJlbWl1bS1zZXJ2ZXJAdGhhd3RlLmNvbTCB"
    "nzANBgkqhkiG9w0BAQEFAAOBjQAwgYkCgYEA0jY2aovXwlue2oFBYo847kkEVdbQ7xwblRZH7xhINTpS9CtqBo87L+pW"
    "46+GjZ4X9560ZXUCTe/LCaIhUdib0GfQug2SBhRz1JPLlyoAnFxODLz6FVL88kRu2hFKbgifLy3j+ao6hnO2RlNYyIkF"
    "vYMRuHM/qgeN9EJN50CdHDcCAwEAAaMTMBEwDwYDVR0TAQH/BAUwAwEB/zANBgkqhkiG9w0BAQQFAAOBgQAmSCwWwlj6"
    "6BZ0DKqqX1Q/8tfJeGBeXm43YyJ3Nn6yF8Q0ufUIhfzJATj/Tb7yFkJD57taRvvBxhEf8UqwKEbJw8RCfbz6q1lu1bdR"
    "iBHjpIUZa4JMpAwSremkrj/xw0llmozFyD4lt5SZu5IycQfwhl7tUCemDaYj+bvLpgcUQg=="
    "-END-"
    "Thawte Server CA"
    "-BEG-"
    "MIIDEzCCAnygAwIBAgIBATANBgkqhkiG9w0BAQQFADCBxDELMAkGA1UEBhMCWkExFTATBgNVBAgTDFdlc3Rlcm4gQ2Fw"
    "ZTESMBAGA1UEBxMJQ2FwZSBUb3duMR0wGwYDVQQKExRUaGF3dGUgQ29uc3VsdGluZyBjYzEoMCYGA1UECxMfQ2VydGlm"
    "aWNhdGlvbiBTZXJ2aWNlcyBEaXZpc2lvbjEZMBcGA1UEAxMQVGhhd3RlIFNlcnZlciBDQTEmMCQGCSqGSIb3DQEJARYX"
    "c2VydmVyLWNlcnRzQHRoYXd0ZS5jb20wHhcNOTYwODAxMDAwMDAwWhcNMjAxMjMxMjM1OTU5WjCBxDELMAkGA1UEBhMC"
    "WkExFTATBgNVBAgTDFdlc3Rlcm4gQ2FwZTESMBAGA1UEBxMJQ2FwZSBUb3duMR0wGwYDVQQKExRUaGF3dGUgQ29uc3Vs"
    "dGluZyBjYzEoMCYGA1UECxMfQ2VydGlmaWNhdGlvbiBTZXJ2aWNlcyBEaXZpc2lvbjEZMBcGA1UEAxMQVGhhd3RlIFNl"
    "cnZlciBDQTEmMCQGCSqGSIb3DQEJARYXc2VydmVyLWNlcnRzQHRoYXd0ZS5jb20wgZ8wDQYJKoZIhvcNAQEBBQADgY0A"
    "MIGJAoGBANOkUG7I/1Zr5s9dtuoMaHVHoqrC2oQl/Kj0R1HahbUgdJSGHg91yekIYfUGbTBuFRkC6VLAYttNmZ7iagxE"
    "OM3+vuNkCXDF/rFrKbYvScg71CcEJRCXL+eQbcAoQpnXTEPew/UhbVSfXcNY4cDk2VuwuNy0e982OsK1ZiIS1ocNAgMB"
    "AAGjEzARMA8GA1UdEwEB/wQFMAMBAf8wDQYJKoZIhvcNAQEEBQADgYEAB/pMaVz7lcxG7oWDTSEwjsrZqG9JGubaUeNg"
    "cGyEYRGhGshIPllDfU+VPaGLtwtimHp1it2ITk6eQNuozDJ0uW8NxuOzRAvZim+aKZuZGCg70eNAKJpaPNW15yAbi8qk"
    "q43pUdniTCxZqdq5snUb9kLy78fyGPmJvKP/iiMucEc="
    "-END-";

// The markers are searched with strstr, and sizeof minus one skips them without counting their
// terminating NUL.
const char kBegin[] = "-BEG-";
const char kEnd[] = "-END-";

// One lock per lock the TLS library reports, allocated with the library's allocator.
pthread_mutex_t* g_locks = nullptr;
// The number of mutexes in g_locks, and the upper bound of the index n that the locking callback
// receives.
int g_lockCount = 0;

// The detail is copied onto the context, so a stack buffer such as the position text in
// LoadBuiltInRoots stays valid in the error. The toolkit's error code is returned.
int Fail(soap* context, const char* text, const char* detail)
{
    return soap_set_receiver_error(context, text, detail ? soap_strdup(context, detail) : nullptr, SOAP_SSL_ERROR);
}

// Adds the built-in roots to the store; stops at a block that does not parse (no error).
int LoadBuiltInRoots(soap* context, X509_STORE* store)
{
    // One decode buffer for all blocks; it only grows, so its size fits the largest certificate
    // seen so far.
    std::vector<unsigned char> der;
    const char* pos = kBuiltInRoots;
    for (;;) {
        const char* begin = std::strstr(pos, kBegin);
        if (!begin)
            break;
        // The Base64 text starts right after "-BEG-", so the label before the marker is never
        // decoded.
        begin += sizeof kBegin - 1;
        const char* end = std::strstr(begin, kEnd);
        if (!end)
            break;
        size_t length = static_cast<size_t>(end - begin);
        // Four Base64 characters give at most three bytes. For example, 8 characters round to
        // (8+3)/4*3 = 6 bytes.
        der.resize(std::max(der.size(), (length + 3) / 4 * 3));
        // The returned count can include zero bytes that come from '=' padding. d2i_X509 reads
        // only the certificate's own DER length, so these extra bytes do no harm. A negative or
        // zero count ends the loop.
        int n = EVP_DecodeBlock(der.data(), reinterpret_cast<const unsigned char*>(begin), static_cast<int>(length));
        // d2i_X509 advances the pointer it is given, so a copy is passed and der.data() stays
        // unchanged.
        const unsigned char* p = der.data();
        X509* cert = n > 0 ? d2i_X509(nullptr, &p, n) : nullptr;
        if (!cert)
            break;
        // The store keeps its own reference, which is why the local certificate is freed on the
        // next line whether or not adding it worked.
        int added = X509_STORE_add_cert(store, cert);
        X509_free(cert);
        if (!added) {
            char detail[64];
            // The detail reports the block's offset from the start of the table, counted where its
            // Base64 text begins.
            std::snprintf(detail, sizeof detail, "At position %lu", static_cast<unsigned long>(begin - kBuiltInRoots));
            return Fail(context, "SSL add chain certificate failed in soap_ssl_client_cacerts()", detail);
        }
        // The search resumes after "-END-", so the next label is skipped by the next strstr.
        pos = end + sizeof kEnd - 1;
    }
    return SOAP_OK;
}

}  // namespace

// pthread_self is cast to unsigned long to fit the library's thread-id callback type.
unsigned long pthreads_thread_id()
{
    return static_cast<unsigned long>(pthread_self());
}

// The CRYPTO_LOCK bit in mode chooses between locking and unlocking; n selects the lock, from 0 to
// g_lockCount minus one.
void pthreads_locking_callback(int mode, int n, const char*, int)
{
    if (mode & CRYPTO_LOCK) {
        pthread_mutex_lock(&g_locks[n]);
    } else {
        pthread_mutex_unlock(&g_locks[n]);
    }
}

// OpenSSL 3 serialises its threads and releases its tables at exit by itself; the lock array and
// the callbacks are kept for the library versions that still call them.
AutoSSL::AutoSSL()
{
    // The toolkit's TLS initialisation runs before the library is asked for its lock count.
    soap_ssl_init();
    g_lockCount = CRYPTO_num_locks();
    g_locks = static_cast<pthread_mutex_t*>(OPENSSL_malloc(g_lockCount * sizeof(pthread_mutex_t)));
    for (int i = 0; i < g_lockCount; ++i)
        pthread_mutex_init(&g_locks[i], nullptr);
    // The callbacks are installed only after every mutex is initialised, so the library never
    // reaches a mutex that is not ready.
    CRYPTO_set_id_callback(pthreads_thread_id);
    CRYPTO_set_locking_callback(pthreads_locking_callback);
}

AutoSSL::~AutoSSL()
{
    // The locking callback is removed before the mutexes are destroyed, so no later library call
    // locks a destroyed mutex.
    CRYPTO_set_locking_callback(nullptr);
    for (int i = 0; i < g_lockCount; ++i)
        pthread_mutex_destroy(&g_locks[i]);
    OPENSSL_free(g_locks);
    g_locks = nullptr;
    // Reset so that a later AutoSSL starts from an empty array.
    g_lockCount = 0;
}

int Setup_SSL_Client_CACerts(soap* context)
{
    // Server authentication with host-name check; only the roots below are trusted, never the
    // system's default store.
    int err = soap_ssl_client_context(context, SOAP_SSL_REQUIRE_SERVER_AUTHENTICATION | SOAP_SSL_NO_DEFAULT_CA_PATH,
        nullptr, nullptr, nullptr, nullptr, nullptr);
    if (err)
        return err;
    // The TLS context exists only after soap_ssl_client_context succeeded; a missing context or
    // store is reported with the detail "no store".
    X509_STORE* store = context->ctx ? SSL_CTX_get_cert_store(context->ctx) : nullptr;
    if (!store)
        return Fail(context, "SSL add chain certificate failed in soap_ssl_client_cacerts()", "no store");
    // If adding a built-in root fails, the error stops setup before the extra file is loaded.
    err = LoadBuiltInRoots(context, store);
    if (err)
        return err;
    // An unset or empty variable adds nothing. A named file that fails to load fails the whole
    // setup, with the file name as the detail.
    const char* extra = std::getenv(RKWS_EXTRA_CA_FILE_VARIABLE);
    if (extra && *extra && X509_STORE_load_file(store, extra) != 1) {
        return Fail(context, "SSL trust anchor file could not be loaded in soap_ssl_client_cacerts()", extra);
    }
    return SOAP_OK;
}
