// Release of product records: everything hung on a record is freed once (the sanitizer build
// reports leaks and double frees) and the record is left with every byte zero.
#include "Records.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace qvn::config;

namespace {

size_t NonZeroBytes(const void* data, size_t size) {
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  size_t count = 0;
  for (size_t i = 0; i < size; ++i) count += bytes[i] != 0;
  return count;
}

SSTRING* NewSpecialString(int linkedFiles) {
  SSTRING* text = NewRecord<SSTRING>();
  text->Name[0] = u'S';
  for (int i = 0; i < linkedFiles; ++i) {
    LINKED_FILE* file = NewRecord<LINKED_FILE>();
    file->Download = i + 1;
    POINTER_LIST* list = PointerListAppend(text->LinkedFileList, file);
    EXPECT_NE(list, nullptr);
    text->LinkedFileList = list;
  }
  return text;
}

}  // namespace

TEST(RecordsTest, NewRecordsAreZero) {
  FILE_INFO* files = NewRecords<FILE_INFO>(3);
  ASSERT_NE(files, nullptr);
  EXPECT_EQ(NonZeroBytes(files, 3 * sizeof(FILE_INFO)), 0u);
  FreeRecords(files);
  EXPECT_EQ(NewRecords<NV_ITEM>(0), nullptr);
  PRODUCT_INFO_T* product = NewRecord<PRODUCT_INFO_T>();
  ASSERT_NE(product, nullptr);
  EXPECT_EQ(NonZeroBytes(product, sizeof(PRODUCT_INFO_T)), 0u);
  DeleteRecord(product);
}

TEST(RecordsTest, PointerListKeepsOrderAcrossGrowth) {
  POINTER_LIST* list = nullptr;
  int values[40];
  for (int i = 0; i < 40; ++i) {
    list = PointerListAppend(list, &values[i]);
    ASSERT_NE(list, nullptr);
  }
  ASSERT_EQ(PointerListCount(list), 40u);
  EXPECT_GE(list->End, list->Last);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(list->First[i], &values[i]) << "slot " << i;
  DeletePointerList(list);
  EXPECT_EQ(PointerListCount(nullptr), 0u);
}

TEST(RecordsTest, FreeProductInfoReleasesEverythingAndZeroesTheRecord) {
  PRODUCT_INFO_T* product = NewRecord<PRODUCT_INFO_T>();
  ASSERT_NE(product, nullptr);
  product->ProductName[0] = u'P';
  product->FileCount = 2;
  product->FileList = NewRecords<FILE_INFO>(2);
  product->NvItemCount = 1;
  product->NvItemList = NewRecords<NV_ITEM>(1);
  for (int linked : {0, 3, -1}) {  // -1: a null slot, which is passed over
    SSTRING* text = linked < 0 ? nullptr : NewSpecialString(linked);
    // Packed pointer fields are copied before a check binds them to a reference.
    POINTER_LIST* list = PointerListAppend(product->SpecialStringList, text);
    ASSERT_NE(list, nullptr);
    product->SpecialStringList = list;
  }
  product->ChipCount = 1;
  product->ChipList = NewRecords<CHIP_ITEM>(1);
  product->TransceiverCount = 2;
  product->TransceiverList = NewRecords<CHIP_ITEM>(2);
  product->PartitionUnit = 0xFF;
  product->PartitionCount = 4;
  product->PartitionList = NewRecords<PARTITION_INFO>(4);
  // A filled extension table: only the first data entry carries a partition array.
  product->ExtTableCount = 3;
  product->ExtHeaderList = NewRecords<EXT_HEADER>(3);
  product->ExtDataList = NewRecords<EXT_DATA>(3);
  product->ExtDataList[0].DataBytes = 2 * sizeof(EXT_PARTITION);
  product->ExtDataList[0].PartitionList = NewRecords<EXT_PARTITION>(2);
  product->PowerOff = 1;

  FreeProductInfo(*product);
  EXPECT_EQ(NonZeroBytes(product, sizeof(PRODUCT_INFO_T)), 0u);
  EXPECT_EQ(product->PartitionUnit, 0);

  // A record that is already zero stays zero and releases nothing.
  FreeProductInfo(*product);
  EXPECT_EQ(NonZeroBytes(product, sizeof(PRODUCT_INFO_T)), 0u);
  DeleteRecord(product);
}
