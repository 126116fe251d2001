// Tests of the store class against the stand-in of the store's web service on loopback
// (store/testservice/testing) instead of the bare scripted peer. The program starts it, with the
// client pointed at it, for all of its tests:
//   const auto* const kStore = ::testing::AddGlobalTestEnvironment(storetest::StoreServicePeer());
#ifndef REELIUM_STORE_SERVICE_TEST_H
#define REELIUM_STORE_SERVICE_TEST_H

#include <memory>

#include "StoreService.h"
#include "StoreTestSupport.h"

namespace storetest {

inline storeservice::StoreService* g_store = nullptr;

inline ::testing::Environment* StoreServicePeer()
{
    return new rktest::PeerEnvironment<storeservice::StoreService>(&g_store, [] {
        auto store = std::make_unique<storeservice::StoreService>();
        store->PointClientAt();
        return store;
    });
}

inline storeservice::StoreService& Store()
{
    return *g_store;
}

using StoreServiceTest = StoreTest;

}  // namespace storetest

#endif  // REELIUM_STORE_SERVICE_TEST_H
