// The store as a movie uses it, end to end: the stand-in runtime, the store class and the real
// service client against the loopback stand-in of the store's web service (SOAP over HTTPS, the
// environment query over TLS and box art over plain HTTP on the web host).
#include <unistd.h>

#include "StoreServiceTest.h"
#include "TempFiles.h"

namespace {

using namespace storetest;

const ::testing::Environment* const kPeer = ::testing::AddGlobalTestEnvironment(StoreServicePeer());

TEST_F(StoreServiceTest, AMoviesVisitToTheStore)
{
    Runtime& rt = Runtime::Get();
    testkit::TempFolder temp{"reelium_test"};
    const std::string cache = temp.Path();

    // The service is the program's: count what this visit adds.
    const std::string envQuery = "GET /device/env/?d=00-11-22-33-44-55&dt=7";
    const std::string imageQuery = "GET /images/boxart/175/RK104175.jpg";
    const size_t envQueries = Store().ServedCount(envQuery);
    const size_t imageQueries = Store().ServedCount(imageQuery);

    // The device's environment comes from the service; everything is cached in files.
    ASSERT_EQ(Init(ws_,
                  {{"EnvNum", rt.Int(3)}, {"CacheType", rt.Int(2)}, {"CacheData", rt.Int(7)},
                      {"CachePath", rt.Str(cache.c_str())}}),
        "onComplete(0,true)");
    EXPECT_EQ(Store().ServedCount(envQuery), envQueries + 1);
    EXPECT_EQ(Call(ws_, "getDeviceEnv", {}), "0");

    EXPECT_EQ(Request(ws_, "getNavigation"),
        "onComplete(0,[{ID:1,Name:\"New releases\",Visible:true,ParentID:0},{ID:2,Name:\"Drama\",Visible:true,"
        "ParentID:0}])");

    const std::string page = Request(ws_, "getTitles",
        rt.NewObject({{"genreid", rt.Int(1)}, {"CurrentPageNumber", rt.Int(2)}, {"ItemsPerPage", rt.Int(3)},
            {"purchasetype", rt.Int(2)}}));
    const std::string start = "onComplete(0,{GenreID:1,CurrentPageNumber:2,ItemsPerPage:3,TotalPages:4,TotalItems:10,"
                              "ResponseCode:0,ResponseMessage:\"OK\",Titles:[{TitleID:104,";
    EXPECT_EQ(page.substr(0, start.size()), start);

    const std::string image = cache + "/RK104175.jpg";
    EXPECT_EQ(
        Request(ws_, "getBoxArtImage", rt.NewObject({{"boxartsize", rt.Int(1)}, {"boxartprefix", rt.Str("RK104")}})),
        "onComplete(0,\"" + image + "\")");
    EXPECT_EQ(access(image.c_str(), R_OK), 0) << "the image lies in the cache folder";
    EXPECT_EQ(Store().ServedCount(imageQuery), imageQueries + 1);

    EXPECT_EQ(Request(ws_, "authorizeDevice", rt.NewObject({{"pin", rt.Int(1234)}})),
        "onComplete(0,{AuthToken:\"demo-token\",EmailAddress:\"viewer@example.com\",IsAdultVerificationEnabled:false,"
        "DeviceID:\"0042\",DeviceName:\"Living room\",ResponseCode:0,ResponseMessage:\"OK\"})");

    EXPECT_EQ(Request(ws_, "addItemToWishlist", rt.NewObject({{"titleid", rt.Int(104)}})),
        "onComplete(0,{ResponseCode:0,ResponseMessage:\"OK\"})");
    const size_t listings = Store().ServedCount("getTitleListing");
    EXPECT_EQ(Request(ws_, "checkTitleInWishlist", rt.NewObject({{"titleid", rt.Int(104)}})), "onComplete(0,true)");
    EXPECT_EQ(Store().ServedCount("getTitleListing"), listings) << "answered from the cached wishlist flag";
    EXPECT_EQ(Request(ws_, "checkTitleInWishlist", rt.NewObject({{"titleid", rt.Int(105)}})), "onComplete(0,false)");
}

}  // namespace
