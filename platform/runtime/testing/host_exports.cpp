// What a host program exports to the libraries in its process, for test programs that run the
// stand-in runtime in-process: the kernel accessor and the runtime's allocation operators.
#include "RuntimeStandin.h"

IAEKernel* IAEKernel::GetKernel()
{
    return rtstandin::Runtime::Get().Kernel();
}

void* operator new(std::size_t size, AEMem_Selector selector, const char* file, int line) noexcept
{
    return IAEKernel::GetKernel()->Allocate(size, selector, file, line);
}
void* operator new[](std::size_t size, AEMem_Selector selector, const char* file, int line) noexcept
{
    return IAEKernel::GetKernel()->Allocate(size, selector, file, line);
}
void operator delete(void* p, AEMem_Selector selector, const char*, int) noexcept
{
    IAEKernel::GetKernel()->Free(p, selector);
}
void operator delete[](void* p, AEMem_Selector selector, const char*, int) noexcept
{
    IAEKernel::GetKernel()->Free(p, selector);
}
