/*
 * Replaces the global operator new and delete: a thread inside a guarding scope gets each block
 * from its own page reservation, other requests go to malloc. New reads the thread's depth
 * counter, but delete looks the pointer up in a shared, locked table. A block may therefore
 * outlive its scope or be deleted on another thread and still reach the matching free call.
 */
#include "GuardedAllocations.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Blocks handed out while guarding: freed through VirtualFree whenever they are deleted.
constexpr size_t kMaxGuarded = 4096;
// A fixed array, since a growing container would call operator new again; null marks a free slot.
void* g_guarded[kMaxGuarded] = {};
SRWLOCK g_lock = SRWLOCK_INIT;
std::atomic<size_t> g_liveGuarded{0};
thread_local int t_guardDepth = 0;

size_t PageSize() {
    SYSTEM_INFO si;
    GetSystemInfo(&si);
    return si.dwPageSize;
}

bool Remember(void* base) {
    AcquireSRWLockExclusive(&g_lock);
    bool stored = false;
    for (void*& slot : g_guarded) {
        if (slot) continue;
        slot = base;
        stored = true;
        ++g_liveGuarded;
        break;
    }
    ReleaseSRWLockExclusive(&g_lock);
    return stored;
}

// Forgets the guarded block that holds p; its reservation base, or null when p is no such block.
void* Forget(void* p) {
    if (g_liveGuarded.load() == 0) return nullptr;
    MEMORY_BASIC_INFORMATION mbi;
    if (!VirtualQuery(p, &mbi, sizeof mbi)) return nullptr;
    void* found = nullptr;
    AcquireSRWLockExclusive(&g_lock);
    for (void*& slot : g_guarded) {
        // Even a zero-size block, which starts at the inaccessible page, has the same reservation
        // base.
        if (slot != mbi.AllocationBase) continue;
        found = slot;
        slot = nullptr;
        --g_liveGuarded;
        break;
    }
    ReleaseSRWLockExclusive(&g_lock);
    return found;
}

void* AllocateGuarded(size_t size) {
    const size_t page = PageSize();
    // With 4096-byte pages, 5000 bytes take 2 data pages and start at base + 3192.
    const size_t dataPages = (size + page - 1) / page + (size == 0 ? 1 : 0);
    BYTE* base =
        static_cast<BYTE*>(VirtualAlloc(nullptr, (dataPages + 1) * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (!base) return nullptr;
    DWORD dwOld = 0;
    if (!VirtualProtect(base + dataPages * page, page, PAGE_NOACCESS, &dwOld) || !Remember(base)) {
        VirtualFree(base, 0, MEM_RELEASE);
        return nullptr;
    }
    return base + dataPages * page - size;
}

}  // namespace

namespace klvtest {

GuardedAllocations::GuardedAllocations() { ++t_guardDepth; }
GuardedAllocations::~GuardedAllocations() { --t_guardDepth; }

}  // namespace klvtest

void* operator new(std::size_t size) {
    // malloc(0) may return null, which the check below would take for a failure.
    void* p = t_guardDepth > 0 ? AllocateGuarded(size) : std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    return p;
}

void operator delete(void* p) noexcept {
    if (!p) return;
    if (void* base = Forget(p)) {
        VirtualFree(base, 0, MEM_RELEASE);
        return;
    }
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
