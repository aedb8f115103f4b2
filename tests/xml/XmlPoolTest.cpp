// The storage of the tree's records: each record is deleted on its own, on any thread, may
// outlive its tree and the thread that made it, and a block is free once the last of its records
// is freed (a bounded number of free blocks is kept for reuse, the rest go back to the heap); a
// block that cannot be had fails like the allocation it replaces; and
// builds under AddressSanitizer keep plain allocation, so it still sees a use after free.
//
// This program replaces the allocation functions to watch the blocks: natively the record pool
// takes each block from the non-throwing operator new (XML_RECORD_BLOCK_BYTES) and gives it back
// through operator delete; on Windows it takes them from the system, watched by BlockWatch.h. The
// replacement is left out of AddressSanitizer builds, whose allocator ASan provides. Natively the
// pool runs under ThreadSanitizer, whose shared runtime lets the program replace them.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "BlockWatch.h"
#include "XmlParser.h"
#include "XmlTestUtil.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define UNDER_ASAN 1
#endif
#endif

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
// The shared runtime starts only when something calls into it, and the C++ library's own start
// calls it before: it is started first, as its static form starts itself.
extern "C" void __tsan_init();
__attribute__((section(".preinit_array"), used)) static void (*const g_startThreadSanitizer)() = __tsan_init;
#endif
#endif

#if XML_RECORD_POOL && !defined(UNDER_ASAN)

namespace {

std::atomic<int> g_liveBlocks{0};      // blocks of operator new
std::atomic<int> g_liveAllocations{0};  // every allocation of the program not yet freed
using block_watch::g_failBlocks;

// Blocks are told apart from other memory by a mark in a word before them.
constexpr size_t kMarkBytes = 16;
constexpr uint32_t kBlockMark = 0x424C4B21;

void* Allocate(size_t size) {
  char* raw = static_cast<char*>(malloc(size + kMarkBytes));
  if (!raw) return nullptr;
  ++g_liveAllocations;
  *reinterpret_cast<uint32_t*>(raw) = 0;
  return raw + kMarkBytes;
}

void Free(void* p) {
  if (!p) return;
  char* raw = static_cast<char*>(p) - kMarkBytes;
  if (*reinterpret_cast<uint32_t*>(raw) == kBlockMark) --g_liveBlocks;
  --g_liveAllocations;
  free(raw);
}

}  // namespace

void* operator new(size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  if (size == XML_RECORD_BLOCK_BYTES && g_failBlocks) return nullptr;
  void* p = Allocate(size);
  if (p && size == XML_RECORD_BLOCK_BYTES) {
    *reinterpret_cast<uint32_t*>(static_cast<char*>(p) - kMarkBytes) = kBlockMark;
    ++g_liveBlocks;
  }
  return p;
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { Free(p); }
void operator delete[](void* p) noexcept { Free(p); }
void operator delete(void* p, size_t) noexcept { Free(p); }
void operator delete[](void* p, size_t) noexcept { Free(p); }

namespace {

// The pool's blocks, however they are made.
int LiveBlocks() { return g_liveBlocks + static_cast<int>(block_watch::SystemBlocks()); }

}  // namespace

#endif

namespace {

std::u16string Widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// A document of `products` elements, each with attributes, texts longer than a string keeps inside
// itself, and children: a few hundred records per product.
std::u16string Document(int products) {
  std::u16string text = u"<Config>";
  for (int i = 0; i < products; ++i) {
    const std::u16string n = Widen(std::to_string(i));
    text += u"<Product name=\"Product number " + n + u"\" enable=\"1\"><Comment>a comment of product " + n +
            u"</Comment>";
    for (int f = 0; f < 8; ++f) text += u"<File><ID>FILE_IDENTIFIER</ID><Type>CODE</Type></File>";
    text += u"</Product>";
  }
  return text + u"</Config>\r\n";
}

// Parses `text` into a new tree on the calling thread.
std::unique_ptr<_tagXMLNode> Parse(const std::u16string& text) {
  _tagXMLParseContext context = MakeDefaultXMLParseContext();
  std::unique_ptr<_tagXMLNode> root(new _tagXMLNode);
  EXPECT_NE(root->ParseElement(text.c_str(), &context), nullptr);
  return root;
}

// Parses on a thread of its own, which has ended when this returns.
std::unique_ptr<_tagXMLNode> ParseOnThread(const std::u16string& text) {
  std::unique_ptr<_tagXMLNode> root;
  std::thread([&] { root = Parse(text); }).join();
  return root;
}

}  // namespace

TEST(XmlPool, TreesMadeOnOtherThreadsAreReadAndFreedHere) {
  const std::u16string text = Document(200);
  std::vector<std::unique_ptr<_tagXMLNode>> trees(4);
  std::vector<std::thread> threads;
  for (auto& tree : trees) threads.emplace_back([&] { tree = Parse(text); });
  for (std::thread& thread : threads) thread.join();
  const std::u16string expected = Dump(*Parse(text));
  for (auto& tree : trees) {
    ASSERT_EQ(tree->ChildCount(), 200);
    EXPECT_EQ(Dump(*tree), expected);
    tree.reset();
  }
}

TEST(XmlPool, RecordsFreedOnOtherThreadsWhileThisOneParses) {
  // Two threads free the records of trees parsed here, one by one and in a different order than
  // they were made, while this thread goes on parsing into the same blocks.
  const std::u16string text = Document(50);
  std::vector<std::unique_ptr<_tagXMLNode>> first, second;
  for (int i = 0; i < 8; ++i) {
    first.push_back(Parse(text));
    second.push_back(Parse(text));
  }
  auto freeEach = [](std::vector<std::unique_ptr<_tagXMLNode>>& trees) {
    for (auto& tree : trees) {
      while (tree->ChildCount() > 0) tree->DeleteChild(tree->ChildAt(tree->ChildCount() - 1));
      while (!tree->Attributes.empty()) tree->DeleteAttribute(tree->AttributeAt(0));
      tree.reset();
    }
  };
  std::thread a(freeEach, std::ref(first));
  std::thread b(freeEach, std::ref(second));
  std::unique_ptr<_tagXMLNode> mine = Parse(text);
  a.join();
  b.join();
  EXPECT_EQ(Dump(*mine), Dump(*Parse(text)));
}

TEST(XmlPool, RecordsOutliveTheirTreeAndItsThread) {
  std::unique_ptr<_tagXMLNode> root = ParseOnThread(Document(100));
  std::unique_ptr<_tagXMLNode> kept(root->UnlinkChild(root->ChildAt(42)));
  const std::u16string expected = Dump(*kept);
  ASSERT_EQ(expected.substr(0, 52), u"Product[name=Product number 42;enable=1](Comment'a c");
  root.reset();
  EXPECT_EQ(Dump(*kept), expected) << Narrow(Dump(*kept));
  std::unique_ptr<_tagXMLAttribute> attribute(kept->UnlinkAttribute(kept->AttributeAt(0)));
  kept.reset();
  EXPECT_EQ(attribute->Name, u"name");
  EXPECT_EQ(attribute->Value, u"Product number 42");
  attribute->Value += u" and a longer text, which needs a buffer of its own";
  EXPECT_EQ(attribute->Value, u"Product number 42 and a longer text, which needs a buffer of its own");
}

namespace {

// Trees handed from the threads that make them to the threads that free them.
class TreeQueue {
public:
  void Push(std::unique_ptr<_tagXMLNode> tree, int variant) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      trees_.push_back({std::move(tree), variant});
    }
    changed_.notify_one();
  }
  // The next tree and its variant; a null tree once the queue is closed and empty.
  std::pair<std::unique_ptr<_tagXMLNode>, int> Pop() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return !trees_.empty() || closed_; });
    if (trees_.empty()) return {nullptr, 0};
    auto tree = std::move(trees_.front());
    trees_.pop_front();
    return tree;
  }
  void Close() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      closed_ = true;
    }
    changed_.notify_all();
  }

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::pair<std::unique_ptr<_tagXMLNode>, int>> trees_;
  bool closed_ = false;
};

}  // namespace

// Every way records and threads meet at once: two threads make trees without end of their own,
// new threads come all the time, each makes a tree, keeps one of its products apart from it and
// ends while both live on (some give their state back first); two other threads check each tree and
// free it record by record, from either end, while the blocks go on being used, and give the kept
// blocks back meanwhile. Every tree reads as made, and at the end every block is free again.
TEST(XmlPool, ThreadsMakeFreeAndEndAtOnce) {
  // A tree's tag in the queue: its variant when whole, -1 - variant without its first product, and
  // kApart for a product kept apart.
  constexpr int kVariants = 4, kRounds = 300, kShortThreads = 200, kApart = -100;
  std::vector<std::u16string> texts;
  std::vector<std::u16string> expected;
  for (int v = 0; v < kVariants; ++v) {
    texts.push_back(Document(3 + 4 * v));
    expected.push_back(Dump(*Parse(texts.back())));
  }
  ReleaseXmlRecordThread();
#if XML_RECORD_POOL
  const size_t before = XmlRecordBlocksInUse();
#endif

  TreeQueue queue;
  std::atomic<int> checked{0}, wrong{0};
  auto make = [&](int first) {
    for (int round = 0; round < kRounds; ++round) {
      const int variant = (first + round) % kVariants;
      queue.Push(Parse(texts[variant]), variant);
    }
  };
  auto spawn = [&] {
    for (int i = 0; i < kShortThreads; ++i) {
      std::thread([&, i] {
        const int variant = i % kVariants;
        std::unique_ptr<_tagXMLNode> tree = Parse(texts[variant]);
        std::unique_ptr<_tagXMLNode> apart(tree->UnlinkChild(tree->ChildAt(0)));
        std::unique_ptr<_tagXMLNode> root(new _tagXMLNode);
        root->LinkChild(apart.release());
        if (i % 3 == 0) ReleaseXmlRecordThread();
        queue.Push(std::move(root), kApart);
        queue.Push(std::move(tree), -1 - variant);
      }).join();
    }
  };
  auto free = [&](bool fromTheEnd) {
    for (int count = 0;; ++count) {
      auto [tree, variant] = queue.Pop();
      if (!tree) return;
      if (variant >= 0 && Dump(*tree) != expected[variant]) ++wrong;
      if (variant < 0 && variant != kApart && tree->ChildCount() != 3 + 4 * (-1 - variant) - 1) ++wrong;
      if (variant == kApart && (tree->ChildCount() != 1 || tree->ChildAt(0)->AttributeAt(0)->Value != u"Product number 0"))
        ++wrong;
      while (tree->ChildCount() > 0) tree->DeleteChild(tree->ChildAt(fromTheEnd ? tree->ChildCount() - 1 : 0));
      tree.reset();
      ++checked;
      if (count % 16 == 0) ReleaseKeptXmlRecordBlocks();
    }
  };
  std::thread makers[] = {std::thread(make, 0), std::thread(make, 1)};
  std::thread spawner(spawn);
  std::thread freers[] = {std::thread(free, true), std::thread(free, false)};
  for (std::thread& maker : makers) maker.join();
  spawner.join();
  queue.Close();
  for (std::thread& freer : freers) freer.join();

  EXPECT_EQ(checked, 2 * kRounds + 2 * kShortThreads);
  EXPECT_EQ(wrong, 0);
#if XML_RECORD_POOL
  ReleaseXmlRecordThread();
  EXPECT_EQ(XmlRecordBlocksInUse(), before);
#endif
}

#if XML_RECORD_POOL && !defined(UNDER_ASAN)

TEST(XmlPool, BlocksGoBackWhenTheirLastRecordIsFreed) {
  const size_t before = XmlRecordBlocksInUse();
  std::unique_ptr<_tagXMLNode> root = ParseOnThread(Document(300));
  ASSERT_GT(XmlRecordBlocksInUse() - before, 2u) << "the tree spans several blocks";
  // One product kept: the blocks that hold its records stay in use, every other block is freed.
  std::unique_ptr<_tagXMLNode> kept(root->UnlinkChild(root->ChildAt(150)));
  root.reset();
  const size_t keeping = XmlRecordBlocksInUse() - before;
  EXPECT_GE(keeping, 1u);
  EXPECT_LE(keeping, 2u);
  kept.reset();
  EXPECT_EQ(XmlRecordBlocksInUse(), before);
}

TEST(XmlPool, FewFreeBlocksAreKeptAndAllGoBackOnRelease) {
  ReleaseKeptXmlRecordBlocks();
  const int before = LiveBlocks();
  // A tree of more blocks than are kept: the rest go back as soon as they are free.
  int products = 0;
  std::unique_ptr<_tagXMLNode> root;
  while (LiveBlocks() - before <= static_cast<int>(2 * XML_RECORD_BLOCKS_KEPT)) {
    products += 500;
    root = ParseOnThread(Document(products));
  }
  root.reset();
  EXPECT_EQ(LiveBlocks() - before, static_cast<int>(XML_RECORD_BLOCKS_KEPT));
  // The kept blocks serve the next trees before new ones are made.
  root = ParseOnThread(Document(100));
  EXPECT_EQ(LiveBlocks() - before, static_cast<int>(XML_RECORD_BLOCKS_KEPT));
  root.reset();
  ReleaseKeptXmlRecordBlocks();
  EXPECT_EQ(LiveBlocks(), before);
}

#ifdef _WIN32
// A freed block goes back to the system itself, not to a heap that keeps the memory: once the
// kept blocks are given back, the address space under the tree's records is free.
TEST(XmlPool, FreedBlocksGoBackToTheSystem) {
  ReleaseKeptXmlRecordBlocks();
  std::unique_ptr<_tagXMLNode> root = ParseOnThread(Document(300));
  std::vector<const void*> records;
  for (int i = 0; i < root->ChildCount(); i += 50) records.push_back(root->ChildAt(i));
  for (const void* record : records) EXPECT_FALSE(block_watch::GivenBackToTheSystem(record));
  root.reset();
  ReleaseKeptXmlRecordBlocks();
  for (const void* record : records) EXPECT_TRUE(block_watch::GivenBackToTheSystem(record)) << record;
}

struct HostThreadWork {
  std::u16string text;
  _tagXMLNode* root;
};

DWORD WINAPI ParseOnHostThread(void* argument) {
  HostThreadWork& work = *static_cast<HostThreadWork*>(argument);
  work.root = Parse(work.text).release();
  return 0;
}

// A host calls the DLL from threads it starts itself, not through the thread library: their
// blocks are retired when they end too.
TEST(XmlPool, BlocksOfAThreadTheHostStartedGoBack) {
  const size_t before = XmlRecordBlocksInUse();
  HostThreadWork work{Document(300), nullptr};
  HANDLE thread = CreateThread(nullptr, 0, ParseOnHostThread, &work, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  ASSERT_NE(work.root, nullptr);
  EXPECT_GT(XmlRecordBlocksInUse() - before, 2u);
  delete work.root;
  EXPECT_EQ(XmlRecordBlocksInUse(), before);
}

// A host that reads GetLastError after a call of its own finds its value: building and freeing
// a tree leaves the thread's last error as it was, whether the thread's state is there already, is
// made by the first record (a new thread), or the thread slot is taken too (the first record after
// the pool's release, as the first of a process).
DWORD WINAPI LastErrorAroundATree(void* argument) {
  SetLastError(0x4321);
  std::unique_ptr<_tagXMLNode> root = Parse(Document(20));
  const DWORD afterMaking = GetLastError();
  root.reset();
  *static_cast<DWORD*>(argument) = afterMaking == 0x4321 ? GetLastError() : afterMaking;
  return 0;
}

TEST(XmlPool, RecordsLeaveTheThreadsLastErrorAlone) {
  struct Case {
    const char* name;
    bool newThread;
    bool releasePool;
  };
  const Case cases[] = {{"a thread that has made records", false, false},
                        {"a new thread", true, false},
                        {"the first record after the pool's release", false, true}};
  delete new _tagXMLNode;
  for (const Case& c : cases) {
    if (c.releasePool) ReleaseXmlRecordPool();
    DWORD lastError = 0;
    if (c.newThread) {
      HANDLE thread = CreateThread(nullptr, 0, LastErrorAroundATree, &lastError, 0, nullptr);
      ASSERT_NE(thread, nullptr);
      WaitForSingleObject(thread, INFINITE);
      CloseHandle(thread);
    } else {
      LastErrorAroundATree(&lastError);
    }
    EXPECT_EQ(lastError, 0x4321u) << c.name;
  }
}
#endif

// A thread that stays alive between the steps it is given, as a host's thread does. It is the
// system's own thread (no std::thread, whose state is an allocation of the program), and Run waits
// for the step and allocates nothing itself.
class HostThread {
public:
#ifdef _WIN32
  HostThread() : thread_(CreateThread(nullptr, 0, Start, this, 0, nullptr)) {}
#else
  HostThread() { pthread_create(&thread_, nullptr, Start, this); }
#endif
  ~HostThread() { End(); }

  template <class Step>
  void Run(Step& step) {
    std::unique_lock<std::mutex> lock(mutex_);
    call_ = [](void* argument) { (*static_cast<Step*>(argument))(); };
    argument_ = &step;
    changed_.notify_all();
    changed_.wait(lock, [&] { return call_ == nullptr; });
  }
  void End() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ending_ = true;
    }
    changed_.notify_all();
    if (joined_) return;
    joined_ = true;
#ifdef _WIN32
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
#else
    pthread_join(thread_, nullptr);
#endif
  }

private:
#ifdef _WIN32
  static DWORD WINAPI Start(void* self) {
    static_cast<HostThread*>(self)->Loop();
    return 0;
  }
#else
  static void* Start(void* self) {
    static_cast<HostThread*>(self)->Loop();
    return nullptr;
  }
#endif
  void Loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] { return call_ != nullptr || ending_; });
      if (!call_) return;
      call_(argument_);
      call_ = nullptr;
      changed_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  void (*call_)(void*) = nullptr;
  void* argument_ = nullptr;
  bool ending_ = false;
  bool joined_ = false;
#ifdef _WIN32
  HANDLE thread_;
#else
  pthread_t thread_;
#endif
};

#ifdef _WIN32
// The thread slots still free in the process, counted by taking them all and giving them back.
int FreeThreadSlots() {
  static DWORD taken[4096];
  int count = 0;
  while (count < 4096 && (taken[count] = TlsAlloc()) != TLS_OUT_OF_INDEXES) ++count;
  for (int i = 0; i < count; ++i) TlsFree(taken[i]);
  return count;
}
#endif

// What the pool holds: blocks in use, every allocation of the program and (Windows) the thread
// slots it has taken.
struct Holdings {
  size_t blocks = XmlRecordBlocksInUse();
  int allocations = g_liveAllocations;
#ifdef _WIN32
  int slotsTaken = -FreeThreadSlots();
#else
  int slotsTaken = 0;
#endif
  bool operator==(const Holdings& other) const {
    return blocks == other.blocks && allocations == other.allocations && slotsTaken == other.slotsTaken;
  }
};

void PrintTo(const Holdings& held, std::ostream* out) {
  *out << held.blocks << " blocks, " << held.allocations << " allocations, " << held.slotsTaken << " slots";
}

// Lets both threads start (what starting allocates is then done), gives back all the pool holds
// and returns what is held then.
Holdings Settled(HostThread& first, HostThread& second) {
  auto nothing = [] {};
  first.Run(nothing);
  second.Run(nothing);
  ReleaseXmlRecordPool();
  return Holdings();
}

// A thread's release gives back its state and current block, whether it runs once or again, on a
// thread that made records or never did, and the thread then makes records as before.
TEST(XmlPool, AThreadsReleaseGivesBackItsStateAndBlock) {
  const std::u16string text = Document(50);
  HostThread host;
  auto nothing = [] {};
  host.Run(nothing);
  ReleaseXmlRecordPool();
  const Holdings before;

  auto releaseTwice = [] {
#ifdef _WIN32
    SetLastError(0x2345);
#endif
    ReleaseXmlRecordThread();
    ReleaseXmlRecordThread();
#ifdef _WIN32
    EXPECT_EQ(GetLastError(), 0x2345u);
#endif
  };
  host.Run(releaseTwice);
  EXPECT_EQ(Holdings(), before) << "a thread that never made a record";

  std::unique_ptr<_tagXMLNode> tree;
  auto parse = [&] { tree = Parse(text); };
  host.Run(parse);
  tree.reset();
  ReleaseKeptXmlRecordBlocks();
  EXPECT_EQ(XmlRecordBlocksInUse(), before.blocks + 1) << "the thread's current block";
  host.Run(releaseTwice);
  ReleaseKeptXmlRecordBlocks();
  EXPECT_EQ(XmlRecordBlocksInUse(), before.blocks);
  EXPECT_EQ(g_liveAllocations, before.allocations);

  host.Run(parse);
  EXPECT_EQ(Dump(*tree), Dump(*Parse(text)));
  tree.reset();
  host.End();
  ReleaseXmlRecordPool();
  EXPECT_EQ(Holdings(), before) << "the thread's new state went back when it ended";
}

// The pool's release, as at an unload of the DLL, takes back what threads that are still alive
// hold: their states and current blocks, the kept blocks and the thread slot. A block with records
// still alive goes back when they are freed; a thread that makes records later starts anew.
TEST(XmlPool, ThePoolsReleaseTakesBackWhatLiveThreadsHold) {
  const std::u16string text = Document(50);
  HostThread first, second;
  const Holdings before = Settled(first, second);

  std::unique_ptr<_tagXMLNode> tree, kept;
  auto parseAndFree = [&] { Parse(text); };
  auto parseAndKeep = [&] { kept = Parse(text); };
  first.Run(parseAndFree);
  second.Run(parseAndKeep);
  std::unique_ptr<_tagXMLNode> mine = Parse(text);
  EXPECT_GT(XmlRecordBlocksInUse(), before.blocks + 2);
#ifdef _WIN32
  EXPECT_EQ(Holdings().slotsTaken, before.slotsTaken + 1);
#endif
#ifdef _WIN32
  SetLastError(0x3456);
#endif
  ReleaseXmlRecordPool();
  ReleaseXmlRecordPool();
#ifdef _WIN32
  EXPECT_EQ(GetLastError(), 0x3456u);
#endif
  EXPECT_GT(XmlRecordBlocksInUse(), before.blocks) << "blocks of the two kept trees";
  kept.reset();
  mine.reset();
  ReleaseKeptXmlRecordBlocks();
  EXPECT_EQ(Holdings(), before);

  auto parse = [&] { tree = Parse(text); };
  first.Run(parse);
  EXPECT_EQ(Dump(*tree), Dump(*Parse(text)));
  tree.reset();
  first.End();
  second.End();
  ReleaseXmlRecordPool();
  EXPECT_EQ(Holdings(), before);
}

// Frees through a run (XMLRecordFreeRun, as a node's Clear frees its tree) take each block its
// count: a block stays in use while a run holds frees of it and goes back when the last of them is
// taken to it, in as many steps as the run switched blocks; a block the thread has left as well as
// its current block, which goes back at the thread's release; with single frees and a run on
// another thread mixed in.
TEST(XmlPool, ARunOfFreesTakesEachBlockItsCount) {
  HostThread owner, other;
  const Holdings before = Settled(owner, other);

  // Records of 1,000 bytes on the owner, grouped by the block they lie in, until a fourth block
  // is the thread's current one.
  std::vector<std::vector<void*>> blocks;
  auto make = [&] {
    size_t inUse = XmlRecordBlocksInUse();
    while (blocks.size() < 4 || blocks.back().size() < 20) {
      void* record = AllocateXmlRecord(1000);
      if (XmlRecordBlocksInUse() != inUse) {
        inUse = XmlRecordBlocksInUse();
        blocks.emplace_back();
      }
      blocks.back().push_back(record);
    }
  };
  owner.Run(make);
  ASSERT_EQ(blocks.size(), 4u);
  for (const std::vector<void*>& records : blocks) ASSERT_GT(records.size(), 2u);
  EXPECT_EQ(XmlRecordBlocksInUse(), before.blocks + 4);
  std::vector<void*>& first = blocks[0];
  std::vector<void*>& second = blocks[1];
  std::vector<void*>& third = blocks[2];
  std::vector<void*>& current = blocks[3];

  // The first two blocks alternate in one run: its count goes to a block at each switch. All of
  // the second block is freed, the first keeps its last record.
  auto alternate = [&] {
    XMLRecordFreeRun run;
    for (size_t i = 0; i < first.size() - 1 || i < second.size(); ++i) {
      if (i < first.size() - 1) run.Free(first[i]);
      if (i < second.size()) run.Free(second[i]);
    }
  };
  owner.Run(alternate);
  EXPECT_EQ(XmlRecordBlocksInUse(), before.blocks + 3) << "the second block went back";
  auto lastOfFirst = [&] { FreeXmlRecord(first.back()); };
  other.Run(lastOfFirst);
  EXPECT_EQ(XmlRecordBlocksInUse(), before.blocks + 2) << "the first block went back";

  // A run holds the frees of the third block until they are taken to it.
  XMLRecordFreeRun held;
  auto holdThird = [&] {
    for (void* record : third) held.Free(record);
  };
  owner.Run(holdThird);
  EXPECT_EQ(XmlRecordBlocksInUse(), before.blocks + 2) << "the run still holds the third block's frees";
  auto flush = [&] { held.Flush(); };
  owner.Run(flush);
  EXPECT_EQ(XmlRecordBlocksInUse(), before.blocks + 1) << "the third block went back";

  // The current block: half of it through a run on the other thread, the rest but one through a
  // run on the owner, the last one alone on the other thread. It stays the owner's block until
  // the owner's release retires it.
  const size_t half = current.size() / 2;
  auto firstHalf = [&] {
    XMLRecordFreeRun run;
    for (size_t i = 0; i < half; ++i) run.Free(current[i]);
  };
  auto secondHalf = [&] {
    XMLRecordFreeRun run;
    for (size_t i = half; i < current.size() - 1; ++i) run.Free(current[i]);
  };
  auto lastOfCurrent = [&] { FreeXmlRecord(current.back()); };
  other.Run(firstHalf);
  owner.Run(secondHalf);
  other.Run(lastOfCurrent);
  EXPECT_EQ(XmlRecordBlocksInUse(), before.blocks + 1) << "the owner's current block";
  auto release = [] { ReleaseXmlRecordThread(); };
  owner.Run(release);
  EXPECT_EQ(XmlRecordBlocksInUse(), before.blocks);

  owner.End();
  other.End();
  blocks.clear();
  blocks.shrink_to_fit();
  ReleaseXmlRecordPool();
  EXPECT_EQ(Holdings(), before);
}

TEST(XmlPool, AMissingBlockFailsLikeTheAllocation) {
  // On a new thread no block has room yet: the first record needs one.
  ReleaseKeptXmlRecordBlocks();  // no free block is at hand either
  std::thread([] {
    g_failBlocks = true;
    EXPECT_THROW(delete new _tagXMLNode, std::bad_alloc);
    EXPECT_THROW(CreateAttribute(u"n", u"v"), std::bad_alloc);
    _tagXMLNode root;
    _tagXMLParseContext context = MakeDefaultXMLParseContext();
    EXPECT_THROW(root.ParseElement(u"<a><b>text of b</b></a>", &context), std::bad_alloc);
    EXPECT_EQ(root.ChildCount(), 0);
    g_failBlocks = false;
    EXPECT_NE(root.ParseElement(u"<a><b>text of b</b></a>", &context), nullptr);
    EXPECT_EQ(Dump(root), u"a(b'text of b')");
  }).join();
}

#endif

#ifdef UNDER_ASAN

// A pool would hand the freed record's memory on unpoisoned; plain allocation lets ASan see it.
TEST(XmlPool, SanitizerSeesAUseAfterFreeOfARecord) {
  EXPECT_DEATH(
      {
        _tagXMLNode* node = CreateNode(u"n", u"v");
        volatile int32_t* type = &node->Type;
        delete node;
        static_cast<void>(*type);
      },
      "heap-use-after-free");
}

#endif
