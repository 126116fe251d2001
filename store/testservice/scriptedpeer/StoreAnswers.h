// The store service's SOAP answers for the store's tests, benchmarks and service stand-in: the
// result of an operation in the service's schema namespace (prefix RK1), its standard members, and
// the canned catalogue's genres, titles and pages, each described by a row of data.
//
//   service.Enqueue(rktest::Answer("getNavigation", rktest::GenresXml({{1, "Drama", true, 0}})));
#ifndef RK_STORE_ANSWERS_H
#define RK_STORE_ANSWERS_H

#include <string>
#include <vector>

#include "ScriptedPeer.h"

namespace rktest {

// The service's schema namespace ("http://" service host "/api/").
std::string ApiNamespace();

// "<RK1:name>text</RK1:name>"
std::string E(const std::string& name, const std::string& text);

// ResponseCode and ResponseMessage.
std::string Std(int code, const std::string& message);

// The response element of an operation around content, declaring RK1 as ns.
std::string ResponseElement(
    const std::string& operation, const std::string& content, const std::string& ns = ApiNamespace());

// The operation's answer whose result element holds result.
Reply Answer(const std::string& operation, const std::string& result, const std::string& ns = ApiNamespace());

// The operation's answer without a result element.
Reply NoResult(const std::string& operation);

struct Genre {
    int id;
    std::string name;
    bool visible;
    int parentID;
};

// RK1:Genres with the genres in order.
std::string GenresXml(const std::vector<Genre>& genres);

struct AudioFile {
    int assetAudioID;
    std::string fileLocation;
    bool containsVideo;
    std::string profile;  // AudioAssetProfile
};

struct Product {
    int skuID;
    std::string purchaseType;
    std::string price;
    std::vector<std::string> assets;  // the FileProfile of each available asset
    std::string expireDate;
    std::vector<AudioFile> audio;  // AvailableAudioProfiles; none: left out
    int rentalPeriod;
};

// A title: the members of RK1:TitleListing in the schema's order. Texts left empty are left out.
struct Title {
    int titleID;
    std::string name;
    std::string boxArtPrefix;
    int position;
    int episode;
    int trailerID;  // one bonus asset, a trailer in high definition; 0: none
    bool tvListing;
    std::string rating;  // MPAARating
    Product product;
    std::string thx;            // IsTHXMediaDirectorEnabled
    std::string thxForTrailer;  // IsTHXMediaDirectorEnabledForTrailer
    std::string loyaltyPointsForBuy;
};

std::string TitleXml(const Title& title);

// The paging members of a page of titles, then RK1:Titles around items.
std::string PageXml(int page, int perPage, int totalPages, int totalItems, const std::string& items);

}  // namespace rktest

#endif  // RK_STORE_ANSWERS_H
