/*
 * Redirects one function the program imports by rewriting its slot in the main module's import
 * address table, then restores the old address when the hook is destroyed. ImportSlot walks the PE
 * headers to the import descriptors and matches names in each module's lookup table. It returns
 * the matching slot in the parallel address table. Put opens the page for writing just long enough
 * to store one pointer.
 */
#include "ImportHook.h"

#include <cstring>
#include <stdexcept>
#include <string>
#include <windows.h>

namespace {

// The program's own slot for the function in its import table, found by the name it was linked against.
void** ImportSlot(const char* function)
{
    auto* const base = reinterpret_cast<BYTE*>(::GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    // The descriptor array ends at the first entry whose Name is 0.
    for (auto* module = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); module->Name != 0; ++module) {
        // Once the module is loaded, FirstThunk holds addresses, not names, so a module with no
        // lookup table cannot be searched by name.
        if (module->OriginalFirstThunk == 0)
            continue;
        const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + module->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + module->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            // An ordinal import carries no name to compare.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            const auto* named = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(named->Name), function) == 0)
                return reinterpret_cast<void**>(&slots->u1.Function);
        }
    }
    throw std::logic_error(std::string("the program does not import ") + function);
}

bool Put(void** slot, void* function) noexcept
{
    DWORD before = 0;
    // The table may lie in read-only pages. If the protection cannot be changed, the slot is left
    // as it was; otherwise the old protection is put back.
    if (!::VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &before))
        return false;
    *slot = function;
    ::VirtualProtect(slot, sizeof *slot, before, &before);
    return true;
}

}

// original_ is read before the replacement is written, and slot_ is declared first, so it is set
// before original_ reads through it.
TImportHook::TImportHook(const char* function, void* replacement) : slot_(ImportSlot(function)), original_(*slot_)
{
    if (!Put(slot_, replacement))
        throw std::runtime_error("cannot write the import table");
}

TImportHook::~TImportHook()
{
    Put(slot_, original_);
}
