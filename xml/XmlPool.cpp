// Per-thread blocks of node and attribute records with a count of the records alive in each.
#include "XmlPool.h"

#include <atomic>
#include <new>

namespace {

// A block's header; the records follow it, each after a pointer back to the header.
//
// `alive` is the records not yet freed once the block is retired: while its thread still takes
// records from it, the thread counts what it hands out (`issued`, no atomic step per record) and
// each free subtracts one; retiring adds `issued`. Whoever brings the count to zero after the
// retirement frees the block, so a free and the retirement may race from two threads.
struct Block {
  std::atomic<long> alive;
};

constexpr size_t kHeaderBytes = (sizeof(Block) + XML_RECORD_ALIGN - 1) / XML_RECORD_ALIGN * XML_RECORD_ALIGN;
constexpr size_t kLinkBytes = XML_RECORD_ALIGN;  // the pointer back to the block, padded
static_assert(sizeof(Block*) <= kLinkBytes, "the back pointer fits its slot");

void Retire(Block* block, long issued) noexcept {
  if (block->alive.fetch_add(issued, std::memory_order_acq_rel) + issued == 0) ::operator delete(block);
}

struct ThreadBlocks {
  Block* current = nullptr;
  char* next = nullptr;
  char* end = nullptr;
  long issued = 0;

  ~ThreadBlocks() {
    if (current) Retire(current, issued);
  }

  void* Take(size_t bytes) {
    if (static_cast<size_t>(end - next) < bytes) NewBlock();
    char* record = next;
    next += bytes;
    ++issued;
    *reinterpret_cast<Block**>(record) = current;
    return record + kLinkBytes;
  }

  void NewBlock() {
    void* raw = ::operator new(XML_RECORD_BLOCK_BYTES, std::nothrow);
    if (!raw) throw std::bad_alloc();
    Block* block = new (raw) Block{{0}};
    if (current) Retire(current, issued);
    current = block;
    issued = 0;
    next = static_cast<char*>(raw) + kHeaderBytes;
    end = static_cast<char*>(raw) + XML_RECORD_BLOCK_BYTES;
  }
};

thread_local ThreadBlocks t_blocks;

}  // namespace

void* AllocateXmlRecord(size_t size) {
  if (size > XML_RECORD_BLOCK_BYTES - kHeaderBytes - kLinkBytes) throw std::bad_alloc();
  const size_t bytes = kLinkBytes + (size + XML_RECORD_ALIGN - 1) / XML_RECORD_ALIGN * XML_RECORD_ALIGN;
  return t_blocks.Take(bytes);
}

void FreeXmlRecord(void* record) noexcept {
  if (!record) return;
  Block* block = *reinterpret_cast<Block**>(static_cast<char*>(record) - kLinkBytes);
  if (block->alive.fetch_sub(1, std::memory_order_acq_rel) == 1) ::operator delete(block);
}
