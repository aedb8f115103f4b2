// Storage of the tree's records (nodes, attributes) and of the buffers of their lists and strings:
// each thread takes them from blocks of its own, so that a parse does not go to the general heap
// once per record. A record stays deletable on its own, from any thread, and may outlive the tree
// and the thread that made it: its block counts the records still alive in it and goes back (to the
// system on Windows, to the heap natively) when the last one is freed and its thread has moved on
// to another block (or ended); a few free blocks are kept for reuse. Freed room is not reused before
// the whole block is free.
//
// Builds under AddressSanitizer keep plain operator new and delete and std::u16string, so a use
// after free or a double delete of a record stays visible to it; XML_RECORD_POOL is 0 there.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define XML_RECORD_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define XML_RECORD_POOL 0
#endif
#endif
#ifndef XML_RECORD_POOL
#define XML_RECORD_POOL 1
#endif

// Bytes of one block: on Windows an allocation of VirtualAlloc (one 64 KB granule of the address
// space), natively one of the non-throwing operator new.
constexpr size_t XML_RECORD_BLOCK_BYTES = 64 * 1024;

// Alignment of every pooled record.
constexpr size_t XML_RECORD_ALIGN = 8;

// A record of `size` bytes from the calling thread's current block; a new block when it is full.
// Throws std::bad_alloc, as operator new does, when no block can be had or the record would not
// fit in one.
void* AllocateXmlRecord(size_t size);

// Frees a record of AllocateXmlRecord, on any thread.
void FreeXmlRecord(void* record) noexcept;

// Frees many records of AllocateXmlRecord, on any thread, as FreeXmlRecord would one by one: the
// frees of consecutive records of one block are counted here and take one atomic step on that
// block's count when a record of another block comes or the run ends (a tree is freed mostly in
// the order it was made, so this is about one step per block instead of one per record). Until
// then the block stays in use. A run is used by one thread at a time.
class XMLRecordFreeRun {
public:
  XMLRecordFreeRun() noexcept = default;
  XMLRecordFreeRun(const XMLRecordFreeRun&) = delete;
  XMLRecordFreeRun& operator=(const XMLRecordFreeRun&) = delete;
  ~XMLRecordFreeRun() { Flush(); }

  void Free(void* record) noexcept {
    // A block is one range of XML_RECORD_BLOCK_BYTES from its start: a record in it is counted.
    if (reinterpret_cast<uintptr_t>(record) - block_ < XML_RECORD_BLOCK_BYTES) {
      ++count_;
      return;
    }
    FreeInAnotherBlock(record);
  }
  // Takes the counted frees to their block.
  void Flush() noexcept {
    if (count_) TakeToBlock();
  }

private:
  // The start of the block whose frees are counted. Before the first, the last 64 KB of the
  // address space, where no record lies (and which a null record is not taken for).
  uintptr_t block_ = ~uintptr_t{0} - XML_RECORD_BLOCK_BYTES + 1;
  long count_ = 0;

  void FreeInAnotherBlock(void* record) noexcept;
  void TakeToBlock() noexcept;
};

// Free blocks kept for reuse at most (8 MB), until ReleaseKeptXmlRecordBlocks.
constexpr size_t XML_RECORD_BLOCKS_KEPT = 128;

// Number of blocks that hold live records or are some thread's current block.
size_t XmlRecordBlocksInUse();

// Gives the free blocks kept for reuse back (a load calls it when it ends).
void ReleaseKeptXmlRecordBlocks() noexcept;

// A thread's state and current block also go back when the thread ends: through a thread-specific
// key natively, and on Windows through a callback of the image's TLS directory, which the system
// calls at each thread's end in a program that links the pool as in the DLL. The pool's release
// must not run while another thread uses the pool (at DLL_PROCESS_DETACH none runs in the DLL).
//
// The calling thread's state and its current block go back (the DLL calls it at DLL_THREAD_DETACH).
// Safe on a thread that never made a record, and more than once.
void ReleaseXmlRecordThread() noexcept;
// Everything the pool holds goes back: every thread's state and current block (threads still alive
// included), the kept free blocks and the thread slot itself (the DLL calls it at DLL_PROCESS_DETACH
// when it is unloaded by FreeLibrary, not at process exit). Safe more than once.
void ReleaseXmlRecordPool() noexcept;

// Buffers of at most this many bytes that XMLRecordAllocator hands out come from the blocks;
// larger ones from operator new.
constexpr size_t XML_POOLED_BUFFER_BYTES = 1024;

// The allocator of the tree's lists: small buffers from the blocks (AllocateXmlRecord), large ones
// from operator new. Stateless: any two compare equal, so lists swap and move freely.
template <class T>
struct XMLRecordAllocator {
  using value_type = T;

  XMLRecordAllocator() noexcept = default;
  template <class U>
  XMLRecordAllocator(const XMLRecordAllocator<U>&) noexcept {}

  T* allocate(size_t count) {
    if (count > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    const size_t bytes = count * sizeof(T);
    void* buffer = bytes <= XML_POOLED_BUFFER_BYTES ? AllocateXmlRecord(bytes) : ::operator new(bytes);
    return static_cast<T*>(buffer);
  }
  void deallocate(T* buffer, size_t count) noexcept {
    if (count * sizeof(T) <= XML_POOLED_BUFFER_BYTES) {
      FreeXmlRecord(buffer);
    } else {
      ::operator delete(buffer);
    }
  }
  // The same, a pooled buffer freed through `run`.
  static void deallocate(T* buffer, size_t count, XMLRecordFreeRun& run) noexcept {
    if (count * sizeof(T) <= XML_POOLED_BUFFER_BYTES) {
      run.Free(buffer);
    } else {
      ::operator delete(buffer);
    }
  }

  template <class U>
  bool operator==(const XMLRecordAllocator<U>&) const noexcept { return true; }
  template <class U>
  bool operator!=(const XMLRecordAllocator<U>&) const noexcept { return false; }
};
