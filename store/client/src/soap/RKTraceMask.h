// Removal of secrets from traced HTTP messages before they reach a log area.
#ifndef RK_TRACE_MASK_H
#define RK_TRACE_MASK_H

#include <cstddef>
#include <string>

// The text that stands in for a removed value.
extern const char RK_TRACE_MASK[];

// Returns one whole traced message (an HTTP request or response, head and body as they went over
// the connection) as it may be logged: a chunked body is joined, a gzip or deflate body is
// decompressed (or replaced by a note when it cannot be), and then the values of secret header
// fields and the contents of secret elements are replaced by RK_TRACE_MASK wherever they stand.
// Secret are: Authorization, Proxy-Authorization, Cookie and Set-Cookie header values; the elements
// Password, password, Nonce, AuthToken, Pin, DestinationUniqueID, DeviceID, StreamID and
// GiftCertificateCode in any namespace; and the value of every query parameter of a request line.
std::string RKMaskTrace(const char* data, size_t length);

#endif  // RK_TRACE_MASK_H
