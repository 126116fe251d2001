// Test side of the driver's core: a report that keeps what the driver wrote, and a rendering state
// that counts what the engine reads of it.
#ifndef ZUVEX_CORE_TESTING_H
#define ZUVEX_CORE_TESTING_H

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "Engine.h"
#include "Report.h"
#include "TarvikStandin.h"

namespace zuvextest {

// Keeps what the driver reports instead of printing it. DebugOn answers true for every domain, so
// every debug line the code would emit is stored, in order, together with its domain.
class RecordingReport : public zuvex::Report {
public:
    bool DebugOn(zuvex::Domain) const override { return true; }
    void Debug(zuvex::Domain domain, const char* line) override { debug.push_back({domain, line}); }
    void Error(const char* message) override { errors.push_back(message); }

    // How many debug lines (or error messages) contain `text`.
    size_t DebugCount(const std::string& text) const
    {
        // Counts by substring, so a test can match a fragment such as a bracketed file name
        // without the position that follows it.
        return static_cast<size_t>(std::count_if(
            debug.begin(), debug.end(), [&](const auto& d) { return d.second.find(text) != std::string::npos; }));
    }
    size_t ErrorCount(const std::string& text) const
    {
        return static_cast<size_t>(std::count_if(
            errors.begin(), errors.end(), [&](const std::string& e) { return e.find(text) != std::string::npos; }));
    }

    // Public so a test can inspect entries directly, for example which domain the last line went
    // to.
    std::vector<std::pair<zuvex::Domain, std::string>> debug;
    std::vector<std::string> errors;
};

// A rendering state with public values; `reads` counts the values the engine read.
class FakeState : public zuvex::StateSource {
public:
    uint32_t drawingFlags = 0;
    uint32_t blittingFlags = 0;
    zuvex::Clip clip{0, 0, 100, 100};
    zuvex::Colour colour{0xFF, 0x10, 0x20, 0x30};
    uint32_t srcBlend = DSBF_SRCALPHA;
    uint32_t dstBlend = DSBF_INVSRCALPHA;
    uint32_t srcKey = 0x1234;
    uint32_t dstKey = 0x5678;
    zuvex::SurfaceInput destination{0x1000, 400, 100, 100, DSPF_ARGB, nullptr, 0, false};
    zuvex::SurfaceInput source{0x20000, 128, 32, 32, DSPF_ARGB, nullptr, 0, false};
    zuvex::CachedMask mask{0x30000, 0, 3, 4, 0x5};
    // Keyed by the name passed to Read; a value never read has no entry, so count() tells read
    // from unread. Mutable because the getters it counts are const overrides.
    mutable std::map<std::string, int> reads;
    mutable std::vector<bool> palettesSent;  // true for the destination

    uint32_t DrawingFlags() const override { return Read("drawingFlags", drawingFlags); }
    uint32_t BlittingFlags() const override { return Read("blittingFlags", blittingFlags); }
    zuvex::Clip ClipRect() const override { return Read("clip", clip); }
    zuvex::Colour Color() const override { return Read("colour", colour); }
    uint32_t SrcBlend() const override { return Read("srcBlend", srcBlend); }
    uint32_t DstBlend() const override { return Read("dstBlend", dstBlend); }
    // The only getter not counted; it always answers 0.
    uint32_t StateWord() const override { return 0; }
    uint32_t SrcKey() const override { return Read("srcKey", srcKey); }
    uint32_t DstKey() const override { return Read("dstKey", dstKey); }
    zuvex::SurfaceInput Destination() const override { return Read("destination", destination); }
    zuvex::SurfaceInput Source() const override { return Read("source", source); }
    zuvex::CachedMask Mask() const override { return Read("mask", mask); }
    // Records each palette upload the engine announces, in order, with true when it went to the
    // destination.
    void PaletteSent(bool toDestination) const override { palettesSent.push_back(toDestination); }

private:
    // Each counted getter passes through here: it bumps that name's count and returns the field's
    // current value, so a test can change a public field between calls and see whether the engine
    // read it again.
    template <class T> T Read(const char* name, const T& value) const
    {
        ++reads[name];
        return value;
    }
};

// The host's SMF_ALL in DirectFB 1.7; the platform's DirectFB 1.2 has 0x33fff.
constexpr uint32_t kAll17 = 0x3F3FFFFF;
constexpr uint32_t kAll12 = 0x33FFF;

// Filters tarvikstandin's recorded calls to those with exactly this name, keeping their order; the
// result is empty when there were none.
inline std::vector<tarvikstandin::Call> CallsNamed(const std::string& name)
{
    std::vector<tarvikstandin::Call> calls;
    for (const tarvikstandin::Call& c : tarvikstandin::Calls())
        if (c.name == name)
            calls.push_back(c);
    return calls;
}

}  // namespace zuvextest

#endif  // ZUVEX_CORE_TESTING_H
