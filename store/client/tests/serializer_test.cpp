// Serializer: message objects to XML text (plain, indented, gzip) and back.
#include <gtest/gtest.h>

#include <string>

#include "RKWSConfig.h"
#include "StoreAnswers.h"
#include "soap/Serializer.h"
#include "soapH.h"

namespace {

// The fixture builds a response in the gSOAP context ctx_: a message that needs XML escaping,
// genre 17, and two titles, one with non-ASCII text. Every part is allocated from ctx_, so
// TearDown frees them all with soap_destroy and soap_end.
class SerializerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        response_.soap_default(&ctx_);
        RK1__GetTitlesResponse* result = soap_new_RK1__GetTitlesResponse(&ctx_);
        result->ResponseMessage = soap_strdup(&ctx_, "ok & <fine>");
        result->GenreID = 17;
        result->Titles = soap_new_RK1__ArrayOfTitleListing(&ctx_);
        result->Titles->__sizeTitleListing = 2;
        // The pointer array comes from soap_malloc, so soap_end frees it with the rest of the
        // context.
        result->Titles->TitleListing =
            static_cast<RK1__TitleListing**>(soap_malloc(&ctx_, 2 * sizeof(RK1__TitleListing*)));
        for (int i = 0; i < 2; ++i) {
            RK1__TitleListing* title = soap_new_RK1__TitleListing(&ctx_);
            title->TitleID = 100 + i;
            title->TitleName = soap_strdup(&ctx_, i ? "Zwei" : "Één");
            result->Titles->TitleListing[i] = title;
        }
        response_.getTitlesByNavigationResult = result;
    }
    void TearDown() override
    {
        soap_destroy(&ctx_);
        soap_end(&ctx_);
    }

    std::string Write(bool compress, bool indent)
    {
        // Calling SetXML("") empties the buffer before the put sequence. soap_serialize walks the
        // object graph before soap_put writes it under the root "RKWSLib", and EndPut finishes the
        // text.
        Serializer out(compress, indent);
        out.SetXML("");
        EXPECT_EQ(SOAP_OK, out.BeginPut());
        response_.soap_serialize(&out);
        EXPECT_EQ(SOAP_OK, response_.soap_put(&out, "RKWSLib", nullptr));
        EXPECT_EQ(SOAP_OK, out.EndPut());
        const RKString xml = out.GetXML();
        // The text is copied with its length, so zero bytes in gzip output survive.
        return std::string(xml.c_str(), xml.length());
    }

    // Reads text back; the result's genre and second title, or "none".
    std::string Read(const std::string& text, bool compress = false)
    {
        Serializer in(compress, false);
        in.SetXML(RKString(text.data(), static_cast<uint32_t>(text.size())));
        in.BeginGet();
        _RK1__getTitlesByNavigationResponse back;
        // back starts from defaults, so a failed parse leaves its result null and Read returns
        // "none".
        back.soap_default(&in);
        back.soap_get(&in, "RKWSLib", nullptr);
        in.EndGet();
        const RK1__GetTitlesResponse* r = back.getTitlesByNavigationResult;
        // Any missing part reads as "none", so cut or foreign input compares against a single
        // value.
        if (!r || !r->Titles || r->Titles->__sizeTitleListing != 2)
            return "none";
        return std::to_string(r->GenreID) + " " + r->ResponseMessage + " " + r->Titles->TitleListing[0]->TitleName +
            " " + r->Titles->TitleListing[1]->TitleName;
    }

    soap ctx_;
    _RK1__getTitlesByNavigationResponse response_;
};

// Genre, message and the two titles, joined by spaces as Read builds them; "&" and "<fine>" must
// come back unescaped.
const char kExpected[] = "17 ok & <fine> Één Zwei";

TEST_F(SerializerTest, PlainTextHasTheRootElementWithItsNamespaceAndNoDeclaration)
{
    const std::string xml = Write(false, false);
    const std::string root = "<RKWSLib xmlns:RK1=\"" + rktest::ApiNamespace() + "\">";
    // The root with its RK1 namespace binding must start at offset 0, with no declaration before
    // it.
    EXPECT_EQ(0u, xml.find(root)) << xml;
    EXPECT_EQ(std::string::npos, xml.find("<?xml"));
    EXPECT_EQ(std::string::npos, xml.find('\n'));
    EXPECT_NE(std::string::npos, xml.find("<RK1:GenreID>17</RK1:GenreID>"));
    // 10 is the length of "</RKWSLib>".
    EXPECT_EQ("</RKWSLib>", xml.substr(xml.size() - 10));
    EXPECT_EQ(kExpected, Read(xml));
}

TEST_F(SerializerTest, IndentedText)
{
    const std::string xml = Write(false, true);
    EXPECT_NE(std::string::npos, xml.find("\n\t<RK1:getTitlesByNavigationResult"));
    EXPECT_EQ(kExpected, Read(xml));
}

TEST_F(SerializerTest, CompressedTextIsGzipAndReadsBackEitherWay)
{
    const std::string gz = Write(true, false);
    ASSERT_GT(gz.size(), 2u);
    // The first two bytes 0x1f 0x8b mark gzip data.
    EXPECT_EQ('\x1f', gz[0]);
    EXPECT_EQ('\x8b', gz[1]);
    EXPECT_EQ(kExpected, Read(gz, true));
    // A reader made without compression still reads the gzip text back.
    EXPECT_EQ(kExpected, Read(gz, false));
}

TEST_F(SerializerTest, TextThatIsNoMessageGivesNoResult)
{
    const std::string gz = Write(true, false);
    // The inputs are empty text, non-XML, cut XML, a foreign root, half a gzip stream and a bare
    // gzip header.
    const std::string cases[] = {"", "garbage", "<RKWSLib><RK1:getTitles", "<Other/>", gz.substr(0, gz.size() / 2),
        std::string("\x1f\x8b\x08\0\0\0", 6)};
    for (const std::string& text : cases)
        EXPECT_EQ("none", Read(text, true)) << text.size();
}

TEST(SerializerHooks, ReceiveTakesFromTheFrontAndSendAppends)
{
    Serializer s(false, false);
    s.SetXML(RKString("abcdef"));
    char buf[4] = {0};
    // Serializer_frecv takes up to n bytes from the front of the buffer and removes them,
    // returning 0 once the buffer is empty.
    EXPECT_EQ(4u, Serializer::Serializer_frecv(&s, buf, 4));
    EXPECT_EQ("abcd", std::string(buf, 4));
    EXPECT_STREQ("ef", s.GetXML().c_str());
    EXPECT_EQ(2u, Serializer::Serializer_frecv(&s, buf, 4));
    EXPECT_EQ(0u, Serializer::Serializer_frecv(&s, buf, 4));
    // Serializer_fsend appends all n bytes, the zero byte included, so the length is 3.
    EXPECT_EQ(SOAP_OK, Serializer::Serializer_fsend(&s, "x\0y", 3));
    EXPECT_EQ(3u, s.GetXML().length());
}

}  // namespace
