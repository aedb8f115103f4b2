// Watches the record pool's blocks that come from the system, for the tests that count blocks or
// make them fail: on Windows the pool takes each block from VirtualAlloc and gives it back through
// VirtualFree. The program's own imports of both (the pool is linked into it) are pointed at
// counting stand-ins when it starts; natively the blocks come from operator new, which each test
// program replaces itself.
#pragma once

#include "XmlPool.h"

#include <atomic>

namespace block_watch {

inline std::atomic<long> g_systemBlocks{0};
// While set, every block fails to be made, whichever way it is made.
inline std::atomic<bool> g_failBlocks{false};

}  // namespace block_watch

#ifdef _WIN32
#include <windows.h>

using VirtualAllocCall = LPVOID(WINAPI*)(LPVOID, SIZE_T, DWORD, DWORD);
using VirtualFreeCall = BOOL(WINAPI*)(LPVOID, SIZE_T, DWORD);
// The program's import slots, through which every call of its code goes.
extern "C" VirtualAllocCall g_importedVirtualAlloc __asm__("__imp__VirtualAlloc@16");
extern "C" VirtualFreeCall g_importedVirtualFree __asm__("__imp__VirtualFree@12");

namespace block_watch {

inline VirtualAllocCall g_virtualAlloc = nullptr;
inline VirtualFreeCall g_virtualFree = nullptr;

inline bool IsBlockSized(SIZE_T size) { return size == XML_RECORD_BLOCK_BYTES; }

inline LPVOID WINAPI CountedVirtualAlloc(LPVOID address, SIZE_T size, DWORD type, DWORD protect) {
  if (IsBlockSized(size) && g_failBlocks) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  LPVOID made = g_virtualAlloc(address, size, type, protect);
  if (made && IsBlockSized(size)) ++g_systemBlocks;
  return made;
}

inline BOOL WINAPI CountedVirtualFree(LPVOID address, SIZE_T size, DWORD type) {
  MEMORY_BASIC_INFORMATION region;
  const bool block = type == MEM_RELEASE && VirtualQuery(address, &region, sizeof region) == sizeof region &&
                     region.AllocationBase == address && IsBlockSized(region.RegionSize);
  const BOOL freed = g_virtualFree(address, size, type);
  if (freed && block) --g_systemBlocks;
  return freed;
}

template <class Call>
void Redirect(Call& slot, Call to, Call& saved) {
  DWORD protection = 0;
  VirtualProtect(&slot, sizeof slot, PAGE_READWRITE, &protection);
  saved = slot;
  slot = to;
  VirtualProtect(&slot, sizeof slot, protection, &protection);
}

inline const bool g_watching = [] {
  Redirect(g_importedVirtualAlloc, &CountedVirtualAlloc, g_virtualAlloc);
  Redirect(g_importedVirtualFree, &CountedVirtualFree, g_virtualFree);
  return true;
}();

// Whether the address lies in memory the process no longer holds.
inline bool GivenBackToTheSystem(const void* address) {
  MEMORY_BASIC_INFORMATION region;
  return VirtualQuery(address, &region, sizeof region) == sizeof region && region.State == MEM_FREE;
}

}  // namespace block_watch
#endif

namespace block_watch {

// Blocks the system has made for the pool and not yet taken back (none natively).
inline long SystemBlocks() {
#ifdef _WIN32
  // Names the redirection, so that every program that counts installs it.
  if (!g_watching) return -1;
#endif
  return g_systemBlocks;
}

}  // namespace block_watch
