// RKUtilities: static helpers shared by the service client.
#ifndef RK_UTILITIES_H
#define RK_UTILITIES_H

#include <cstddef>
#include <cstdint>
#include <ctime>

#include "RK_WS.h"
#include "rk/RKString.h"

struct soap;
class RK1__StandardResponse;
class RK1__AuthorizeDeviceResponse;
class RK1__GetStreamingAssetLocationResponse;
class RK1__ArrayOfTitleListing;
class RK1__GetTitlesResponse;
class RK1__TitleListing;
class RK1__TitleListingResponse;
class RK1__TranslatedTivoExternalIdResponse;
class RK1__GetMyVideosResponse;
class RK1__RecommendedTitlesResponse;

class RKUtilities {
public:
    RKUtilities() = delete;

    // ---- Text, numbers, time --------------------------------------------------------------
    // A new array (array new) holding a copy of s; never null (one byte "" for a null or empty s).
    static char* StrDup(const char* s);
    // True when s equals "true" ignoring case.
    static bool Str2Bool(const char* s);
    // Sort orders 0 to 3 map to 0 to 3; anything else gives 0.
    static int SortOrder2Int(RK_WS_SortOrder order);
    // Letters, digits and "-_.!~*'()" pass; every other byte becomes %XX (upper-case hex).
    static RKString URLEncode(const char* s);
    // "%Y/%m/%d %H:%M:%S"; the empty text when the time does not fit that form.
    static RKString TM2Str(const struct tm& t);
    // The broken-down time of a calendar date and time of day (month 1-12, full year).
    static struct tm CalendarTime(int year, int month, int day, int hour, int minute, int second);
    // Milliseconds of the time of day, wrapping modulo 2^32.
    static uint32_t MillisecondTime();
    // FNV-1 steps over the n bytes (read unsigned), starting from seed.
    static uint32_t Hash(uint32_t seed, const char* data, uint32_t n);
    // n bytes from OpenSSL's generator (seeded by OpenSSL itself); 1 on success, else failure.
    static int RandomBytes(char* buf, uint32_t n);

    // ---- Status codes ---------------------------------------------------------------------
    // Status of a toolkit error code, in the toolkit's original (2.7) numbering.
    static RK_WS_Status To_RK_WS_Status(int soapError);
    // Status of a SOAP call that also carries the service's ResponseCode; name is the calling
    // RK_WS_ function's name, which selects its table of response codes ("" selects none).
    static RK_WS_Status To_RK_WS_Status(int soapError, int responseCode, const char* name);
    // The installed toolkit's error code (soap::error) in the numbering To_RK_WS_Status reads.
    static int LegacySoapError(int installedError);
    // vsnprintf into buf (at most bufsize bytes with the terminator); returns buf. Stops the process
    // when buf or format is null or bufsize is below 2.
    static char* safe_snprintf(char* buf, size_t bufsize, const char* format, ...)
        __attribute__((format(printf, 3, 4)));

    // ---- Service environments and the device ----------------------------------------------
    // Base URL (static text, ending in "/") for the content type and environment number; for a
    // number other than 0 to 2 the service is asked which environment the device belongs to
    // (ctx and destinationUniqueID must then be given). The empty text when it could not be
    // reached; envID is set in every other case.
    static const char* QueryServiceBaseURL(RK_WS_SetupParams::ContentType type, struct soap* ctx,
        const char* destinationUniqueID, int destinationTypeID, RK_WS_EnvNum envNum, RK_WS_EnvID& envID);
    // Hardware address of the first network interface that has one ("%02X-...", six bytes), or
    // six random bytes in the same form.
    static RKString GetUniqueIdentifier();

    // ---- Box-art names --------------------------------------------------------------------
    // Folder on the web host and file-name suffix of a box-art size; "" for an unknown size.
    static const char* BoxArtSize2FolderSize(RK_WS_BoxArtSize size);
    static const char* BoxArtSize2ImageSize(RK_WS_BoxArtSize size);
    // Image file beside path: its folder + prefix + suffix + ".jpg".
    static RKString GetBoxArtImageFileName(const char* path, const char* prefix, RK_WS_BoxArtSize size);
    // Fill an image record (kind 0) with a copy of data (no bytes for empty data), or with the whole
    // content of a file; false, with no bytes, when the file is empty or cannot be read in full.
    // Bytes the record held before are freed.
    static void SetImageByData(RK_WS_Image& image, const RKString& data);
    static bool SetImageByFile(RK_WS_Image& image, const RKString& path);

    // ---- Service responses into result records -------------------------------------------
    // The target is zeroed and tagged by the caller (with the tags of its embedded arrays); the
    // source must not be null. Texts become StrDup copies (never null), booleans true when not 0,
    // arrays get a tagged element block only when the source has elements.
    static void RK1__StandardResponse2RK_WS_StandardResponse(
        const RK1__StandardResponse* src, RK_WS_StandardResponse& dst);
    static void RK1__AuthorizeDeviceResponse2RK_WS_AuthorizeDeviceResponse(
        const RK1__AuthorizeDeviceResponse* src, RK_WS_AuthorizeDeviceResponse& dst);
    static void RK1__GetStreamingAssetLocationResponse2RK_WS_StreamingAssetLocationResponse(
        const RK1__GetStreamingAssetLocationResponse* src, RK_WS_StreamingAssetLocationResponse& dst);
    static void RK1__ArrayOfTitleListing2RK_WS_TitleListingArray(
        const RK1__ArrayOfTitleListing* src, RK_WS_TitleListingArray& dst);
    static void RK1__GetTitlesResponse2RK_WS_TitlesResponse(
        const RK1__GetTitlesResponse* src, RK_WS_TitlesResponse& dst);
    static void RK1__TitleListing2RK_WS_TitleListing(const RK1__TitleListing* src, RK_WS_TitleListing& dst);
    static void RK1__TitleListingResponse2RK_WS_TitleListingResponse(
        const RK1__TitleListingResponse* src, RK_WS_TitleListingResponse& dst);
    static void RK1__TranslateTivoExternalIDResponse2RK_WS_TranslateTivoExternalIDResponse(
        const RK1__TranslatedTivoExternalIdResponse* src, RK_WS_TranslateTivoExternalIDResponse& dst);
    static void RK1__GetMyVideosResponse2RK_WS_MyVideosResponse(
        const RK1__GetMyVideosResponse* src, RK_WS_MyVideosResponse& dst);
    static void RK1__RecommendedTitlesResponse2RK_WS_RecommendedTitlesResponse(
        const RK1__RecommendedTitlesResponse* src, RK_WS_RecommendedTitlesResponse& dst);
};

#endif
