// The parts of the MSVC-ABI host, each driving one factory of QVNFrame.dll.
#pragma once

#include "msvc_rt.h"

void run_framework_host(HMODULE dll);
void run_config_host(HMODULE dll);

// Calls slot `slot` of an object's virtual table with Microsoft's member convention (thiscall:
// the object in ECX, the callee removes the arguments), whatever the header declares: the slot
// numbers and the convention are the fixed binary interface.
template <typename R, typename... A>
R call_slot(void *object, int slot, A... args)
{
    typedef R(__thiscall * Slot)(void *, A...);
    Slot fn = (*reinterpret_cast<Slot *const *>(object))[slot];
    return fn(object, args...);
}

// A 32-bit word of a record, read by its byte offset.
inline uint32_t word_at(const void *record, size_t offset)
{
    uint32_t value;
    __builtin_memcpy(&value, static_cast<const unsigned char *>(record) + offset, sizeof value);
    return value;
}

inline uint64_t qword_at(const void *record, size_t offset)
{
    uint64_t value;
    __builtin_memcpy(&value, static_cast<const unsigned char *>(record) + offset, sizeof value);
    return value;
}

// A wide text field of a record, by its byte offset.
inline const wchar_t *wtext_at(const void *record, size_t offset)
{
    return reinterpret_cast<const wchar_t *>(static_cast<const unsigned char *>(record) + offset);
}
