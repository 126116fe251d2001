/*
 * Binds the GPU library's entries by name into a table and publishes the table once, for threads
 * that read it without the lock. Bind opens the library and looks up each name under the shared
 * dynamic-loader mutex, then sets the published flag, and Ensure binds on demand. Four
 * function-local statics give each part of the driver a table of its own.
 */
#include "GpuBinding.h"

#include <dlfcn.h>

#include "dlfcn_mutex.h"

namespace zuvex {

const std::array<const char*, GpuBinding::kEntryCount> GpuBinding::kNames = {
    "RPC_OpenDDI_GPU",
    "RPC_CloseDDI_GPU",
    "DDI_GPU_Initialize",
    "DDI_GPU_GetDeviceCapability",
    "DDI_GPU_InitSurfacePool",
    "DDI_GPU_InitLayer",
    "DDI_GPU_Finalize",
    "DDI_GPU_GetLayerRegionInfo",
    "DDI_GPU_SetLayerRegion",
    "DDI_GPU_FlipLayerRegion",
    "DDI_GPU_UpdateLayerRegion",
    "DDI_GPU_IndicateLayerUpdate",
    "DDI_GPU_AllocSurface",
    "DDI_GPU_SetSurfacePalette",
    "DDI_GPU_DeallocSurface",
    "DDI_GPU_Blit",
    "DDI_GPU_StretchBlit",
    "DDI_GPU_FillRectangle",
    "DDI_GPU_DrawRectangle",
    "DDI_GPU_DrawLine",
    "DDI_GPU_SyncGraphic",
    "DDI_GPU_TrapezoidBlit",
    "DDI_GPU_DecodeImage",
};

namespace {

class DlfcnLock {
public:
    DlfcnLock() { pthread_mutex_lock(&g_dlfcn_mutex); }
    ~DlfcnLock() { pthread_mutex_unlock(&g_dlfcn_mutex); }
    DlfcnLock(const DlfcnLock&) = delete;
    DlfcnLock& operator=(const DlfcnLock&) = delete;
};

}  // namespace

void GpuBinding::Bind()
{
    std::lock_guard<std::mutex> binding(binding_);
    // The store below happens under binding_, so a thread that waited here sees it even with a
    // relaxed load, and does not bind again.
    if (published_.load(std::memory_order_relaxed))
        return;
    void* library = nullptr;
    {
        DlfcnLock lock;
        library = dlopen(kLibrary, RTLD_NOW);
    }
    if (library == nullptr)
        return;
    {
        DlfcnLock lock;
        for (size_t i = 0; i < kNames.size(); ++i)
            entries_[i] = dlsym(library, kNames[i]);
    }
    // The release store pairs with the acquire load in Published, so a reader that sees the flag
    // also sees every entries_ write above.
    published_.store(true, std::memory_order_release);
}

bool GpuBinding::Ensure(Entry need)
{
    // Not published yet: bind, or wait for the thread that is binding and see what it published.
    if (!Has(need) && !Bound())
        Bind();
    return Has(need);
}

GpuBinding& DriverGpu()
{
    static GpuBinding table;
    return table;
}

GpuBinding& EngineGpu()
{
    static GpuBinding table;
    return table;
}

GpuBinding& LayerGpu()
{
    static GpuBinding table;
    return table;
}

GpuBinding& ScreenGpu()
{
    static GpuBinding table;
    return table;
}

}  // namespace zuvex
