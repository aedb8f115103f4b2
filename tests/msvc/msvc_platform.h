// The record shared by the MSVC-ABI platform library (a QVPlatform.dll built with Microsoft's ABI)
// and the host that drives the framework over it: every call the framework made into it.
#pragma once

#include <stdint.h>

#define MSVC_PLATFORM_CALLS 64
#define MSVC_PLATFORM_TEXT 64

// Numbers of the two exports, beside the slot numbers 0 to 12 of IBootModeObject.
enum { kCallCreate = 100, kCallRelease = 101 };

struct MsvcPlatformCall {
    int32_t slot;                       // slot of IBootModeObject, or kCallCreate / kCallRelease
    int32_t this_ok;                    // the object called is the one this library made
    uintptr_t args[5];                  // the arguments as passed
    wchar_t text[MSVC_PLATFORM_TEXT];   // a wide text argument (key, file type)
    int32_t value_int;                  // SetProperty: the int behind the value, or the list count
    wchar_t value_text[MSVC_PLATFORM_TEXT];  // SetProperty "PRODUCT": the text behind the value
};

struct MsvcPlatformRecord {
    MsvcPlatformCall calls[MSVC_PLATFORM_CALLS];
    int32_t count;
    int32_t lost;
    int32_t results[13];                // what each slot answers, set by the host
    int32_t live;                       // the object exists
};

typedef MsvcPlatformRecord *(__cdecl *MsvcPlatformRecordExport)(void);
