// Log areas of the SOAP layer: "soap_proxy" for the proxies and the service calls, "soap_sent" and
// "soap_recv" for the bytes that go out and come in, "soap_test" for the transport's own
// diagnostic lines. Lines are written at level 4 (trace) unless said otherwise.
#ifndef RK_SOAP_LOG_H
#define RK_SOAP_LOG_H

#include <cstdarg>

// Area ids of "soap_recv", "soap_sent" and "soap_test"; -1 until soap_init_rk_log registered them.
extern int RECV_RKLogAreaID;
extern int SENT_RKLogAreaID;
extern int TEST_RKLogAreaID;

struct RKLogOutputConfig {
    int area;
    int level;
};

// Id of the area "soap_proxy" for the service calls' own lines; registers the area on first use
// and tries again on the next call while the registration fails.
int GetSoapProxyLogArea();

// Registers "soap_recv", "soap_sent" and "soap_test" once per process (a failed registration is not
// tried again). Called before every trace output of the SOAP layer.
void soap_init_rk_log();

// One formatted line (cut at 511 characters) into the config's area at its level. The formatted
// text is handed on as data, never used as a format again.
void RKLogOutputwithConfig(RKLogOutputConfig config, const char* format, ...) __attribute__((format(printf, 2, 3)));
void RKLogOutputV(RKLogOutputConfig config, const char* format, va_list args) __attribute__((format(printf, 2, 0)));

#endif  // RK_SOAP_LOG_H
