// Loading of the Flash runtime's kernel library, the runtime as the add-on manager's callbacks
// use it, and what the program exports to the libraries in its process for reaching that kernel:
// IAEKernel::GetKernel and the allocation operators.
#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "launcher.h"

using ae::stagecraft::IGraphicsDriver;
using ae::stagecraft::IStagecraft;
using ae::stagecraft::Plane;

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

// ---- The runtime for the callbacks ----

namespace {

std::atomic<int> g_runtimeUses{0};
std::atomic<bool> g_closedToCallbacks{false};
std::atomic<int> g_programArgc{0};
std::atomic<char**> g_programArgv{nullptr};

}  // namespace

void SetProgramCommandLine(int argc, char** argv)
{
    g_programArgc.store(argc);
    g_programArgv.store(argv);
}

RuntimeUse::RuntimeUse()
{
    // Counted before the closed flag is read: the main thread sets the flag before it reads the
    // count, so either it waits for this use or this use sees the runtime closed.
    g_runtimeUses.fetch_add(1);
    m_kernel = g_closedToCallbacks.load() ? nullptr : g_kernel.load();
    m_stagecraft = nullptr;
    m_argc = g_programArgc.load();
    m_argv = g_programArgv.load();
    if (m_kernel != nullptr) {
        m_stagecraft = static_cast<IStagecraft*>(m_kernel->GetInterface("IStagecraft"));
        m_argc = m_kernel->GetArgc();
        m_argv = m_kernel->GetArgv();
    }
}

RuntimeUse::~RuntimeUse()
{
    g_runtimeUses.fetch_sub(1);
}

const char* RuntimeUse::Option(int index) const
{
    return index < m_argc && m_argv != nullptr ? m_argv[index] : nullptr;
}

bool RuntimeUse::OptionIs(int index, const char* text) const
{
    const char* option = Option(index);
    return option != nullptr && std::strcmp(option, text) == 0;
}

bool RuntimeUse::OptionBegins(int index, const char* prefix) const
{
    const char* option = Option(index);
    return option != nullptr && std::strncmp(option, prefix, std::strlen(prefix)) == 0;
}

Plane* DirectFBPlane(IAEKernel* kernel)
{
    auto* driver = kernel != nullptr ? static_cast<IGraphicsDriver*>(kernel->GetInterface("IGraphicsDriver")) : nullptr;
    return driver != nullptr ? driver->GetPlane("DirectFBPlane") : nullptr;
}

void CloseRuntimeToCallbacks()
{
    g_closedToCallbacks.store(true);
    while (g_runtimeUses.load() != 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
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
