// Per-thread blocks of node and attribute records with a count of the records alive in each.
#include "XmlPool.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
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

// One lock guards the kept blocks, the list of thread states and, on Windows, the making and
// giving back of the thread slot. It is held for a few instructions, never across an allocation.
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

// Free blocks kept for the next ones, at most XML_RECORD_BLOCKS_KEPT: a block taken anew from a
// heap that gives freed memory back to the system at once (Wine's does for blocks of this size)
// costs a page fault per page, so a load of many files reuses the blocks of the file before.
void* g_kept[XML_RECORD_BLOCKS_KEPT];
size_t g_keptCount = 0;
std::atomic<long> g_blocksInUse{0};
ThreadBlocks* g_threads = nullptr;

void* TakeBlock() {
  {
    PoolLock guard;
    if (g_keptCount > 0) return g_kept[--g_keptCount];
  }
  return ::operator new(XML_RECORD_BLOCK_BYTES, std::nothrow);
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
  ::operator delete(block);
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

}  // namespace

void* AllocateXmlRecord(size_t size) {
  if (size > XML_RECORD_BLOCK_BYTES - kHeaderBytes - kLinkBytes) throw std::bad_alloc();
  const size_t bytes = kLinkBytes + (size + XML_RECORD_ALIGN - 1) / XML_RECORD_ALIGN * XML_RECORD_ALIGN;
  ThreadBlocks* state = CurrentState();
  if (!state || static_cast<size_t>(state->end - state->next) < bytes) state = &BlocksWithRoom(state, bytes);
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
    PoolLock guard;
    count = g_keptCount;
    for (size_t i = 0; i < count; ++i) blocks[i] = g_kept[i];
    g_keptCount = 0;
  }
  for (size_t i = 0; i < count; ++i) ::operator delete(blocks[i]);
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
