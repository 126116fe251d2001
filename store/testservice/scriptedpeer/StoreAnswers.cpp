/*
 * Builds the XML text of the store service's SOAP answers by joining strings, with every element
 * in the RK1 prefix. E wraps text in one element, and Std, GenresXml, TitleXml and PageXml combine
 * such elements into the content of a result. Answer then places that content in the operation's
 * result element and response element and passes it to Soap11 and Reply::Envelope.
 */
#include "StoreAnswers.h"

namespace rktest {

std::string ApiNamespace()
{
    // RKWS_SERVICE_HOST is a string literal joined to the other literals at compile time, so no
    // run-time lookup happens.
    return "http://" RKWS_SERVICE_HOST "/api/";
}

std::string E(const std::string& name, const std::string& text)
{
    return "<RK1:" + name + ">" + text + "</RK1:" + name + ">";
}

std::string Std(int code, const std::string& message)
{
    return E("ResponseCode", std::to_string(code)) + E("ResponseMessage", message);
}

std::string ResponseElement(const std::string& operation, const std::string& content, const std::string& ns)
{
    return "<RK1:" + operation + "Response xmlns:RK1=\"" + ns + "\">" + content + "</RK1:" + operation + "Response>";
}

Reply Answer(const std::string& operation, const std::string& result, const std::string& ns)
{
    // For operation "getNavigation" this nests the result in RK1:getNavigationResult inside
    // RK1:getNavigationResponse, which declares RK1 as ns.
    return Reply::Envelope(Soap11(ResponseElement(operation, E(operation + "Result", result), ns)));
}

Reply NoResult(const std::string& operation)
{
    // Always uses ApiNamespace, and the response element has empty content.
    return Reply::Envelope(Soap11(ResponseElement(operation, "")));
}

namespace {

const char* Bool(bool value)
{
    // The schema's booleans are the lowercase words.
    return value ? "true" : "false";
}

// The element, or nothing when its text is empty.
std::string Optional(const std::string& name, const std::string& text)
{
    return text.empty() ? std::string() : E(name, text);
}

std::string ProductXml(const Product& p)
{
    std::string assets;
    for (const std::string& profile : p.assets)
        assets += E("FileProfile", profile);
    std::string audio;
    for (const AudioFile& a : p.audio)
        audio += E("AudioFile",
            E("AssetAudioID", std::to_string(a.assetAudioID)) + E("FileLocation", a.fileLocation) +
                E("ContainsVideo", Bool(a.containsVideo)) + E("AudioAssetProfile", a.profile));
    // Members follow the schema's order. AvailableAssets is always written, even when empty, while
    // AvailableAudioProfiles is left out when there are no audio files.
    return E("ProductListing",
        E("SkuID", std::to_string(p.skuID)) + E("PurchaseType", p.purchaseType) + E("Price", p.price) +
            E("AvailableAssets", assets) + E("ExpireDate", p.expireDate) + Optional("AvailableAudioProfiles", audio) +
            E("RentalPeriod", std::to_string(p.rentalPeriod)));
}

}  // namespace

std::string GenresXml(const std::vector<Genre>& genres)
{
    std::string out;
    for (const Genre& g : genres)
        out += E("Genre",
            E("ID", std::to_string(g.id)) + E("Name", g.name) + E("Visible", Bool(g.visible)) +
                E("ParentId", std::to_string(g.parentID)));
    // An empty vector still gives an empty RK1:Genres element.
    return E("Genres", out);
}

std::string TitleXml(const Title& t)
{
    // A trailerID of 7 gives one BonusAsset with BonusAssetID="7". It is written by hand because E
    // cannot write attributes.
    const std::string bonus = t.trailerID == 0 ? std::string()
                                               : "<RK1:BonusAssets><RK1:BonusAsset BonusAssetID=\"" +
            std::to_string(t.trailerID) + "\" Profile=\"HIGH_DEFINITION\" BonusType=\"Trailer\"/></RK1:BonusAssets>";
    // Returns the members without an enclosing element, so a caller wraps them and may append
    // further members.
    return E("TitleID", std::to_string(t.titleID)) + E("TitleName", t.name) + E("BoxArtPrefix", t.boxArtPrefix) +
        E("TitlePosition", std::to_string(t.position)) + E("EpisodeNumber", std::to_string(t.episode)) + bonus +
        E("IsTvListing", Bool(t.tvListing)) + Optional("MPAARating", t.rating) +
        E("AvailableProducts", ProductXml(t.product)) + Optional("IsTHXMediaDirectorEnabled", t.thx) +
        Optional("IsTHXMediaDirectorEnabledForTrailer", t.thxForTrailer) +
        Optional("LoyaltyPointsForBuy", t.loyaltyPointsForBuy);
}

std::string PageXml(int page, int perPage, int totalPages, int totalItems, const std::string& items)
{
    // The totals are taken as given and are not checked against items.
    return E("CurrentPageNumber", std::to_string(page)) + E("ItemsPerPage", std::to_string(perPage)) +
        E("TotalPages", std::to_string(totalPages)) + E("TotalItems", std::to_string(totalItems)) + E("Titles", items);
}

}  // namespace rktest
