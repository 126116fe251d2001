// Loading of the Flash runtime's kernel library, and what the program exports to the libraries
// in its process for reaching that kernel: IAEKernel::GetKernel and the allocation operators.
#include <dlfcn.h>

#include <cstdio>

#include "launcher.h"

using ae::stagecraft::IStagecraft;

namespace {

const char kKernelLibrary[] = "libIAEKernel.so";

// Touched by the main thread only, at start and at the end. The kernel pointer is also read by
// other threads (GetKernel), so it is atomic.
struct RuntimeLibrary {
    void* handle = nullptr;
    IAEModule_UnloadModuleFn unload = nullptr;
    int kernelUses = 0;
    IStagecraft* stagecraft = nullptr;
    int stagecraftUses = 0;
};
RuntimeLibrary g_library;
std::atomic<IAEKernel*> g_kernel{nullptr};

template <class Fn> Fn Entry(void* handle, const char* name)
{
    return reinterpret_cast<Fn>(dlsym(handle, name));
}

IAEKernel* LoadKernel(int argc, char** argv)
{
    if (g_kernel.load() != nullptr) {
        ++g_library.kernelUses;
        return g_kernel.load();
    }
    void* handle = dlopen(kKernelLibrary, RTLD_NOW | RTLD_GLOBAL);
    if (handle == nullptr) {
        std::fprintf(stderr, "Failed to load %s: %s\n", kKernelLibrary, dlerror());
        return nullptr;
    }
    auto load = Entry<IAEModule_LoadModuleFn>(handle, "IAEModule_IAEKernel_LoadModule");
    auto initialize = Entry<IAEModule_InitializeKernelFn>(handle, "IAEModule_IAEKernel_InitializeKernel");
    auto unload = Entry<IAEModule_UnloadModuleFn>(handle, "IAEModule_IAEKernel_UnloadModule");
    IAEKernel* kernel = (load && initialize && unload) ? load(unload) : nullptr;
    if (kernel == nullptr) {
        dlclose(handle);
        return nullptr;
    }
    g_library.handle = handle;
    g_library.unload = unload;
    g_kernel.store(kernel);  // the runtime may reach the host's allocator while it initialises
    initialize(argc, argv);
    g_library.kernelUses = 1;
    return kernel;
}

void ReleaseKernel()
{
    if (g_library.kernelUses == 0 || --g_library.kernelUses > 0)
        return;
    IAEKernel* kernel = g_kernel.exchange(nullptr);
    g_library.unload(kernel);
    dlclose(g_library.handle);
    g_library = RuntimeLibrary{};
}

IAEKernel* Kernel()
{
    return g_kernel.load();
}

}  // namespace

IStagecraft* InitializeStagecraftLibrary(int argc, char** argv)
{
    if (g_library.stagecraft != nullptr) {
        ++g_library.stagecraftUses;
        return g_library.stagecraft;
    }
    IAEKernel* kernel = LoadKernel(argc, argv);
    if (kernel == nullptr)
        return nullptr;
    auto* stagecraft = static_cast<IStagecraft*>(kernel->GetInterface("IStagecraft"));
    if (stagecraft == nullptr) {
        ReleaseKernel();
        return nullptr;
    }
    g_library.stagecraft = stagecraft;
    g_library.stagecraftUses = 1;
    return stagecraft;
}

void UninitializeStagecraftLibrary()
{
    if (g_library.stagecraft == nullptr || --g_library.stagecraftUses > 0)
        return;
    Kernel()->ReleaseInterface(g_library.stagecraft);
    g_library.stagecraft = nullptr;
    ReleaseKernel();
}

IAEKernel* IAEKernel::GetKernel()
{
    return Kernel();
}

// The runtime's allocator, for the libraries in the process; null without a kernel.
namespace {

void* AllocateBlock(std::size_t size, AEMem_Selector selector, const char* file, int line)
{
    IAEKernel* kernel = Kernel();
    return kernel != nullptr ? kernel->Allocate(size, selector, file, line) : nullptr;
}

void FreeBlock(void* p, AEMem_Selector selector)
{
    IAEKernel* kernel = Kernel();
    if (kernel != nullptr && p != nullptr)
        kernel->Free(p, selector);
}

}  // namespace

void* operator new(std::size_t size, AEMem_Selector selector, const char* file, int line) noexcept
{
    return AllocateBlock(size, selector, file, line);
}
void* operator new[](std::size_t size, AEMem_Selector selector, const char* file, int line) noexcept
{
    return AllocateBlock(size, selector, file, line);
}
void operator delete(void* p, AEMem_Selector selector, const char*, int) noexcept
{
    FreeBlock(p, selector);
}
void operator delete[](void* p, AEMem_Selector selector, const char*, int) noexcept
{
    FreeBlock(p, selector);
}
