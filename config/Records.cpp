// Pointer lists and the release of a product record.
#include "Records.h"

#include <cstring>

namespace qvn::config {

// Keeps growable arrays of untyped pointers and tears down a whole product record. First, Last and
// End bound a list's block: Last is one past the newest element, End one past the reserved slots.
// A list does not know its elements' types, so the product release walks each one, deletes the
// elements by type and only then drops the list.
size_t PointerListCount(const POINTER_LIST* list) {
  return list ? static_cast<size_t>(list->Last - list->First) : 0;
}

POINTER_LIST* PointerListAppend(POINTER_LIST* list, void* element) {
  POINTER_LIST* target = list ? list : NewRecord<POINTER_LIST>();
  if (!target) return nullptr;
  if (target->Last == target->End) {
    // Grow the storage block by doubling; the old block is copied and released.
    size_t used = PointerListCount(target);
    // A full block has used equal to its capacity: the first append reserves 4 slots, the fifth 8,
    // the ninth 16.
    size_t reserved = used ? used * 2 : 4;
    void** block = new (std::nothrow) void*[reserved];
    if (!block) {
      // Only a list created by this call is deleted; the caller's list has not been touched yet.
      if (!list) DeleteRecord(target);
      return nullptr;
    }
    if (used) std::memcpy(block, target->First, used * sizeof(void*));
    delete[] target->First;
    target->First = block;
    target->Last = block + used;
    target->End = block + reserved;
  }
  *target->Last++ = element;
  return target;
}

void DeletePointerList(POINTER_LIST* list) {
  if (!list) return;
  delete[] list->First;
  DeleteRecord(list);
}

void FreeProductInfo(PRODUCT_INFO_T& record) {
  FreeRecords(record.FileList);
  FreeRecords(record.NvItemList);
  if (POINTER_LIST* strings = record.SpecialStringList) {
    for (void** slot = strings->First; slot != strings->Last; ++slot) {
      SSTRING* text = static_cast<SSTRING*>(*slot);
      if (!text) continue;
      if (POINTER_LIST* linked = text->LinkedFileList) {
        for (void** file = linked->First; file != linked->Last; ++file)
          DeleteRecord(static_cast<LINKED_FILE*>(*file));
        DeletePointerList(linked);
      }
      std::memset(static_cast<void*>(text), 0, sizeof(SSTRING));
      DeleteRecord(text);
    }
    DeletePointerList(strings);
  }
  FreeRecords(record.ChipList);
  FreeRecords(record.TransceiverList);
  FreeRecords(record.PartitionList);
  FreeRecords(record.ExtHeaderList);
  if (record.ExtDataList) {
    // ExtTableCount must still match the array's length here, and the partition arrays go before
    // the entries that point to them.
    for (int32_t i = 0; i < record.ExtTableCount; ++i) FreeRecords(record.ExtDataList[i].PartitionList);
    FreeRecords(record.ExtDataList);
  }
  // Clearing pointers and counts together lets a second call find nothing to release.
  std::memset(static_cast<void*>(&record), 0, sizeof(record));
}

}  // namespace qvn::config
