// Starting the build's own programs from tests. A cross build runs them through its emulator
// (FLASHAPPS_EMULATOR: the emulator's command words, separated by spaces), so that no binfmt_misc
// registration is needed; a native build starts them directly. Also the environment and the
// argument arrays of such a child.
#ifndef STANDINKIT_EMULATOR_H
#define STANDINKIT_EMULATOR_H

#include <unistd.h>

#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace standinkit {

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

// The environment of a child: this process's own entries, less those that begin with one of
// dropped (a name prefix such as "RTSTANDIN_", or "NAME=" for one name) and those env sets, then env.
inline std::vector<std::string> ChildEnvironment(
    const std::map<std::string, std::string>& env, std::initializer_list<const char*> dropped)
{
    std::vector<std::string> text;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry = *e;
        bool drop = env.count(entry.substr(0, entry.find('='))) != 0;
        for (const char* prefix : dropped)
            drop = drop || entry.rfind(prefix, 0) == 0;
        if (!drop)
            text.push_back(entry);
    }
    for (const auto& e : env)
        text.push_back(e.first + "=" + e.second);
    return text;
}

// The texts as execve takes them: pointers into texts (which must outlive them), then null.
inline std::vector<char*> ExecArray(std::vector<std::string>& texts)
{
    std::vector<char*> array;
    for (std::string& t : texts)
        array.push_back(&t[0]);
    array.push_back(nullptr);
    return array;
}

}  // namespace standinkit

#endif  // STANDINKIT_EMULATOR_H
