// The little runtime of the MSVC-ABI host: it has no C runtime, so it declares the few Win32 calls it
// makes, writes its report to standard output itself and counts failed checks.
#pragma once

#include <stddef.h>
#include <stdint.h>

#define WINAPI __stdcall
typedef void *HANDLE;
typedef void *HMODULE;
typedef int BOOL;
typedef unsigned long DWORD;

extern "C" {
__declspec(dllimport) HANDLE WINAPI GetStdHandle(DWORD which);
__declspec(dllimport) BOOL WINAPI WriteFile(HANDLE file, const void *data, DWORD size, DWORD *written, void *overlapped);
__declspec(dllimport) void WINAPI ExitProcess(unsigned code);
__declspec(dllimport) HMODULE WINAPI LoadLibraryW(const wchar_t *name);
__declspec(dllimport) void *WINAPI GetProcAddress(HMODULE module, const char *name);
__declspec(dllimport) BOOL WINAPI FreeLibrary(HMODULE module);
__declspec(dllimport) DWORD WINAPI GetLastError(void);
__declspec(dllimport) HANDLE WINAPI CreateFileW(const wchar_t *name, DWORD access, DWORD share, void *security,
                                                DWORD disposition, DWORD flags, HANDLE templ);
__declspec(dllimport) BOOL WINAPI CloseHandle(HANDLE handle);
__declspec(dllimport) BOOL WINAPI CreateDirectoryW(const wchar_t *name, void *security);
__declspec(dllimport) DWORD WINAPI GetCurrentDirectoryW(DWORD size, wchar_t *buffer);
__declspec(dllimport) BOOL WINAPI DeleteFileW(const wchar_t *name);
__declspec(dllimport) HANDLE WINAPI CreateThread(void *security, size_t stack, DWORD(WINAPI *start)(void *),
                                                 void *arg, DWORD flags, DWORD *id);
__declspec(dllimport) DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD ms);
__declspec(dllimport) void *WINAPI SetUnhandledExceptionFilter(long(WINAPI *filter)(void *pointers));
}

#define QVN_GENERIC_WRITE 0x40000000UL
#define QVN_CREATE_ALWAYS 2UL
#define QVN_INVALID_HANDLE ((HANDLE)(intptr_t)-1)

namespace rt {

// Report output.
void out(const char *text);
void out(const wchar_t *text);     // non-ASCII units as \uXXXX
void out_int(long long value);
void out_hex(uint32_t value);

// Checks: each prints "FAIL <what>: got <x>, expected <y>" on a mismatch and counts it.
bool check_int(const char *what, long long got, long long expected);
bool check_hex(const char *what, uint32_t got, uint32_t expected);
bool check_str(const char *what, const char *got, const char *expected);
bool check_wstr(const char *what, const wchar_t *got, const wchar_t *expected);
bool check_true(const char *what, bool ok);
int failures();

// Small text helpers.
size_t len(const char *s);
size_t len(const wchar_t *s);
bool same(const char *a, const char *b);
bool same(const wchar_t *a, const wchar_t *b);
// Copies at most size-1 units and a zero.
void copy(wchar_t *to, size_t size, const wchar_t *from);
void append(wchar_t *to, size_t size, const wchar_t *from);
// Appends the decimal digits of a number; the upper-case hexadecimal digits of one ("%X").
void append_int(wchar_t *to, size_t size, long long value);
void append_hex(wchar_t *to, size_t size, uint32_t value);

// path = <current directory>\<name>, a directory made when missing.
void make_dir(wchar_t *path, size_t size, const wchar_t *name);
// Writes a file in full (narrow bytes); false when it cannot.
bool write_file(const wchar_t *path, const char *bytes, size_t size);

}  // namespace rt

// The stack pointer, read where a call through an interface slot begins and ends: a callee that
// cleans the wrong number of argument bytes leaves it moved.
static inline uint32_t current_sp()
{
    uint32_t sp;
    __asm__ __volatile__("movl %%esp, %0" : "=r"(sp) : : "memory");
    return sp;
}

// Calls `expr` (a slot call) and checks that the stack pointer is where it was.
#define SLOT_CALL(what, expr)                                                  \
    [&]() {                                                                    \
        uint32_t sp_before_ = current_sp();                                    \
        auto result_ = (expr);                                                 \
        uint32_t sp_after_ = current_sp();                                     \
        rt::check_hex(what ": stack pointer after the call", sp_after_, sp_before_); \
        return result_;                                                        \
    }()

#define SLOT_CALL_VOID(what, expr)                                             \
    do {                                                                       \
        uint32_t sp_before_ = current_sp();                                    \
        (expr);                                                                \
        uint32_t sp_after_ = current_sp();                                     \
        rt::check_hex(what ": stack pointer after the call", sp_after_, sp_before_); \
    } while (0)
