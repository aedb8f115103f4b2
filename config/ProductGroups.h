// The element groups of a "Product" that LoadConfigFile reads after the product's scalar elements:
// NV backup items, chips, transceivers, special strings, partitions and the extension table.
// Each step takes the "Product" element and the product's new, zero-filled record and writes only
// its own fields of that record.
//
// A step that runs out of memory returns false (ReadExtTable: EndWithFailure) and leaves the record
// consistent: every count matches the array or list behind it. The load of the file then ends
// with result 0, so a product never silently lacks part of a group.
#pragma once

#include "ProductInfo.h"
#include "XmlConfigParse.h"

struct _tagXMLNode;

namespace qvn::config {

// "NVBackup": NVBackup, NvItemCount, NvItemList.
bool ReadNvBackup(const _tagXMLNode& product, _PRODUCT_INFO_T& record);
// "Chips": ChipsEnable, ChipCount, ChipList.
bool ReadChips(const _tagXMLNode& product, _PRODUCT_INFO_T& record);
// "RF": RFEnable, TransceiverCount, TransceiverList.
bool ReadTransceivers(const _tagXMLNode& product, _PRODUCT_INFO_T& record);
// "SpecialStrings": SpecialStringList and the linked-file list of each string.
bool ReadSpecialStrings(const _tagXMLNode& product, _PRODUCT_INFO_T& record);

// "Partitions": PartitionUnit, PartitionCount, PartitionList.
bool ReadPartitions(const _tagXMLNode& product, _PRODUCT_INFO_T& record);

// "ExtTable": ExtTableCount, ExtHeaderList, ExtDataList, ExtTableBytes. GoOn, or the end of the
// file's load: EndWithSuccess for an "ExtTable" without any child node, EndWithFailure when memory
// runs out. When the partitions of the first data entry cannot be had, the record is emptied by
// FreeProductInfo (it stays registered under its name).
ProductStep ReadExtTable(const _tagXMLNode& product, _PRODUCT_INFO_T& record);

}  // namespace qvn::config
