// Box art: the downloader, the image record helpers and the two calls of the C API.
#include "rk/BoxArtDownloader.h"

#include <cstdint>
#include <cstring>

#include "rk/PlainHttp.h"
#include "rk/RKFile.h"
#include "rk/RKHandleImpl.h"
#include "rk/RKServiceHosts.h"
#include "rk/RKUtilities.h"

namespace {

// Given to SplitHostPort in Fetch together with the web host, which may itself carry a port.
const int kHttpPort = 80;

// What a download makes of an answer without "200 OK".
struct StatusLine {
    const char* line;
    RK_WS_Status status;
};
// Fetch checks these lines only after the status is not "200 OK". Any status not listed here gives
// RK_WS_ERR_IO. The 304 answers a request sent with If-Modified-Since, and BoxArtRequest::Record
// uses it to keep the stored row.
const StatusLine kOtherStatusLines[] = {
    {"HTTP/1.1 404 Not Found\r\n", RK_WS_ERR_NOT_FOUND},
    {"HTTP/1.1 304 Not Modified\r\n", RK_WS_ERR_NOT_MODIFIED},
};

// "/images/boxart/" folder "/" URLEncode(prefix) suffix ".jpg"
RKString ImagePath(const RKString& prefix, RK_WS_BoxArtSize size)
{
    // With prefix P and size 0, the table in BoxArtNames.cpp gives "/images/boxart/95/" + encoded
    // P + "95.jpg". Size 6 gives folder "135s" but suffix "135". A size outside the table gives
    // empty folder and suffix, which leaves "//" in the path.
    return RKString("/images/boxart/") + RKUtilities::BoxArtSize2FolderSize(size) + "/" +
        RKUtilities::URLEncode(prefix.c_str()) + RKUtilities::BoxArtSize2ImageSize(size) + ".jpg";
}

bool IsControl(unsigned char c)
{
    // Bytes below the space and DEL count as control; bytes of 0x80 and above do not.
    return c < 0x20 || c == 0x7F;
}

// A header value that can go back into a request line as it is.
bool IsPlainHeaderValue(const RKString& value)
{
    // A CR or LF would end the header line early and start a line of its own. Values carrying one
    // are refused. An empty value passes.
    for (uint32_t i = 0; i < value.length(); ++i)
        if (IsControl(static_cast<unsigned char>(value[i])))
            return false;
    return true;
}

// Both image setters call this first, so an old buffer is freed before a new one is attached and a
// failed load leaves an empty record. The bytes must be null or come from array new.
void ResetImage(RK_WS_Image& image)
{
    delete[] image.bytes;
    image.bytes = nullptr;
    image.kind = 0;
    image.size = 0;
}

}  // namespace

// Where the body of a download goes: a byte buffer, or a file opened when the body begins.
class BoxArtDownloader::Sink {
public:
    // The buffer sink appends to a string the caller owns and has already emptied.
    explicit Sink(RKString& buffer) : m_Buffer(&buffer), m_Path(nullptr) {}
    // Only the pointer is kept, so the path must outlive the sink. Download keeps its temp name
    // alive for the sink's whole scope.
    explicit Sink(const char* path) : m_Buffer(nullptr), m_Path(path) {}

    // A buffer needs no opening. A file is opened with "wb", so it starts empty, and a failure to
    // open gives RK_WS_ERR_IO.
    RK_WS_Status Open() { return m_Buffer || m_File.Open(m_Path, "wb") ? RK_WS_OK : RK_WS_ERR_IO; }
    RK_WS_Status Put(const char* data, size_t n)
    {
        if (m_Buffer) {
            m_Buffer->append(data, static_cast<uint32_t>(n));
            return RK_WS_OK;
        }
        // A short write, even after RKFile::Write's EINTR retries, gives RK_WS_ERR_FILE.
        return m_File.Write(data, static_cast<int64_t>(n)) == static_cast<int64_t>(n) ? RK_WS_OK : RK_WS_ERR_FILE;
    }
    // On a failure before Finish, the sink is only destroyed, and ~RKFile closes the file. A
    // failed flush is still reported after the file is closed.
    RK_WS_Status Finish()
    {
        if (m_Buffer)
            return RK_WS_OK;
        const bool flushed = m_File.Flush();
        m_File.Close();
        return flushed ? RK_WS_OK : RK_WS_ERR_FILE;
    }

private:
    RKString* m_Buffer;
    const char* m_Path;
    RKFile m_File;
};

BoxArtDownloader::BoxArtDownloader(soap* ctx) : m_Soap(ctx), m_ContentLength(0) {}

BoxArtDownloader::~BoxArtDownloader() {}

// Used both as the address given to Connect and as the answer of RK_WS_getBoxArtImage when there
// is no local file.
RKString BoxArtDownloader::ImageURL(const RKString& prefix, RK_WS_BoxArtSize size)
{
    return RKString("http://") + ServiceHosts::WebHost() + ImagePath(prefix, size);
}

// The prefix becomes part of a local file name in GetBoxArtImageFileName, so it must stay one name
// with no folder steps. "ab/c", "a\b" and "a..b" are refused, and so are null and "". "abc"
// passes.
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
    // Download takes a non-const target because buffer mode writes to it. File mode only reads the
    // path, so a copy is enough.
    RKString target(path);
    return Download(prefix, size, ifModifiedSince, true, target);
}

RK_WS_Status BoxArtDownloader::Download(
    const RKString& prefix, RK_WS_BoxArtSize size, const RKString& ifModifiedSince, bool toFile, RKString& target)
{
    // Cleared first, so GetLastModified and GetContentLength never report an earlier download
    // after a failure.
    m_LastModified = "";
    m_ContentLength = 0;
    if (!toFile) {
        target = "";
        Sink sink(target);
        return Fetch(prefix, size, ifModifiedSince, sink);
    }
    // The temp name lies in the target's folder, so the later Rename stays within that folder.
    // CreateTempFileName has already created the file empty on disk.
    const RKString temp = RKFile::CreateTempFileName(target.c_str());
    if (temp.empty())
        return RK_WS_ERR_FILE;
    RK_WS_Status status;
    {
        // The inner scope destroys the sink, and so closes the temp file, before Rename or Remove
        // touch it.
        Sink sink(temp.c_str());
        status = Fetch(prefix, size, ifModifiedSince, sink);
    }
    // The finished image replaces the target in one step; anything else leaves the target alone.
    if (status == RK_WS_OK && !RKFile::Rename(temp.c_str(), target.c_str()))
        status = RK_WS_ERR_FILE;
    // Every failure, including a 304, a bad length or a failed rename, removes the temp file.
    if (status != RK_WS_OK)
        RKFile::Remove(temp.c_str());
    return status;
}

RK_WS_Status BoxArtDownloader::Fetch(
    const RKString& prefix, RK_WS_BoxArtSize size, const RKString& ifModifiedSince, Sink& sink)
{
    const char* webHost = ServiceHosts::WebHost();
    RKString hostName;
    int port = 0;
    // A web host that cannot be split into name and port is reported as a connect failure, like a
    // failed Connect.
    if (!ServiceHosts::SplitHostPort(webHost, hostName, port, kHttpPort))
        return RK_WS_ERR_CONNECT;

    PlainHttpExchange http(m_Soap);
    if (http.Connect(ImageURL(prefix, size).c_str(), hostName.c_str(), port) != RK_WS_OK)
        return RK_WS_ERR_CONNECT;
    // The path must match the one inside ImageURL, since both come from ImagePath.
    const RKString requestLine = RKString("GET ") + ImagePath(prefix, size) + " HTTP/1.1\r\n";
    if (http.Send(requestLine.c_str()) != RK_WS_OK)
        return RK_WS_ERR_IO;
    // An empty or control-bearing date is dropped silently. The request then has no condition and
    // becomes a full download.
    if (!ifModifiedSince.empty() && IsPlainHeaderValue(ifModifiedSince)) {
        const RKString line = RKString("If-Modified-Since: ") + ifModifiedSince + "\r\n";
        if (http.Send(line.c_str()) != RK_WS_OK)
            return RK_WS_ERR_IO;
    }
    if (http.SendClosingBlock(webHost) != RK_WS_OK || http.ReadHead() != RK_WS_OK)
        return RK_WS_ERR_IO;

    // Only the exact 200 line counts as success. Any other answer, including another reason text,
    // ends the fetch before the sink is opened.
    if (!http.HasStatus("HTTP/1.1 200 OK\r\n")) {
        for (const StatusLine& other : kOtherStatusLines)
            if (http.HasStatus(other.line))
                return other.status;
        return RK_WS_ERR_IO;
    }
    RKString lastModified;
    // Kept only when plain, because the cache stores it and ToFile or ToBuffer later send it back
    // as If-Modified-Since.
    if (http.Header("Last-Modified", lastModified) && IsPlainHeaderValue(lastModified))
        m_LastModified = lastModified;

    long long length = 0;
    const char* body = nullptr;
    size_t inHead = 0;
    // A missing length, zero, or one above kMaxImageBytes fails the fetch. So does a failing
    // BodyInHead, which hands over the body bytes already read along with the head.
    if (!http.ContentLength(length) || length < 1 || length > kMaxImageBytes || !http.BodyInHead(body, inHead))
        return RK_WS_ERR_IO;
    // Fits in unsigned because it was bounded by kMaxImageBytes just above.
    m_ContentLength = static_cast<unsigned>(length);

    RK_WS_Status status = sink.Open();
    // Exactly Content-Length bytes are stored, whatever else the peer sends.
    size_t stored = inHead < m_ContentLength ? inHead : m_ContentLength;
    if (status == RK_WS_OK)
        status = sink.Put(body, stored);
    char buf[PlainHttpExchange::kReadSize];
    // Each read asks for at most the bytes still missing. Example: 300 missing with a larger
    // buffer asks for exactly 300. A failing read returns at once and leaves the sink to its
    // destructor.
    while (status == RK_WS_OK && stored < m_ContentLength) {
        const size_t wanted = m_ContentLength - stored;
        size_t got = 0;
        if (http.Read(buf, wanted < sizeof buf ? wanted : sizeof buf, got) != RK_WS_OK)
            return RK_WS_ERR_IO;
        status = sink.Put(buf, got);
        stored += got;
    }
    // Finish runs only after all bytes were stored, so a file sink is flushed only on success.
    return status == RK_WS_OK ? sink.Finish() : status;
}

// Empty data leaves the record empty after ResetImage. The kind field stays 0 here.
void RKUtilities::SetImageByData(RK_WS_Image& image, const RKString& data)
{
    ResetImage(image);
    if (data.empty())
        return;
    image.bytes = new unsigned char[data.length()];
    std::memcpy(image.bytes, data.c_str(), data.length());
    image.size = data.length();
}

// Fails, with an empty record, when the file cannot be opened, is empty, exceeds UINT32_MAX bytes,
// or reads short.
bool RKUtilities::SetImageByFile(RK_WS_Image& image, const RKString& path)
{
    ResetImage(image);
    RKFile file;
    if (!file.Open(path.c_str(), "rb"))
        return false;
    const int64_t size = file.GetSize();
    if (size <= 0 || size > static_cast<int64_t>(UINT32_MAX))
        return false;
    unsigned char* bytes = new unsigned char[static_cast<size_t>(size)];
    // A short read frees the new buffer, so the record keeps the null bytes ResetImage left.
    if (file.Read(bytes, size) != size) {
        delete[] bytes;
        return false;
    }
    image.bytes = bytes;
    image.size = static_cast<uint32_t>(size);
    return true;
}

namespace {

// One box-art call on a handle: the handle's cache when it keeps box art, the stored row of the
// image, its local file (file cache) and a downloader on the catalogue-browse context, whose HTTP
// proxy is set aside for the call.
class BoxArtRequest {
public:
    // m_NoProxy is declared before m_Downloader, so the proxy is set aside before the downloader
    // exists on the same context.
    BoxArtRequest(RK_WS_HandleImpl& impl, const char* prefix, RK_WS_BoxArtSize size)
        : m_Prefix(prefix), m_Size(size), m_NoProxy(&impl.m_RealTimeBrowse), m_Downloader(&impl.m_RealTimeBrowse)
    {
        const RK_WS_CacheParam2& param = impl.m_Params.CacheParam;
        // The cache is used only when the handle has one, its type is not none and its data mask
        // includes box art. Otherwise m_Cache stays null, m_Found false and m_CacheType none.
        if (impl.m_Cache && param.CacheType != RK_WS_CACHE_NONE && (param.CacheData & RK_WS_CACHE_DATA_BOXART)) {
            m_Cache = impl.m_Cache;
            m_CacheType = param.CacheType;
            m_Found =
                m_Cache->ReadBoxArt(m_Prefix, m_Size, m_StoredSize, m_StoredLastModified, m_NeedUpdate, m_StoredData);
        }
        // Since m_CacheType is set only in the branch above, a file cache without the box-art bit
        // gets no file name. LocalImageFile then returns "".
        if (m_CacheType == RK_WS_CACHE_FILE)
            m_File = RKUtilities::GetBoxArtImageFileName(param.path.c_str(), prefix, size);
    }

    int CacheType() const { return m_CacheType; }
    bool Found() const { return m_Found; }
    // A row marked for update, for example by RK_WS_updateLocalCache, counts only when it was
    // found.
    bool NeedsUpdate() const { return m_Found && m_NeedUpdate != 0; }
    const RKString& File() const { return m_File; }
    const RKString& StoredData() const { return m_StoredData; }
    const RKString& StoredLastModified() const { return m_StoredLastModified; }

    // Downloads into the image file and records it; a 304 keeps the stored row and clears its mark.
    RK_WS_Status ToFile(const RKString& ifModifiedSince)
    {
        const RK_WS_Status status = m_Downloader.DownloadToFile(m_Prefix, m_Size, ifModifiedSince, m_File);
        // On success the row takes the new length and Last-Modified with the mark cleared. On 304
        // with a found row, the stored values are written back with the mark cleared. Any other
        // failure leaves the row, and its mark, as it was.
        Record(status, m_StoredData);
        return status;
    }
    // Downloads into buffer; a memory cache records it with the bytes.
    RK_WS_Status ToBuffer(const RKString& ifModifiedSince, RKString& buffer)
    {
        const RK_WS_Status status = m_Downloader.DownloadToBuffer(m_Prefix, m_Size, ifModifiedSince, buffer);
        // Only a memory cache records the bytes. A file cache has no file for ToBuffer to record.
        if (m_CacheType == RK_WS_CACHE_MEMORY)
            Record(status, buffer);
        return status;
    }

private:
    void Record(RK_WS_Status status, const RKString& data)
    {
        if (!m_Cache)
            return;
        if (status == RK_WS_OK)
            m_Cache->WriteBoxArt(
                m_Prefix, m_Size, m_Downloader.GetContentLength(), m_Downloader.GetLastModified(), 0, data);
        else if (status == RK_WS_ERR_NOT_MODIFIED && m_Found)
            m_Cache->WriteBoxArt(m_Prefix, m_Size, m_StoredSize, m_StoredLastModified, 0, m_StoredData);
    }

    const RKString m_Prefix;
    const RK_WS_BoxArtSize m_Size;
    ProxySetAside m_NoProxy;
    BoxArtDownloader m_Downloader;
    CacheInterface* m_Cache = nullptr;
    int m_CacheType = RK_WS_CACHE_NONE;
    bool m_Found = false;
    unsigned m_StoredSize = 0;
    RKString m_StoredLastModified;
    unsigned m_NeedUpdate = 0;
    RKString m_StoredData;
    RKString m_File;
};

// The image file of a file cache, revalidated or downloaded as needed; "" when there is none.
RKString LocalImageFile(BoxArtRequest& request)
{
    // Order of tries: a marked row is revalidated first. A 304 or a failure falls through to the
    // existing file. A missing file or missing row then gets a full download. Example: marked row
    // and server 304 means ToFile fails, Record clears the mark, and the file still present is
    // returned.
    if (request.CacheType() != RK_WS_CACHE_FILE)
        return RKString();
    if (request.NeedsUpdate() && request.ToFile(request.StoredLastModified()) == RK_WS_OK)
        return request.File();
    if (request.Found() && RKFile::Exist(request.File().c_str()))
        return request.File();
    if (request.ToFile(RKString()) == RK_WS_OK)
        return request.File();
    return RKString();
}

// The prefix check comes before any cache or network use, so a refused prefix never reaches a file
// name or request.
bool ValidBoxArtCall(RK_WS_Handle* handle, const char* prefix)
{
    return handle && handle->instance && BoxArtDownloader::IsPlainPrefix(prefix);
}

}  // namespace

RK_WS_Status RK_WS_getBoxArtImage(RK_WS_Handle* handle, RK_WS_BoxArtSize size, const char* prefix, RK_WS_String* image)
{
    // Only a null output is refused before tagging. Every later return has a tagged record.
    if (!image)
        return RK_WS_ERR_INVALID_PARAMETER;
    RK_WS_tagRecord(*image, RK_WS_TAG_STRING);
    if (!ValidBoxArtCall(handle, prefix))
        return RK_WS_ERR_INVALID_PARAMETER;
    BoxArtRequest request(*handle->instance, prefix, size);
    // Only a file cache can give a file here. With no cache or a memory cache, nothing is
    // downloaded and the answer is always the URL.
    RKString result = LocalImageFile(request);
    // Without a usable file the caller gets the web address and can load the image itself.
    if (result.empty())
        result = BoxArtDownloader::ImageURL(prefix, size);
    image->text = RKUtilities::StrDup(result.c_str());
    image->length = result.length();
    return RK_WS_OK;
}

RK_WS_Status RK_WS_getBoxArtImageData(
    RK_WS_Handle* handle, RK_WS_BoxArtSize size, const char* prefix, RK_WS_Image* image)
{
    if (!image)
        return RK_WS_ERR_INVALID_PARAMETER;
    RK_WS_tagRecord(*image, RK_WS_TAG_IMAGE);
    if (!ValidBoxArtCall(handle, prefix))
        return RK_WS_ERR_INVALID_PARAMETER;
    BoxArtRequest request(*handle->instance, prefix, size);

    if (request.CacheType() == RK_WS_CACHE_FILE) {
        // The revalidation result is ignored. On 304 or failure, the file already on disk is still
        // used below.
        if (request.NeedsUpdate())
            request.ToFile(request.StoredLastModified());
        // A file on disk without a stored row is not trusted. It is downloaded again.
        if (request.Found() && RKUtilities::SetImageByFile(*image, request.File()))
            return RK_WS_OK;
        const RK_WS_Status status = request.ToFile(RKString());
        // The status is that of the download. A later failure of SetImageByFile leaves the record
        // empty.
        if (status == RK_WS_OK)
            RKUtilities::SetImageByFile(*image, request.File());
        return status;
    }

    RKString buffer;
    // A found row in a memory cache always answers RK_WS_OK, with the new bytes only when
    // revalidation returned 200.
    if (request.CacheType() == RK_WS_CACHE_MEMORY && request.Found()) {
        // A failed revalidation still answers with the stored bytes.
        const bool fresh = request.NeedsUpdate() && request.ToBuffer(request.StoredLastModified(), buffer) == RK_WS_OK;
        RKUtilities::SetImageByData(*image, fresh ? buffer : request.StoredData());
        return RK_WS_OK;
    }
    // With no cache, or nothing stored, a plain download is the only source. For a memory cache,
    // ToBuffer also records it.
    const RK_WS_Status status = request.ToBuffer(RKString(), buffer);
    if (status == RK_WS_OK)
        RKUtilities::SetImageByData(*image, buffer);
    return status;
}
