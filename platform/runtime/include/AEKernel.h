// Flash runtime kernel interface: errors, allocator, mutexes, strings and arrays.
//
// Code that runs inside a host process (plug-ins, extension libraries) links against nothing of
// the runtime but IAEKernel::GetKernel and the four allocation operators below; the host program
// defines and exports them. AEArray and AEString are header-only and allocate through those
// operators, so they work on any thread.
#ifndef AE_KERNEL_H
#define AE_KERNEL_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

enum AEError {
    AEError_OK = 0,
    AEError_NoMemory = 1,
    AEError_Timeout = 2,
    AEError_Generic = 3,
    AEError_NotFound = 4,
    AEError_Usage = 5,
    AEError_InvalidParameters = 6,
};

enum AEMem_Selector {
    AEMem_Selector_AE_NEW_DELETE = 0,
    AEMem_Selector_AE_VECTOR_NEW_DELETE = 1,
    AEMem_Selector_AE_MALLOC_FREE = 2,
};

// The runtime's allocation operators: the selector says which family a block belongs to and
// must be given again when the block is freed; file and line name the caller (may be null/0).
// They return null when memory (or the kernel) is missing.
void* operator new(std::size_t size, AEMem_Selector selector, const char* file, int line) noexcept;
void* operator new[](std::size_t size, AEMem_Selector selector, const char* file, int line) noexcept;
void operator delete(void* p, AEMem_Selector selector, const char* file, int line) noexcept;
void operator delete[](void* p, AEMem_Selector selector, const char* file, int line) noexcept;

#define AE_NEW new (AEMem_Selector_AE_NEW_DELETE, __FILE__, __LINE__)
#define AE_MALLOC(size) operator new((size), AEMem_Selector_AE_MALLOC_FREE, __FILE__, __LINE__)
#define AE_FREE(p) operator delete((p), AEMem_Selector_AE_MALLOC_FREE, __FILE__, __LINE__)

// Destroys an object made with AE_NEW and gives its memory back.
template <class T> inline void AETypes_ScalarDelete(T* p)
{
    if (p == nullptr)
        return;
    p->~T();
    operator delete(static_cast<void*>(p), AEMem_Selector_AE_NEW_DELETE, nullptr, 0);
}

class IAEKernel {
public:
    class Mutex {
    public:
        virtual void Lock() = 0;
        virtual void Unlock() = 0;

    protected:
        virtual ~Mutex() {}
    };

    // The host's initialised kernel (null before the runtime is loaded); any thread.
    static IAEKernel* GetKernel();

    // Interfaces by name: "IStagecraft" (ae::stagecraft::IStagecraft),
    // "IGraphicsDriver" (ae::stagecraft::IGraphicsDriver). Null when there is none.
    virtual void* GetInterface(const char* name) = 0;
    virtual void ReleaseInterface(void* iface) = 0;

    virtual Mutex* CreateMutex() = 0;
    virtual void DestroyMutex(Mutex* mutex) = 0;

    virtual void* Allocate(std::size_t size, AEMem_Selector selector, const char* file, int line) = 0;
    virtual void Free(void* p, AEMem_Selector selector) = 0;
    virtual void* MemSet(void* dst, int value, std::size_t size) = 0;
    virtual void* MemCopy(void* dst, const void* src, std::size_t size) = 0;
    virtual std::size_t StrLen(const char* s) = 0;

    virtual void DebugPrintf(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;

    // The command line the kernel was initialised with.
    virtual int GetArgc() = 0;
    virtual char** GetArgv() = 0;

protected:
    virtual ~IAEKernel() {}
};

// Entry points of the kernel library "libIAEKernel.so" (looked up by name).
extern "C" {
typedef void (*IAEModule_UnloadModuleFn)(IAEKernel* kernel);
typedef IAEKernel* (*IAEModule_LoadModuleFn)(IAEModule_UnloadModuleFn unload);
typedef void (*IAEModule_InitializeKernelFn)(int argc, char** argv);
}

// A growable array of T whose storage comes from the runtime allocator.
template <class T> class AEArray {
public:
    enum Flags : uint32_t {
        kGrowable = 1,    // Append beyond the capacity reallocates
        kMemoryMove = 2,  // elements may be moved bytewise (a hint; moving is always safe here)
    };

    explicit AEArray(uint32_t capacity = 8, uint32_t flags = kGrowable) : m_capacity(0), m_flags(flags)
    {
        Reserve(capacity);
    }
    AEArray(const AEArray& other) : m_capacity(0), m_flags(other.m_flags)
    {
        Reserve(other.m_size);
        for (uint32_t i = 0; i < other.m_size; ++i)
            Append(other.m_data[i]);
    }
    AEArray& operator=(const AEArray& other)
    {
        if (this != &other) {
            Clear();
            for (uint32_t i = 0; i < other.m_size; ++i)
                Append(other.m_data[i]);
        }
        return *this;
    }
    ~AEArray()
    {
        Clear();
        if (m_data != nullptr)
            AE_FREE(m_data);
    }

    uint32_t GetSize() const { return m_size; }
    uint32_t GetCapacity() const { return m_capacity; }
    bool IsEmpty() const { return m_size == 0; }
    T& operator[](uint32_t i) { return m_data[i]; }
    const T& operator[](uint32_t i) const { return m_data[i]; }
    T* GetData() { return m_data; }

    bool Append(const T& value) { return Insert(m_size, value); }

    // Inserts before index (index == size appends). False when full and not growable, or out of memory.
    bool Insert(uint32_t index, const T& value)
    {
        if (index > m_size)
            return false;
        if (m_size == m_capacity) {
            if ((m_flags & kGrowable) == 0 && m_capacity != 0)
                return false;
            if (!Reserve(m_capacity == 0 ? 8 : m_capacity * 2))
                return false;
        }
        new (static_cast<void*>(m_data + m_size)) T(value);
        for (uint32_t i = m_size; i > index; --i)
            std::swap(m_data[i], m_data[i - 1]);
        ++m_size;
        return true;
    }

    void Remove(uint32_t index)
    {
        if (index >= m_size)
            return;
        for (uint32_t i = index; i + 1 < m_size; ++i)
            std::swap(m_data[i], m_data[i + 1]);
        m_data[--m_size].~T();
    }

    void Clear()
    {
        while (m_size > 0)
            m_data[--m_size].~T();
    }

private:
    bool Reserve(uint32_t capacity)
    {
        if (capacity <= m_capacity)
            return true;
        T* fresh = static_cast<T*>(AE_MALLOC(sizeof(T) * capacity));
        if (fresh == nullptr)
            return false;
        for (uint32_t i = 0; i < m_size; ++i) {
            new (static_cast<void*>(fresh + i)) T(std::move(m_data[i]));
            m_data[i].~T();
        }
        if (m_data != nullptr)
            AE_FREE(m_data);
        m_data = fresh;
        m_capacity = capacity;
        return true;
    }

    T* m_data = nullptr;
    uint32_t m_size = 0;
    uint32_t m_capacity;
    uint32_t m_flags;
};

// A NUL-terminated string whose storage comes from the runtime allocator. Never null: an empty
// string (or one whose allocation failed) reads as "".
class AEString {
public:
    AEString() {}
    AEString(const char* s) { Assign(s, s ? std::strlen(s) : 0); }  // NOLINT: implicit by design
    AEString(const char* s, std::size_t length) { Assign(s, length); }
    AEString(const AEString& other) { Assign(other.m_data, other.m_length); }
    AEString(AEString&& other) noexcept : m_data(other.m_data), m_length(other.m_length)
    {
        other.m_data = nullptr;
        other.m_length = 0;
    }
    AEString& operator=(const AEString& other)
    {
        if (this != &other)
            Assign(other.m_data, other.m_length);
        return *this;
    }
    AEString& operator=(AEString&& other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_length, other.m_length);
        return *this;
    }
    AEString& operator=(const char* s)
    {
        AEString copy(s);
        return *this = std::move(copy);
    }
    ~AEString()
    {
        if (m_data != nullptr)
            AE_FREE(m_data);
    }

    const char* CString() const { return m_data != nullptr ? m_data : ""; }
    std::size_t GetLength() const { return m_length; }
    bool IsEmpty() const { return m_length == 0; }

    bool operator==(const char* s) const { return std::strcmp(CString(), s ? s : "") == 0; }
    bool operator==(const AEString& other) const { return *this == other.CString(); }
    bool operator!=(const char* s) const { return !(*this == s); }
    bool operator!=(const AEString& other) const { return !(*this == other); }

private:
    void Assign(const char* s, std::size_t length)
    {
        char* fresh = nullptr;
        if (s != nullptr && length > 0) {
            fresh = static_cast<char*>(AE_MALLOC(length + 1));
            if (fresh != nullptr) {
                std::memcpy(fresh, s, length);
                fresh[length] = '\0';
            }
        }
        if (m_data != nullptr)
            AE_FREE(m_data);
        m_data = fresh;
        m_length = fresh != nullptr ? length : 0;
    }

    char* m_data = nullptr;
    std::size_t m_length = 0;
};

#endif  // AE_KERNEL_H
