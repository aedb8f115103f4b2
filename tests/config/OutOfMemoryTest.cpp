// Memory running out in the parser object itself: its creation and the record of a product.
// Allocations of one chosen size fail through the replaced non-throwing operator new
// (FailingAllocator.cpp). The parser is the one linked into this program.
#include "ConfigTestSupport.h"
#include "FailingAllocator.h"
#include "XmlConfigParse.h"

#include <gtest/gtest.h>


using namespace cfgtest;

namespace {

// Makes every non-throwing allocation of this many bytes fail until the end of the scope.
class FailingSize {
public:
  explicit FailingSize(std::size_t size) { failing_alloc::FailAllocationsOfSize(size); }
  ~FailingSize() { failing_alloc::Disarm(); }
};

std::u16string PathOf(CXmlConfigParse& parser, const char16_t* name) {
  const QVN_WCHAR* path = parser.GetProductConfigFile(H(name).c_str());
  return path ? U(path) : u"<null>";
}

}  // namespace

TEST(OutOfMemoryTest, CreationStoresNullAndFails) {
  static int sentinel;  // any address: the failed creation must overwrite it with NULL
  IXmlConfigParse* parser = reinterpret_cast<IXmlConfigParse*>(&sentinel);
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
