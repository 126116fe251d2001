// Starting the build's own programs from tests. A cross build runs them through its emulator
// (FLASHAPPS_EMULATOR: the emulator's command words, separated by spaces), so that no binfmt_misc
// registration is needed; a native build starts them directly.
#ifndef STUBKIT_EMULATOR_H
#define STUBKIT_EMULATOR_H

#include <sstream>
#include <string>
#include <vector>

namespace stubkit {

// The command words that start program: the emulator's first, when the build has one.
inline std::vector<std::string> ProgramCommand(const std::string& program)
{
    std::vector<std::string> words;
#ifdef FLASHAPPS_EMULATOR
    std::istringstream emulator(FLASHAPPS_EMULATOR);
    for (std::string word; emulator >> word;)
        words.push_back(word);
#endif
    words.push_back(program);
    return words;
}

// The same words as the start of a shell command line (build paths need no quoting).
inline std::string ShellProgram(const std::string& program)
{
    std::string text;
    for (const std::string& word : ProgramCommand(program))
        text += (text.empty() ? "" : " ") + word;
    return text;
}

}  // namespace stubkit

#endif  // STUBKIT_EMULATOR_H
