// The body of every RK_WS_* call runs inside RKGuard: no exception leaves a call of the C API. An
// allocation failure (std::bad_alloc), or any other exception, ends the call with
// RK_WS_ERR_GENERIC; a record the call tagged stays releasable.
#ifndef RK_GUARD_H
#define RK_GUARD_H

#include "RK_WS.h"

template <class Body> RK_WS_Status RKGuard(Body&& body) noexcept
{
    try {
        return body();
    } catch (...) {
        return RK_WS_ERR_GENERIC;
    }
}

#endif
