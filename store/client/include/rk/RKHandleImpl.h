// The instance behind an RK_WS_Handle. RK_WS_release deletes it: its destructor closes and
// destroys the handle's response cache before the members go.
#ifndef RK_HANDLE_IMPL_H
#define RK_HANDLE_IMPL_H

#include "RK_WS.h"

struct RK_WS_HandleImpl {
};

#endif
