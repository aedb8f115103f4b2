// The locks of the C++ runtime linked statically into a DLL (libgcc's unwinder, its emulated
// thread-locals, libstdc++'s emergency exception buffer): in the win32 thread model each is a
// semaphore, made at the DLL's load or at its first use. The unwinder's and the thread-locals' are
// never closed by the runtime, a handle lost at every load and unload. The DLL's calls of
// CreateSemaphoreW and CloseHandle go through RuntimeLocks.cpp, which keeps the semaphores made.
#pragma once

// Closes every runtime semaphore still open. Called at DLL_PROCESS_DETACH on FreeLibrary, when no
// other thread runs in the DLL: the runtime's last uses of its locks after that (the unwinder
// dropping the DLL's frame tables, the static destructors) find them free and never wait on the
// semaphore, and a later CloseHandle of one by the runtime closes nothing.
void CloseRuntimeLocks() noexcept;
