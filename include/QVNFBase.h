// Shared basics of the public headers: the 16-bit text unit, the export convention and the
// packing rule of every record exchanged by layout (4-byte packing, 32-bit pointers).
#pragma once

#include <stdint.h>

#if defined(_WIN32)
// On Windows the host's wchar_t is the 16-bit UTF-16 unit of every record.
typedef wchar_t QVN_WCHAR;
#define QVN_CDECL __cdecl
#else
// The portable parts (XML and configuration) also build natively, where wchar_t is 32-bit.
typedef char16_t QVN_WCHAR;
#define QVN_CDECL
#endif

#ifdef __cplusplus
static_assert(sizeof(QVN_WCHAR) == 2, "records hold 16-bit UTF-16 units");
#endif

// Record layouts are checked by offset only where pointers are 32-bit (the Windows build and the
// MSVC-ABI check); a native 64-bit build still compiles the portable code against them.
#if defined(_WIN32) || (defined(__SIZEOF_POINTER__) && __SIZEOF_POINTER__ == 4)
#define QVN_LAYOUT_32 1
#else
#define QVN_LAYOUT_32 0
#endif
