// A scripted movie for the stand-in runtime: the calls an ActionScript movie makes on extension
// objects, one per line, and a printed account of what the movie receives (return values,
// callback calls, events and keys). Demos and tests use it to run a plug-in or an extension
// library the way a movie does.
//
// Script lines (blank lines and lines starting with '#' are skipped):
//   new VAR CLASS [ARGS]    constructs an instance of a class registered on the window
//   callback VAR            a callback object; every method called on it is printed
//   object VAR VALUE        keeps an ActionScript value that is an object (e.g. {a: 1} or [1, 2])
//   call VAR METHOD [ARGS]  calls a method and prints the value it answers
//   wait VAR [MS]           runs the runtime (OnUpdate polling) until callback VAR receives its
//                           next call; fails after MS milliseconds (default 10000)
//   wait-event [MS]         runs the runtime until the next event is dispatched (same time-out)
//   pump MS                 runs the runtime for MS milliseconds
//   kill VAR                the object dies (DestructInstance)
//   echo TEXT               prints TEXT
// ARGS is a comma-separated list of values: 12, -3, 2.5, "text" (with \" and \\), true, false,
// null, undefined, {name: value, ...}, [value, ...], and $VAR for an object kept under VAR.
//
// Output: each script line after "> ", then "  = VALUE" for an answer, "  < VAR.METHOD(ARGS)" for a
// callback call, "  event CLASS VALUE" and "  key down|up 0x..." for what the window received.
// Values are written as Runtime::Describe writes them. The movie runs on the runtime thread.
#ifndef AE_RUNTIME_MOVIE_H
#define AE_RUNTIME_MOVIE_H

#include <cstdio>
#include <functional>
#include <istream>
#include <map>
#include <string>
#include <vector>

#include "RuntimeStandin.h"

namespace rtstandin {

class Movie {
public:
    // rest: the text after the command word. A command prints its own account and returns false
    // when the movie cannot go on.
    using Command = std::function<bool(Movie& movie, const std::string& rest)>;

    Movie(StageWindow* window, std::FILE* out);

    // Adds or replaces a command.
    void AddCommand(const std::string& name, Command command);

    // Runs the script line by line; stops at the first line that fails (false).
    bool Run(std::istream& script);
    bool RunLine(const std::string& line);

    // Parses ARGS; false with a reason on a syntax error or an unknown $VAR.
    bool ParseValues(const std::string& text, std::vector<ASValue*>& values, std::string& error);

    ASObject* Var(const std::string& name) const;  // null when unknown
    void SetVar(const std::string& name, ASObject* object);
    StageWindow* Window() const { return window_; }
    std::FILE* Output() const { return out_; }

    // Prints one line (a newline is added) and flushes.
    void Print(const std::string& line);
    // Prints the events and keys the window received since the last call.
    void PrintReceived();

private:
    bool Wait(const std::function<bool()>& done, const std::string& rest, const char* what);

    StageWindow* window_;
    std::FILE* out_;
    std::map<std::string, Command> commands_;
    std::map<std::string, ASObject*> vars_;
    size_t eventsSeen_ = 0;
    size_t keysSeen_ = 0;
};

}  // namespace rtstandin

#endif  // AE_RUNTIME_MOVIE_H
