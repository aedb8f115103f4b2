// Helper process of the file set tests: holds a file open for writing until told to let go.
// Usage: fileset_hold_open.exe <file> <event name>. Signals "<event name>_ready" once the file is
// open, then waits (at most 30 s) for the event <event name>.
#include <windows.h>

#include <string>

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  HANDLE file = CreateFileW(argv[1], GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, argv[2]);
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, (std::wstring(argv[2]) + L"_ready").c_str());
  SetEvent(ready);
  WaitForSingleObject(release, 30000);
  CloseHandle(file);
  CloseHandle(ready);
  CloseHandle(release);
  return 0;
}
