// The DLL's own entries for CreateSemaphoreW and CloseHandle: every call of the DLL's code and of
// the runtime linked into it goes through the import slots defined here instead of kernel32's, so
// that the semaphores the runtime makes are known and can be closed at FreeLibrary.
#include "RuntimeLocks.h"

#include <windows.h>

#include <atomic>

namespace {

// Semaphores made and not yet closed; the runtime makes two or three. One made beyond them is not
// kept (it stays open, as without this file).
constexpr int kKept = 16;
std::atomic<HANDLE> g_made[kKept];
// Closed by CloseRuntimeLocks: the runtime's own CloseHandle of it, later, closes nothing, so that
// a handle of the same value that another thread has got meanwhile stays open.
std::atomic<bool> g_closedAtUnload[kKept];

using CloseFunction = BOOL(WINAPI*)(HANDLE);
std::atomic<CloseFunction> g_close{nullptr};

BOOL CloseInKernel32(HANDLE handle) {
  CloseFunction close = g_close.load(std::memory_order_acquire);
  if (!close) {
    close = reinterpret_cast<CloseFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "CloseHandle")));
    if (!close) return FALSE;
    g_close.store(close, std::memory_order_release);
  }
  return close(handle);
}

HANDLE WINAPI MakeSemaphore(LPSECURITY_ATTRIBUTES attributes, LONG initial, LONG maximum, LPCWSTR name) {
  HANDLE made = CreateSemaphoreExW(attributes, initial, maximum, name, 0, SEMAPHORE_ALL_ACCESS);
  if (!made) return made;
  for (int i = 0; i < kKept; ++i) {
    HANDLE empty = nullptr;
    if (g_made[i].compare_exchange_strong(empty, made)) {
      g_closedAtUnload[i].store(false);
      break;
    }
  }
  return made;
}

BOOL WINAPI Close(HANDLE handle) {
  if (handle) {
    for (int i = 0; i < kKept; ++i) {
      if (g_made[i].load() != handle) continue;
      const bool closed = g_closedAtUnload[i].load();
      g_made[i].store(nullptr);
      if (closed) return TRUE;
      break;
    }
  }
  return CloseInKernel32(handle);
}

}  // namespace

// The import slots themselves, under the names through which the compiled code calls the two
// functions (i686: stdcall, decorated with the bytes of the arguments).
extern "C" {
extern void* const qvn_import_CreateSemaphoreW __asm__("__imp__CreateSemaphoreW@16");
extern void* const qvn_import_CloseHandle __asm__("__imp__CloseHandle@4");
void* const qvn_import_CreateSemaphoreW = reinterpret_cast<void*>(&MakeSemaphore);
void* const qvn_import_CloseHandle = reinterpret_cast<void*>(&Close);
}

void CloseRuntimeLocks() noexcept {
  for (int i = 0; i < kKept; ++i) {
    HANDLE made = g_made[i].load();
    if (!made || g_closedAtUnload[i].load()) continue;
    CloseInKernel32(made);
    g_closedAtUnload[i].store(true);
  }
}
