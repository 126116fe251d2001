// Box-art download: one cover image from the service's web host over plain HTTP, into a file or a
// byte buffer, with revalidation of a stored copy (If-Modified-Since, 304 Not Modified).
//
// The image of prefix P in size S is "http://" web host "/images/boxart/" folder(S) "/"
// URLEncode(P) suffix(S) ".jpg". A file download goes to a temporary file beside the target first
// and replaces the target only when complete, flushed to storage, in one step (RKFileReplacement),
// so a failed download never changes an existing image.
#ifndef RKWS_BOX_ART_DOWNLOADER_H
#define RKWS_BOX_ART_DOWNLOADER_H

#include <cstddef>

#include "RK_WS.h"
#include "base/RKString.h"

struct soap;

class BoxArtDownloader {
public:
    // Largest image accepted; a longer Content-Length refuses the download.
    static constexpr unsigned kMaxImageBytes = 4u * 1024u * 1024u;
    // An image file is written in blocks of this size (the last one shorter).
    static constexpr size_t kWriteBlockBytes = 64u * 1024u;

    // ctx carries the connection (the handle's catalogue-browse context); it must outlive the object.
    explicit BoxArtDownloader(soap* ctx);
    virtual ~BoxArtDownloader();
    BoxArtDownloader(const BoxArtDownloader&) = delete;
    BoxArtDownloader& operator=(const BoxArtDownloader&) = delete;

    // Downloads the image into the file target (toFile) or into target as bytes. ifModifiedSince,
    // when not empty, is sent as If-Modified-Since. Results: 0; RK_WS_ERR_CONNECT; RK_WS_ERR_IO (send,
    // receive, a malformed answer, no or zero Content-Length, an image above kMaxImageBytes);
    // RK_WS_ERR_NOT_FOUND (404); RK_WS_ERR_NOT_MODIFIED (304); RK_WS_ERR_FILE (the image file could
    // not be written or put in place).
    RK_WS_Status Download(
        const RKString& prefix, RK_WS_BoxArtSize size, const RKString& ifModifiedSince, bool toFile, RKString& target);
    RK_WS_Status DownloadToBuffer(
        const RKString& prefix, RK_WS_BoxArtSize size, const RKString& ifModifiedSince, RKString& buffer);
    RK_WS_Status DownloadToFile(
        const RKString& prefix, RK_WS_BoxArtSize size, const RKString& ifModifiedSince, const RKString& path);

    // Last-Modified of the last download ("" when the server sent none).
    RKString GetLastModified() const { return m_LastModified; }
    // Content-Length of the last successful download.
    unsigned GetContentLength() const { return m_ContentLength; }

    // The image's web address.
    static RKString ImageURL(const RKString& prefix, RK_WS_BoxArtSize size);
    // A prefix that can name a file in the cache folder: not empty, no "/", "\", ".." or control bytes.
    static bool IsPlainPrefix(const char* prefix);

private:
    class Sink;
    RK_WS_Status Fetch(const RKString& prefix, RK_WS_BoxArtSize size, const RKString& ifModifiedSince, Sink& sink);

    soap* m_Soap;
    unsigned m_ContentLength;
    RKString m_LastModified;
};

#endif  // RKWS_BOX_ART_DOWNLOADER_H
