// Records the framework exchanges by layout with the host and the platform library:
// the boot-mode record, the image record, and the compare pair with its list.
#pragma once

#include <stddef.h>
#include "QVNFBase.h"

#ifdef __cplusplus
class IBootModeObject;
#endif

#pragma pack(push, 4)

// One image to download. Text fields hold at most width - 1 units and a zero unit.
struct QVFileInfo {
  uint64_t CodeSize;          // size of the image in bytes
  uint64_t CodeOffset;        // offset of the image within its file; 0: the whole file
  uint64_t Base;              // base address of the image
  uint64_t BlockSize;         // size of a record that has no file; 0 with a file
  void* Buffer;               // the image read into memory, or NULL
  QVN_WCHAR FileType[260];
  QVN_WCHAR FileName[260];    // the image path
  uint32_t LoadFromFile;      // nonzero: the image still has to be taken from FileName
  uint32_t Reserved1;
  void* FileHandle;           // the open image file (a Windows HANDLE), or NULL
  uint32_t Reserved2;
  uint32_t LoadToMemory;      // nonzero: read the image whole into Buffer
  uint32_t Reserved3;
  QVN_WCHAR FileID[260];
  uint32_t BufferSize;        // number of bytes in Buffer
  QVN_WCHAR PartitionID[38];
};

// The framework's record of its boot-mode object, readable by the host.
typedef struct BOOTMODEOBJ_T {
  IBootModeObject* BootModeObject;  // the platform's object; NULL when its creation failed
  uint32_t Reserved[4];             // zero
  uint32_t StopFlag;                // 1 from a stop request (or repeated start-up) until a work returns
  uint32_t Created;                 // 1 when this record's registration created the platform object
  QVFileInfo* FileInfoArray;        // FileInfoCount records of 1700 bytes; NULL until attached
  uint32_t FileInfoCount;
  uint32_t Ready;                   // 1 once FileInfoArray is loaded and attached
} BOOTMODEOBJ_T, *PBOOTMODEOBJ_T;

// One compare pair: 31 units at most in each text, then a zero unit.
struct COMPARE_ITEM {
  QVN_WCHAR Name[32];
  QVN_WCHAR Value[32];
};

// Value of the compare-software property: Count consecutive items starting at Items.
struct COMPARE_LIST {
  COMPARE_ITEM* Items;
  int32_t Count;
};

#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(COMPARE_ITEM) == 128, "COMPARE_ITEM is 128 bytes");
static_assert(offsetof(COMPARE_ITEM, Name) == 0, "COMPARE_ITEM::Name");
static_assert(offsetof(COMPARE_ITEM, Value) == 64, "COMPARE_ITEM::Value");

#if QVN_LAYOUT_32
static_assert(sizeof(QVFileInfo) == 1700, "QVFileInfo is 1700 bytes");
static_assert(offsetof(QVFileInfo, CodeSize) == 0, "QVFileInfo::CodeSize");
static_assert(offsetof(QVFileInfo, CodeOffset) == 8, "QVFileInfo::CodeOffset");
static_assert(offsetof(QVFileInfo, Base) == 16, "QVFileInfo::Base");
static_assert(offsetof(QVFileInfo, BlockSize) == 24, "QVFileInfo::BlockSize");
static_assert(offsetof(QVFileInfo, Buffer) == 32, "QVFileInfo::Buffer");
static_assert(offsetof(QVFileInfo, FileType) == 36, "QVFileInfo::FileType");
static_assert(offsetof(QVFileInfo, FileName) == 556, "QVFileInfo::FileName");
static_assert(offsetof(QVFileInfo, LoadFromFile) == 1076, "QVFileInfo::LoadFromFile");
static_assert(offsetof(QVFileInfo, Reserved1) == 1080, "QVFileInfo reserved word at 1080");
static_assert(offsetof(QVFileInfo, FileHandle) == 1084, "QVFileInfo::FileHandle");
static_assert(offsetof(QVFileInfo, Reserved2) == 1088, "QVFileInfo reserved word at 1088");
static_assert(offsetof(QVFileInfo, LoadToMemory) == 1092, "QVFileInfo::LoadToMemory");
static_assert(offsetof(QVFileInfo, Reserved3) == 1096, "QVFileInfo reserved word at 1096");
static_assert(offsetof(QVFileInfo, FileID) == 1100, "QVFileInfo::FileID");
static_assert(offsetof(QVFileInfo, BufferSize) == 1620, "QVFileInfo::BufferSize");
static_assert(offsetof(QVFileInfo, PartitionID) == 1624, "QVFileInfo::PartitionID");

static_assert(sizeof(BOOTMODEOBJ_T) == 40, "BOOTMODEOBJ_T is 40 bytes");
static_assert(offsetof(BOOTMODEOBJ_T, BootModeObject) == 0, "BOOTMODEOBJ_T::BootModeObject");
static_assert(offsetof(BOOTMODEOBJ_T, Reserved) == 4, "BOOTMODEOBJ_T reserved bytes 4 to 19");
static_assert(offsetof(BOOTMODEOBJ_T, StopFlag) == 20, "BOOTMODEOBJ_T::StopFlag");
static_assert(offsetof(BOOTMODEOBJ_T, Created) == 24, "BOOTMODEOBJ_T::Created");
static_assert(offsetof(BOOTMODEOBJ_T, FileInfoArray) == 28, "BOOTMODEOBJ_T::FileInfoArray");
static_assert(offsetof(BOOTMODEOBJ_T, FileInfoCount) == 32, "BOOTMODEOBJ_T::FileInfoCount");
static_assert(offsetof(BOOTMODEOBJ_T, Ready) == 36, "BOOTMODEOBJ_T::Ready");

static_assert(sizeof(COMPARE_LIST) == 8, "COMPARE_LIST is 8 bytes");
static_assert(offsetof(COMPARE_LIST, Items) == 0, "COMPARE_LIST::Items");
static_assert(offsetof(COMPARE_LIST, Count) == 4, "COMPARE_LIST::Count");
#endif
#endif
