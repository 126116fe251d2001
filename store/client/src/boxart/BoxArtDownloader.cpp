#include "boxart/BoxArtDownloader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "http/PlainHttp.h"
#include "base/RKFileReplacement.h"
#include "http/RKServiceHosts.h"
#include "http/RKUrl.h"
#include "base/RKUtilities.h"
#include "boxart/BoxArtFiles.h"

namespace {

// What a download makes of an answer without "200 OK".
struct StatusLine {
    const char* line;
    RK_WS_Status status;
};
const StatusLine kOtherStatusLines[] = {
    {"HTTP/1.1 404 Not Found\r\n", RK_WS_ERR_NOT_FOUND},
    {"HTTP/1.1 304 Not Modified\r\n", RK_WS_ERR_NOT_MODIFIED},
};

// A download's temporary file in the cache folder is named "rkws" and six characters: the cache's
// clearing removes what an interrupted download left under that name ("rkws*").
const char kTempFilePrefix[] = "rkws";

// "/images/boxart/" folder "/" URLEncode(prefix) suffix ".jpg"
RKString ImagePath(const RKString& prefix, RK_WS_BoxArtSize size)
{
    return RKString("/images/boxart/") + RKUtilities::BoxArtSize2FolderSize(size) + "/" +
        RKUtilities::URLEncode(prefix.c_str()) + RKUtilities::BoxArtSize2ImageSize(size) + ".jpg";
}

bool IsControl(unsigned char c)
{
    return c < 0x20 || c == 0x7F;
}

// A header value that can go back into a request line as it is.
bool IsPlainHeaderValue(const RKString& value)
{
    for (uint32_t i = 0; i < value.length(); ++i)
        if (IsControl(static_cast<unsigned char>(value[i])))
            return false;
    return true;
}

}  // namespace

// Where the body of a download goes: a byte buffer (filled once the body is complete, so that the
// download stays linear in the image size), or the new content of an image file, written in
// blocks of kWriteBlockBytes (the pieces of the answer are far smaller) and the rest at the end.
class BoxArtDownloader::Sink {
public:
    explicit Sink(RKString& buffer) : m_Buffer(&buffer), m_File(nullptr) {}
    explicit Sink(RKFileReplacement& file) : m_Buffer(nullptr), m_File(&file) {}

    RK_WS_Status Open(size_t length)
    {
        m_Bytes.reserve(m_Buffer ? length : std::min<size_t>(length, kWriteBlockBytes));
        return RK_WS_OK;
    }
    RK_WS_Status Put(const char* data, size_t n)
    {
        while (n > 0) {
            const size_t room = m_Buffer ? n : kWriteBlockBytes - m_Bytes.size();
            const size_t taken = n < room ? n : room;
            m_Bytes.insert(m_Bytes.end(), data, data + taken);
            data += taken;
            n -= taken;
            if (m_File && m_Bytes.size() == kWriteBlockBytes && !WriteBlock())
                return RK_WS_ERR_FILE;
        }
        return RK_WS_OK;
    }
    RK_WS_Status Finish()
    {
        if (m_Buffer)
            m_Buffer->assign(m_Bytes.data(), static_cast<uint32_t>(m_Bytes.size()));
        else if (!m_Bytes.empty() && !WriteBlock())
            return RK_WS_ERR_FILE;
        return RK_WS_OK;
    }

private:
    bool WriteBlock()
    {
        const bool written = m_File->Write(m_Bytes.data(), m_Bytes.size());
        m_Bytes.clear();
        return written;
    }

    RKString* m_Buffer;
    RKFileReplacement* m_File;
    std::vector<char> m_Bytes;  // the whole body for a buffer, the block not yet written for a file
};

BoxArtDownloader::BoxArtDownloader(soap* ctx) : m_Soap(ctx), m_ContentLength(0) {}

BoxArtDownloader::~BoxArtDownloader() {}

RKString BoxArtDownloader::ImageURL(const RKString& prefix, RK_WS_BoxArtSize size)
{
    return RKString("http://") + ServiceHosts::WebHost() + ImagePath(prefix, size);
}

bool BoxArtDownloader::IsPlainPrefix(const char* prefix)
{
    if (!prefix || !*prefix || std::strstr(prefix, ".."))
        return false;
    for (const char* p = prefix; *p; ++p)
        if (*p == '/' || *p == '\\' || IsControl(static_cast<unsigned char>(*p)))
            return false;
    return true;
}

RK_WS_Status BoxArtDownloader::DownloadToBuffer(
    const RKString& prefix, RK_WS_BoxArtSize size, const RKString& ifModifiedSince, RKString& buffer)
{
    return Download(prefix, size, ifModifiedSince, false, buffer);
}

RK_WS_Status BoxArtDownloader::DownloadToFile(
    const RKString& prefix, RK_WS_BoxArtSize size, const RKString& ifModifiedSince, const RKString& path)
{
    RKString target(path);
    return Download(prefix, size, ifModifiedSince, true, target);
}

RK_WS_Status BoxArtDownloader::Download(
    const RKString& prefix, RK_WS_BoxArtSize size, const RKString& ifModifiedSince, bool toFile, RKString& target)
{
    m_LastModified = "";
    m_ContentLength = 0;
    if (!toFile) {
        target = "";
        Sink sink(target);
        return Fetch(prefix, size, ifModifiedSince, sink);
    }
    RKFileReplacement file;
    if (!file.Begin(target.c_str(), kTempFilePrefix))
        return RK_WS_ERR_FILE;
    Sink sink(file);
    const RK_WS_Status status = Fetch(prefix, size, ifModifiedSince, sink);
    // The finished image replaces the target in one step; anything else leaves the target alone
    // (the replacement is dropped with its temporary file).
    if (status == RK_WS_OK && !file.Commit())
        return RK_WS_ERR_FILE;
    return status;
}

RK_WS_Status BoxArtDownloader::Fetch(
    const RKString& prefix, RK_WS_BoxArtSize size, const RKString& ifModifiedSince, Sink& sink)
{
    const char* webHost = ServiceHosts::WebHost();
    RKString hostName;
    int port = 0;
    if (!RKUrl::SplitHostPort(webHost, hostName, port, RKUrl::kHttpPort))
        return RK_WS_ERR_CONNECT;

    PlainHttpExchange http(m_Soap);
    if (http.Connect(ImageURL(prefix, size).c_str(), hostName.c_str(), port) != RK_WS_OK)
        return RK_WS_ERR_CONNECT;
    const RKString requestLine = RKString("GET ") + ImagePath(prefix, size) + " HTTP/1.1\r\n";
    if (http.Send(requestLine.c_str()) != RK_WS_OK)
        return RK_WS_ERR_IO;
    if (!ifModifiedSince.empty() && IsPlainHeaderValue(ifModifiedSince)) {
        const RKString line = RKString("If-Modified-Since: ") + ifModifiedSince + "\r\n";
        if (http.Send(line.c_str()) != RK_WS_OK)
            return RK_WS_ERR_IO;
    }
    if (http.SendClosingBlock(webHost) != RK_WS_OK || http.ReadHead() != RK_WS_OK)
        return RK_WS_ERR_IO;

    if (!http.HasStatus("HTTP/1.1 200 OK\r\n")) {
        for (const StatusLine& other : kOtherStatusLines)
            if (http.HasStatus(other.line))
                return other.status;
        return RK_WS_ERR_IO;
    }
    RKString lastModified;
    if (http.Header("Last-Modified", lastModified) && IsPlainHeaderValue(lastModified))
        m_LastModified = lastModified;

    long long length = 0;
    const char* body = nullptr;
    size_t inHead = 0;
    if (!http.ContentLength(length) || length < 1 || length > kMaxImageBytes || !http.BodyInHead(body, inHead))
        return RK_WS_ERR_IO;
    m_ContentLength = static_cast<unsigned>(length);

    RK_WS_Status status = sink.Open(m_ContentLength);
    // Exactly Content-Length bytes are stored, whatever else the peer sends.
    size_t stored = inHead < m_ContentLength ? inHead : m_ContentLength;
    if (status == RK_WS_OK)
        status = sink.Put(body, stored);
    char buf[PlainHttpExchange::kReadSize];
    while (status == RK_WS_OK && stored < m_ContentLength) {
        const size_t wanted = m_ContentLength - stored;
        size_t got = 0;
        if (http.Read(buf, wanted < sizeof buf ? wanted : sizeof buf, got) != RK_WS_OK)
            return RK_WS_ERR_IO;
        status = sink.Put(buf, got);
        stored += got;
    }
    return status == RK_WS_OK ? sink.Finish() : status;
}
