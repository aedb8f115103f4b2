// The DLL's entry point. A host may load and unload QVNFrame.dll any number of times in one
// process, so whatever a load takes goes back when FreeLibrary unloads it: the XML record pool's
// blocks and thread slot, and what the statically linked C++ runtime keeps for the process (its
// emergency exception buffer, its locks). At process exit nothing is given back: the process ends
// anyway, and other threads may have been stopped inside the pool.
#include <windows.h>

#include "RuntimeLocks.h"
#include "XmlPool.h"

namespace __gnu_cxx {
void __freeres();
}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  switch (reason) {
    case DLL_THREAD_DETACH:
      ReleaseXmlRecordThread();
      break;
    case DLL_PROCESS_DETACH:
      if (reserved == nullptr) {  // FreeLibrary, not the end of the process
        ReleaseXmlRecordPool();
        __gnu_cxx::__freeres();
        CloseRuntimeLocks();
      }
      break;
    default:
      break;
  }
  return TRUE;
}
