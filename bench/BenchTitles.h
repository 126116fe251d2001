// The catalogue answer the benchmarks use: a titles page of getTitlesByNavigation with n titles,
// each with a bonus asset and a product (about 900 bytes a title).
#ifndef RKWS_BENCH_TITLES_H
#define RKWS_BENCH_TITLES_H

#include <string>

#include "ScriptedPeer.h"
#include "StoreAnswers.h"

namespace rkbench {

inline std::string TitlesResponse(int titles)
{
    std::string items;
    for (int i = 0; i < titles; ++i) {
        const std::string id = std::to_string(1000 + i);
        items += rktest::E("TitleListing",
            rktest::TitleXml({1000 + i, "Title number " + id, "boxart/" + id, i, 0, 1000 + i, false, "PG-13",
                {1000 + i, "rent", "3.99", {"STANDARD", "HIGH_DEFINITION"}, "2030-01-01T00:00:00Z", {}, 48}, "false",
                "false", ""}));
    }
    return rktest::Soap11(rktest::ResponseElement("getTitlesByNavigation",
        rktest::E("getTitlesByNavigationResult",
            rktest::E("ResponseCode", "0") + rktest::E("GenreID", "12") + rktest::PageXml(1, 50, 4, 200, items))));
}

}  // namespace rkbench

#endif  // RKWS_BENCH_TITLES_H
