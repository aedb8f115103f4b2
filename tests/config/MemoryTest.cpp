// What a load holds, and what goes back: the file's bytes and text live no longer than the read
// and the parse need them, every load (configuration, project list, preload list) ends with no
// free record block kept, and a released parser leaves the heap as it found it.
//
// This program replaces the allocation functions to watch the heap: every allocation carries a
// header with its size, so the live buffers as large as the file and the live record blocks can be
// counted (natively XML_RECORD_BLOCK_BYTES from the non-throwing operator new, XmlPool.h; on
// Windows blocks of the system, which BlockWatch.h counts). The parser is the one linked into this
// program.
#include "BlockWatch.h"
#include "ConfigTestSupport.h"
#include "XmlConfigParse.h"
#include "XmlPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>

using namespace cfgtest;

namespace {

constexpr std::size_t kHeaderBytes = 16;
constexpr uint32_t kPlainMark = 0x4D454D31;
constexpr uint32_t kBlockMark = 0x424C4B31;

struct Header {
  std::size_t size;
  uint32_t mark;
};
static_assert(sizeof(Header) <= kHeaderBytes, "the header fits");

std::atomic<long> g_liveBytes{0};
std::atomic<long> g_liveBlocks{0};
// Allocations of at least this many bytes are "large"; 0 counts none.
std::atomic<std::size_t> g_largeFrom{0};
std::atomic<long> g_liveLarge{0};
// The most large allocations alive at any smaller allocation, and those alive when the first
// product record was made (-1: none made).
std::atomic<long> g_largeAtSmall{0};
std::atomic<long> g_largeAtRecord{-1};

void* Allocate(std::size_t size, bool block) noexcept {
  char* raw = static_cast<char*>(std::malloc(size + kHeaderBytes));
  if (!raw) return nullptr;
  Header* header = reinterpret_cast<Header*>(raw);
  header->size = size;
  header->mark = block ? kBlockMark : kPlainMark;
  g_liveBytes += static_cast<long>(size);
  if (block) ++g_liveBlocks;
  const std::size_t largeFrom = g_largeFrom;
  if (largeFrom != 0) {
    if (size >= largeFrom) {
      ++g_liveLarge;
    } else {
      const long large = g_liveLarge;
      if (large > g_largeAtSmall) g_largeAtSmall = large;
      if (size == sizeof(PRODUCT_INFO_T) && g_largeAtRecord < 0) g_largeAtRecord = large;
    }
  }
  return raw + kHeaderBytes;
}

void Free(void* p) noexcept {
  if (!p) return;
  char* raw = static_cast<char*>(p) - kHeaderBytes;
  const Header* header = reinterpret_cast<const Header*>(raw);
  g_liveBytes -= static_cast<long>(header->size);
  if (header->mark == kBlockMark) --g_liveBlocks;
  const std::size_t largeFrom = g_largeFrom;
  if (largeFrom != 0 && header->size >= largeFrom) --g_liveLarge;
  std::free(raw);
}

void* AllocateOrThrow(std::size_t size) {
  void* p = Allocate(size, false);
  if (!p) throw std::bad_alloc();
  return p;
}

}  // namespace

void* operator new(std::size_t size) { return AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size, size == XML_RECORD_BLOCK_BYTES);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size, false); }
void operator delete(void* p) noexcept { Free(p); }
void operator delete[](void* p) noexcept { Free(p); }
void operator delete(void* p, std::size_t) noexcept { Free(p); }
void operator delete[](void* p, std::size_t) noexcept { Free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Free(p); }

namespace {

// Watches the large buffers (at least `bytes` long) until the end of its scope.
class LargeWatch {
public:
  explicit LargeWatch(std::size_t bytes) {
    g_liveLarge = 0;
    g_largeAtSmall = 0;
    g_largeAtRecord = -1;
    g_largeFrom = bytes;
  }
  ~LargeWatch() { g_largeFrom = 0; }
  LargeWatch(const LargeWatch&) = delete;
  LargeWatch& operator=(const LargeWatch&) = delete;
};

// A file of about `bytes` bytes whose tree is small: the root's element, then line breaks, which
// the parse never reads.
std::string Padded(const std::string& xml, std::size_t bytes) {
  return xml + std::string(bytes > xml.size() ? bytes - xml.size() : 0, '\n');
}

std::string Products(int count) {
  std::string products;
  for (int i = 0; i < count; ++i)
    products += ProductXml("P" + std::to_string(i), "<FlashTypeID>2</FlashTypeID><Mode>1</Mode>");
  return ConfigXml(products);
}

std::string ListXml(const char* key, int count) {
  std::string xml = "<List>\n";
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    xml += "<program " + std::string(key) + "=\"entry " + n + "\" Base=\"base of entry " + n +
           "\" FileID=\"file of entry " + n + "\" displaytext=\"text of entry " + n + "\"/>\n";
  }
  return xml + "</List>\n";
}

constexpr int kListEntries = 1500;
PROJECT_INFO g_projects[kListEntries];
PRELOAD_INFO g_preloads[kListEntries];

// One kind of load: its file (in directory mode also written as a sibling of the main file) and
// its call.
struct LoadCase {
  const char* what;
  bool readsProducts;
  bool withSibling;
  std::string xml;
  std::function<int32_t(IXmlConfigParse& parser, const QVN_WCHAR* path)> load;
};

std::vector<LoadCase> LoadCases(int entries, std::size_t padding) {
  const std::string products = Padded(Products(entries), padding);
  return {
      {"single-file configuration", true, false, products,
       [](IXmlConfigParse& parser, const QVN_WCHAR* path) { return parser.LoadConfig(path, 0); }},
      {"directory configuration", true, true, products,
       [](IXmlConfigParse& parser, const QVN_WCHAR* path) { return parser.LoadConfig(path, 1); }},
      {"project list", false, false, Padded(ListXml("project", entries), padding),
       [](IXmlConfigParse& parser, const QVN_WCHAR* path) {
         int32_t count = 0;
         return parser.LoadProjectList(path, g_projects, kListEntries, &count);
       }},
      {"preload list", false, false, Padded(ListXml("countryid", entries), padding),
       [](IXmlConfigParse& parser, const QVN_WCHAR* path) {
         int32_t count = 0;
         return parser.LoadPreloadList(path, g_preloads, kListEntries, &count);
       }},
  };
}

// Writes the case's files into dir; returns the path to load.
HostString WriteFiles(TempDir& dir, const LoadCase& c) {
  if (c.withSibling) dir.Write(u"sibling.xml", c.xml);
  return H(dir.Write(u"QVNConfig.xml", c.xml));
}

IXmlConfigParse* NewParser() {
  IXmlConfigParse* parser = nullptr;
  EXPECT_NE(CreateXmlConfigParse(&parser), 0);
  return parser;
}

}  // namespace

// The bytes go before the parse, the text once it is parsed: while the tree is built only the text
// is held, and while the products are read no copy of the file at all.
TEST(MemoryTest, TheFileIsHeldOnlyAsItsTextAndOnlyThroughTheParse) {
  // Enough entries that the tree takes blocks from the heap during the parse.
  for (const LoadCase& c : LoadCases(300, 1 << 21)) {
    TempDir dir;
    const HostString path = WriteFiles(dir, c);
    IXmlConfigParse* parser = NewParser();
    ASSERT_NE(parser, nullptr);
    ReleaseKeptXmlRecordBlocks();
    {
      LargeWatch watch(c.xml.size());
      ASSERT_EQ(c.load(*parser, path.c_str()), 1) << c.what;
      EXPECT_LE(g_largeAtSmall, 1) << c.what << ": copies of the file held while its tree is built";
      if (c.readsProducts) {
        EXPECT_EQ(g_largeAtRecord, 0) << c.what << ": copies of the file held while its products are read";
      }
      EXPECT_EQ(g_liveLarge, 0) << c.what << ": copies of the file held after the load";
    }
    parser->Release();
  }
}

#if XML_RECORD_POOL

namespace {

// The record pool's blocks, however they are made.
long LiveBlocks() { return g_liveBlocks + block_watch::SystemBlocks(); }

// Free blocks the record pool keeps for reuse: blocks that hold no record and are no thread's
// current block.
long KeptBlocks() { return LiveBlocks() - static_cast<long>(XmlRecordBlocksInUse()); }

}  // namespace

// Each load is made twice, so that the second parse frees the tree of the first: the blocks freed
// during a load are not kept once it ends, and releasing the last parser frees its tree and gives
// its blocks back, leaving the heap as it was before the parser was made and no block at all: the
// release retires the thread's current block too.
TEST(MemoryTest, BlocksGoBackWhenALoadEndsAndWhenTheLastParserIsReleased) {
  for (const LoadCase& c : LoadCases(kListEntries, 0)) {
    TempDir dir;
    const HostString path = WriteFiles(dir, c);
    // A first cycle gives this thread its current block and every lazily made state.
    IXmlConfigParse* parser = NewParser();
    ASSERT_NE(parser, nullptr);
    ASSERT_EQ(c.load(*parser, path.c_str()), 1) << c.what;
    parser->Release();
    ReleaseKeptXmlRecordBlocks();

    const long bytesBefore = g_liveBytes;
    const size_t blocksBefore = XmlRecordBlocksInUse();
    parser = NewParser();
    ASSERT_NE(parser, nullptr);
    for (int round = 1; round <= 2; ++round) {
      ASSERT_EQ(c.load(*parser, path.c_str()), 1) << c.what;
      EXPECT_EQ(KeptBlocks(), 0) << c.what << ": free blocks kept after load " << round;
    }
    if (!c.readsProducts) {
      EXPECT_GT(XmlRecordBlocksInUse() - blocksBefore, 2u) << c.what << ": the list's tree stays";
    }
    parser->Release();
    EXPECT_EQ(KeptBlocks(), 0) << c.what << ": free blocks kept after the release";
    EXPECT_EQ(XmlRecordBlocksInUse(), blocksBefore) << c.what;
    EXPECT_EQ(g_liveBytes, bytesBefore) << c.what << ": bytes held after the release";
    EXPECT_EQ(LiveBlocks(), 0) << c.what << ": blocks held after the last parser's release";
  }
}

// With two parsers alive, the blocks go back when the second of them is released.
TEST(MemoryTest, TheLastOfSeveralParsersGivesTheBlocksBack) {
  TempDir dir;
  const std::u16string path = dir.Write(u"projects.xml", ListXml("project", kListEntries));
  IXmlConfigParse* first = NewParser();
  IXmlConfigParse* second = NewParser();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  int32_t count = 0;
  ASSERT_EQ(first->LoadProjectList(H(path).c_str(), g_projects, kListEntries, &count), 1);
  ASSERT_EQ(second->LoadProjectList(H(path).c_str(), g_projects, kListEntries, &count), 1);
  const size_t holding = XmlRecordBlocksInUse();
  first->Release();
  EXPECT_LT(XmlRecordBlocksInUse(), holding) << "the first parser's tree is freed";
  EXPECT_GT(LiveBlocks(), 0) << "the second parser's tree";
  second->Release();
  EXPECT_EQ(KeptBlocks(), 0);
  EXPECT_EQ(LiveBlocks(), 0);
}

#endif
