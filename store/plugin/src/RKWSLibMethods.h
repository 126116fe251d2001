// The methods of "com.bryll.RKWSLib", one row each, in the order the class registers them. A new
// method is one row here; nothing else names it. The includer defines the three row macros; this
// file undefines them at its end.
//
//   RKWSLIB_ASYNC(name, arrayLength, resultType, {properties}, call[, started[, log[, dropsUserData]]])
//       An asynchronous method: after its name, its request row (AsyncMethod, RKWSLibRequests.h):
//       the length of its argument array (1: callback only; 2: callback and request object), the
//       RKWSLibAE::Result_Type it stores, the request properties in reading order, the
//       service-client call on the request worker and, where they differ from the defaults, the
//       handler's bookkeeping before the worker starts, the body's log line and whether the call
//       may drop cached user data. The lambdas are compiled in RKWSLibRequests.cpp, where
//       RequestRecord, the property kinds, the "init" record's slots and the log area are known.
//   RKWSLIB_METHOD(name)  a synchronous member method (RKWSLibAE.cpp)
//   RKWSLIB_STATIC(name)  a synchronous static method (kStaticFunction: no native instance)
//
// Made from these rows: the handlers' declarations (RKWSLibAE.h), the method table
// (RKWSLibAE::GetMethods), and the request table with the asynchronous handlers
// (RKWSLibRequests.cpp).
RKWSLIB_ASYNC(
    init, 2, RESULT_BOOL,
    {{"APIKey", kString}, {"UserName", kString}, {"Password", kString}, {"DestinationTypeID", kInt},
        {"AuthToken", kString}, {"DestinationUniqueID", kString}, {"ServiceBaseURL", kString}, {"Type", kInt},
        {"CacheType", kInt}, {"CacheData", kInt}, {"CachePath", kString}, {"CacheLimit", kInt}, {"ProxyHost", kString},
        {"ProxyUserName", kString}, {"ProxyPort", kInt}, {"ProxyPassword", kString}, {"AccessType", kInt},
        {"ApplicationRevision", kString}, {"EnvNum", kInt}, {"firmwareVersion", kString}, {"modelNumber", kString}},
    [](RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out) {
        // The setup block is zeroed first, so every field this body does not set stays zero or
        // null. Texts and numbers are read through the named slot indexes of the "init" record,
        // not by position.
        RK_WS_SetupParams s;
        std::memset(&s, 0, sizeof s);
        // Each text field points into the request record's strings. The record stays alive until
        // this body returns, and RKWSLib::Request destroys it only after the call.
        s.APIKey = r.texts[kAPIKey].CString();
        s.AuthToken = r.texts[kAuthToken].CString();
        s.DestinationUniqueID = r.texts[kDestinationUniqueID].CString();
        s.DestinationTypeID = r.numbers[kDestinationTypeID];
        s.UserName = r.texts[kUserName].CString();
        s.Password = r.texts[kPassword].CString();
        s.ServiceBaseURL = r.texts[kServiceBaseURL].CString();
        // The "Type" number is cast to the client's content type exactly as the movie sent it.
        s.Type = static_cast<RK_WS_SetupParams::ContentType>(r.numbers[kType]);
        s.EnvNum = r.numbers[kEnvNum];
        s.CacheType = r.numbers[kCacheType];
        // A negative number read from the request becomes a large unsigned value here; for
        // example, -1 becomes 4294967295. The same holds for CacheLimit below.
        s.CacheData = static_cast<uint32_t>(r.numbers[kCacheData]);
        s.CacheLimit = static_cast<uint32_t>(r.numbers[kCacheLimit]);
        s.CachePath = r.texts[kCachePath].CString();
        s.ProxyHost = r.texts[kProxyHost].CString();
        s.ProxyPort = r.numbers[kProxyPort];
        s.ProxyUserName = r.texts[kProxyUserName].CString();
        s.ProxyPassword = r.texts[kProxyPassword].CString();
        s.AccessType = r.numbers[kAccessType];
        s.ApplicationRevision = r.texts[kApplicationRevision].CString();
        s.firmwareVersion = r.texts[kFirmwareVersion].CString();
        s.modelNumber = r.texts[kModelNumber].CString();
        // Initialisation runs on the main handle on the request worker. The environment query and
        // the prefetch copies must not exist before this call, because MakeCopies duplicates this
        // handle.
        const RK_WS_Status status = RK_WS_initialize(&o.m_Handle, &s);
        // The copies are made only on success. The prefetch source is the main handle itself,
        // unlike clone, which copies from the other object's handle. The cache settings MakeCopies
        // reads were set by the started step below before the worker began. For example, CacheType
        // 2 with CacheData 3 gives the environment-query copy, the page-prefetch copy and the
        // box-art copy, but no user-data copy.
        if (status == RK_WS_OK)
            o.MakeCopies(o.m_Handle);
        // This store comes after the copies and uses release order. A thread that sees
        // IsInitialized() true (acquire) therefore also sees the handle and its copies. A failed
        // status stores false, so clone and the handle-reading methods keep treating the object as
        // not initialised.
        o.m_Initialized.store(status == RK_WS_OK, std::memory_order_release);
        // RESULT_BOOL carries only success. onComplete receives the status code beside it, so the
        // cause of a failure travels in the code, not in this flag.
        out.flag = status == RK_WS_OK;
        return status;
    },
    [](RKWSLibAE& o, const RequestRecord& r) {
        // This runs on the runtime thread before the worker starts, so MakeCopies on the worker
        // sees these values. They are kept even when initialisation later fails.
        o.m_CacheType = r.numbers[kCacheType];
        o.m_CacheData = r.numbers[kCacheData];
    },
    RequestLog::None)
RKWSLIB_METHOD(clone)
RKWSLIB_METHOD(idle)
RKWSLIB_ASYNC(getNavigation, 1, RESULT_NAVIGATION, {}, [](RKWSLibAE& o, const RequestRecord&, RKWSLibAE::Payload& out) {
    // Array length 1 means the argument array holds only the callback; the empty property list
    // means no request object is read.
    return RK_WS_getNavigation(&o.m_Handle, &out.navigation);
})
RKWSLIB_ASYNC(
    getTitles, 2, RESULT_TITLES,
    {{"genreid", kInt}, {"CurrentPageNumber", kInt}, {"ItemsPerPage", kInt}, {"purchasetype", kInt}},
    [](RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out) {
        // Numbers are indexed in the reading order of the row's kInt properties: 0 genreid, 1
        // CurrentPageNumber, 2 ItemsPerPage, 3 purchasetype. The page info pairs page number and
        // items per page.
        const RK_WS_PageInfo page = {r.numbers[1], r.numbers[2]};
        return RK_WS_getTitles(&o.m_Handle, r.numbers[0], &page, r.numbers[3], &out.titles);
    },
    [](RKWSLibAE& o, const RequestRecord& r) {
        // This logs at detail level on the runtime thread, before the worker exists, so the line
        // appears even when the worker cannot start.
        RK_LogOutput(g_logArea.Get(), RK_LOG_LEVEL_DETAIL,
            "RKWSLibAE::getTitles, parameters geneeid:%d, currentPageNo:%d,itemsPerPage:%d, "
            "purchaseType:%d \n",  // frozen: the log text as the store has always written it
            r.numbers[0], r.numbers[1], r.numbers[2], r.numbers[3]);
        // The purchase type is remembered on the object, and clone copies it into a new object
        // together with the other last-used values.
        o.m_LastPurchaseType = r.numbers[3];
        // This marks a paged request. OnUpdate starts page prefetch only when the delivered status
        // is 0, the cache type is file (2) and no page worker is running. The mark is cleared at
        // delivery whatever happened.
        o.PagedRequestStarted();
    })
RKWSLIB_ASYNC(getTitleListing, 2, RESULT_TITLE_LISTING, {{"titleid", kInt}},
    [](RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out) {
        return RK_WS_getTitleListing(&o.m_Handle, r.numbers[0], &out.titleListing);
    })
RKWSLIB_ASYNC(searchForTitle, 2, RESULT_TITLES,
    {{"CurrentPageNumber", kInt}, {"ItemsPerPage", kInt}, {"purchasetype", kInt}, {"typefilter", kInt},
        {"query", kString}},
    [](RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out) {
        // Here the page comes first: numbers 0 and 1 are the page, 2 the purchase type and 3 the
        // type filter. Texts are counted apart from numbers, so texts[0] is "query". This row has
        // no started step, so a search never starts page prefetch.
        const RK_WS_PageInfo page = {r.numbers[0], r.numbers[1]};
        return RK_WS_searchForTitle(&o.m_Handle, &page, r.numbers[2], r.numbers[3], r.texts[0].CString(), &out.titles);
    })
RKWSLIB_ASYNC(getRecommendedTitles, 2, RESULT_RECOMMENDED_TITLES, {{"titleid", kInt}},
    [](RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out) {
        // Each remaining single-number row passes numbers[0], its only kInt property, straight to
        // the client call on the main handle.
        return RK_WS_getRecommendedTitles(&o.m_Handle, r.numbers[0], &out.recommended);
    })
RKWSLIB_ASYNC(translateSkuID, 2, RESULT_TRANSLATE_SKU_ID, {{"skuid", kInt}},
    [](RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out) {
        return RK_WS_translateSkuID(&o.m_Handle, r.numbers[0], &out.translateSku);
    })
RKWSLIB_ASYNC(getTvEpisodeListing, 2, RESULT_TITLE_LISTING, {{"episodeid", kInt}},
    [](RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out) {
        // This shares RESULT_TITLE_LISTING with getTitleListing, so SetResult gives both the same
        // ActionScript shape.
        return RK_WS_getTvEpisodeListing(&o.m_Handle, r.numbers[0], &out.titleListing);
    })
RKWSLIB_ASYNC(getTvEpisodeListByTitleID, 2, RESULT_TV_EPISODE_LIST, {{"titleid", kInt}},
    [](RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out) {
        return RK_WS_getTvEpisodeListByTitleID(&o.m_Handle, r.numbers[0], &out.episodes);
    })
RKWSLIB_ASYNC(
    getAllTvEpisodeListings, 2, RESULT_ALL_TV_EPISODE_LISTINGS, {{"titleid", kInt}},
    [](RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out) {
        // No page info is sent, yet the started step still marks the request as paged, so a
        // successful result can start page prefetch.
        return RK_WS_getAllTvEpisodeListings(&o.m_Handle, r.numbers[0], &out.allListings);
    },
    [](RKWSLibAE& o, const RequestRecord&) { o.PagedRequestStarted(); })
RKWSLIB_ASYNC(
    authorizeDevice, 2, RESULT_AUTHORIZE_DEVICE, {{"pin", kInt}},
    [](RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out) {
        // kDropsUserData marks this call as one that may change the token. The header's
        // StopPagePrefetch and AwaitPagePrefetchEnd keep the page worker off the user-data copy
        // while the call runs.
        const RK_WS_Status status = RK_WS_authorizeDevice(&o.m_Handle, r.numbers[0], &out.authorize);
        // RenewUserDataHandle does nothing unless the status is 0, the cache is a file cache and
        // CacheData has bit 4 set. Otherwise it logs this line, releases the user-data copy and
        // duplicates the main handle into it, so later user-data prefetch carries the new token.
        o.RenewUserDataHandle(status, "RKWSLib::authorizeDevice duplicate\n");
        return status;
    },
    nullptr, RequestLog::Status, kDropsUserData)
RKWSLIB_ASYNC(
    deactivateDevice, 1, RESULT_STANDARD, {},
    [](RKWSLibAE& o, const RequestRecord&, RKWSLibAE::Payload& out) {
        // Deactivation clears the token on the main handle. The renewal below re-copies it for the
        // same reason as in authorizeDevice.
        const RK_WS_Status status = RK_WS_deactivateDevice(&o.m_Handle, &out.standard);
        o.RenewUserDataHandle(status, "RKWSLib::deactivateDevice duplicate\n");
        return status;
    },
    nullptr, RequestLog::Status, kDropsUserData)
RKWSLIB_ASYNC(
    checkAuthToken, 1, RESULT_BOOL, {},
    [](RKWSLibAE& o, const RequestRecord&, RKWSLibAE::Payload& out) {
        // This row is also flagged as dropping user data, but unlike the two device rows its body
        // makes no new user-data copy.
        return RK_WS_checkAuthToken(&o.m_Handle, &out.flag);
    },
    nullptr, RequestLog::Status, kDropsUserData)
RKWSLIB_ASYNC(
    getBoxArtImage, 2, RESULT_STRING, {{"boxartsize", kInt}, {"boxartprefix", kString}},
    [](RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out) {
        // numbers[0] is boxartsize and texts[0] is boxartprefix. The image comes back as
        // RESULT_STRING.
        return RK_WS_getBoxArtImage(&o.m_Handle, r.numbers[0], r.texts[0].CString(), &out.string);
    },
    [](RKWSLibAE& o, const RequestRecord& r) {
        RK_LogOutput(
            g_logArea.Get(), RK_LOG_LEVEL_DETAIL, "RKWSLibAE::getBoxArtImage,boxartprefix:%s\n", r.texts[0].CString());
        // The last requested box-art size is kept; it starts as 1 and clone copies it.
        o.m_LastBoxArtSize = r.numbers[0];
    },
    RequestLog::BoxArt)
RKWSLIB_ASYNC(
    getMyVideos, 2, RESULT_MY_VIDEOS,
    {{"CurrentPageNumber", kInt}, {"ItemsPerPage", kInt}, {"purchasetype", kInt}, {"typefilter", kInt},
        {"watchstatus", kInt}},
    [](RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out) {
        // The five numbers follow reading order: 0 and 1 are the page, 2 purchasetype, 3
        // typefilter, 4 watchstatus.
        const RK_WS_PageInfo page = {r.numbers[0], r.numbers[1]};
        return RK_WS_getMyVideos(&o.m_Handle, &page, r.numbers[2], r.numbers[3], r.numbers[4], &out.myVideos);
    },
    [](RKWSLibAE& o, const RequestRecord& r) {
        // These filter values are remembered on the object, and clone carries them over. The
        // started step then marks the request as paged so that user-data pages can be prefetched.
        o.m_LastWatchStatus = r.numbers[4];
        o.m_LastPurchaseType = r.numbers[2];
        o.m_LastTypeFilter = r.numbers[3];
        o.PagedRequestStarted();
    })
RKWSLIB_ASYNC(
    getWishlistItems, 2, RESULT_WISHLIST_ITEMS,
    {{"sortorder", kInt}, {"CurrentPageNumber", kInt}, {"ItemsPerPage", kInt}, {"typefilter", kInt}},
    [](RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out) {
        // sortorder is read first, so it is numbers[0]; the page is numbers 1 and 2, and
        // typefilter is numbers[3].
        const RK_WS_PageInfo page = {r.numbers[1], r.numbers[2]};
        return RK_WS_getWishlistItems(&o.m_Handle, r.numbers[0], &page, r.numbers[3], &out.wishlist);
    },
    [](RKWSLibAE& o, const RequestRecord& r) {
        o.m_LastTypeFilter = r.numbers[3];
        o.m_LastSortOrder = r.numbers[0];
        o.PagedRequestStarted();
    })
RKWSLIB_ASYNC(
    addItemToWishlist, 2, RESULT_STANDARD, {{"titleid", kInt}},
    [](RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out) {
        // Each wishlist change is flagged kDropsUserData and logs its status, because cached
        // wishlist pages may no longer match the server.
        return RK_WS_addItemToWishlist(&o.m_Handle, r.numbers[0], &out.standard);
    },
    nullptr, RequestLog::Status, kDropsUserData)
RKWSLIB_ASYNC(
    removeItemFromWishlist, 2, RESULT_STANDARD, {{"titleid", kInt}},
    [](RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out) {
        return RK_WS_removeItemFromWishlist(&o.m_Handle, r.numbers[0], &out.standard);
    },
    nullptr, RequestLog::Status, kDropsUserData)
RKWSLIB_ASYNC(
    removeAllItemsFromWishlist, 1, RESULT_STANDARD, {},
    [](RKWSLibAE& o, const RequestRecord&, RKWSLibAE::Payload& out) {
        return RK_WS_removeAllItemsFromWishlist(&o.m_Handle, &out.standard);
    },
    nullptr, RequestLog::Status, kDropsUserData)
RKWSLIB_ASYNC(checkTitleInWishlist, 2, RESULT_BOOL, {{"titleid", kInt}},
    [](RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out) {
        // The single boolean answer is written straight into out.flag and delivered as
        // RESULT_BOOL.
        return RK_WS_checkTitleInWishlist(&o.m_Handle, r.numbers[0], &out.flag);
    })
RKWSLIB_ASYNC(checkTitlesInWishlist, 2, RESULT_TITLES_IN_WISHLIST,
    {{"titleids", PropertyKind::IntArray}, {"typefilter", kInt}},
    [](RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out) {
        // The IntArray property is held in the record's ids, not in numbers. The first kInt,
        // typefilter, is therefore numbers[0]. The client receives the count and the data pointer
        // of this local array.
        AEArray<int> ids(r.ids);
        // For example, titleids [5, 9] with typefilter 1 calls the client with count 2 and type
        // filter 1.
        return RK_WS_checkTitlesInWishlist(&o.m_Handle, ids.GetSize(), ids.GetData(), r.numbers[0], &out.bools);
    })
RKWSLIB_ASYNC(
    doPurchaseSavedBilling, 2, RESULT_PURCHASE,
    {{"skuid", kInt}, {"ipaddress", kString}, {"useprepaidfund", PropertyKind::Bool}},
    [](RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out) {
        // The Bool property lands in r.flag; skuid is numbers[0] and ipaddress is texts[0].
        return RK_WS_doPurchaseSavedBilling(&o.m_Handle, r.numbers[0], r.texts[0].CString(), r.flag, &out.purchase);
    },
    nullptr, RequestLog::Status, kDropsUserData)
RKWSLIB_ASYNC(checkForPurchasedTitle, 2, RESULT_BOOL, {{"titleid", kInt}},
    [](RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out) {
        return RK_WS_checkForPurchasedTitle(&o.m_Handle, r.numbers[0], &out.flag);
    })
RKWSLIB_ASYNC(checkForPurchasedSku, 2, RESULT_BOOL, {{"skuid", kInt}},
    [](RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out) {
        return RK_WS_checkForPurchasedSku(&o.m_Handle, r.numbers[0], &out.flag);
    })
RKWSLIB_ASYNC(checkAdultVerificationEnabled, 1, RESULT_ADULT_VERIFICATION_ENABLED, {},
    [](RKWSLibAE& o, const RequestRecord&, RKWSLibAE::Payload& out) {
        return RK_WS_checkAdultVerificationEnabled(&o.m_Handle, &out.adultEnabled);
    })
RKWSLIB_ASYNC(checkAdultVerificationPin, 2, RESULT_ADULT_VERIFICATION_PIN, {{"pin", kInt}},
    [](RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out) {
        return RK_WS_checkAdultVerificationPin(&o.m_Handle, r.numbers[0], &out.adultPin);
    })
RKWSLIB_ASYNC(assignGiftCertificateToUser, 2, RESULT_GIFT_CERTIFICATE, {{"giftcertificatecode", kString}},
    [](RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out) {
        return RK_WS_assignGiftCertificateToUser(&o.m_Handle, r.texts[0].CString(), &out.giftCertificate);
    })
RKWSLIB_ASYNC(checkRentalExpiration, 2, RESULT_RENTAL_EXPIRATION, {{"passid", kInt}},
    [](RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out) {
        // The remaining pass-id rows follow the same pattern: numbers hold the ids and profiles in
        // reading order, and out receives the typed result record.
        return RK_WS_checkRentalExpiration(&o.m_Handle, r.numbers[0], &out.rental);
    })
RKWSLIB_ASYNC(getStreamingAssetLocation, 2, RESULT_STREAMING_ASSET_LOCATION, {{"passid", kInt}, {"fileprofile", kInt}},
    [](RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out) {
        return RK_WS_getStreamingAssetLocation(&o.m_Handle, r.numbers[0], r.numbers[1], &out.streaming);
    })
RKWSLIB_ASYNC(getStreamingBonusAssetLocation, 2, RESULT_STREAMING_ASSET_LOCATION, {{"bonusassetid", kInt}},
    [](RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out) {
        return RK_WS_getStreamingBonusAssetLocation(&o.m_Handle, r.numbers[0], &out.streaming);
    })
RKWSLIB_ASYNC(loadLastStreamingAssetLocation, 2, RESULT_STREAMING_ASSET_LOCATION,
    {{"passid", kInt}, {"fileprofile", kInt}}, [](RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out) {
        return RK_WS_loadLastStreamingAssetLocation(&o.m_Handle, r.numbers[0], r.numbers[1], &out.streaming);
    })
RKWSLIB_ASYNC(manageStreamingInstanceStatus, 2, RESULT_STANDARD,
    {{"streamid", kString}, {"streamstatus", kInt}, {"stoptimeSeconds", kInt}},
    [](RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out) {
        // streamid is a text, so texts[0]. The numbers start at streamstatus (0) and
        // stoptimeSeconds (1), even though the text was read first.
        return RK_WS_manageStreamingInstanceStatus(
            &o.m_Handle, r.texts[0].CString(), r.numbers[0], r.numbers[1], &out.standard);
    })
RKWSLIB_ASYNC(getTHXMediaDirector, 2, RESULT_THX_MEDIA_DIRECTOR,
    {{"passid", kInt}, {"fileprofile", kInt}, {"audioprofile", kInt}},
    [](RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out) {
        // Three numbers in reading order are passed through: pass id, file profile and audio
        // profile.
        return RK_WS_getTHXMediaDirector(&o.m_Handle, r.numbers[0], r.numbers[1], r.numbers[2], &out.thx);
    })
RKWSLIB_ASYNC(getTHXMediaDirectorBonusAsset, 2, RESULT_THX_MEDIA_DIRECTOR,
    {{"bonusassetid", kInt}, {"fileprofile", kInt}, {"bonusassettype", kInt}},
    [](RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out) {
        return RK_WS_getTHXMediaDirectorBonusAsset(&o.m_Handle, r.numbers[0], r.numbers[1], r.numbers[2], &out.thx);
    })
RKWSLIB_ASYNC(
    getEmailAddress, 1, RESULT_EMAIL_ADDRESS, {}, [](RKWSLibAE& o, const RequestRecord&, RKWSLibAE::Payload& out) {
        // Rows with array length 1 read no request object; they only need the callback and the
        // main handle.
        return RK_WS_getEmailAddress(&o.m_Handle, &out.email);
    })
RKWSLIB_ASYNC(
    getBillingInfo, 1, RESULT_BILLING_INFO, {}, [](RKWSLibAE& o, const RequestRecord&, RKWSLibAE::Payload& out) {
        return RK_WS_getBillingInfo(&o.m_Handle, &out.billing);
    })
RKWSLIB_ASYNC(getPrePaidCardBalance, 1, RESULT_PREPAID_CARD_BALANCE, {},
    [](RKWSLibAE& o, const RequestRecord&, RKWSLibAE::Payload& out) {
        return RK_WS_getPrePaidCardBalance(&o.m_Handle, &out.prepaid);
    })
RKWSLIB_ASYNC(getConfig, 1, RESULT_CONFIG, {}, [](RKWSLibAE& o, const RequestRecord&, RKWSLibAE::Payload& out) {
    return RK_WS_getConfig(&o.m_Handle, &out.config);
})
RKWSLIB_ASYNC(getSettingsPageInfo, 1, RESULT_SETTINGS_PAGE_INFO, {},
    [](RKWSLibAE& o, const RequestRecord&, RKWSLibAE::Payload& out) {
        return RK_WS_getSettingsPageInfo(&o.m_Handle, &out.settingsPage);
    })
RKWSLIB_ASYNC(getCountryID, 1, RESULT_INT, {}, [](RKWSLibAE& o, const RequestRecord&, RKWSLibAE::Payload& out) {
    // RESULT_INT is a plain value, so SetResult releases nothing for it.
    return RK_WS_getCountryID(&o.m_Handle, &out.number);
})
RKWSLIB_ASYNC(getFileType, 1, RESULT_FILE_TYPE, {}, [](RKWSLibAE& o, const RequestRecord&, RKWSLibAE::Payload& out) {
    return RK_WS_getFileType(&o.m_Handle, &out.fileType);
})
RKWSLIB_ASYNC(
    updateLocalCache, 2, RESULT_BOOL, {{"operations", kInt}},
    [](RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out) {
        // The operations number is passed as an unsigned bit set, with the same conversion as
        // CacheData.
        const RK_WS_Status status = RK_WS_updateLocalCache(&o.m_Handle, static_cast<uint32_t>(r.numbers[0]));
        // The client gives only a status, so the boolean result is derived from it: status 0 gives
        // true, anything else gives false.
        out.flag = status == RK_WS_OK;
        return status;
    },
    nullptr, RequestLog::Status, kDropsUserData)
RKWSLIB_ASYNC(checkBandwidth, 1, RESULT_INT, {}, [](RKWSLibAE& o, const RequestRecord&, RKWSLibAE::Payload& out) {
    // This writes the union's unsigned member but is still typed RESULT_INT, so it is converted
    // through the same row as the signed counts.
    return RK_WS_checkBandwidth(&o.m_Handle, &out.unsignedNumber);
})
RKWSLIB_ASYNC(calcOrderTax, 2, RESULT_ORDER_TAX, {{"skuid", kInt}},
    [](RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out) {
        return RK_WS_calcOrderTax(&o.m_Handle, r.numbers[0], &out.orderTax);
    })
RKWSLIB_METHOD(quitFlash)
RKWSLIB_ASYNC(getLocalIPAddr, 1, RESULT_STRING, {}, [](RKWSLibAE& o, const RequestRecord&, RKWSLibAE::Payload& out) {
    // Even this local query goes through the request worker and the main handle, so it waits its
    // turn like any other request.
    return RK_WS_getLocalIPAddr(&o.m_Handle, &out.string);
})
RKWSLIB_METHOD(getSysInfo)
RKWSLIB_ASYNC(setAudioDefaultProperty, 2, RESULT_STANDARD, {{"audioprofile", kInt}},
    [](RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out) {
        // This sets the default audio profile through the main handle; the standard result reports
        // the outcome.
        return RK_WS_setAudioDefaultProperty(&o.m_Handle, r.numbers[0], &out.standard);
    })
RKWSLIB_ASYNC(
    getAudioDefaultProperty, 1, RESULT_INT, {}, [](RKWSLibAE& o, const RequestRecord&, RKWSLibAE::Payload& out) {
        // This reads the default audio profile back as a plain RESULT_INT.
        return RK_WS_getAudioDefaultProperty(&o.m_Handle, &out.number);
    })
RKWSLIB_METHOD(getUserAgent)
RKWSLIB_STATIC(setLogAreaIDsAndTargetConfig)
RKWSLIB_STATIC(fileExist)
RKWSLIB_METHOD(getAvailableEnvLists)
RKWSLIB_STATIC(clearLocalCache)
RKWSLIB_METHOD(getDeviceEnv)
RKWSLIB_STATIC(checkRKSWFmd5sum)
RKWSLIB_STATIC(trace)

#undef RKWSLIB_ASYNC
#undef RKWSLIB_METHOD
#undef RKWSLIB_STATIC
