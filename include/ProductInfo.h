// Product records of the configuration parser: one _PRODUCT_INFO_T per configured product, with the
// arrays and lists hanging from it. The host and the framework read them by layout; the parser that
// loaded them owns them, with everything reachable from them: a host reads them and never writes,
// frees or keeps them beyond the next load that clears or replaces them, or the parser's Release.
// Every record starts with all bytes zero; padding and reserved spans stay zero. A count gives the
// number of elements at the pointer beside it; a count of 0 goes with a null pointer. Numbers are
// stored as the configuration file gives them; the system itself reads only the fields that the
// comments say it uses.
#pragma once

#include "QVNFBase.h"

#include <stddef.h>
#include <stdint.h>

#pragma pack(push, 4)

// A growable list of record pointers: element count is (Last - First); the list record, its
// storage block and every listed record are separate allocations. Never empty when reachable.
typedef struct _POINTER_LIST {
  void** First;  // first element slot, null when no storage is reserved
  void** Last;   // one past the last used slot
  void** End;    // one past the last reserved slot
} POINTER_LIST;

// One block of an image file: base address, size and partition identifier.
typedef struct _BLOCK_INFO {
  uint64_t Base = 0;
  uint64_t Size = 0;
  QVN_WCHAR ID[36] = {};
} BLOCK_INFO;

// One image file of a product's scheme ("File" of its "Scheme"), 3068 bytes. The framework copies
// it byte for byte when it pairs the product's files with the start-up's paths, and hands the
// observer that copy.
typedef struct _FILE_INFO {
  QVN_WCHAR ID[260] = {};    // "ID": the identifier, the default record's FileID
  QVN_WCHAR Type[260] = {};  // "Type": the default record's FileType
  // "Flag" decides what a start-up does with the file:
  //   2: left out; QVNF_Startup takes no path for it.
  //   0 with GroupPath 0: a file that is not downloaded from an image: its path is taken (and
  //      stored in the record) but never opened; the record carries the first block's size as
  //      BlockSize, with CodeSize 0.
  //   anything else (1, or 0 in a group): an image loaded from its path, CodeSize first the first
  //      block's size.
  int32_t Flag = 0;
  BLOCK_INFO Blocks[5];      // the first BlockCount entries are filled; the framework uses Blocks[0]
  int32_t BlockCount = 0;    // 0 to 5
  int32_t CheckFlag = 0;     // "CheckFlag", stored for the host and the platform; not used here
  QVN_WCHAR IDAlias[260] = {};  // "IDAlias", or a copy of ID when the file gives none
  QVN_WCHAR Reserved1[260] = {};
  QVN_WCHAR Description[260] = {};
  uint8_t Reserved2[4] = {};
  uint8_t Backup = 0;      // "backup"; 255 when the file gives no readable value
  uint8_t SelByFlash = 0;  // "selbyflash", stored for the host and the platform; not used here
  uint8_t CheckCali = 0;   // "CheckCali" radio bits: 1 GSM, 2 TD, 4 WCDMA, 8 LTE
  uint8_t SelByRF = 0;     // "selbyrf", stored for the host and the platform; not used here
  uint8_t GroupFlag = 0;   // "groupflag", stored for the host and the platform; not used here
  uint8_t Padding[3] = {};
  // "GroupPath": a group number, 0 for none. At start-up a file of a group whose path is empty
  // takes the path of the last file of the same group whose path is not empty, and a file with
  // Flag 0 in a group is loaded like any image.
  int32_t GroupPath = 0;
} FILE_INFO;

// One flag of an NV backup item.
typedef struct _NV_FLAG {
  QVN_WCHAR Name[260] = {};
  int32_t Check = 0;
} NV_FLAG;

// One NV backup item.
typedef struct _NV_ITEM {
  QVN_WCHAR Name[260] = {};
  QVN_WCHAR Scene[260] = {};
  uint16_t Backup = 0;
  uint16_t Use = 0;
  uint32_t ID = 0;
  int32_t FlagCount = 0;
  NV_FLAG Flags[5];
} NV_ITEM;

// One file linked to a special string.
typedef struct _LINKED_FILE {
  QVN_WCHAR ID[260] = {};
  int32_t Download = 0;
} LINKED_FILE;

// One special string; LinkedFileList lists LINKED_FILE pointers, null when there are none.
typedef struct _SSTRING {
  QVN_WCHAR Name[260];
  QVN_WCHAR Content[260];
  QVN_WCHAR Included[260];
  POINTER_LIST* LinkedFileList;
} SSTRING;

// One chip or transceiver.
typedef struct _CHIP_ITEM {
  uint32_t ID;
  QVN_WCHAR Name[50];
} CHIP_ITEM;

// One partition of the product ("Partition" of "Partitions"), in the product's PartitionUnit.
// Size and Gap are the attributes' numbers (decimal, or hexadecimal after "0x"): "0xFFFFFFFF"
// reads as 4294967295 (0x00000000FFFFFFFF), and "-1" as all 64 bits set. The system gives no
// value a meaning of its own; what one means (such as 0xFFFFFFFF for a last partition that takes
// the rest of the device, as in the example configuration) is for the host and the platform.
typedef struct _PARTITION_INFO {
  QVN_WCHAR ID[36];
  int64_t Size;
  int64_t Gap;
} PARTITION_INFO;

// One header of the extension table; Tag is four narrow bytes without a terminator.
typedef struct _EXT_HEADER {
  uint8_t Tag[4];
  uint32_t HeaderSize;
  uint32_t DataBytes;
} EXT_HEADER;

// One partition entry of an extension table data block.
typedef struct _EXT_PARTITION {
  QVN_WCHAR ID[36];
  QVN_WCHAR ID2[36];
  uint32_t Size;
  uint8_t Type;
  uint8_t Padding[3];
} EXT_PARTITION;

// One data entry of the extension table, matching the header of the same index.
typedef struct _EXT_DATA {
  uint32_t DataBytes;              // 152 per partition entry
  EXT_PARTITION* PartitionList;    // null when DataBytes is 0
} EXT_DATA;

// One configured product ("Product" of "ProductList"), 1212 bytes. The fields are the elements
// of the same names; the framework reads ProductName, FileList, FileCount, ChipsEnable and
// ChipCount, and passes none of the others on.
typedef struct _PRODUCT_INFO_T {
  QVN_WCHAR ProductName[260];  // the registered name ("FWB_" and the name for a special file)
  FILE_INFO* FileList;         // the files of the product's scheme, in the configuration's order
  int32_t FileCount;
  // "FlashTypeID" and "Mode": numbers stored for the host and the platform. Without the element,
  // FlashTypeID is the product's "enable" value (1 when absent) and Mode is FlashTypeID.
  int32_t FlashTypeID;
  int32_t Mode;
  int32_t NVBackup;
  int32_t NvItemCount;
  NV_ITEM* NvItemList;
  int32_t NvBaseAddrChangeFlag;
  int32_t NvNewBasePosition;
  QVN_WCHAR ProductComment[261];
  uint8_t Padding1[2];
  int32_t NVOrgFlag;
  int32_t NVOrgBasePosition;
  int32_t OmaDMFlag;
  POINTER_LIST* SpecialStringList;  // SSTRING pointers, null when the product has none
  int32_t ChipsEnable;  // with ChipCount, nonzero: all images but SLK, SLK2 go to memory
  int32_t ChipCount;
  CHIP_ITEM* ChipList;
  uint8_t RebootByAT;
  uint8_t PartitionUnit;            // 0xFF: "Partitions" without a readable unit; 0 without "Partitions"
  uint8_t Reserved1;
  uint8_t APR;                      // "APR", low 8 bits (0 when absent); stored, not used here
  PARTITION_INFO* PartitionList;
  int32_t PartitionCount;
  int32_t ExtTableCount;            // entries of both ExtHeaderList and ExtDataList
  EXT_HEADER* ExtHeaderList;
  EXT_DATA* ExtDataList;
  uint32_t ExtTableBytes;
  int32_t RFEnable;
  int32_t TransceiverCount;
  CHIP_ITEM* TransceiverList;
  uint8_t PowerOff;
  uint8_t Padding2[3];
  uint8_t Reserved2[60];            // reserved tail, stays zero
} PRODUCT_INFO_T, *PPRODUCT_INFO_T;

#pragma pack(pop)

// Layouts without pointers hold on every build.
static_assert(sizeof(BLOCK_INFO) == 88, "BLOCK_INFO size");
static_assert(offsetof(BLOCK_INFO, Base) == 0 && offsetof(BLOCK_INFO, Size) == 8 &&
                  offsetof(BLOCK_INFO, ID) == 16, "BLOCK_INFO offsets");

static_assert(sizeof(FILE_INFO) == 3068, "FILE_INFO size");
static_assert(offsetof(FILE_INFO, ID) == 0, "FILE_INFO::ID");
static_assert(offsetof(FILE_INFO, Type) == 520, "FILE_INFO::Type");
static_assert(offsetof(FILE_INFO, Flag) == 1040, "FILE_INFO::Flag");
static_assert(offsetof(FILE_INFO, Blocks) == 1044, "FILE_INFO::Blocks");
static_assert(offsetof(FILE_INFO, BlockCount) == 1484, "FILE_INFO::BlockCount");
static_assert(offsetof(FILE_INFO, CheckFlag) == 1488, "FILE_INFO::CheckFlag");
static_assert(offsetof(FILE_INFO, IDAlias) == 1492, "FILE_INFO::IDAlias");
static_assert(offsetof(FILE_INFO, Reserved1) == 2012, "FILE_INFO reserved span");
static_assert(offsetof(FILE_INFO, Description) == 2532, "FILE_INFO::Description");
static_assert(offsetof(FILE_INFO, Reserved2) == 3052, "FILE_INFO reserved word");
static_assert(offsetof(FILE_INFO, Backup) == 3056, "FILE_INFO::Backup");
static_assert(offsetof(FILE_INFO, SelByFlash) == 3057, "FILE_INFO::SelByFlash");
static_assert(offsetof(FILE_INFO, CheckCali) == 3058, "FILE_INFO::CheckCali");
static_assert(offsetof(FILE_INFO, SelByRF) == 3059, "FILE_INFO::SelByRF");
static_assert(offsetof(FILE_INFO, GroupFlag) == 3060, "FILE_INFO::GroupFlag");
static_assert(offsetof(FILE_INFO, GroupPath) == 3064, "FILE_INFO::GroupPath");

static_assert(sizeof(NV_FLAG) == 524, "NV_FLAG size");
static_assert(offsetof(NV_FLAG, Name) == 0 && offsetof(NV_FLAG, Check) == 520, "NV_FLAG offsets");

static_assert(sizeof(NV_ITEM) == 3672, "NV_ITEM size");
static_assert(offsetof(NV_ITEM, Name) == 0, "NV_ITEM::Name");
static_assert(offsetof(NV_ITEM, Scene) == 520, "NV_ITEM::Scene");
static_assert(offsetof(NV_ITEM, Backup) == 1040, "NV_ITEM::Backup");
static_assert(offsetof(NV_ITEM, Use) == 1042, "NV_ITEM::Use");
static_assert(offsetof(NV_ITEM, ID) == 1044, "NV_ITEM::ID");
static_assert(offsetof(NV_ITEM, FlagCount) == 1048, "NV_ITEM::FlagCount");
static_assert(offsetof(NV_ITEM, Flags) == 1052, "NV_ITEM::Flags");

static_assert(sizeof(LINKED_FILE) == 524, "LINKED_FILE size");
static_assert(offsetof(LINKED_FILE, ID) == 0 && offsetof(LINKED_FILE, Download) == 520,
              "LINKED_FILE offsets");

static_assert(sizeof(CHIP_ITEM) == 104, "CHIP_ITEM size");
static_assert(offsetof(CHIP_ITEM, ID) == 0 && offsetof(CHIP_ITEM, Name) == 4, "CHIP_ITEM offsets");

static_assert(sizeof(PARTITION_INFO) == 88, "PARTITION_INFO size");
static_assert(offsetof(PARTITION_INFO, ID) == 0 && offsetof(PARTITION_INFO, Size) == 72 &&
                  offsetof(PARTITION_INFO, Gap) == 80, "PARTITION_INFO offsets");

static_assert(sizeof(EXT_HEADER) == 12, "EXT_HEADER size");
static_assert(offsetof(EXT_HEADER, Tag) == 0 && offsetof(EXT_HEADER, HeaderSize) == 4 &&
                  offsetof(EXT_HEADER, DataBytes) == 8, "EXT_HEADER offsets");

static_assert(sizeof(EXT_PARTITION) == 152, "EXT_PARTITION size");
static_assert(offsetof(EXT_PARTITION, ID) == 0 && offsetof(EXT_PARTITION, ID2) == 72 &&
                  offsetof(EXT_PARTITION, Size) == 144 && offsetof(EXT_PARTITION, Type) == 148,
              "EXT_PARTITION offsets");

// Layouts with pointers hold where pointers are 32-bit.
#if QVN_LAYOUT_32
static_assert(sizeof(POINTER_LIST) == 12, "POINTER_LIST size");
static_assert(offsetof(POINTER_LIST, First) == 0 && offsetof(POINTER_LIST, Last) == 4 &&
                  offsetof(POINTER_LIST, End) == 8, "POINTER_LIST offsets");

static_assert(sizeof(SSTRING) == 1564, "SSTRING size");
static_assert(offsetof(SSTRING, Name) == 0 && offsetof(SSTRING, Content) == 520 &&
                  offsetof(SSTRING, Included) == 1040 && offsetof(SSTRING, LinkedFileList) == 1560,
              "SSTRING offsets");

static_assert(sizeof(EXT_DATA) == 8, "EXT_DATA size");
static_assert(offsetof(EXT_DATA, DataBytes) == 0 && offsetof(EXT_DATA, PartitionList) == 4,
              "EXT_DATA offsets");

static_assert(sizeof(PRODUCT_INFO_T) == 1212, "_PRODUCT_INFO_T size");
static_assert(offsetof(PRODUCT_INFO_T, ProductName) == 0, "ProductName");
static_assert(offsetof(PRODUCT_INFO_T, FileList) == 520, "FileList");
static_assert(offsetof(PRODUCT_INFO_T, FileCount) == 524, "FileCount");
static_assert(offsetof(PRODUCT_INFO_T, FlashTypeID) == 528, "FlashTypeID");
static_assert(offsetof(PRODUCT_INFO_T, Mode) == 532, "Mode");
static_assert(offsetof(PRODUCT_INFO_T, NVBackup) == 536, "NVBackup");
static_assert(offsetof(PRODUCT_INFO_T, NvItemCount) == 540, "NvItemCount");
static_assert(offsetof(PRODUCT_INFO_T, NvItemList) == 544, "NvItemList");
static_assert(offsetof(PRODUCT_INFO_T, NvBaseAddrChangeFlag) == 548, "NvBaseAddrChangeFlag");
static_assert(offsetof(PRODUCT_INFO_T, NvNewBasePosition) == 552, "NvNewBasePosition");
static_assert(offsetof(PRODUCT_INFO_T, ProductComment) == 556, "ProductComment");
static_assert(offsetof(PRODUCT_INFO_T, NVOrgFlag) == 1080, "NVOrgFlag");
static_assert(offsetof(PRODUCT_INFO_T, NVOrgBasePosition) == 1084, "NVOrgBasePosition");
static_assert(offsetof(PRODUCT_INFO_T, OmaDMFlag) == 1088, "OmaDMFlag");
static_assert(offsetof(PRODUCT_INFO_T, SpecialStringList) == 1092, "SpecialStringList");
static_assert(offsetof(PRODUCT_INFO_T, ChipsEnable) == 1096, "ChipsEnable");
static_assert(offsetof(PRODUCT_INFO_T, ChipCount) == 1100, "ChipCount");
static_assert(offsetof(PRODUCT_INFO_T, ChipList) == 1104, "ChipList");
static_assert(offsetof(PRODUCT_INFO_T, RebootByAT) == 1108, "RebootByAT");
static_assert(offsetof(PRODUCT_INFO_T, PartitionUnit) == 1109, "PartitionUnit");
static_assert(offsetof(PRODUCT_INFO_T, Reserved1) == 1110, "reserved byte");
static_assert(offsetof(PRODUCT_INFO_T, APR) == 1111, "APR");
static_assert(offsetof(PRODUCT_INFO_T, PartitionList) == 1112, "PartitionList");
static_assert(offsetof(PRODUCT_INFO_T, PartitionCount) == 1116, "PartitionCount");
static_assert(offsetof(PRODUCT_INFO_T, ExtTableCount) == 1120, "ExtTableCount");
static_assert(offsetof(PRODUCT_INFO_T, ExtHeaderList) == 1124, "ExtHeaderList");
static_assert(offsetof(PRODUCT_INFO_T, ExtDataList) == 1128, "ExtDataList");
static_assert(offsetof(PRODUCT_INFO_T, ExtTableBytes) == 1132, "ExtTableBytes");
static_assert(offsetof(PRODUCT_INFO_T, RFEnable) == 1136, "RFEnable");
static_assert(offsetof(PRODUCT_INFO_T, TransceiverCount) == 1140, "TransceiverCount");
static_assert(offsetof(PRODUCT_INFO_T, TransceiverList) == 1144, "TransceiverList");
static_assert(offsetof(PRODUCT_INFO_T, PowerOff) == 1148, "PowerOff");
static_assert(offsetof(PRODUCT_INFO_T, Reserved2) == 1152, "reserved tail");
#endif
