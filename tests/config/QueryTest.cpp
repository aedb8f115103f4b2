// The queries: the name list's buffer rules, exact-name lookups, the process-wide text of
// GetProductConfigFile and the answers of a fresh parser; the parser's creation and destruction.
#include "ConfigTestSupport.h"

#include <gtest/gtest.h>

using namespace cfgtest;

namespace {

// A parser holding the products "A" and "BB" registered by its last file.
class NamedProducts : public testing::Test {
protected:
  void SetUp() override {
    path_ = dir_.Write(u"QVNConfig.xml", ConfigXml(ProductXml("A") + ProductXml("BB")));
    ASSERT_EQ(parser_.Load(path_, true), 1);
  }
  TempDir dir_;
  Parser parser_;
  std::u16string path_;
};

}  // namespace

TEST_F(NamedProducts, NameListFillsTheBufferByItsRules) {
  const QVN_WCHAR kFill = 0x7777;  // marks units the call must not touch
  struct Case {
    uint32_t size;
    std::u16string content;  // all `size` units after the call
    uint32_t length;
  } cases[] = {
      {10, std::u16string(u"A;BB;") + std::u16string(5, u'\0'), 5},
      {5, std::u16string(u"A;BB\0", 5), 5},     // the zero replaces the final ';'
      {4, std::u16string(u"A;\0\0", 4), 4},     // BB does not fit: the rest stays zero
      {2, std::u16string(u"A\0", 2), 4},        // BB does not fit; the zero replaces A's ';'
      {1, std::u16string(u"\0", 1), 1},         // A would end on the last unit
      {0, u"", 1},                              // nothing is written
  };
  for (const Case& c : cases) {
    std::vector<QVN_WCHAR> buffer(c.size + 4, kFill);
    uint32_t length = 12345;
    parser_->GetProductNameList(buffer.data(), c.size, &length);
    EXPECT_EQ(length, c.length) << "size " << c.size;
    EXPECT_EQ(U(buffer.data(), c.size), c.content) << "size " << c.size;
    for (size_t i = c.size; i < buffer.size(); ++i)
      EXPECT_EQ(buffer[i], kFill) << "written past the buffer at " << i << ", size " << c.size;
  }
}

TEST_F(NamedProducts, LookupsUseTheExactName) {
  EXPECT_NE(parser_.Product(u"BB"), nullptr);
  EXPECT_EQ(parser_.Product(u"bb"), nullptr);
  EXPECT_EQ(parser_.Product(u"B"), nullptr);
  EXPECT_EQ(parser_.Product(u"BB "), nullptr);
  EXPECT_EQ(parser_.ConfigFile(u"a"), u"<null>");
  EXPECT_EQ(parser_->GetProductCount(), 2);
}

TEST_F(NamedProducts, ConfigFileTextIsSharedAndSurvivesMissesAndReleases) {
  const QVN_WCHAR* text = parser_->GetProductConfigFile(H(u"A").c_str());
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(U(text), path_);
  TempDir otherDir;
  const std::u16string otherPath = otherDir.Write(u"other.xml", ConfigXml(ProductXml("O")));
  const QVN_WCHAR* found = nullptr;
  {
    Parser other;
    ASSERT_EQ(other.Load(otherPath, false), 1);
    EXPECT_EQ(other->GetProductConfigFile(H(u"A").c_str()), nullptr);
    EXPECT_EQ(U(text), path_) << "a miss on any parser leaves the shared text as it was";
    found = other->GetProductConfigFile(H(u"FWB_O").c_str());
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(U(found), otherPath);
  }
  EXPECT_EQ(U(found), otherPath) << "the text outlives the parser that set it";
  EXPECT_EQ(parser_->GetProductConfigFile(H(u"B").c_str()), nullptr);
  EXPECT_EQ(U(found), otherPath);
}

TEST(QueryTest, FreshParserAnswersEmpty) {
  Parser parser;
  int32_t count = -1;
  EXPECT_EQ(parser->GetCompareList(&count), nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(parser->GetProductCount(), 0);
  EXPECT_EQ(parser.Product(u"A"), nullptr);
  EXPECT_EQ(parser.ConfigFile(u"A"), u"<null>");
  QVN_WCHAR buffer[4] = {1, 2, 3, 4};
  uint32_t length = 9;
  parser->GetProductNameList(buffer, 4, &length);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(U(buffer, 4), std::u16string(4, u'\0'));
  parser->GetProductNameList(buffer, 0, &length);
  EXPECT_EQ(length, 0u);
}

// Without a place for the parser nothing is made: the sanitizer build reports a parser that was
// made and lost.
TEST(QueryTest, CreationWithoutAPlaceForTheParserMakesNoneAndFails) {
  EXPECT_EQ(CreateXmlConfigParse(nullptr), 0);
}

// The slot after the interface's twelve destroys the object and, with bit 0 of its argument,
// frees it: called through the virtual table as a host built with Microsoft's tools would.
TEST(QueryTest, ThirteenthSlotIsTheDeletingDestructor) {
#ifdef _WIN32
  using Slot = void*(__attribute__((thiscall)) *)(void*, uint32_t);
#else
  using Slot = void* (*)(void*, uint32_t);
#endif
  TempDir dir;
  IXmlConfigParse* parser = nullptr;
  ASSERT_NE(CreateXmlConfigParse(&parser), 0);
  ASSERT_EQ(parser->LoadConfig(H(dir.Write(u"f.xml", ConfigXml(ProductXml("P")))).c_str(), 0), 1);
  ASSERT_NE(parser->GetProductInfo(H(u"FWB_P").c_str()), nullptr);
  void** table = *reinterpret_cast<void***>(parser);
  Slot slot = reinterpret_cast<Slot>(table[12]);
  // The sanitizer build reports the parser or its products if they are not freed.
  EXPECT_EQ(slot(parser, 1), static_cast<void*>(parser));
}
