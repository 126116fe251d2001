// Pieces of the stand-in runtime shared between its source files.
#ifndef AE_RUNTIME_INTERNAL_H
#define AE_RUNTIME_INTERNAL_H

#include <string>

#include "Stagecraft.h"
#include "StandinSupport.h"

namespace rtstandin {

// Appends one line to the call log file named by STANDIN_CALL_LOG (if set).
using standinkit::CallLog;
void Violation(const std::string& what);

IAEKernel* StandinKernel();
ae::stagecraft::IStagecraft* StandinStagecraft();
void ResetStagecraft();
void TerminateWindow(ae::stagecraft::StageWindow* window);
// Plays the movie named by RTSTANDIN_MOVIE on window (launcher_movie.cpp); true when there is none.
bool PlayMovieFromEnvironment(ae::stagecraft::StageWindow* window);

ae::stagecraft::StageWindow* NewWindowImpl(int32_t width, int32_t height);
void FreeWindow(ae::stagecraft::StageWindow* window);
bool RecordEvent(ae::stagecraft::StageWindow* window, const char* eventClass, const char* value);
void RecordKey(ae::stagecraft::StageWindow* window, bool down, uint32_t key, bool repeat);
void RecordDebug(const std::string& text);
bool InterfaceMissing(const std::string& name);
void PlaneSize(uint32_t& width, uint32_t& height);

void* AllocateBlock(std::size_t size, AEMem_Selector selector);
void FreeBlock(void* p, AEMem_Selector selector);
IAEKernel::Mutex* NewMutex();
void DeleteMutex(IAEKernel::Mutex* mutex);

// Settings from the environment (process-level scripting).
using standinkit::EnvInt;
using standinkit::EnvListHas;
using standinkit::EnvString;
using standinkit::WaitForCallLogLine;

}  // namespace rtstandin

#endif  // AE_RUNTIME_INTERNAL_H
