// Entry point of the MSVC-ABI host programs: runs host_main and ends the process with a nonzero
// code when a check failed.
#include "msvc_rt.h"

int host_main();

// The process entry point (no C runtime start-up runs before it).
extern "C" void __cdecl host_entry(void)
{
    int result = host_main();
    int failed = rt::failures();
    if (failed) {
        rt::out("msvc host: ");
        rt::out_int(failed);
        rt::out(" check(s) failed\r\n");
    } else if (result == 0) {
        rt::out("msvc host: all checks passed\r\n");
    }
    ExitProcess(failed ? 1 : static_cast<unsigned>(result));
}
