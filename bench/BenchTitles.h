// The catalogue answer the benchmarks use: a titles page of getTitlesByNavigation with n titles,
// each with a bonus asset and a product (about 840 bytes a title).
#ifndef RKWS_BENCH_TITLES_H
#define RKWS_BENCH_TITLES_H

#include <string>

#include "RKTestService.h"
#include "RKWSConfig.h"

namespace rkbench {

inline std::string TitlesResponse(int titles)
{
    std::string inner = "<ResponseCode>0</ResponseCode><GenreID>12</GenreID><CurrentPageNumber>1</CurrentPageNumber>"
                        "<ItemsPerPage>50</ItemsPerPage><TotalPages>4</TotalPages><TotalItems>200</TotalItems><Titles>";
    for (int i = 0; i < titles; ++i) {
        std::string id = std::to_string(1000 + i);
        inner += "<TitleListing><TitleID>" + id + "</TitleID><TitleName>Title number " + id +
            "</TitleName><BoxArtPrefix>boxart/" + id + "</BoxArtPrefix><TitlePosition>" + std::to_string(i) +
            "</TitlePosition><EpisodeNumber>0</EpisodeNumber><BonusAssets><BonusAsset BonusAssetID=\"" + id +
            "\" Profile=\"HIGH_DEFINITION\" BonusType=\"Trailer\"/></BonusAssets><IsTvListing>false</IsTvListing>"
            "<MPAARating>PG-13</MPAARating><AvailableProducts><ProductListing><SkuID>" +
            id +
            "</SkuID><PurchaseType>rent</PurchaseType><Price>3.99</Price><AvailableAssets><FileProfile>STANDARD"
            "</FileProfile><FileProfile>HIGH_DEFINITION</FileProfile></AvailableAssets><ExpireDate>"
            "2030-01-01T00:00:00Z</ExpireDate><RentalPeriod>48</RentalPeriod></ProductListing></AvailableProducts>"
            "<IsTHXMediaDirectorEnabled>false</IsTHXMediaDirectorEnabled><IsTHXMediaDirectorEnabledForTrailer>false"
            "</IsTHXMediaDirectorEnabledForTrailer></TitleListing>";
    }
    inner += "</Titles>";
    return rktest::Soap11("<getTitlesByNavigationResponse xmlns=\"" + std::string("http://" RKWS_SERVICE_HOST "/api/") +
        "\"><getTitlesByNavigationResult>" + inner + "</getTitlesByNavigationResult></getTitlesByNavigationResponse>");
}

}  // namespace rkbench

#endif  // RKWS_BENCH_TITLES_H
