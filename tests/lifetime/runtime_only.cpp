// A DLL of nothing but the C++ runtime, built like QVNFrame.dll (win32 thread model, linked
// statically): what one load and unload of it loses is the runtime's own share, which no code of
// the DLL can give back.
#include <windows.h>

#include <vector>

namespace __gnu_cxx {
void __freeres();
}

extern "C" __declspec(dllexport) int RuntimeOnlyTouch(int count) {
  std::vector<int> values(static_cast<size_t>(count), 1);
  return static_cast<int>(values.size());
}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_DETACH && reserved == nullptr) __gnu_cxx::__freeres();
  return TRUE;
}
