// The GPU driver interface, bound by name from the GPU RPC library at run time. Each part of the
// driver (driver, drawing engine, layers, screen) keeps a table of its own and binds it on first
// need; the library is never closed.
//
// DirectFB reaches the parts from several threads. A table is published whole: until every name
// has been looked up nothing of it is seen, and a thread that needs the table while another binds
// it waits for that binding and then sees all of it.
#ifndef ZUVEX_GPU_BINDING_H
#define ZUVEX_GPU_BINDING_H

#include <array>
#include <atomic>
#include <cstring>
#include <mutex>

#include "ddi_gpu.h"

namespace zuvex {

class GpuBinding {
public:
    // The table, in the order of kNames.
    enum Entry {
        OpenDDI,
        CloseDDI,
        Initialize,
        GetDeviceCapability,
        InitSurfacePool,
        InitLayer,
        Finalize,
        GetLayerRegionInfo,
        SetLayerRegion,
        FlipLayerRegion,
        UpdateLayerRegion,
        IndicateLayerUpdate,
        AllocSurface,
        SetSurfacePalette,
        DeallocSurface,
        Blit,
        StretchBlit,
        FillRectangle,
        DrawRectangle,
        DrawLine,
        SyncGraphic,
        TrapezoidBlit,
        DecodeImage,
        kEntryCount
    };

    static constexpr const char* kLibrary = "libtarvik.so.1";
    static const std::array<const char*, kEntryCount> kNames;

    GpuBinding() = default;
    GpuBinding(const GpuBinding&) = delete;
    GpuBinding& operator=(const GpuBinding&) = delete;

    // Opens the library and looks every name up, under the dynamic-loader mutex, then publishes
    // the table; a missing name leaves its entry null. Without the library nothing is published
    // and the next need tries again. Once published, the table stays as it is: the library is
    // never closed, so binding again would find the same entries.
    void Bind();

    // True once the table holds anything (its DDI_GPU_Initialize entry is there).
    bool Bound() const { return Has(Initialize); }
    bool Has(Entry entry) const { return Published(entry) != nullptr; }

    // Binds when `need` is missing and the table is still empty; true when `need` is there then.
    bool Ensure(Entry need);

    // The entry as the function it is (null when missing).
    template <Entry E> auto Fn() const;

private:
    // The published entry (null before publication).
    void* Published(Entry entry) const
    {
        return published_.load(std::memory_order_acquire) ? entries_[entry] : nullptr;
    }

    std::mutex binding_;                        // one binding at a time; a thread that needs the table meanwhile waits
    std::array<void*, kEntryCount> entries_{};  // written before publication, read-only after
    std::atomic<bool> published_{false};        // set (release) once entries_ is complete
};

template <GpuBinding::Entry> struct GpuFunction;
#define ZUVEX_GPU_FUNCTION(entry, function)                                                                            \
    template <> struct GpuFunction<GpuBinding::entry> {                                                                \
        using Type = decltype(&function);                                                                              \
    }
ZUVEX_GPU_FUNCTION(CloseDDI, RPC_CloseDDI_GPU);
ZUVEX_GPU_FUNCTION(Initialize, DDI_GPU_Initialize);
ZUVEX_GPU_FUNCTION(GetDeviceCapability, DDI_GPU_GetDeviceCapability);
ZUVEX_GPU_FUNCTION(GetLayerRegionInfo, DDI_GPU_GetLayerRegionInfo);
ZUVEX_GPU_FUNCTION(SetLayerRegion, DDI_GPU_SetLayerRegion);
ZUVEX_GPU_FUNCTION(FlipLayerRegion, DDI_GPU_FlipLayerRegion);
ZUVEX_GPU_FUNCTION(IndicateLayerUpdate, DDI_GPU_IndicateLayerUpdate);
ZUVEX_GPU_FUNCTION(SetSurfacePalette, DDI_GPU_SetSurfacePalette);
ZUVEX_GPU_FUNCTION(Blit, DDI_GPU_Blit);
ZUVEX_GPU_FUNCTION(StretchBlit, DDI_GPU_StretchBlit);
ZUVEX_GPU_FUNCTION(FillRectangle, DDI_GPU_FillRectangle);
ZUVEX_GPU_FUNCTION(SyncGraphic, DDI_GPU_SyncGraphic);
#undef ZUVEX_GPU_FUNCTION

template <GpuBinding::Entry E> auto GpuBinding::Fn() const
{
    using Type = typename GpuFunction<E>::Type;
    void* address = Published(E);
    Type function = nullptr;
    static_assert(sizeof function == sizeof address, "function and object pointers differ in size");
    std::memcpy(&function, &address, sizeof function);
    return function;
}

// The binding tables of the driver, the drawing engine, the layers and the screen, module-wide.
GpuBinding& DriverGpu();
GpuBinding& EngineGpu();
GpuBinding& LayerGpu();
GpuBinding& ScreenGpu();

}  // namespace zuvex

#endif  // ZUVEX_GPU_BINDING_H
