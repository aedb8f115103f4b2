// Records the framework exchanges by layout with the host and the platform library:
// the boot-mode record, the image record, and the compare pair with its list.
#pragma once

#include <stddef.h>
#include "QVNFBase.h"

#ifdef __cplusplus
class IBootModeObject;
#endif

#pragma pack(push, 4)

// One image to download, 1700 bytes; an array holds its records every 1700 bytes. The framework
// makes a default record for each configured file (fields from FILE_INFO and its first block) or
// takes the observer's records, then loads it at start-up; each work hands the platform a copy of
// the loaded array. Text fields hold at most width - 1 units and a zero unit; the reserved words
// stay zero in the framework's records and travel unchanged in the observer's.
struct QVFileInfo {
  // Size of the image in bytes: the first block's size in a default record with a file (0 in one
  // without); on loading, the file's size when CodeOffset is 0, or the expanded size of a sparse
  // image. A missing image keeps the size it had.
  uint64_t CodeSize;
  uint64_t CodeOffset;        // offset of the image within its file; 0: the whole file
  uint64_t Base;              // base address (default record: the first block's Base)
  uint64_t BlockSize;         // size of a record without a file (the first block's Size); 0 with a file
  void* Buffer;               // the image read into memory (BufferSize bytes), or NULL
  QVN_WCHAR FileType[260];    // the file's type; "_64" is appended for an image of 4 GiB or more
  QVN_WCHAR FileName[260];    // the image path as the host gave it
  uint32_t LoadFromFile;      // nonzero: still to be loaded from FileName; 0 in every record a work gets
  uint32_t Reserved1;
  // The open image file (a Windows HANDLE, read access, others may read but not write) of an image
  // not read into memory, or NULL. Its position is not defined: the platform seeks before it reads.
  void* FileHandle;
  uint32_t Reserved2;
  // Nonzero: read the image whole into Buffer (an image of 4 GiB or more then fails the start-up).
  // Default records set it for every file but SLK and SLK2 when the product's chip list is on, and
  // for FileIDs beginning with "NV" or "SoftSIM" (a "SoftSIM" record is not loaded at all).
  uint32_t LoadToMemory;
  uint32_t Reserved3;
  QVN_WCHAR FileID[260];      // the file's identifier (FILE_INFO::ID)
  uint32_t BufferSize;        // number of bytes in Buffer; 0 when the file is kept open
  QVN_WCHAR PartitionID[38];  // the partition (default record: the first block's ID)
};

// The framework's record of its boot-mode object, which the host reads (never writes) through
// QVNF_GetBootModeObjInfo; valid until the next QVNF_Clearup or QVNF_Release.
typedef struct BOOTMODEOBJ_T {
  IBootModeObject* BootModeObject;  // the platform's object; NULL when its creation failed
  uint32_t Reserved[4];             // zero
  uint32_t StopFlag;                // 1 from a stop request (or repeated start-up) until a work returns
  uint32_t Created;                 // 1 when this record's registration created the platform object
  // The loaded records (FileInfoCount of 1700 bytes each), NULL until the start-up has loaded them.
  // The framework owns them and their buffers and handles; each work gets a copy.
  QVFileInfo* FileInfoArray;
  uint32_t FileInfoCount;
  uint32_t Ready;                   // 1 once FileInfoArray is loaded and attached
} BOOTMODEOBJ_T, *PBOOTMODEOBJ_T;

// One compare pair, 128 bytes: 31 units at most in each text, then a zero unit. The configuration
// parser fills them (IXmlConfigParse::GetCompareList); the host hands them to the framework with
// QVNF_COMPARE_SOFTWARE, which copies them.
struct COMPARE_ITEM {
  QVN_WCHAR Name[32];
  QVN_WCHAR Value[32];
};

// Value of QVNF_COMPARE_SOFTWARE, and of the named property "CompareSoftware" that a work hands the
// platform (valid until that work's StartWork returns): Count consecutive items from Items.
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
