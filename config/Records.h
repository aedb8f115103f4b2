// Allocation of the product records and their arrays, shared by every reader of the configuration.
// Arrays and single records come zero-filled and never throw: a null result means no memory.
// Everything obtained here is released by FreeProductInfo, so readers must use these functions and
// nothing else for what they hang on a record.
#pragma once

#include "ProductInfo.h"

#include <cstddef>
#include <new>

namespace qvn::config {

// A zero-filled array of n records, or null (also for n == 0).
template <class T>
T* NewRecords(size_t n) {
  if (n == 0) return nullptr;
  return new (std::nothrow) T[n]();
}

// Pointers are taken by value: record fields are packed and may not be bound to references.
template <class T>
void FreeRecords(T* array) {
  delete[] array;
}

// One zero-filled record, or null.
template <class T>
T* NewRecord() {
  return new (std::nothrow) T();
}

template <class T>
void DeleteRecord(T* record) {
  delete record;
}

// Number of elements of a list; 0 for a null list.
size_t PointerListCount(const POINTER_LIST* list);

// Appends element to list, creating the list record when list is null. Returns the list to store
// back, or null when memory runs out; the given list is then unchanged.
POINTER_LIST* PointerListAppend(POINTER_LIST* list, void* element);

// Releases the list's storage block and the list record (not the listed records).
void DeletePointerList(POINTER_LIST* list);

// Releases everything the record owns and leaves all of its bytes zero; never deletes the record.
// Only the parser that owns a record calls it: hosts never release records, so the public header
// does not declare it.
void FreeProductInfo(PRODUCT_INFO_T& record);

}  // namespace qvn::config
