// Windows builds: the allocator and lock calls of a module are counted by
// patching its import table. A plug-in DLL carries its own C++ runtime, so
// its operator new ends in the C runtime's malloc, which it imports; the
// locks it could take are kernel32 imports. Only the thread that armed the
// counters is counted.
#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstring>

#include "process_hooks.h"

namespace {

// Windows gives no running thread the id 0, so 0 means disarmed and matches no caller.
std::atomic<DWORD> armedThread{0};
// Not atomic: the hooks change it only on the armed thread, so arm and disarm belong on that same
// thread.
validation_hooks::Counts counts;

// Relaxed order is enough: the comparison can hold only on the thread that stored its own id, and
// a thread sees its own stores. Any other thread compares unequal and leaves the counts alone.
inline bool counting() { return armedThread.load(std::memory_order_relaxed) == GetCurrentThreadId(); }
inline void countAllocation()
{
    if (counting())
        ++counts.allocations;
}
inline void countLock()
{
    if (counting())
        ++counts.locks;
}

// The originals, filled in when the first import is patched.
void*(__cdecl* realMalloc)(std::size_t);
void*(__cdecl* realCalloc)(std::size_t, std::size_t);
void*(__cdecl* realRealloc)(void*, std::size_t);
void*(__cdecl* realAlignedMalloc)(std::size_t, std::size_t);
LPVOID(WINAPI* realHeapAlloc)(HANDLE, DWORD, SIZE_T);
LPVOID(WINAPI* realHeapReAlloc)(HANDLE, DWORD, LPVOID, SIZE_T);
void(WINAPI* realEnterCriticalSection)(LPCRITICAL_SECTION);
BOOL(WINAPI* realTryEnterCriticalSection)(LPCRITICAL_SECTION);
void(WINAPI* realAcquireSRWLockExclusive)(PSRWLOCK);
void(WINAPI* realAcquireSRWLockShared)(PSRWLOCK);
DWORD(WINAPI* realWaitForSingleObject)(HANDLE, DWORD);

// Each hook must keep the signature and calling convention of the function it stands in for:
// callers reach it through the import slot, and on 32-bit Windows a wrong convention unbalances
// the stack.
void* __cdecl hookMalloc(std::size_t n)
{
    countAllocation();
    return realMalloc(n);
}
void* __cdecl hookCalloc(std::size_t n, std::size_t size)
{
    countAllocation();
    return realCalloc(n, size);
}
// One count per call, whether the block grows, shrinks or p is null. Frees are not hooked.
void* __cdecl hookRealloc(void* p, std::size_t n)
{
    countAllocation();
    return realRealloc(p, n);
}
void* __cdecl hookAlignedMalloc(std::size_t n, std::size_t alignment)
{
    countAllocation();
    return realAlignedMalloc(n, alignment);
}
LPVOID WINAPI hookHeapAlloc(HANDLE heap, DWORD flags, SIZE_T n)
{
    countAllocation();
    return realHeapAlloc(heap, flags, n);
}
LPVOID WINAPI hookHeapReAlloc(HANDLE heap, DWORD flags, LPVOID p, SIZE_T n)
{
    countAllocation();
    return realHeapReAlloc(heap, flags, p, n);
}
void WINAPI hookEnterCriticalSection(LPCRITICAL_SECTION c)
{
    countLock();
    realEnterCriticalSection(c);
}
// Counted before the attempt, so a try that does not get the section counts too.
BOOL WINAPI hookTryEnterCriticalSection(LPCRITICAL_SECTION c)
{
    countLock();
    return realTryEnterCriticalSection(c);
}
void WINAPI hookAcquireSRWLockExclusive(PSRWLOCK l)
{
    countLock();
    realAcquireSRWLockExclusive(l);
}
void WINAPI hookAcquireSRWLockShared(PSRWLOCK l)
{
    countLock();
    realAcquireSRWLockShared(l);
}
// Counts as a lock whatever kind of handle h is, even with a timeout of 0.
DWORD WINAPI hookWaitForSingleObject(HANDLE h, DWORD ms)
{
    countLock();
    return realWaitForSingleObject(h, ms);
}

struct Hook {
    const char* name;
    void* hook;
    void** real;
};

// A further function needs a typed real pointer, a hook that counts and forwards, and a row here.
// Names are compared exactly, case included.
const Hook kHooks[] = {
    {"malloc", reinterpret_cast<void*>(&hookMalloc), reinterpret_cast<void**>(&realMalloc)},
    {"calloc", reinterpret_cast<void*>(&hookCalloc), reinterpret_cast<void**>(&realCalloc)},
    {"realloc", reinterpret_cast<void*>(&hookRealloc), reinterpret_cast<void**>(&realRealloc)},
    {"_aligned_malloc", reinterpret_cast<void*>(&hookAlignedMalloc), reinterpret_cast<void**>(&realAlignedMalloc)},
    {"HeapAlloc", reinterpret_cast<void*>(&hookHeapAlloc), reinterpret_cast<void**>(&realHeapAlloc)},
    {"HeapReAlloc", reinterpret_cast<void*>(&hookHeapReAlloc), reinterpret_cast<void**>(&realHeapReAlloc)},
    {"EnterCriticalSection", reinterpret_cast<void*>(&hookEnterCriticalSection),
     reinterpret_cast<void**>(&realEnterCriticalSection)},
    {"TryEnterCriticalSection", reinterpret_cast<void*>(&hookTryEnterCriticalSection),
     reinterpret_cast<void**>(&realTryEnterCriticalSection)},
    {"AcquireSRWLockExclusive", reinterpret_cast<void*>(&hookAcquireSRWLockExclusive),
     reinterpret_cast<void**>(&realAcquireSRWLockExclusive)},
    {"AcquireSRWLockShared", reinterpret_cast<void*>(&hookAcquireSRWLockShared),
     reinterpret_cast<void**>(&realAcquireSRWLockShared)},
    {"WaitForSingleObject", reinterpret_cast<void*>(&hookWaitForSingleObject),
     reinterpret_cast<void**>(&realWaitForSingleObject)},
};

// Points every import slot of the module that names a hooked function at
// the hook; answers how many slots were patched.
unsigned patchImports(HMODULE module)
{
    unsigned char* base = reinterpret_cast<unsigned char*>(module);
    const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const IMAGE_NT_HEADERS* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (dir.VirtualAddress == 0)
        return 0;
    unsigned patched = 0;
    for (const IMAGE_IMPORT_DESCRIPTOR* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress);
         d->Name != 0; ++d) {
        // Where OriginalFirstThunk is set, names still holds the imported names while the loader
        // has filled slots with function addresses. The two arrays run in parallel, so they must
        // advance together.
        const IMAGE_THUNK_DATA* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(
            base + (d->OriginalFirstThunk ? d->OriginalFirstThunk : d->FirstThunk));
        IMAGE_THUNK_DATA* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            // An import by ordinal carries no name to compare, so it stays unhooked.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            const IMAGE_IMPORT_BY_NAME* import =
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            for (const Hook& h : kHooks) {
                if (std::strcmp(reinterpret_cast<const char*>(import->Name), h.name) != 0)
                    continue;
                void** slot = reinterpret_cast<void**>(&slots->u1.Function);
                // Patched by an earlier call, as the host's slots are on a second watch. It is
                // left alone and not counted.
                if (*slot == h.hook)
                    break;
                DWORD old;
                // The page may be read-only once the module is loaded, so it is opened for the
                // write and its old protection put back afterwards.
                VirtualProtect(slot, sizeof(void*), PAGE_READWRITE, &old);
                // Saved before the slot changes, since a call through the hook needs it at once.
                // Only the first address found is kept, and the hook forwards to it for every
                // patched module.
                if (*h.real == nullptr)
                    *h.real = *slot;
                *slot = h.hook;
                VirtualProtect(slot, sizeof(void*), old, &old);
                ++patched;
                break;
            }
        }
    }
    return patched;
}

}  // namespace

namespace validation_hooks {

const bool available = true;

bool watch(void* module)
{
    // The host itself too, so the counters can be shown to work.
    patchImports(GetModuleHandleA(nullptr));
    // Tells whether this call patched a slot of the module itself; the host's slots do not enter
    // into the result.
    return patchImports(static_cast<HMODULE>(module)) > 0;
}

void arm()
{
    counts = Counts{};
    armedThread.store(GetCurrentThreadId());
}

Counts disarm()
{
    armedThread.store(0);
    return counts;
}

void lockProbe()
{
    static CRITICAL_SECTION section;
    static const bool ready = (InitializeCriticalSection(&section), true);
    (void)ready;
    // Goes through the host's import slot, so it is counted only after watch has patched the host.
    // Leaving the section is not hooked.
    EnterCriticalSection(&section);
    LeaveCriticalSection(&section);
}

}  // namespace validation_hooks
