// Whole files as text, for tests, fuzz targets and benchmarks: read into a string, written from one.
#ifndef TESTKIT_FILE_TEXT_H
#define TESTKIT_FILE_TEXT_H

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace testkit {

// The bytes of the file at path, as they are; "" when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Makes the file at path hold text, as it is (a file there is replaced); false when it cannot be
// written.
inline bool WriteFile(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    return static_cast<bool>(out);
}

}  // namespace testkit

#endif  // TESTKIT_FILE_TEXT_H
