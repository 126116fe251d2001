// Process-wide TLS preparation and the TLS client context of each SOAP context.
#ifndef RK_SSL_H
#define RK_SSL_H

struct soap;

// Prepares the TLS library for use from several threads: one instance per process, created before
// the first service handle and destroyed at process exit.
class AutoSSL {
public:
    AutoSSL();
    virtual ~AutoSSL();
    AutoSSL(const AutoSSL&) = delete;
    AutoSSL& operator=(const AutoSSL&) = delete;
};

// The TLS library's thread-id and locking callbacks (installed by AutoSSL).
unsigned long pthreads_thread_id();
void pthreads_locking_callback(int mode, int n, const char* file, int line);

// Environment variable that may name one PEM file of further trust anchors, added to the four
// built-in roots (tests use it to trust their own CA).
#define RKWS_EXTRA_CA_FILE_VARIABLE "RKWS_EXTRA_CA_FILE"

// Creates the context's TLS client context, which requires the server to authenticate itself
// (chain and host name), and fills its trust store with the built-in roots (and the extra anchor
// file, when one is named). Returns the toolkit's error code (0 = success).
int Setup_SSL_Client_CACerts(soap* context);

#endif  // RK_SSL_H
