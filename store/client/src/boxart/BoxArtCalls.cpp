// The two box-art calls of the C API: an image as a local file path (or its web address), and an
// image as bytes, from the handle's box-art cache when it keeps one.
#include "RK_WS.h"
#include "base/RKFile.h"
#include "boxart/BoxArtDownloader.h"
#include "boxart/BoxArtFiles.h"
#include "handle/RKHandleImpl.h"
#include "http/PlainHttp.h"
#include "records/RKRecords.h"
#include "base/RKUtilities.h"
#include "base/RKGuard.h"

namespace {

// One box-art call on a handle: the handle's cache when it keeps box art, the stored row of the
// image, its local file (file cache) and a downloader on the catalogue-browse context, whose HTTP
// proxy is set aside for the call.
class BoxArtRequest {
public:
    BoxArtRequest(RK_WS_HandleImpl& impl, const char* prefix, RK_WS_BoxArtSize size)
        : m_Prefix(prefix), m_Size(size), m_NoProxy(&impl.CatalogueContext()), m_Downloader(&impl.CatalogueContext())
    {
        const RK_WS_CacheParam2& param = impl.m_Params.CacheParam;
        if (impl.m_Cache && param.CacheType != RK_WS_CACHE_NONE && (param.CacheData & RK_WS_CACHE_DATA_BOXART)) {
            m_Cache = impl.m_Cache;
            m_CacheType = param.CacheType;
            m_Found =
                m_Cache->ReadBoxArt(m_Prefix, m_Size, m_StoredSize, m_StoredLastModified, m_NeedUpdate, m_StoredData);
        }
        if (m_CacheType == RK_WS_CACHE_FILE)
            m_File = RKUtilities::GetBoxArtImageFileName(param.path.c_str(), prefix, size);
    }

    int CacheType() const { return m_CacheType; }
    bool Found() const { return m_Found; }
    bool NeedsUpdate() const { return m_Found && m_NeedUpdate != 0; }
    const RKString& File() const { return m_File; }
    const RKString& StoredData() const { return m_StoredData; }
    const RKString& StoredLastModified() const { return m_StoredLastModified; }

    // Downloads into the image file and records it; a 304 keeps the stored row and clears its mark.
    RK_WS_Status ToFile(const RKString& ifModifiedSince)
    {
        const RK_WS_Status status = m_Downloader.DownloadToFile(m_Prefix, m_Size, ifModifiedSince, m_File);
        Record(status, m_StoredData);
        return status;
    }
    // Downloads into buffer; a memory cache records it with the bytes.
    RK_WS_Status ToBuffer(const RKString& ifModifiedSince, RKString& buffer)
    {
        const RK_WS_Status status = m_Downloader.DownloadToBuffer(m_Prefix, m_Size, ifModifiedSince, buffer);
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

bool ValidBoxArtCall(RK_WS_Handle* handle, const char* prefix)
{
    return handle && handle->instance && BoxArtDownloader::IsPlainPrefix(prefix);
}

}  // namespace

RK_WS_Status RK_WS_getBoxArtImage(RK_WS_Handle* handle, RK_WS_BoxArtSize size, const char* prefix, RK_WS_String* image)
{
    return RKGuard([&]() -> RK_WS_Status {
        if (!image)
            return RK_WS_ERR_INVALID_PARAMETER;
        RK_WS_tagRecord(*image, RK_WS_TAG_STRING);
        if (!ValidBoxArtCall(handle, prefix))
            return RK_WS_ERR_INVALID_PARAMETER;
        BoxArtRequest request(*handle->instance, prefix, size);
        RKString result = LocalImageFile(request);
        // Without a usable file the caller gets the web address and can load the image itself.
        if (result.empty())
            result = BoxArtDownloader::ImageURL(prefix, size);
        RKUtilities::SetText(*image, result.c_str());
        return RK_WS_OK;
    });
}

RK_WS_Status RK_WS_getBoxArtImageData(
    RK_WS_Handle* handle, RK_WS_BoxArtSize size, const char* prefix, RK_WS_Image* image)
{
    return RKGuard([&]() -> RK_WS_Status {
        if (!image)
            return RK_WS_ERR_INVALID_PARAMETER;
        RK_WS_tagRecord(*image, RK_WS_TAG_IMAGE);
        if (!ValidBoxArtCall(handle, prefix))
            return RK_WS_ERR_INVALID_PARAMETER;
        BoxArtRequest request(*handle->instance, prefix, size);

        if (request.CacheType() == RK_WS_CACHE_FILE) {
            if (request.NeedsUpdate())
                request.ToFile(request.StoredLastModified());
            if (request.Found() && RKUtilities::SetImageByFile(*image, request.File()))
                return RK_WS_OK;
            const RK_WS_Status status = request.ToFile(RKString());
            if (status == RK_WS_OK)
                RKUtilities::SetImageByFile(*image, request.File());
            return status;
        }

        RKString buffer;
        if (request.CacheType() == RK_WS_CACHE_MEMORY && request.Found()) {
            // A failed revalidation still answers with the stored bytes.
            const bool fresh =
                request.NeedsUpdate() && request.ToBuffer(request.StoredLastModified(), buffer) == RK_WS_OK;
            RKUtilities::SetImageByData(*image, fresh ? buffer : request.StoredData());
            return RK_WS_OK;
        }
        const RK_WS_Status status = request.ToBuffer(RKString(), buffer);
        if (status == RK_WS_OK)
            RKUtilities::SetImageByData(*image, buffer);
        return status;
    });
}
