// Memory running out in the parser object itself: its creation and the record of a product.
// Every record allocation uses the non-throwing operator new, which this program replaces so that
// allocations of one chosen size fail. The parser is the one linked into this program.
#include "ConfigTestSupport.h"
#include "XmlConfigParse.h"

#include <gtest/gtest.h>

#include <new>

using namespace cfgtest;

namespace {

// Size in bytes of the allocations that fail; 0: none fails.
std::size_t g_failingSize = 0;

void* Allocate(std::size_t size, bool array) noexcept {
  if (g_failingSize != 0 && size == g_failingSize) return nullptr;
  try {
    return array ? ::operator new[](size) : ::operator new(size);
  } catch (...) {
    return nullptr;
  }
}

// Makes every non-throwing allocation of this many bytes fail until the end of the scope.
class FailingSize {
public:
  explicit FailingSize(std::size_t size) { g_failingSize = size; }
  ~FailingSize() { g_failingSize = 0; }
};

std::u16string PathOf(CXmlConfigParse& parser, const char16_t* name) {
  const QVN_WCHAR* path = parser.GetProductConfigFile(H(name).c_str());
  return path ? U(path) : u"<null>";
}

}  // namespace

void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size, false); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size, true); }

TEST(OutOfMemoryTest, CreationStoresNullAndFails) {
  IXmlConfigParse* parser = reinterpret_cast<IXmlConfigParse*>(&g_failingSize);
  {
    FailingSize failing(sizeof(CXmlConfigParse));
    EXPECT_EQ(CreateXmlConfigParse(&parser), 0);
  }
  EXPECT_EQ(parser, nullptr);
  ASSERT_NE(CreateXmlConfigParse(&parser), 0);
  ASSERT_NE(parser, nullptr);
  parser->Release();
}

// A replaced product whose new record cannot be had is gone with its file: no query finds it.
TEST(OutOfMemoryTest, FailedReplacementLeavesNoTraceOfTheOldProduct) {
  TempDir dir;
  const std::u16string first = dir.Write(u"a.xml", ConfigXml(ProductXml("P") + ProductXml("Q")));
  const std::u16string second = dir.Write(u"b.xml", ConfigXml(ProductXml("P")));
  CXmlConfigParse parser;
  ASSERT_EQ(parser.LoadConfig(H(first).c_str(), 0), 1);
  ASSERT_EQ(PathOf(parser, u"FWB_P"), first);
  {
    FailingSize failing(sizeof(PRODUCT_INFO_T));
    EXPECT_EQ(parser.LoadConfig(H(second).c_str(), 0), 0);
  }
  EXPECT_EQ(parser.GetProductInfo(H(u"FWB_P").c_str()), nullptr);
  EXPECT_EQ(PathOf(parser, u"FWB_P"), u"<null>");
  EXPECT_EQ(PathOf(parser, u"FWB_Q"), first) << "products of other names stay";
  // With memory again the same file loads.
  ASSERT_EQ(parser.LoadConfig(H(second).c_str(), 0), 1);
  EXPECT_EQ(PathOf(parser, u"FWB_P"), second);
}

TEST(OutOfMemoryTest, FailedRegistrationInDirectoryModeRegistersNothing) {
  TempDir dir;
  const std::u16string main = dir.Write(u"QVNConfig.xml", ConfigXml(ProductXml("P")));
  CXmlConfigParse parser;
  {
    FailingSize failing(sizeof(PRODUCT_INFO_T));
    EXPECT_EQ(parser.LoadConfig(H(main).c_str(), 1), 0);
  }
  EXPECT_EQ(parser.GetProductInfo(H(u"P").c_str()), nullptr);
  EXPECT_EQ(PathOf(parser, u"P"), u"<null>");
  EXPECT_EQ(parser.GetProductCount(), 0);
  ASSERT_EQ(parser.LoadConfig(H(main).c_str(), 1), 1);
  EXPECT_NE(parser.GetProductInfo(H(u"P").c_str()), nullptr);
}
