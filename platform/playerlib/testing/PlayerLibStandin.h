// Test side of the stand-in player library. Every handler and instance function is recorded by
// its name ("Initialize", ..., "ConstructInstance", "DestructInstance"); a handler answers the
// integer scripted for its name, 0 when none is.
#ifndef PLAYER_LIB_STANDIN_H
#define PLAYER_LIB_STANDIN_H

#include "CallRecorder.h"

namespace playerlibstandin {

standinkit::CallRecorder& Recorder();

}  // namespace playerlibstandin

#endif  // PLAYER_LIB_STANDIN_H
