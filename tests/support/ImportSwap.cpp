/*
 * Finds the program's own import-table slot that holds a system function's address and overwrites
 * it for the object's lifetime; the destructor writes the original back. When the function cannot
 * be resolved or the program does not import it, nothing is written.
 */
#include "ImportSwap.h"

namespace {

// The program's import-table entry that holds the address.
const void** ImportSlot(const void* address) {
  auto* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  // Walks each import descriptor until the zero Name that ends the table, and each of its thunks
  // until a null entry; the first slot equal to the address is returned.
  for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); d->Name; ++d)
    for (auto* entry = reinterpret_cast<const void**>(base + d->FirstThunk); *entry; ++entry)
      if (*entry == address) return entry;
  return nullptr;
}

}  // namespace

TImportSwap::TImportSwap(const char* module, const char* function, const void* replacement)
    : original_(GetProcAddress(GetModuleHandleA(module), function)) {
  if (original_) slot_ = ImportSlot(reinterpret_cast<const void*>(original_));
  if (slot_) Write(replacement);
}

TImportSwap::~TImportSwap() {
  if (slot_) Write(reinterpret_cast<const void*>(original_));
}

void TImportSwap::Write(const void* value) {
  DWORD protection = 0;
  // The slot may lie on a read-only page, so it is opened for writing and its old protection is
  // put back afterwards.
  VirtualProtect(slot_, sizeof *slot_, PAGE_READWRITE, &protection);
  *slot_ = value;
  VirtualProtect(slot_, sizeof *slot_, protection, &protection);
}
