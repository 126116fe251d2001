// The launcher's console: the lines it logs go to the standard output, each one flushed, so that
// they keep their order with the runtime's debug output and survive an end at once.
#ifndef LAUNCHER_CONSOLE_H
#define LAUNCHER_CONSOLE_H

void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

#endif  // LAUNCHER_CONSOLE_H
