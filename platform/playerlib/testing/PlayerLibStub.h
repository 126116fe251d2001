// Test side of the stand-in player library. Every handler and instance function is recorded by
// its name ("Initialize", ..., "ConstructInstance", "DestructInstance"); a handler answers the
// integer scripted for its name, 0 when none is.
#ifndef PLAYER_LIB_STUB_H
#define PLAYER_LIB_STUB_H

#include "CallRecorder.h"

namespace playerlibstub {

stubkit::CallRecorder& Recorder();

}  // namespace playerlibstub

#endif  // PLAYER_LIB_STUB_H
