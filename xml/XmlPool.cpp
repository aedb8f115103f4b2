// Per-thread blocks of node and attribute records with a count of the records alive in each.
#include "XmlPool.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#include <sys/mman.h>
#endif

#include <stdint.h>

#include <atomic>
#include <new>

namespace {

// A block's header; the records follow it. A record carries nothing but itself: its block is
// found from its address (BlockOf).
//
// `alive` is the records not yet freed once the block is retired: while its thread still takes
// records from it, the thread counts what it hands out (`issued`, no atomic step per record) and
// each free subtracts one; retiring adds `issued`. Whoever brings the count to zero after the
// retirement frees the block, so a free and the retirement may race from two threads.
struct Block {
  std::atomic<long> alive;
};

constexpr size_t kHeaderBytes = (sizeof(Block) + XML_RECORD_ALIGN - 1) / XML_RECORD_ALIGN * XML_RECORD_ALIGN;

// The blocks may lie at any address (natively they come from the heap, where an allocation aligned
// to its size would take up to twice its room). A map of the address space's 64 KB granules holds,
// for each, the block that begins in it, if any. A block is one granule long, so it spans at most
// two: a record lies in the block beginning in its own granule if that begins at or before it, else
// in the one beginning in the granule before.
constexpr unsigned kGranuleShift = 16;
static_assert(XML_RECORD_BLOCK_BYTES == size_t{1} << kGranuleShift, "a block is one granule long");
using GranuleEntry = std::atomic<Block*>;

#if UINTPTR_MAX == 0xFFFFFFFFu
// A 32-bit address space (the DLL): one map of its 65,536 granules.
GranuleEntry g_granules[size_t{1} << (32 - kGranuleShift)];

GranuleEntry* Entry(uintptr_t granule) noexcept { return &g_granules[granule]; }
GranuleEntry* MadeEntry(uintptr_t granule) noexcept { return &g_granules[granule]; }
#elif defined(_WIN32)
#error "the DLL is built for 32-bit Windows"
#else
// A 64-bit one (native builds): the map is made of pages of 65,536 granules (4 GB each) over a
// 48-bit address space. A page is taken from the system, zero, when the first block begins in its
// range, and kept for the process's life.
constexpr unsigned kPageBits = 16;
constexpr size_t kPageEntries = size_t{1} << kPageBits;
constexpr size_t kPages = size_t{1} << (48 - kGranuleShift - kPageBits);
std::atomic<GranuleEntry*> g_granulePages[kPages];

GranuleEntry* Entry(uintptr_t granule) noexcept {
  const uintptr_t page = granule >> kPageBits;
  if (page >= kPages) return nullptr;
  GranuleEntry* entries = g_granulePages[page].load(std::memory_order_acquire);
  return entries ? &entries[granule & (kPageEntries - 1)] : nullptr;
}

// Under the lock; null when the page cannot be had.
GranuleEntry* MadeEntry(uintptr_t granule) noexcept {
  if (GranuleEntry* entry = Entry(granule)) return entry;
  const uintptr_t page = granule >> kPageBits;
  if (page >= kPages) return nullptr;
  void* entries = mmap(nullptr, kPageEntries * sizeof(GranuleEntry), PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (entries == MAP_FAILED) return nullptr;
  g_granulePages[page].store(static_cast<GranuleEntry*>(entries), std::memory_order_release);
  return Entry(granule);
}
#endif

Block* BeginningIn(uintptr_t granule) noexcept {
  GranuleEntry* entry = Entry(granule);
  return entry ? entry->load(std::memory_order_relaxed) : nullptr;
}

Block* BlockOf(const void* record) noexcept {
  const uintptr_t address = reinterpret_cast<uintptr_t>(record);
  Block* block = BeginningIn(address >> kGranuleShift);
  if (!block || address < reinterpret_cast<uintptr_t>(block)) block = BeginningIn((address >> kGranuleShift) - 1);
  return block;
}

// A thread's current block and what it has handed out of it. Every state that holds or may take a
// block stands in one list (g_threads), so that the pool's release reaches the threads that are
// still alive.
struct ThreadBlocks {
  Block* current;
  char* next;
  char* end;
  long issued;
  ThreadBlocks* prevThread;
  ThreadBlocks* nextThread;
  bool listed;
};

// One lock guards the kept blocks, the list of thread states, the making of the block map's pages
// (natively) and the making and giving back of the thread slot (Windows). It is held for a few
// instructions; only the making of a map page, once per 4 GB of addresses, asks the system.
#ifdef _WIN32
SRWLOCK g_lock = SRWLOCK_INIT;
struct PoolLock {
  PoolLock() { AcquireSRWLockExclusive(&g_lock); }
  ~PoolLock() { ReleaseSRWLockExclusive(&g_lock); }
};
#else
pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
struct PoolLock {
  PoolLock() { pthread_mutex_lock(&g_lock); }
  ~PoolLock() { pthread_mutex_unlock(&g_lock); }
};
#endif

// Free blocks kept for the next ones, at most XML_RECORD_BLOCKS_KEPT: a block taken anew from the
// system costs a page fault per page, so a load of many files reuses the blocks of the file before.
void* g_kept[XML_RECORD_BLOCKS_KEPT];
size_t g_keptCount = 0;
std::atomic<long> g_blocksInUse{0};
ThreadBlocks* g_threads = nullptr;

#ifdef _WIN32
// On Windows a block is an allocation of the system's own, one granule at a granule's start, and a
// freed one goes back to the system at once. Blocks from the heap left its regions' ends to the
// load's small allocations, so that no region could be given back after the load.
void* SystemBlock() noexcept {
  return VirtualAlloc(nullptr, XML_RECORD_BLOCK_BYTES, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}
void ReturnSystemBlock(void* raw) noexcept { VirtualFree(raw, 0, MEM_RELEASE); }
#else
// Natively from the heap (blocks aligned to their size left its split remainders in use).
void* SystemBlock() noexcept { return ::operator new(XML_RECORD_BLOCK_BYTES, std::nothrow); }
void ReturnSystemBlock(void* raw) noexcept { ::operator delete(raw); }
#endif

void* NewBlockMemory() noexcept {
  void* raw = SystemBlock();
  if (!raw) return nullptr;
  const uintptr_t granule = reinterpret_cast<uintptr_t>(raw) >> kGranuleShift;
  GranuleEntry* entry = nullptr;
  {
    PoolLock guard;
    entry = MadeEntry(granule);
  }
  if (!entry) {
    ReturnSystemBlock(raw);
    return nullptr;
  }
  entry->store(static_cast<Block*>(raw), std::memory_order_relaxed);
  return raw;
}

void DeleteBlockMemory(void* raw) noexcept {
  Entry(reinterpret_cast<uintptr_t>(raw) >> kGranuleShift)->store(nullptr, std::memory_order_relaxed);
  ReturnSystemBlock(raw);
}

void* TakeBlock() {
  {
    PoolLock guard;
    if (g_keptCount > 0) return g_kept[--g_keptCount];
  }
  return NewBlockMemory();
}

void FreeBlock(Block* block) noexcept {
  g_blocksInUse.fetch_sub(1, std::memory_order_relaxed);
  {
    PoolLock guard;
    if (g_keptCount < XML_RECORD_BLOCKS_KEPT) {
      g_kept[g_keptCount++] = block;
      return;
    }
  }
  DeleteBlockMemory(block);
}

void Retire(Block* block, long issued) noexcept {
  if (block->alive.fetch_add(issued, std::memory_order_acq_rel) + issued == 0) FreeBlock(block);
}

// Retires the state's current block; the state then holds none.
void RetireCurrent(ThreadBlocks& blocks) noexcept {
  if (blocks.current) Retire(blocks.current, blocks.issued);
  blocks.current = nullptr;
  blocks.next = blocks.end = nullptr;
  blocks.issued = 0;
}

// Under the lock.
void Link(ThreadBlocks& blocks) noexcept {
  blocks.prevThread = nullptr;
  blocks.nextThread = g_threads;
  if (g_threads) g_threads->prevThread = &blocks;
  g_threads = &blocks;
  blocks.listed = true;
}

// Takes the state out of the list; false when it was not in it (the pool's release took it first).
bool Unlink(ThreadBlocks& blocks) noexcept {
  PoolLock guard;
  if (!blocks.listed) return false;
  if (blocks.prevThread) {
    blocks.prevThread->nextThread = blocks.nextThread;
  } else {
    g_threads = blocks.nextThread;
  }
  if (blocks.nextThread) blocks.nextThread->prevThread = blocks.prevThread;
  blocks.listed = false;
  return true;
}

#ifdef _WIN32

// The state lives on the heap and is found through the system's thread slot: thread_local is
// emulated there, several calls per access and a slot of its own per load. The slot is taken with
// the first state and given back by ReleaseXmlRecordPool.
std::atomic<DWORD> g_slot{TLS_OUT_OF_INDEXES};

// A read of the thread slot clears the thread's last error; a host may read it after its own
// calls, so it is kept as it was.
ThreadBlocks* CurrentState() {
  const DWORD slot = g_slot.load(std::memory_order_acquire);
  if (slot == TLS_OUT_OF_INDEXES) return nullptr;
  const DWORD lastError = GetLastError();
  ThreadBlocks* blocks = static_cast<ThreadBlocks*>(TlsGetValue(slot));
  SetLastError(lastError);
  return blocks;
}

// The calling thread's new state, null when there is no memory or no thread slot for it.
ThreadBlocks* MakeState() {
  void* raw = ::operator new(sizeof(ThreadBlocks), std::nothrow);
  if (!raw) return nullptr;
  ThreadBlocks* blocks = new (raw) ThreadBlocks{};
  {
    PoolLock guard;
    DWORD slot = g_slot.load(std::memory_order_relaxed);
    if (slot == TLS_OUT_OF_INDEXES) {
      slot = TlsAlloc();
      g_slot.store(slot, std::memory_order_release);
    }
    if (slot != TLS_OUT_OF_INDEXES && TlsSetValue(slot, blocks)) {
      Link(*blocks);
      return blocks;
    }
  }
  ::operator delete(raw);
  return nullptr;
}

void DropState(ThreadBlocks* blocks) noexcept { ::operator delete(blocks); }

// Threads of a program that links the pool itself, not through the DLL, end through this: the
// system calls the callbacks of an image's TLS directory at each thread's end, in a program as in
// a DLL (where DllMain's call comes on top of it, and finds nothing left to do).
void NTAPI ThreadEndCallback(PVOID, DWORD reason, PVOID) {
  if (reason == DLL_THREAD_DETACH) ReleaseXmlRecordThread();
}

__attribute__((section(".CRT$XLP"), used)) PIMAGE_TLS_CALLBACK g_threadEnd = ThreadEndCallback;

#else

// The state is the thread's own storage; a thread-specific key gives its block back when the
// thread ends.
thread_local ThreadBlocks t_blocks;

ThreadBlocks* CurrentState() { return &t_blocks; }

void EndThread(void*) { ReleaseXmlRecordThread(); }

pthread_once_t g_keyOnce = PTHREAD_ONCE_INIT;
pthread_key_t g_threadEndKey;
bool g_keyMade = false;

ThreadBlocks* MakeState() {
  pthread_once(&g_keyOnce, [] { g_keyMade = pthread_key_create(&g_threadEndKey, EndThread) == 0; });
  if (!g_keyMade || pthread_setspecific(g_threadEndKey, &t_blocks) != 0) return nullptr;
  PoolLock guard;
  Link(t_blocks);
  return &t_blocks;
}

void DropState(ThreadBlocks*) noexcept {}

#endif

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

// The calling thread's state with room for `bytes` in its current block, the state made on the
// thread's first record; kept out of the allocation's common path.
__attribute__((noinline)) ThreadBlocks& BlocksWithRoom(ThreadBlocks* state, size_t bytes) {
  if (!state || !state->listed) state = MakeState();
  if (!state) throw std::bad_alloc();
  if (static_cast<size_t>(state->end - state->next) < bytes) NewBlock(*state);
  return *state;
}

// Takes `count` frees to the block's count; the free that brings it to zero frees the block.
void FreeInBlock(Block* block, long count) noexcept {
  if (block->alive.fetch_sub(count, std::memory_order_acq_rel) == count) FreeBlock(block);
}

}  // namespace

void* AllocateXmlRecord(size_t size) {
  if (size > XML_RECORD_BLOCK_BYTES - kHeaderBytes) throw std::bad_alloc();
  // A record of no bytes takes room too, so that it lies inside its block and is told apart.
  const size_t bytes = (size + (size == 0) + XML_RECORD_ALIGN - 1) / XML_RECORD_ALIGN * XML_RECORD_ALIGN;
  ThreadBlocks* state = CurrentState();
  if (!state || static_cast<size_t>(state->end - state->next) < bytes) state = &BlocksWithRoom(state, bytes);
  ThreadBlocks& blocks = *state;
  char* record = blocks.next;
  blocks.next += bytes;
  ++blocks.issued;
  return record;
}

void FreeXmlRecord(void* record) noexcept {
  if (!record) return;
  FreeInBlock(BlockOf(record), 1);
}

void XMLRecordFreeRun::FreeInAnotherBlock(void* record) noexcept {
  if (!record) return;
  Flush();
  block_ = reinterpret_cast<uintptr_t>(BlockOf(record));
  count_ = 1;
}

void XMLRecordFreeRun::TakeToBlock() noexcept {
  const long count = count_;
  count_ = 0;
  FreeInBlock(reinterpret_cast<Block*>(block_), count);
}

size_t XmlRecordBlocksInUse() { return static_cast<size_t>(g_blocksInUse.load(std::memory_order_relaxed)); }

void ReleaseKeptXmlRecordBlocks() noexcept {
  void* blocks[XML_RECORD_BLOCKS_KEPT];
  size_t count = 0;
  {
    PoolLock guard;
    count = g_keptCount;
    for (size_t i = 0; i < count; ++i) blocks[i] = g_kept[i];
    g_keptCount = 0;
  }
  for (size_t i = 0; i < count; ++i) DeleteBlockMemory(blocks[i]);
}

void ReleaseXmlRecordThread() noexcept {
  ThreadBlocks* blocks = CurrentState();
  if (!blocks || !Unlink(*blocks)) return;
#ifdef _WIN32
  TlsSetValue(g_slot.load(std::memory_order_relaxed), nullptr);
#else
  pthread_setspecific(g_threadEndKey, nullptr);
#endif
  RetireCurrent(*blocks);
  DropState(blocks);
}

void ReleaseXmlRecordPool() noexcept {
  ThreadBlocks* threads = nullptr;
#ifdef _WIN32
  DWORD slot = TLS_OUT_OF_INDEXES;
#endif
  {
    PoolLock guard;
    threads = g_threads;
    g_threads = nullptr;
    for (ThreadBlocks* blocks = threads; blocks; blocks = blocks->nextThread) blocks->listed = false;
#ifdef _WIN32
    slot = g_slot.exchange(TLS_OUT_OF_INDEXES, std::memory_order_acq_rel);
#endif
  }
  while (threads) {
    ThreadBlocks* blocks = threads;
    threads = blocks->nextThread;
    RetireCurrent(*blocks);
    DropState(blocks);
  }
  ReleaseKeptXmlRecordBlocks();
#ifdef _WIN32
  if (slot != TLS_OUT_OF_INDEXES) TlsFree(slot);
#endif
}
