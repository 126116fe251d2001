// Removal of secrets from traced HTTP messages before they reach a log area.
#ifndef RK_TRACE_MASK_H
#define RK_TRACE_MASK_H

#include <cstddef>
#include <string>

// The text that stands in for a removed value.
extern const char RK_TRACE_MASK[];

// Returns one whole traced message (an HTTP request or response, heads and body as they went over
// the connection) as it may be logged. The message is read as the toolkit reads it: a message that
// starts with the byte 0x1F is a gzip stream without a head; one whose first character after
// blanks (and a byte-order mark) is a letter is HTTP, any other is a body alone. A head's lines end
// with a line feed (after a carriage return or not) and are continued by lines that start with a
// space or a tab; field names and values are matched as the toolkit matches them (any case, a
// quoted value, any character in place of a '-'); the last Transfer-Encoding decides chunking and
// the last Content-Encoding of gzip or deflate the decompression, over all heads (another head
// follows an interim 1xx one). The body is de-chunked and decompressed as the toolkit does it.
// What cannot be read so with certainty is never shown as it stands, only its size: a head line
// that the toolkit reads otherwise than HTTP does (a lone carriage return, which it drops with the
// byte after it, a NUL byte, which ends the head when it starts a line, or another control
// character) or that is longer than it reads, with everything after it; a body that does not
// decompress; and any body that is not text (compressed or other binary data). Then the values of
// secret header fields and the contents of secret elements are replaced by RK_TRACE_MASK wherever
// they stand, heads included. A body shown as text is also read as chunks, as the toolkit joins
// chunks, and their content again as chunks, four readings deep (chunk framing that the toolkit
// does not take as such, or chunks within chunks, could part a secret element's name as the body
// stands): the contents of the secret elements these readings find are replaced where their bytes
// stand too, and a body whose fifth reading still finds one is shown only by its size.
// Secret are: Authorization, Proxy-Authorization, Cookie and Set-Cookie header values (and the
// lines that continue them); the elements Password, password, Nonce, AuthToken, Pin,
// DestinationUniqueID, DeviceID, StreamID and GiftCertificateCode in any namespace; and the value
// of every query parameter of a request line.
std::string RKMaskTrace(const char* data, size_t length);

#endif  // RK_TRACE_MASK_H
