// Entry records of the project and preload list files. The host owns the arrays and passes them to
// IXmlConfigParse::LoadProjectList and IXmlConfigParse::LoadPreloadList, which fill them in place.
// Every text field holds at most 63 UTF-16 units and a terminating zero.
#pragma once

#include "QVNFBase.h"

#include <stddef.h>

#pragma pack(push, 4)

// One entry of a project list file, 516 bytes.
typedef struct PROJECT_INFO {
    uint8_t Reserved[4];          // never written by the reader
    QVN_WCHAR DisplayText[64];    // "displaytext"; written only when the attribute is not empty
    QVN_WCHAR Project[64];        // "project", the key of the entry
    QVN_WCHAR Base[64];           // "Base", "RUNO" when empty
    QVN_WCHAR FileID[64];         // "FileID", "RZKT" when empty
} PROJECT_INFO;

// One entry of a preload list file, 644 bytes.
typedef struct PRELOAD_INFO {
    uint8_t Reserved[132];        // never written by the reader
    QVN_WCHAR Base[64];           // "Base", "my_preload" when empty
    QVN_WCHAR CountryID[64];      // "countryid", the key of the entry
    QVN_WCHAR CountryName[64];    // "countryname"; written only when the attribute is not empty
    QVN_WCHAR FileID[64];         // "FileID", "My_preload" when empty
} PRELOAD_INFO;

#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(PROJECT_INFO) == 516, "PROJECT_INFO is 516 bytes");
static_assert(offsetof(PROJECT_INFO, Reserved) == 0, "PROJECT_INFO::Reserved");
static_assert(offsetof(PROJECT_INFO, DisplayText) == 4, "PROJECT_INFO::DisplayText");
static_assert(offsetof(PROJECT_INFO, Project) == 132, "PROJECT_INFO::Project");
static_assert(offsetof(PROJECT_INFO, Base) == 260, "PROJECT_INFO::Base");
static_assert(offsetof(PROJECT_INFO, FileID) == 388, "PROJECT_INFO::FileID");

static_assert(sizeof(PRELOAD_INFO) == 644, "PRELOAD_INFO is 644 bytes");
static_assert(offsetof(PRELOAD_INFO, Reserved) == 0, "PRELOAD_INFO::Reserved");
static_assert(offsetof(PRELOAD_INFO, Base) == 132, "PRELOAD_INFO::Base");
static_assert(offsetof(PRELOAD_INFO, CountryID) == 260, "PRELOAD_INFO::CountryID");
static_assert(offsetof(PRELOAD_INFO, CountryName) == 388, "PRELOAD_INFO::CountryName");
static_assert(offsetof(PRELOAD_INFO, FileID) == 516, "PRELOAD_INFO::FileID");
#endif
