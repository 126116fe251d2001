// Where the driver's messages go: DirectFB's debug domains and error messages in the module, a
// recording sink in tests.
#ifndef ZUVEX_REPORT_H
#define ZUVEX_REPORT_H

namespace zuvex {

// The debug domains "ZUVEX/Driver", "ZUVEX/BLT", "ZUVEX/Layer" and "ZUVEX/Screen".
enum class Domain { Driver, Blt, Layer, Screen };

class Report {
public:
    virtual ~Report() = default;

    virtual bool DebugOn(Domain domain) const = 0;
    virtual void Debug(Domain domain, const char* line) = 0;
    // An error message; the host leaves it out when its configuration quiets error messages.
    virtual void Error(const char* message) = 0;

    // Formatted forms; a debug line is only formatted while its domain is on.
    void DebugF(Domain domain, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void ErrorF(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

// The file name of a source path, for the "[file:line-function]" prefix of the messages.
constexpr const char* BaseName(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p != '\0'; ++p)
        if (*p == '/')
            name = p + 1;
    return name;
}

}  // namespace zuvex

// The arguments of a "[%s:%d-%s]" prefix.
#define ZUVEX_WHERE ::zuvex::BaseName(__FILE__), __LINE__, __func__

#endif  // ZUVEX_REPORT_H
