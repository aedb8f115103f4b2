// Per-thread blocks of node and attribute records with a count of the records alive in each.
#include "XmlPool.h"

#include <pthread.h>
#ifdef _WIN32
#include <windows.h>
#endif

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

// Free blocks kept for the next ones, at most XML_RECORD_BLOCKS_KEPT: a block taken anew from a
// heap that gives freed memory back to the system at once (Wine's does for blocks of this size)
// costs a page fault per page, so a load of many files reuses the blocks of the file before.
pthread_mutex_t g_keptLock = PTHREAD_MUTEX_INITIALIZER;
void* g_kept[XML_RECORD_BLOCKS_KEPT];
size_t g_keptCount = 0;
std::atomic<long> g_blocksInUse{0};

struct KeptLock {
  KeptLock() { pthread_mutex_lock(&g_keptLock); }
  ~KeptLock() { pthread_mutex_unlock(&g_keptLock); }
};

void* TakeBlock() {
  {
    KeptLock guard;
    if (g_keptCount > 0) return g_kept[--g_keptCount];
  }
  return ::operator new(XML_RECORD_BLOCK_BYTES, std::nothrow);
}

void FreeBlock(Block* block) noexcept {
  g_blocksInUse.fetch_sub(1, std::memory_order_relaxed);
  {
    KeptLock guard;
    if (g_keptCount < XML_RECORD_BLOCKS_KEPT) {
      g_kept[g_keptCount++] = block;
      return;
    }
  }
  ::operator delete(block);
}

void Retire(Block* block, long issued) noexcept {
  if (block->alive.fetch_add(issued, std::memory_order_acq_rel) + issued == 0) FreeBlock(block);
}

// The calling thread's current block. It lives on the heap and is found through a thread-local
// pointer; a thread-specific key retires the block when the thread ends (the key's
// destructor gets the state itself, which a thread_local destructor cannot rely on with the
// emulated thread-local storage of MinGW, where that storage may be gone by then).
struct ThreadBlocks {
  Block* current = nullptr;
  char* next = nullptr;
  char* end = nullptr;
  long issued = 0;
};

#ifdef _WIN32
// There thread_local is emulated through the thread library, several calls per access; the
// system's own thread slot is one read.
DWORD StateSlot() {
  static const DWORD slot = TlsAlloc();
  return slot;
}

// TlsGetValue clears the thread's last error; a host may read it after its own calls, so it is
// kept as it was.
ThreadBlocks* CurrentState() {
  const DWORD slot = StateSlot();
  if (slot == TLS_OUT_OF_INDEXES) return nullptr;
  const DWORD lastError = GetLastError();
  ThreadBlocks* blocks = static_cast<ThreadBlocks*>(TlsGetValue(slot));
  SetLastError(lastError);
  return blocks;
}

bool SetCurrentState(ThreadBlocks* blocks) {
  const DWORD slot = StateSlot();
  return slot != TLS_OUT_OF_INDEXES && TlsSetValue(slot, blocks);
}
#else
thread_local ThreadBlocks* t_blocks = nullptr;

ThreadBlocks* CurrentState() { return t_blocks; }

bool SetCurrentState(ThreadBlocks* blocks) {
  t_blocks = blocks;
  return true;
}
#endif

void EndThread(void* state) {
  ThreadBlocks* blocks = static_cast<ThreadBlocks*>(state);
  if (blocks->current) Retire(blocks->current, blocks->issued);
  ::operator delete(blocks);
  SetCurrentState(nullptr);  // a record made later on this thread starts a new state
}

pthread_key_t ThreadEndKey() {
  static const pthread_key_t key = [] {
    pthread_key_t made{};
    if (pthread_key_create(&made, EndThread) != 0) throw std::bad_alloc();
    return made;
  }();
  return key;
}

// The calling thread's state, made on its first record.
ThreadBlocks& Blocks() {
  if (ThreadBlocks* blocks = CurrentState()) return *blocks;
  const pthread_key_t key = ThreadEndKey();
  void* raw = ::operator new(sizeof(ThreadBlocks), std::nothrow);
  if (!raw) throw std::bad_alloc();
  ThreadBlocks* blocks = new (raw) ThreadBlocks;
  if (pthread_setspecific(key, blocks) != 0) {
    ::operator delete(raw);
    throw std::bad_alloc();
  }
  if (!SetCurrentState(blocks)) {
    pthread_setspecific(key, nullptr);
    ::operator delete(raw);
    throw std::bad_alloc();
  }
  return *blocks;
}

void NewBlock(ThreadBlocks& blocks) {
  void* raw = TakeBlock();
  if (!raw) throw std::bad_alloc();
  g_blocksInUse.fetch_add(1, std::memory_order_relaxed);
  Block* block = new (raw) Block{{0}};
  if (blocks.current) Retire(blocks.current, blocks.issued);
  blocks.current = block;
  blocks.issued = 0;
  blocks.next = static_cast<char*>(raw) + kHeaderBytes;
  blocks.end = static_cast<char*>(raw) + XML_RECORD_BLOCK_BYTES;
}

// The calling thread's state with room for `bytes` in its current block; kept out of the allocation's
// common path.
__attribute__((noinline)) ThreadBlocks& BlocksWithRoom(size_t bytes) {
  ThreadBlocks& blocks = Blocks();
  if (static_cast<size_t>(blocks.end - blocks.next) < bytes) NewBlock(blocks);
  return blocks;
}

}  // namespace

void* AllocateXmlRecord(size_t size) {
  if (size > XML_RECORD_BLOCK_BYTES - kHeaderBytes - kLinkBytes) throw std::bad_alloc();
  const size_t bytes = kLinkBytes + (size + XML_RECORD_ALIGN - 1) / XML_RECORD_ALIGN * XML_RECORD_ALIGN;
  ThreadBlocks* state = CurrentState();
  if (!state || static_cast<size_t>(state->end - state->next) < bytes) state = &BlocksWithRoom(bytes);
  ThreadBlocks& blocks = *state;
  char* record = blocks.next;
  blocks.next += bytes;
  ++blocks.issued;
  *reinterpret_cast<Block**>(record) = blocks.current;
  return record + kLinkBytes;
}

void FreeXmlRecord(void* record) noexcept {
  if (!record) return;
  Block* block = *reinterpret_cast<Block**>(static_cast<char*>(record) - kLinkBytes);
  if (block->alive.fetch_sub(1, std::memory_order_acq_rel) == 1) FreeBlock(block);
}

size_t XmlRecordBlocksInUse() { return static_cast<size_t>(g_blocksInUse.load(std::memory_order_relaxed)); }

void ReleaseKeptXmlRecordBlocks() noexcept {
  void* blocks[XML_RECORD_BLOCKS_KEPT];
  size_t count = 0;
  {
    KeptLock guard;
    count = g_keptCount;
    for (size_t i = 0; i < count; ++i) blocks[i] = g_kept[i];
    g_keptCount = 0;
  }
  for (size_t i = 0; i < count; ++i) ::operator delete(blocks[i]);
}
