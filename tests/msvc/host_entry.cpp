// Entry point of the MSVC-ABI host programs: runs host_main and ends the process with a nonzero
// code when a check failed or when anything crashed (a slot called with the wrong convention
// often ends so). The last line "all checks passed" is printed only after a complete run.
#include "msvc_rt.h"

int host_main();

namespace {

// The first words of EXCEPTION_RECORD, reached through EXCEPTION_POINTERS.
struct CrashRecord {
    DWORD code;
    DWORD flags;
    void *nested;
    void *address;
};

long WINAPI on_crash(void *pointers)
{
    const CrashRecord *r = *static_cast<CrashRecord *const *>(pointers);
    rt::out("FAIL: unhandled exception ");
    rt::out_hex(r->code);
    rt::out(" at ");
    rt::out_hex(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(r->address)));
    rt::out("\r\n");
    ExitProcess(4);
    return 0;
}

}  // namespace

// The process entry point (no C runtime start-up runs before it).
extern "C" void __cdecl host_entry(void)
{
    SetUnhandledExceptionFilter(on_crash);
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
