// The service handle: set-up, copies, the environment and the version.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "cache/CacheMgr.h"
#include "handle/HandleSetup.h"
#include "base/RKFile.h"
#include "base/RKTimeouts.h"
#include "handle/RKHandleImpl.h"
#include "soap/RKSSL.h"
#include "base/RKUtilities.h"
#include "http/ServiceEnvironment.h"
#include "base/RKGuard.h"

namespace {

// An identifier of 350 characters passes and one of 351 or more is rejected.
const uint32_t kMaxDestinationUniqueID = 350;
// A limit of 0 is always accepted. With a cache, 102400 is rejected and 358400 passes.
const uint32_t kMinCacheLimit = 358400;  // 350 KiB

// RK_WS_getAvailableEnvLists hands out a pointer into this array, which lives for the whole
// process. Its count follows from the array's size, so a new row is counted automatically.
const RK_WS_EnvItem kEnvironments[] = {
    {RK_WS_ENV_STGAPI, "stgapi"},
    {RK_WS_ENV_STG, "stg"},
    {RK_WS_ENV_PRODUCTION, "production"},
    {RK_WS_ENV_DEFAULT, "default"},
};

// Turns an optional C string into a string, with null becoming empty, so optional fields can be
// copied without a check.
RKString Text(const char* text)
{
    return text ? RKString(text) : RKString();
}

// A new, empty handle: its tag and an instance whose members are built but not set up.
void NewHandle(RK_WS_Handle* handle)
{
    // Both parts are allocated before any parameter check, so every later failure has a whole
    // handle to give to Fail.
    handle->typeTag = new int(RK_WS_TAG_HANDLE);
    handle->instance = new RK_WS_HandleImpl;
}

// Releases the handle made by NewHandle and passes the status through unchanged.
RK_WS_Status Fail(RK_WS_Handle* handle, RK_WS_Status status)
{
    RK_WS_release(handle);
    return status;
}

RK_WS_Status CheckSetupParams(const RK_WS_SetupParams& params)
{
    using RKUtilities::Given;
    if (!Given(params.APIKey) || !Given(params.DestinationUniqueID) || !Given(params.UserName) ||
        !Given(params.Password))
        return RK_WS_ERR_INVALID_PARAMETER;
    if (params.CacheType == RK_WS_CACHE_FILE && !params.CachePath)
        return RK_WS_ERR_INVALID_PARAMETER;
    // strnlen reads at most 351 bytes, so an overlong identifier is rejected without scanning all
    // of it.
    if (strnlen(params.DestinationUniqueID, kMaxDestinationUniqueID + 1) > kMaxDestinationUniqueID)
        return RK_WS_ERR_INVALID_PARAMETER;
    // With RK_WS_CACHE_NONE the limit is not checked at all.
    if (params.CacheType != RK_WS_CACHE_NONE && params.CacheLimit != 0 && params.CacheLimit < kMinCacheLimit)
        return RK_WS_ERR_INVALID_PARAMETER;
    return RK_WS_OK;
}

// The cache folder of a file cache: made (readable by its owner only) when missing.
bool MakeCacheFolder(const char* folder)
{
    if (RKFile::FolderExist(folder))
        return true;
    if (!RKFile::CreateFolder(folder))
        return false;
    // Only a folder created here gets mode 0700; an existing folder keeps its mode.
    chmod(folder, 0700);
    return true;
}

// The access type the handle uses: a given 1 or 2, else what the service says (0 when it cannot).
RK_WS_AccessType ChooseAccessType(RK_WS_Handle* handle, RK_WS_AccessType given)
{
    if (given == RK_WS_ACCESS_DOWNLOAD || given == RK_WS_ACCESS_STREAM)
        return given;
    RK_WS_FileTypeResponse fileType;
    // The response is zeroed so that RK_WS_release sees empty fields even when the query fails.
    std::memset(&fileType, 0, sizeof fileType);
    const RK_WS_AccessType chosen = RK_WS_getFileType(handle, &fileType) == RK_WS_OK ? fileType.AccessType : 0;
    RK_WS_release(&fileType);
    return chosen;
}

// How a handle's cache opened.
enum class CacheOpened {
    Yes,
    Busy,  // another connection held the database past the busy wait
    No,
};

// Opens the handle's cache. A file that cannot be opened is replaced once, unless another
// connection held it past the busy wait (busy or locked): that file stays with its holder.
CacheOpened OpenCache(RK_WS_HandleImpl& impl)
{
    CacheMgr* cache = new CacheMgr;
    // The cache is stored in the instance before it opens, so the destructor closes and deletes it
    // even when every open fails.
    impl.m_Cache = cache;
    cache->SetAccount(impl.m_Params.AuthToken);
    const RK_WS_CacheParam2& param = impl.m_Params.CacheParam;
    int result = cache->Open(param);
    // The file is replaced only when the open failed for a reason other than busy and a file
    // exists. In that case the database and its "-journal" file are removed and the cache is
    // opened once more. For example, an unreadable file is removed and a fresh database is created
    // in its place.
    if (result != 0 && !CacheMgr::Busy(result) && RKFile::Exist(param.path.c_str())) {
        RKFile::Remove(param.path.c_str());
        RKFile::Remove((param.path + "-journal").c_str());
        result = cache->Open(param);
    }
    if (result == 0)
        return CacheOpened::Yes;
    // After a retry, the busy test applies to the second result.
    return CacheMgr::Busy(result) ? CacheOpened::Busy : CacheOpened::No;
}

void CopySetupParams(const RK_WS_SetupParams& in, RK_WS_SetupParams2& out)
{
    out.APIKey = in.APIKey;
    out.AuthToken = Text(in.AuthToken);
    out.DestinationTypeID = in.DestinationTypeID;
    out.DestinationUniqueID = in.DestinationUniqueID;
    out.UserName = in.UserName;
    out.Password = in.Password;
    // Time-outs always come from RKTimeouts; the caller's parameters do not carry them.
    out.SendTimeout = RKTimeouts::kSendSeconds;
    out.RecvTimeout = RKTimeouts::kRecvSeconds;
    if (in.ProxyHost) {
        out.ProxyHost = in.ProxyHost;
        // Port and proxy credentials are taken only with a non-empty host; otherwise they keep
        // their defaults.
        if (!out.ProxyHost.empty()) {
            out.ProxyPort = in.ProxyPort;
            out.ProxyUserName = Text(in.ProxyUserName);
            out.ProxyPassword = Text(in.ProxyPassword);
        }
    }
    out.CacheParam.CacheType = in.CacheType;
    out.CacheParam.CacheData = in.CacheData;
    out.CacheParam.CacheLimit = in.CacheLimit;
    if (in.CacheType == RK_WS_CACHE_FILE) {
        out.CacheParam.path = in.CachePath;
        // The folder is made to end in the separator so DatabaseFileName can be appended directly.
        // For example, "cache" becomes "cache" plus the separator plus the name. An empty path
        // becomes the separator alone.
        if (out.CacheParam.path.empty() ||
            out.CacheParam.path[out.CacheParam.path.length() - 1] != RKFile::PATH_SEPERATOR)
            out.CacheParam.path += RKFile::PATH_SEPERATOR;
    }
}

}  // namespace

// Set-up order matters. Checks and the cache folder come first. Then the parameters are copied and
// TLS is set up, and the base URL is resolved. The database name follows, since it needs the URL,
// then the User-Agent. Services, access type and router come next, and the cache last.
RK_WS_Status RK_WS_initialize(RK_WS_Handle* handle, const RK_WS_SetupParams* params)
{
    return RKGuard([&]() -> RK_WS_Status {
        // A null handle returns before anything is allocated. Every later failure releases the
        // handle through Fail.
        if (!handle)
            return RK_WS_ERR_INVALID_PARAMETER;
        NewHandle(handle);
        if (!params)
            return Fail(handle, RK_WS_ERR_INVALID_PARAMETER);
        const RK_WS_Status checked = CheckSetupParams(*params);
        if (checked != RK_WS_OK)
            return Fail(handle, checked);
        if (params->CacheType == RK_WS_CACHE_FILE && !MakeCacheFolder(params->CachePath))
            return Fail(handle, RK_WS_ERR_CACHE_FOLDER);

        RK_WS_HandleImpl& impl = *handle->instance;
        RK_WS_SetupParams2& setup = impl.m_Params;
        CopySetupParams(*params, setup);

        static AutoSSL autoSSL;  // process-wide, made by the first set-up
        if (!impl.SetupTLS())
            return Fail(handle, RK_WS_ERR_SSL_SETUP);

        // EnvID goes in and out: the query reads the environment held in the record and writes
        // back the one it chose.
        RK_WS_EnvID envID = setup.EnvID;
        setup.ServiceBaseURL = RKUtilities::QueryServiceBaseURL(params->Type, &impl.StreamingContext(),
            params->DestinationUniqueID, params->DestinationTypeID, params->EnvNum, envID);
        setup.EnvID = envID;
        // An empty URL means no service could be resolved, so the handle fails with
        // RK_WS_ERR_CONNECT.
        if (setup.ServiceBaseURL.empty())
            return Fail(handle, RK_WS_ERR_CONNECT);

        // This runs only after ServiceBaseURL is set, because that URL's digest is part of the
        // file name.
        if (params->CacheType == RK_WS_CACHE_FILE)
            setup.CacheParam.path += HandleSetup::DatabaseFileName(setup);

        setup.ApplicationRevision = Text(params->ApplicationRevision);
        setup.firmwareVersion = Text(params->firmwareVersion);
        setup.modelNumber = Text(params->modelNumber);
        setup.UserAgent = HandleSetup::UserAgent(setup.firmwareVersion, setup.ApplicationRevision, setup.modelNumber);
        if (!setup.UserAgent.empty())
            std::printf("\n***---> User-Agent = %s", setup.UserAgent.c_str());

        impl.SetupServices();
        // This must follow SetupServices, since it may ask the service through the handle. It must
        // precede SetupRouter, which reads AccessType.
        setup.AccessType = ChooseAccessType(handle, params->AccessType);
        impl.SetupRouter();

        if (params->CacheType == RK_WS_CACHE_NONE)
            return RK_WS_OK;
        switch (OpenCache(impl)) {
        case CacheOpened::No:
            return Fail(handle, RK_WS_ERR_CACHE_OPEN);
        case CacheOpened::Busy:
            // The handle goes on without its cache, as a copy whose open failed does: every call
            // asks the service, and no user data is read or written.
            return RK_WS_OK;
        case CacheOpened::Yes:
            break;
        }
        // A newly opened cache is filled with metadata and user data. The result of that update
        // does not change the status returned.
        RK_WS_updateLocalCache(handle, RK_WS_CACHE_DATA_METADATA | RK_WS_CACHE_DATA_USERDATA);
        return RK_WS_OK;
    });
}

// The copy takes the source's whole record, including the resolved URL, access type and database
// path, so it makes no service lookup. A memory cache is not shared, so such a copy keeps no
// cache.
RK_WS_Status RK_WS_duplicate(RK_WS_Handle* copy, const RK_WS_Handle* source)
{
    return RKGuard([&]() -> RK_WS_Status {
        if (!copy)
            return RK_WS_ERR_INVALID_PARAMETER;
        NewHandle(copy);
        if (!source || !source->instance)
            return Fail(copy, RK_WS_ERR_INVALID_PARAMETER);
        RK_WS_HandleImpl& impl = *copy->instance;
        if (!impl.SetupTLS())
            return Fail(copy, RK_WS_ERR_SSL_SETUP);

        // SetupServices points the copy's services at the copy's own record, not the source's.
        impl.m_Params = source->instance->m_Params;
        impl.SetupServices();
        impl.SetupRouter();

        // Only a file cache is shared, through its database file; a copy never replaces that file.
        if (impl.m_Params.CacheParam.CacheType != RK_WS_CACHE_FILE)
            return RK_WS_OK;
        CacheMgr* cache = new CacheMgr;
        impl.m_Cache = cache;
        cache->SetAccount(impl.m_Params.AuthToken);
        // On failure the copy keeps its unopened cache object and is not released here.
        return cache->Open(impl.m_Params.CacheParam) == 0 ? RK_WS_OK : RK_WS_ERR_CACHE_OPEN;
    });
}

RK_WS_Status RK_WS_getVersion(RK_WS_Version* version)
{
    return RKGuard([&]() -> RK_WS_Status {
        if (!version)
            return RK_WS_ERR_INVALID_PARAMETER;
        // The tag is allocated so that release can recognise the structure. The version reported
        // is 1.3.1.
        version->typeTag = new int(RK_WS_TAG_VERSION);
        version->major = 1;
        version->minor = 3;
        version->revision = 1;
        return RK_WS_OK;
    });
}

RK_WS_Status RK_WS_getAvailableEnvLists(RK_WS_EnvList* list)
{
    return RKGuard([&]() -> RK_WS_Status {
        if (!list)
            return RK_WS_ERR_INVALID_PARAMETER;
        list->count = sizeof kEnvironments / sizeof kEnvironments[0];
        list->items = kEnvironments;
        return RK_WS_OK;
    });
}

RK_WS_Status RK_WS_getDefaultEnvID(RK_WS_Handle* handle, int* envID)
{
    return RKGuard([&]() -> RK_WS_Status {
        if (!handle || !handle->instance || !envID)
            return RK_WS_ERR_INVALID_PARAMETER;
        RK_WS_HandleImpl& impl = *handle->instance;
        // The environment is queried afresh with RK_WS_ENV_DEFAULT. The handle's stored EnvID is
        // left unchanged; only *envID receives the chosen environment.
        RK_WS_EnvID env = *envID;
        const char* url =
            RKUtilities::QueryServiceBaseURL(RK_WS_SetupParams::RK_WS_CONTENT_REGULAR, &impl.StreamingContext(),
                impl.m_Params.DestinationUniqueID.c_str(), impl.m_Params.DestinationTypeID, RK_WS_ENV_DEFAULT, env);
        *envID = env;
        // An empty URL means the query failed, reported as RK_WS_ERR_IO.
        return *url ? RK_WS_OK : RK_WS_ERR_IO;
    });
}

RK_WS_Status RK_WS_getDeviceEnv(RK_WS_Handle* handle, int* envID)
{
    return RKGuard([&]() -> RK_WS_Status {
        if (!handle || !handle->instance || !envID)
            return RK_WS_ERR_INVALID_PARAMETER;
        *envID = handle->instance->m_Params.EnvID;
        return RK_WS_OK;
    });
}
