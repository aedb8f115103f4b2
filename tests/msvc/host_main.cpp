// The MSVC-ABI host's main: loads QVNFrame.dll from the program's directory and runs each part.
#include "host.h"

int host_main()
{
#if defined(QVN_HOST_FRAMEWORK) || defined(QVN_HOST_CONFIG)
    HMODULE dll = LoadLibraryW(L"QVNFrame.dll");
    if (!dll) {
        rt::out("FAIL LoadLibraryW(QVNFrame.dll): error ");
        rt::out_int(GetLastError());
        rt::out("\r\n");
        return 2;
    }
#ifdef QVN_HOST_FRAMEWORK
    run_framework_host(dll);
#endif
#ifdef QVN_HOST_CONFIG
    run_config_host(dll);
#endif
    FreeLibrary(dll);
    return 0;
#else
    rt::out("msvc host: the public headers compile for the MSVC ABI; no DLL part is built yet\r\n");
    return 0;
#endif
}
