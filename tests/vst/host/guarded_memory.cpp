/*
 * Maps whole pages, makes the last one inaccessible and places the buffer so that it ends where
 * that page begins.
 */
#include "guarded_memory.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace vst_host {

namespace {

std::size_t pageSize()
{
#if defined(_WIN32)
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
#else
    return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
#endif
}

}  // namespace

PageEndBuffer::PageEndBuffer(std::size_t size) : size_(size)
{
    const std::size_t page = pageSize();
    // Rounds up and adds a spare page. With 4096-byte pages, size 10 gives 2 data pages, 12288
    // bytes mapped with the guard, and data_ at offset 8182.
    const std::size_t dataPages = (size + page - 1) / page + 1;
    mapped_ = (dataPages + 1) * page;
#if defined(_WIN32)
    base_ = VirtualAlloc(nullptr, mapped_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!base_)
        return;
    DWORD old;
    // On failure data_ stays null, but base_ is already set, so the destructor still releases the
    // mapping.
    if (!VirtualProtect(static_cast<char*>(base_) + dataPages * page, page, PAGE_NOACCESS, &old))
        return;
#else
    void* p = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return;
    base_ = p;
    if (mprotect(static_cast<char*>(base_) + dataPages * page, page, PROT_NONE) != 0)
        return;
#endif
    data_ = static_cast<unsigned char*>(base_) + dataPages * page - size;
}

PageEndBuffer::~PageEndBuffer()
{
    if (!base_)
        return;
#if defined(_WIN32)
    VirtualFree(base_, 0, MEM_RELEASE);
#else
    munmap(base_, mapped_);
#endif
}

}  // namespace vst_host
