/*
 * Swaps one entry of a loaded module's import address table. ReplaceImport has FindSlot walk the
 * PE headers in memory from the module's base, writes the new pointer into the slot found and
 * hands back the old one, which a later call can use to undo the swap.
 */
#include "ImportHook.h"

#include <cstring>

namespace klvtest {
namespace {

template <class T>
T* At(HMODULE hModule, DWORD rva) {
    return reinterpret_cast<T*>(reinterpret_cast<BYTE*>(hModule) + rva);
}

const IMAGE_IMPORT_DESCRIPTOR* FirstImport(HMODULE hModule) {
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(hModule);
    if (!hModule || dos->e_magic != IMAGE_DOS_SIGNATURE) return nullptr;
    const auto* nt = At<const IMAGE_NT_HEADERS>(hModule, dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    return dir.VirtualAddress ? At<const IMAGE_IMPORT_DESCRIPTOR>(hModule, dir.VirtualAddress) : nullptr;
}

// The import address table slot of the function, or null.
ULONG_PTR* FindSlot(HMODULE hModule, const char* library, const char* function) {
    for (const auto* d = FirstImport(hModule); d && d->Name; ++d) {
        // Names are read from the OriginalFirstThunk table, because the loader overwrites the
        // FirstThunk entries with addresses; a descriptor without that table cannot be searched by
        // name.
        if (_stricmp(At<const char>(hModule, d->Name), library) != 0 || !d->OriginalFirstThunk) continue;
        const auto* names = At<const IMAGE_THUNK_DATA>(hModule, d->OriginalFirstThunk);
        auto* slots = At<IMAGE_THUNK_DATA>(hModule, d->FirstThunk);
        // Both tables run in parallel, so the third name belongs to the third slot; a zero entry
        // ends them.
        for (; names->u1.AddressOfData; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const auto* byName = At<const IMAGE_IMPORT_BY_NAME>(hModule, static_cast<DWORD>(names->u1.AddressOfData));
            if (strcmp(reinterpret_cast<const char*>(byName->Name), function) == 0) return &slots->u1.Function;
        }
    }
    return nullptr;
}

}  // namespace

ImportFunc ReplaceImport(HMODULE hModule, const char* library, const char* function, ImportFunc replacement) {
    ULONG_PTR* slot = FindSlot(hModule, library, function);
    DWORD protect = 0;
    if (!slot || !VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protect)) return nullptr;
    const auto previous = reinterpret_cast<ImportFunc>(*slot);
    *slot = reinterpret_cast<ULONG_PTR>(replacement);
    // VirtualProtect fails without a place for the old protection, so protect is passed again.
    VirtualProtect(slot, sizeof *slot, protect, &protect);
    return previous;
}

}  // namespace klvtest
