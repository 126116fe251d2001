// Start-up shared by the fuzz targets, and the report of the places they reach.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "FuzzSupport.h"

namespace {

std::vector<const fuzzsupport::Reach*>& Places()
{
    static std::vector<const fuzzsupport::Reach*> places;
    return places;
}

// At the end of the run: every place's count; under the guard, a place never reached ends the run
// with a failure.
void ReportReach()
{
    bool missed = Places().empty();
    if (missed)
        std::fprintf(stderr, "reach: the target names no place it is meant to reach\n");
    for (const fuzzsupport::Reach* place : Places()) {
        std::fprintf(stderr, "reach: %s: %lu\n", place->What(), place->Hits());
        missed = missed || place->Hits() == 0;
    }
    if (missed && std::getenv("FUZZ_REACH_GUARD") != nullptr) {
        std::fprintf(stderr, "reach guard: the target no longer reaches what it is named for\n");
        std::fflush(stderr);
        std::_Exit(1);
    }
}

}  // namespace

fuzzsupport::Reach::Reach(const char* what) : m_What(what)
{
    Places().push_back(this);
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (std::freopen("/dev/null", "w", stdout) == nullptr)
        std::abort();
    fuzzsupport::Forget();
    if (std::atexit(ReportReach) != 0)
        std::abort();
    return 0;
}
