// The store's records described once for the tests: for each record type, one row per member with
// its element in the service's answer, what the record holds for it after the conversion, and, for
// a member the record owns, how a call fills it (allocated, so that RK_WS_release must free it).
// The call tests send the rows' XML and check the rows' values, the conversion tests read the same
// XML into the toolkit's objects and convert them, and the release tests fill the owned members.
// A new member is one new row.
// The tables are built in RecordTables.cpp, once for all the tests that use them; a generic table
// is instantiated there for each record type the tests use (a new type is one line at its end).
#ifndef RKWS_TESTS_RECORD_TABLES_H
#define RKWS_TESTS_RECORD_TABLES_H

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "RK_WS.h"
#include "StoreAnswers.h"
#include "base/RKUtilities.h"
#include "records/RKRecords.h"
#include "soap/Serializer.h"

namespace recordtest {

using rktest::E;

template <class Record> struct Member {
    std::string xml;                            // the member's element in the answer ("": absent)
    std::function<void(const Record&)> expect;  // what the record holds for it
    std::function<void(Record&)> own;           // fills the member as a call does; null: not owned
};

template <class Record> using Members = std::vector<Member<Record>>;

template <class Record> std::string Xml(const Members<Record>& members)
{
    std::string xml;
    for (const Member<Record>& m : members)
        xml += m.xml;
    return xml;
}

template <class Record> void Expect(const Members<Record>& members, const Record& r)
{
    for (const Member<Record>& m : members)
        m.expect(r);
}

template <class Record> void Own(const Members<Record>& members, Record& r)
{
    for (const Member<Record>& m : members) {
        if (m.own)
            m.own(r);
    }
}

// An owned text, as the calls allocate it.
inline void OwnText(char*& member)
{
    member = RKUtilities::StrDup("text");
}

// The elements of an array, each tagged and holding its row's members.
template <int ElementTag, class Element>
void ExpectItems(uint32_t count, const Element* items, const std::vector<Members<Element>>& rows)
{
    ASSERT_EQ(count, rows.size());
    for (uint32_t i = 0; i < count; ++i) {
        EXPECT_EQ(*items[i].typeTag, ElementTag) << i;
        Expect(rows[i], items[i]);
    }
}

// Reads object (of the toolkit, allocated in serializer) from the members' XML, as the children of
// one element; false when the text is not readable.
template <class Object> bool Read(Serializer& serializer, const std::string& membersXml, Object* object)
{
    const std::string xml = "<RKWSLib xmlns:RK1=\"" + rktest::ApiNamespace() + "\">" + membersXml + "</RKWSLib>";
    serializer.SetXML(RKString(xml.c_str()));
    const bool read = serializer.BeginGet() == SOAP_OK &&
        object->soap_get(&serializer, "RKWSLib", nullptr) != nullptr && serializer.EndGet() == SOAP_OK;
    EXPECT_TRUE(read) << "unreadable: " << membersXml;
    return read;
}

// ---- The tables ---------------------------------------------------------------------------------

// RK_WS_Asset: an audio profile of a product.
Members<RK_WS_Asset> AssetMembers();

// RK_WS_Product: a product whose expiry date carries a zone offset that crosses midnight.
Members<RK_WS_Product> ProductMembers();

// RK_WS_TitleListing and the records that extend it: one title with two bonus assets and a
// product; absent texts are empty, never null.
template <class Title> Members<Title> TitleListingMembers(int titleID);

// RK_WS_TitleListingResponse: the title's members, the response code with "message <code>", and
// the details.
Members<RK_WS_TitleListingResponse> ListingMembers(int titleID, int code, bool inWishlist = true);

// RK_WS_MyVideo and the records that extend it: a purchased title, with the pass and the play
// status ("errorinplayback" gives 4, "stopped" 1) as given.
template <class Video>
Members<Video> PurchasedMembers(
    int titleID, int passID = 9, const std::string& playStatus = "errorinplayback", int playStatusValue = 4);

// Records with a response code: ResponseCode and ResponseMessage ("message <code>").
template <class Record> Members<Record> StandardMembers(int code);

// RK_WS_AuthorizeDeviceResponse; flagText is the text of IsAdultVerificationEnabled (null: absent)
// and flag what it gives.
Members<RK_WS_AuthorizeDeviceResponse> AuthorizeMembers(int code, const char* flagText = "true", bool flag = true);

Members<RK_WS_StreamingAssetLocationResponse> LocationMembers(int code);
Members<RK_WS_TranslateTivoExternalIDResponse> TivoMembers(int code);

// Account, purchase and catalogue answers.
Members<RK_WS_EmailAddressResponse> EmailMembers(int code);
Members<RK_WS_BillingInfoResponse> BillingMembers(int code);
Members<RK_WS_SettingsPageInfoResponse> SettingsPageMembers(int code);
Members<RK_WS_PurchaseResponse> PurchaseMembers(int code);
Members<RK_WS_OrderTaxResponse> OrderTaxMembers(int code);
Members<RK_WS_THXMediaDirectorResponse> THXMembers(int code);
Members<RK_WS_GenreLabelResponse> GenreLabelMembers(int code);

// RK1:Titles of a page with that many titles (501, 502, ...); -1: absent, which gives an empty
// array as well.
template <class Page> Member<Page> TitlesMember(int titles);

// RK_WS_TitlesResponse: a page of a genre's titles.
Members<RK_WS_TitlesResponse> TitlesPageMembers(int code, int titles = 1);

// A title with an empty RK1:BonusAssets and without products: both arrays tagged and empty, its
// texts empty.
template <class Title> Members<Title> BareTitleMembers();

// RK_WS_MyVideosResponse and RK_WS_WishlistResponse: a page of the purchased titles 501 and 502.
template <class Page> Members<Page> VideosPageMembers(int code);
Members<RK_WS_WishlistResponse> WishlistMembers(int code);

// RK_WS_TitleListingPurchasedForPass: a purchased title for the pass, then its response code.
Members<RK_WS_TitleListingPurchasedForPass> PurchasedForPassMembers(int titleID, int passID, int code);

// RK_WS_NavigationNode: one genre.
Members<RK_WS_NavigationNode> NavigationNodeMembers(int id, const std::string& name, bool visible, int parentID);

// The genres of the navigation: Drama, and Noir (hidden) below it.
std::vector<Members<RK_WS_NavigationNode>> NavigationRows();

// RK_WS_TvEpisode; name null: absent.
Members<RK_WS_TvEpisode> TvEpisodeMembers(int id, const char* name, int number);

// RK_WS_TvEpisodeListResponse: the pilot 601, and 602 without a name.
Members<RK_WS_TvEpisodeListResponse> TvEpisodeListMembers(int code);

// RK_WS_ConfigurationItem; its key is the attribute Key of RK1:Configuration (ConfigMembers), value
// null: absent.
Members<RK_WS_ConfigurationItem> ConfigurationItemMembers(const std::string& key, const char* value);

// RK_WS_ConfigResponse: its items lie in the record itself, without an array tag; owned: three.
Members<RK_WS_ConfigResponse> ConfigMembers(int code);

}  // namespace recordtest

#endif  // RKWS_TESTS_RECORD_TABLES_H
