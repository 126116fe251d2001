// Tests of the store class against the loopback stand-in of the store's web service
// (platform/storeservice) instead of the bare scripted peer: one service for the program.
#ifndef REELIUM_STORE_SERVICE_TEST_H
#define REELIUM_STORE_SERVICE_TEST_H

#include "StoreService.h"
#include "StoreTestSupport.h"

namespace storetest {

inline storeservice::StoreService& Store()
{
    static storeservice::StoreService* store = [] {
        auto* s = new storeservice::StoreService;
        s->PointClientAt();
        return s;
    }();
    return *store;
}

class StoreServiceTest : public StoreTest {
protected:
    void PointClient() override { Store(); }
};

}  // namespace storetest

#endif  // REELIUM_STORE_SERVICE_TEST_H
