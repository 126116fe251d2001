// The live-game plug-in's log line.
#ifndef DIAMO_LOG_H
#define DIAMO_LOG_H

#include <cstddef>

// Longest text of one log line after the prefix; longer texts are cut.
constexpr std::size_t kDIAMOLogTextMax = 2037;

// Writes "[DIAMOEDK] " and the formatted text (printf conventions, cut at kDIAMOLogTextMax
// characters) to the standard output as it stands; no line end is added.
void DIAMOEDK_log(const char* format, ...) __attribute__((format(printf, 1, 2)));

#endif  // DIAMO_LOG_H
