// Removal of secrets from traced HTTP messages before they reach a log area.
#ifndef RK_TRACE_MASK_H
#define RK_TRACE_MASK_H

#include <cstddef>
#include <string>

// The text that stands in for a removed value.
extern const char RK_TRACE_MASK[];

// Returns one whole traced message (an HTTP request or response, heads and body as they went over
// the connection) as it may be logged. The message is read as the toolkit reads it: a text that
// does not open with an element is HTTP, with a head and, after every interim (1xx) head, another
// one; line ends may be bare line feeds; the framing fields of all heads apply to the body. A
// chunked body is joined and a gzip or deflate body decompressed; what does not read so is not
// shown, only its size. Then the values of secret header fields and the contents of secret
// elements are replaced by RK_TRACE_MASK wherever they stand, heads included.
// Secret are: Authorization, Proxy-Authorization, Cookie and Set-Cookie header values (and the
// lines that continue them); the elements Password, password, Nonce, AuthToken, Pin,
// DestinationUniqueID, DeviceID, StreamID and GiftCertificateCode in any namespace; and the value
// of every query parameter of a request line.
std::string RKMaskTrace(const char* data, size_t length);

#endif  // RK_TRACE_MASK_H
