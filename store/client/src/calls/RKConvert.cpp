// Conversion of service responses into result records, and the date rule of product expiry dates.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "calls/RKConvert.h"
#include "records/RKRecords.h"
#include "base/RKUtilities.h"

namespace {

// A null source is a programming error: stop rather than convert it.
void RequireSource(const void* src, const char* function)
{
    // Any conversion given a null source prints its function's name to stderr and ends the
    // process.
    if (src == nullptr) {
        std::fprintf(stderr, "%s: null source object\n", function);
        std::abort();
    }
}

// ---- Dates ------------------------------------------------------------------------------------

// Days since 1970-01-01 of a proleptic Gregorian date: RKUtilities::DaysFromCivil; and back.
void CivilFromDays(int64_t z, int64_t& y, int64_t& m, int64_t& d)
{
    // The shift moves the epoch to 1 March of year 0, so each leap day falls at the end of a
    // shifted year. Worked for z = 0: z becomes 719468, era 4, doe 135080, yoe 369, doy 306, mp
    // 10, which gives day 1, month 1 and year 369 + 1600 + 1 = 1970.
    z += 719468;
    // An era is a 400-year cycle of 146097 days; subtracting 146096 first makes the division floor
    // for negative z.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // yoe falls in 0..399; the three correction terms take out the leap days of the 4-year,
    // 100-year and 400-year rules.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // mp counts months from March (0 is March, 11 is February); 153 days span five months of the
    // shifted year.
    const int64_t mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp + (mp < 10 ? 3 : -9);
    // January and February belong to the following civil year, hence + (m <= 2).
    y = yoe + era * 400 + (m <= 2);
}

int64_t FloorDiv(int64_t a, int64_t b)
{
    // This division rounds toward negative infinity, unlike /: FloorDiv(-30, 1440) is 0 - 1 = -1,
    // while -30 / 1440 is 0.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

int TwoDigits(const char* s)
{
    return (s[0] - '0') * 10 + (s[1] - '0');
}

// Minutes east of UTC of a zone designator ("+hh:mm", "+hhmm", "Z" or nothing gives 0), read as
// the toolkit reads it.
int64_t ZoneOffsetMinutes(const char* zone)
{
    // "Z", an empty text, or any text that does not start with a sign gives offset 0.
    if (*zone != '+' && *zone != '-')
        return 0;
    // A colon at index 3 means the text is hours, colon, minutes.
    if (std::strlen(zone) > 3 && zone[3] == ':') {
        int h = 0;
        int m = 0;
        if (IsDigit(zone[1]) && IsDigit(zone[2]) && IsDigit(zone[4]) && IsDigit(zone[5])) {
            h = zone[0] == '-' ? -TwoDigits(zone + 1) : TwoDigits(zone + 1);  // the usual "+hh:mm"
            m = TwoDigits(zone + 4);
        } else {
            // A colon form with non-digits falls back to sscanf, which leaves h and m at 0
            // wherever it reads nothing.
            std::sscanf(zone, "%3d:%2d", &h, &m);
        }
        // The minutes take the zone's sign: "-05:30" gives -5 * 60 - 30 = -330, and the h < 0 test
        // also covers a negative h read by sscanf.
        return static_cast<int64_t>(h) * 60 + (h < 0 || zone[0] == '-' ? -m : m);
    }
    // Without a colon the digits are read as one number hhmm. "+0530" gives 530, so 5 * 60 + 30 =
    // 330. "-0530" gives -5 * 60 - 30 = -330, because / and % truncate toward zero.
    const long hhmm = std::strtol(zone, nullptr, 10);
    return static_cast<int64_t>(hhmm / 100) * 60 + hhmm % 100;
}

const int kLastYear = 9999;  // the date text holds a year of at most four digits

// The six fields of the common form "YYYY-MM-DDThh:mm:ss" (exactly those digits) and its zone part,
// read as the general forms below read them: the zone part holds at most 31 printable characters
// and no white space, and does not start with a digit. False for any other text.
bool ReadCommonForm(const char* s, int (&fields)[6], char (&zone)[32])
{
    // Each 'd' stands for one digit, and any other character must match exactly. Each run of 'd's
    // becomes one field, which closes where the next form character is not a 'd'.
    static const char kForm[] = "dddd-dd-ddTdd:dd:dd";
    int field = 0;
    int value = 0;
    for (const char* form = kForm; *form != '\0'; ++form, ++s) {
        if (*form != 'd') {
            if (*s != *form)
                return false;
            continue;
        }
        if (!IsDigit(*s))
            return false;
        value = value * 10 + (*s - '0');
        // Reading the minutes "19": value becomes 1, then 19, and is stored as fields[4] when the
        // form moves on to ':'.
        if (form[1] != 'd') {
            fields[field++] = value;
            value = 0;
        }
    }
    // A seventh digit after the seconds would be read by %9d in the general form as part of a
    // longer number, so such text is left to that form.
    if (IsDigit(*s))
        return false;
    size_t n = 0;
    // At most 31 characters are copied, as %31s would copy. White space or any byte outside
    // '!'..'~' hands the text to the general form, whose %31s stops the zone at white space.
    for (; s[n] != '\0' && n < sizeof zone - 1; ++n) {
        if (s[n] <= ' ' || s[n] > '~')
            return false;
    }
    std::memcpy(zone, s, n);
    zone[n] = '\0';
    return true;
}

// The forms with and without the '-' and ':' separators, fields of any width up to the format's.
bool ReadGeneralForm(const char* s, int (&f)[6], char (&zone)[32])
{
    int read;
    // A '-' anywhere, even in the zone part, selects the separated form. A ':' alone selects a
    // compact date with a separated time, and neither selects the fully compact form.
    if (std::strchr(s, '-') != nullptr)
        read = std::sscanf(s, "%9d-%9d-%9dT%9d:%9d:%9d%31s", &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], zone);
    else if (std::strchr(s, ':') != nullptr)
        read = std::sscanf(s, "%4d%2d%2dT%9d:%9d:%9d%31s", &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], zone);
    else
        read = std::sscanf(s, "%4d%2d%2dT%2d%2d%2d%31s", &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], zone);
    // Six fields are enough; without a zone part, zone keeps the zeroes its caller gave it.
    return read >= 6;
}

// Calendar fields of an xsd:dateTime in UTC. Forms with and without the '-' and ':' separators are
// read, fractional seconds ignored, the year 1 read as 1970. A numeric zone offset is taken off and
// the result normalised into a real date (the offset may move it into another day, month or year).
// False for a text that is no date-time or whose year does not fit four digits.
bool ParseDateTime(const char* s, struct tm& t)
{
    int fields[6] = {0, 0, 0, 0, 0, 0};
    char zone[32] = {0};
    if (!ReadCommonForm(s, fields, zone) && !ReadGeneralForm(s, fields, zone))
        return false;
    int& year = fields[0];
    int& month = fields[1];
    int& day = fields[2];
    int& hour = fields[3];
    int& minute = fields[4];
    const int second = fields[5];
    // This happens before the offset shift, so year 1 at 00:00 on 1 January with zone "+01:00"
    // becomes 23:00 on the last day of 1969.
    if (year == 1)
        year = 1970;

    const char* z = zone;
    // Fractional seconds stay in the zone text after the seconds: for ".250+02:00" the point and
    // digits are skipped, so the sign test sees '+'.
    if (*z == '.') {
        for (++z; std::isdigit(static_cast<unsigned char>(*z)); ++z) {}
    }
    if (*z == '+' || *z == '-') {
        // Minutes after midnight, minus the offset, give UTC; the result may be negative or may
        // pass 1440.
        const int64_t minutes = static_cast<int64_t>(hour) * 60 + minute - ZoneOffsetMinutes(z);
        // For 23:30 with zone "-01:00": minutes = 1410 + 60 = 1470, dayShift = 1 and minuteOfDay =
        // 30, so 31 December moves to 1 January of the next year at 00:30.
        const int64_t dayShift = FloorDiv(minutes, 1440);
        const int64_t minuteOfDay = minutes - dayShift * 1440;
        // Folding the month into a month count lets a month of 0 or 13 from the general form land
        // on a real month: month 13 becomes January of the next year, and month 0 becomes December
        // of the year before.
        const int64_t months = static_cast<int64_t>(year) * 12 + (month - 1);
        const int64_t firstYear = FloorDiv(months, 12);
        const int64_t days =
            RKUtilities::DaysFromCivil(firstYear, months - firstYear * 12 + 1, 1) + (day - 1) + dayShift;
        int64_t y, m, d;
        CivilFromDays(days, y, m, d);
        // The shift can carry a year-9999 date into year 10000 or a year-0 date into year -1; both
        // are refused.
        if (y < 0 || y > kLastYear)
            return false;
        year = static_cast<int>(y);
        month = static_cast<int>(m);
        day = static_cast<int>(d);
        hour = static_cast<int>(minuteOfDay / 60);
        minute = static_cast<int>(minuteOfDay % 60);
    }
    // Without a numeric zone the fields go through unnormalised, and only the year is checked.
    if (year < 0 || year > kLastYear)
        return false;
    t = RKUtilities::CalendarTime(year, month, day, hour, minute, second);
    return true;
}

// "%Y/%m/%d %H:%M:%S" of the date-time in UTC into text; the text of all-zero fields
// ("1900/01/00 00:00:00") for an absent or unusable text.
void DateText(const char* xsdDateTime, char (&text)[RKUtilities::kTimeTextSize])
{
    struct tm fields;
    // If TM2Text fails on a parsed date, the all-zero text is written into the same buffer as
    // well.
    if (xsdDateTime != nullptr && ParseDateTime(xsdDateTime, fields) && RKUtilities::TM2Text(fields, text))
        return;
    std::memset(&fields, 0, sizeof fields);
    RKUtilities::TM2Text(fields, text);
}

// ---- One title ----------------------------------------------------------------------------------

using RKConvert::Flag;
using RKConvert::Text;

void BonusAsset(const RK1__BonusAsset& src, RK_WS_BonusAsset& dst)
{
    dst.BonusAssetID = src.BonusAssetID;
    dst.Profile = src.Profile;
    dst.BonusType = src.BonusType;
}

void AudioFile(const RK1__AudioFile& src, RK_WS_Asset& dst)
{
    dst.AssetAudioID = src.AssetAudioID;
    Text(dst.FileLocation, src.FileLocation);
    dst.ContainsVideo = Flag(src.ContainsVideo);
    dst.AudioAssetProfile = src.AudioAssetProfile;
}

void Product(const RK1__ProductListing& src, RK_WS_Product& dst)
{
    dst.SkuID = src.SkuID;
    dst.PurchaseType = src.PurchaseType;
    Text(dst.Price, src.Price);
    dst.RentalPeriod = src.RentalPeriod;
    // The expiry text is built in a fixed buffer, then Text gives the record its own StrDup copy.
    char expireDate[RKUtilities::kTimeTextSize];
    DateText(src.ExpireDate, expireDate);
    Text(dst.ExpireDate, expireDate);
    const RK1__ArrayOfFileProfile* profiles = src.AvailableAssets;
    // Profiles are plain ints rather than pointers, so Array does not fit them. Unless the count
    // is positive and the list is present, the record's array stays empty.
    if (profiles != nullptr && profiles->__sizeFileProfile > 0 && profiles->FileProfile != nullptr) {
        int32_t* items = TagItems(dst.AvailableAssets, static_cast<uint32_t>(profiles->__sizeFileProfile));
        for (int i = 0; i < profiles->__sizeFileProfile; ++i)
            items[i] = profiles->FileProfile[i];
    }
    // Audio profiles are pointer elements, so Array skips null ones and leaves their record
    // elements zeroed.
    if (src.AvailableAudioProfiles != nullptr)
        RKConvert::Array(dst.AvailableAudioProfiles, src.AvailableAudioProfiles->__sizeAudioFile,
            src.AvailableAudioProfiles->AudioFile, AudioFile);
}

}  // namespace

// ---- Shared parts ---------------------------------------------------------------------------------

template <class Record> void RKConvert::TitleListingPart(const RK1__TitleListing& src, Record& dst)
{
    dst.TitleID = src.TitleID;
    Text(dst.TitleName, src.TitleName);
    Text(dst.BoxArtPrefix, src.BoxArtPrefix);
    dst.TitlePosition = src.TitlePosition;
    dst.EpisodeNumber = src.EpisodeNumber;
    dst.IsTvListing = Flag(src.IsTvListing);
    Text(dst.MPAARating, src.MPAARating);
    dst.IsTHXMediaDirectorEnabled = Flag(src.IsTHXMediaDirectorEnabled);
    dst.IsTHXMediaDirectorEnabledForTrailer = Flag(src.IsTHXMediaDirectorEnabledForTrailer);
    Text(dst.CHVRSRating, src.CHVRSRating);
    Text(dst.LoyaltyPointsForBuy, src.LoyaltyPointsForBuy);
    Text(dst.LoyaltyPointsForRent, src.LoyaltyPointsForRent);
    // An absent list leaves the record's array as the caller zeroed and tagged it.
    if (src.BonusAssets != nullptr)
        Array(dst.BonusAssets, src.BonusAssets->__sizeBonusAsset, src.BonusAssets->BonusAsset, BonusAsset);
    if (src.AvailableProducts != nullptr)
        Array(dst.AvailableProducts, src.AvailableProducts->__sizeProductListing, src.AvailableProducts->ProductListing,
            Product);
}

template <class Record> void RKConvert::PurchasedTitle(const RK1__TitleListingPurchased& src, Record& dst)
{
    dst.EpisodeID = src.EpisodeID;
    dst.TvListingTitleID = src.TvListingTitleID;
    dst.PurchaseType = src.PurchaseType;
    dst.Status = src.Status;
    Text(dst.RentalPeriod, src.RentalPeriod);
    dst.PassID = src.PassID;
    dst.PlayStatus = src.PlayStatus;
    dst.StartTimeSeconds = src.StartTimeSeconds;
    // The source is passed as its title-listing part, which requires RK1__TitleListingPurchased to
    // derive from RK1__TitleListing.
    TitleListingPart(src, dst);
}

template <class Source, class Record> void RKConvert::MyVideosPage(const Source& src, Record& dst)
{
    StandardPart(src, dst);
    dst.CurrentPageNumber = src.CurrentPageNumber;
    dst.ItemsPerPage = src.ItemsPerPage;
    dst.TotalPages = src.TotalPages;
    dst.TotalItems = src.TotalItems;
    if (src.Titles != nullptr)
        Array(dst.Titles, src.Titles->__sizeTitleListingPurchased, src.Titles->TitleListingPurchased,
            [](const RK1__TitleListingPurchased& title, RK_WS_MyVideo& video) { PurchasedTitle(title, video); });
}

// The templates are defined in this file, so other files can use only the source and record pairs
// instantiated here; a new record needs a line of its own.
template void RKConvert::TitleListingPart(const RK1__TitleListing&, RK_WS_TitleListing&);
template void RKConvert::TitleListingPart(const RK1__TitleListing&, RK_WS_TitleListingResponse&);
template void RKConvert::TitleListingPart(const RK1__TitleListing&, RK_WS_MyVideo&);
template void RKConvert::TitleListingPart(const RK1__TitleListing&, RK_WS_TitleListingPurchasedForPass&);
template void RKConvert::PurchasedTitle(const RK1__TitleListingPurchased&, RK_WS_MyVideo&);
template void RKConvert::PurchasedTitle(const RK1__TitleListingPurchased&, RK_WS_TitleListingPurchasedForPass&);
template void RKConvert::MyVideosPage(const RK1__GetMyVideosResponse&, RK_WS_MyVideosResponse&);
template void RKConvert::MyVideosPage(const RK1__GetWishlistItemsResponse&, RK_WS_WishlistResponse&);

// ---- The conversions of RKUtilities ---------------------------------------------------------------

void RKUtilities::RK1__StandardResponse2RK_WS_StandardResponse(
    const RK1__StandardResponse* src, RK_WS_StandardResponse& dst)
{
    RequireSource(src, __func__);
    RKConvert::StandardPart(*src, dst);
}

void RKUtilities::RK1__AuthorizeDeviceResponse2RK_WS_AuthorizeDeviceResponse(
    const RK1__AuthorizeDeviceResponse* src, RK_WS_AuthorizeDeviceResponse& dst)
{
    RequireSource(src, __func__);
    Text(dst.AuthToken, src->AuthToken);
    Text(dst.EmailAddress, src->EmailAddress);
    // This member arrives as text, so it is read by Str2Bool, not by Flag.
    dst.IsAdultVerificationEnabled = Str2Bool(src->IsAdultVerificationEnabled);
    Text(dst.DeviceName, src->DeviceName);
    Text(dst.DeviceID, src->DeviceID);
    RKConvert::StandardPart(*src, dst);
}

void RKUtilities::RK1__GetStreamingAssetLocationResponse2RK_WS_StreamingAssetLocationResponse(
    const RK1__GetStreamingAssetLocationResponse* src, RK_WS_StreamingAssetLocationResponse& dst)
{
    RequireSource(src, __func__);
    RKConvert::StandardPart(*src, dst);
    Text(dst.StreamingAssetLocation, src->StreamingAssetLocation);
    dst.AssetID = src->AssetID;
    Text(dst.StreamID, src->StreamID);
    Text(dst.DRMServerURL, src->DRMServerURL);
    Text(dst.DRMACKServerURL, src->DRMACKServerURL);
    dst.Status = src->Status;
    dst.StartTimeSeconds = src->StartTimeSeconds;
    Text(dst.HeartbeatURL, src->HeartbeatURL);
    dst.HeartbeatPollInSeconds = src->HeartbeatPollInSeconds;
}

// The titles of a titles page or a recommendation.
void RKUtilities::RK1__ArrayOfTitleListing2RK_WS_TitleListingArray(
    const RK1__ArrayOfTitleListing* src, RK_WS_TitleListingArray& dst)
{
    RequireSource(src, __func__);
    // The target is the array record itself, not a member of a larger record.
    RKConvert::Array(dst, src->__sizeTitleListing, src->TitleListing,
        [](const RK1__TitleListing& title, RK_WS_TitleListing& record) { RKConvert::TitleListingPart(title, record); });
}

void RKUtilities::RK1__GetTitlesResponse2RK_WS_TitlesResponse(
    const RK1__GetTitlesResponse* src, RK_WS_TitlesResponse& dst)
{
    RequireSource(src, __func__);
    dst.GenreID = src->GenreID;
    dst.CurrentPageNumber = src->CurrentPageNumber;
    dst.ItemsPerPage = src->ItemsPerPage;
    dst.TotalPages = src->TotalPages;
    dst.TotalItems = src->TotalItems;
    RKConvert::StandardPart(*src, dst);
    // Titles are converted only when present; otherwise dst.Titles stays empty.
    if (src->Titles != nullptr)
        RK1__ArrayOfTitleListing2RK_WS_TitleListingArray(src->Titles, dst.Titles);
}

void RKUtilities::RK1__TitleListing2RK_WS_TitleListing(const RK1__TitleListing* src, RK_WS_TitleListing& dst)
{
    RequireSource(src, __func__);
    RKConvert::TitleListingPart(*src, dst);
}

void RKUtilities::RK1__TitleListingResponse2RK_WS_TitleListingResponse(
    const RK1__TitleListingResponse* src, RK_WS_TitleListingResponse& dst)
{
    RequireSource(src, __func__);
    dst.ResponseCode = src->ResponseCode;
    Text(dst.ResponseMessage, src->ResponseMessage);
    Text(dst.Synopsis, src->Synopsys);
    dst.UserRating = src->UserRating;
    Text(dst.Directors, src->Directors);
    Text(dst.Actors, src->Actors);
    Text(dst.Writers, src->Writers);
    Text(dst.Producers, src->Producers);
    Text(dst.Copyright, src->Copyright);
    Text(dst.RunTime, src->RunTime);
    Text(dst.RatingReason, src->RatingReason);
    RKConvert::TitleListingPart(*src, dst);
}

void RKUtilities::RK1__TranslateTivoExternalIDResponse2RK_WS_TranslateTivoExternalIDResponse(
    const RK1__TranslatedTivoExternalIdResponse* src, RK_WS_TranslateTivoExternalIDResponse& dst)
{
    RequireSource(src, __func__);
    Text(dst.TivoExternalId, src->TivoExternalId);
    dst.TitleId = src->TitleId;
    RKConvert::StandardPart(*src, dst);
}

void RKUtilities::RK1__GetMyVideosResponse2RK_WS_MyVideosResponse(
    const RK1__GetMyVideosResponse* src, RK_WS_MyVideosResponse& dst)
{
    RequireSource(src, __func__);
    RKConvert::MyVideosPage(*src, dst);
}

void RKUtilities::RK1__RecommendedTitlesResponse2RK_WS_RecommendedTitlesResponse(
    const RK1__RecommendedTitlesResponse* src, RK_WS_RecommendedTitlesResponse& dst)
{
    RequireSource(src, __func__);
    RKConvert::StandardPart(*src, dst);
    if (src->Titles != nullptr)
        RK1__ArrayOfTitleListing2RK_WS_TitleListingArray(src->Titles, dst.Titles);
}
