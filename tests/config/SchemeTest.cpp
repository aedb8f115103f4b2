// Scheme file lists: which scheme a product takes and how each "File" and "Block" fills its
// record; the radio list and the string splitter.
#include "ConfigTestSupport.h"
#include "XmlConfigParse.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace cfgtest;

namespace {

// The first argument is the whole attribute, not just its value, so an empty string builds a
// Scheme that has no name attribute at all.
std::string Scheme(const std::string& nameAttribute, const std::string& files) {
  return "<Scheme " + nameAttribute + ">" + files + "</Scheme>\n";
}

std::string SchemeList(const std::string& schemes) { return "<SchemeList>\n" + schemes + "</SchemeList>\n"; }

std::string Uses(const std::string& product, const std::string& scheme) {
  return ProductXml(product, "<SchemeName>" + scheme + "</SchemeName>");
}

// Loads one file in single-file mode and returns its parser.
class SchemeFile : public testing::Test {
protected:
  // An ASSERT in a helper leaves just the helper, so the calling test goes on after a failed load.
  // Product then reports the missing record and answers with its zero record.
  void Load(const std::string& products, const std::string& rest) {
    ASSERT_EQ(parser_.Load(dir_.Write(u"QVNConfig.xml", ConfigXml(products, rest)), false), 1);
  }
  // The caller gives the name as written in the file; the prefix of single-file mode is added
  // here. A missing product is recorded as a failure, and the static zero record lets the caller
  // go on reading fields without a null check. A record that is found belongs to parser_.
  const PRODUCT_INFO_T& Product(const std::u16string& name) {
    const PRODUCT_INFO_T* product = parser_.Product(u"FWB_" + name);
    static const PRODUCT_INFO_T none{};
    EXPECT_NE(product, nullptr) << Utf8(name);
    return product ? *product : none;
  }
  TempDir dir_;
  Parser parser_;
};

// The full width is taken, zeros included, so a comparison also covers what stands behind the
// text.
std::u16string Field(const QVN_WCHAR* units, size_t width) { return U(units, width); }

// The text must not be longer than the width: the subtraction is unsigned and would wrap round to
// a huge count.
std::u16string Padded(const std::u16string& text, size_t width) {
  return text + std::u16string(width - text.size(), u'\0');
}

}  // namespace

// The match is literal: case and blanks count, so "s" misses "S" and "T" misses " T ". A product
// without a SchemeName takes the Scheme without a name. "Late" finds nothing because its Scheme
// stands in a second SchemeList, and just the first is searched.
TEST_F(SchemeFile, ProductsFindTheirSchemeByExactName) {
  const std::string file = "<File><ID>x</ID></File>";
  // The schemes hold different numbers of files, so the count tells which one was taken: 1 for
  // "First" means the first "S" and not the second, and 3 for "NoName" means the nameless one.
  const std::string schemes =
      SchemeList(Scheme("name=\"S\"", file) + Scheme("name=\"S\"", file + file) +
                 Scheme("", file + file + file) + Scheme("name=\" T \"", file) +
                 Scheme("name=\"Empty\"", "<!--no files-->")) +
      SchemeList(Scheme("name=\"Late\"", file));
  Load(Uses("First", "S") + Uses("Case", "s") + ProductXml("NoName") + Uses("Blanks", " T ") +
           Uses("Unblanked", "T") + Uses("Empty", "Empty") + Uses("Late", "Late"),
       schemes);
  const struct {
    const char16_t* product;
    int32_t files;
  } cases[] = {{u"First", 1},  {u"Case", 0},  {u"NoName", 3}, {u"Blanks", 1},
               {u"Unblanked", 0}, {u"Empty", 0}, {u"Late", 0}};
  for (const auto& c : cases) {
    const PRODUCT_INFO_T& product = Product(c.product);
    EXPECT_EQ(product.FileCount, c.files) << Utf8(c.product);
    const FILE_INFO* list = product.FileList;
    // A count of zero goes with a null list, whether the scheme was not found or was found without
    // files, as with "Empty".
    EXPECT_EQ(list != nullptr, c.files > 0) << Utf8(c.product);
  }
}

// One list is placed inside a Product and one beside the products, while the argument that the
// other tests use for the list is empty. Neither place is searched, so even "Inner", which
// contains the scheme it names, gets no files.
TEST_F(SchemeFile, SchemeListOutsideTheRootIsNotSeen) {
  const std::string scheme = SchemeList(Scheme("name=\"S\"", "<File/>"));
  Load("<Product name=\"Inner\"><SchemeName>S</SchemeName>" + scheme + "</Product>\n" + scheme +
           Uses("Listed", "S"),
       "");
  EXPECT_EQ(Product(u"Inner").FileCount, 0);
  EXPECT_EQ(Product(u"Listed").FileCount, 0);
}

// Both files name scheme "S" but just the sibling defines it. If schemes were carried from one
// file to the next, "InMain" would have one file too.
TEST(SchemeTest, EachFileFindsOnlyItsOwnSchemes) {
  TempDir dir;
  const std::string scheme = SchemeList(Scheme("name=\"S\"", "<File><ID>sib</ID></File>"));
  dir.Write(u"sibling.xml", ConfigXml(Uses("InSibling", "S"), scheme), 1700000000);
  const std::u16string main = dir.Write(u"QVNConfig.xml", ConfigXml(Uses("InMain", "S")), 1500000000);
  Parser parser;
  ASSERT_EQ(parser.Load(main, true), 1);
  const PRODUCT_INFO_T* sibling = parser.Product(u"InSibling");
  const PRODUCT_INFO_T* inMain = parser.Product(u"InMain");
  ASSERT_NE(sibling, nullptr);
  ASSERT_NE(inMain, nullptr);
  EXPECT_EQ(sibling->FileCount, 1);
  EXPECT_EQ(inMain->FileCount, 0) << "the main file has no SchemeList of its own";
}

TEST_F(SchemeFile, ProductsSharingASchemeHoldArraysOfTheirOwn) {
  Load(Uses("A", "S") + Uses("B", "S"),
       SchemeList(Scheme("name=\"S\"", "<File><ID>one</ID></File><File><ID>two</ID></File>")));
  // The pointers are copied into locals because the checks below bind their arguments to
  // references, which a packed field does not allow.
  const FILE_INFO* a = Product(u"A").FileList;
  const FILE_INFO* b = Product(u"B").FileList;
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // Freeing a product record also frees its file list, so an array shared by two products would be
  // freed twice.
  EXPECT_NE(a, b);
  EXPECT_EQ(0, std::memcmp(a, b, 2 * sizeof(FILE_INFO)));
  EXPECT_EQ(U(b[1].ID), u"two");
}

// Each case is one File element with a getter for the field it is about. All of them go into one
// scheme, so the product's file list runs parallel to the table.
TEST_F(SchemeFile, FileItemsFollowTheirRules) {
  using Check = std::function<std::u16string(const FILE_INFO&)>;
  // The field is turned into decimal text so that numbers and strings share one expected column.
  // std::to_string promotes a byte to int, so 255 comes out as "255" and not as a character.
  const auto number = [](auto get) {
    return Check([get](const FILE_INFO& f) {
      const std::string n = std::to_string(get(f));
      return std::u16string(n.begin(), n.end());
    });
  };
  const Check backup = number([](const FILE_INFO& f) { return f.Backup; });
  const Check groupFlag = number([](const FILE_INFO& f) { return f.GroupFlag; });
  const Check selByFlash = number([](const FILE_INFO& f) { return f.SelByFlash; });
  const Check selByRF = number([](const FILE_INFO& f) { return f.SelByRF; });
  const Check checkCali = number([](const FILE_INFO& f) { return f.CheckCali; });
  const Check flag = number([](const FILE_INFO& f) { return f.Flag; });
  const Check checkFlag = number([](const FILE_INFO& f) { return f.CheckFlag; });
  const Check groupPath = number([](const FILE_INFO& f) { return f.GroupPath; });
  const Check id = [](const FILE_INFO& f) { return U(f.ID); };
  const Check alias = [](const FILE_INFO& f) { return U(f.IDAlias); };
  const Check type = [](const FILE_INFO& f) { return U(f.Type); };
  const Check description = [](const FILE_INFO& f) { return U(f.Description); };
  struct Case {
    const char* what;
    std::string attributes, children;
    Check check;
    std::u16string expected;
  };
  const std::string long300(300, 'L');
  // Backup falls back to 255 when no number is read, and groupflag 257 keeps its low byte, 1.
  // CheckCali combines one bit per name without regard to case: "WCDMA,,TD," gives 4 + 2 = 6, and
  // "TD,td" stays 2 because a repeated bit is not added. "GSM;LTE" is a single unknown name, since
  // just commas separate. ID keeps its blanks and line breaks, while numbers skip leading ones. An
  // absent or empty IDAlias copies the ID; a blank one is kept.
  const Case cases[] = {
      {"backup absent", "", "", backup, u"255"},
      {"backup 0", "backup=\"0\"", "", backup, u"0"},
      {"backup -1", "backup=\"-1\"", "", backup, u"255"},
      {"backup abc", "backup=\"abc\"", "", backup, u"255"},
      {"groupflag 257", "groupflag=\"257\"", "", groupFlag, u"1"},
      {"groupflag 3abc", "groupflag=\"3abc\"", "", groupFlag, u"3"},
      {"selbyflash", "selbyflash=\"2\"", "", selByFlash, u"2"},
      {"selbyrf absent", "", "", selByRF, u"0"},
      {"CheckCali gsm, LTE", "CheckCali=\"gsm, LTE\"", "", checkCali, u"9"},
      {"CheckCali WCDMA,,TD,", "CheckCali=\"WCDMA,,TD,\"", "", checkCali, u"6"},
      {"CheckCali GSM;LTE", "CheckCali=\"GSM;LTE\"", "", checkCali, u"0"},
      {"CheckCali other name", "CheckCali=\"NR\"", "", checkCali, u"0"},
      {"CheckCali twice", "CheckCali=\"TD,td\"", "", checkCali, u"2"},
      {"CheckCali absent", "", "", checkCali, u"0"},
      {"ID on a line of its own", "", "<ID>\n    boot\n  </ID>", id, u"\n    boot\n  "},
      {"IDAlias absent", "", "<ID>boot</ID>", alias, u"boot"},
      {"IDAlias empty", "", "<ID>boot</ID><IDAlias></IDAlias>", alias, u"boot"},
      {"IDAlias blank", "", "<ID>boot</ID><IDAlias> </IDAlias>", alias, u" "},
      {"IDAlias", "", "<ID>boot</ID><IDAlias>b</IDAlias>", alias, u"b"},
      {"ID of 300 units", "", "<ID>" + long300 + "</ID>", id, std::u16string(259, u'L')},
      {"IDAlias copy of a long ID", "", "<ID>" + long300 + "</ID>", alias, std::u16string(259, u'L')},
      {"Type", "", "<Type>CODE</Type>", type, u"CODE"},
      {"Description of 300 units", "", "<Description>" + long300 + "</Description>", description,
       std::u16string(259, u'L')},
      {"Flag on a line of its own", "", "<Flag>\n  2\n</Flag>", flag, u"2"},
      {"Flag 0x10", "", "<Flag>0x10</Flag>", flag, u"0"},
      {"CheckFlag 12ab", "", "<CheckFlag>12ab</CheckFlag>", checkFlag, u"12"},
      {"GroupPath abc", "", "<GroupPath>abc</GroupPath>", groupPath, u"0"},
  };
  std::string files;
  for (const Case& c : cases) files += "<File " + c.attributes + ">" + c.children + "</File>\n";
  Load(Uses("P", "S"), SchemeList(Scheme("name=\"S\"", files)));
  const PRODUCT_INFO_T& product = Product(u"P");
  // The loop below indexes the list by case number, so the count has to match before the first
  // record is read.
  ASSERT_EQ(product.FileCount, static_cast<int32_t>(std::size(cases)));
  const FILE_INFO* list = product.FileList;
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(cases[i].check(list[i]), cases[i].expected) << cases[i].what;
}

// A File has room for five blocks, and later ones are dropped without failing the load: seven are
// written and BlockCount is 5.
TEST_F(SchemeFile, BlocksTakeTheFirstFiveAndTheHexadecimalRule) {
  std::string blocks;
  // The prefix must be exactly "0x" at the very start, so "0X1000" and " 0x1000" give 0, while
  // blanks after the prefix are skipped and "0x 1000" gives 4096. The second value, 2 to the power
  // of 32, would be lost in a 32-bit field. The last two belong to blocks past the fifth.
  const char* bases[] = {"0x1000", "0x100000000", "0X1000", " 0x1000", "0x 1000", "4096", ""};
  // The size text is "0x", the block's number from one, and a 0: block 0 gets "0x10", which is 16,
  // and block 4 gets "0x50", which is 80. That matches the 0x10 * (i + 1) expected below.
  for (int i = 0; i < 7; ++i)
    blocks += "<Block id=\"b" + std::to_string(i) + "\"><Base>" + bases[i] + "</Base><Size>0x" +
              std::to_string(i + 1) + "0</Size></Block>";
  const std::string id40(40, 'p');
  Load(Uses("P", "S"),
       SchemeList(Scheme("name=\"S\"", "<File>" + blocks + "</File><File/><File><Block id=\"" + id40 +
                                           "\"><Base>0x</Base></Block><Block/></File>")));
  const PRODUCT_INFO_T& product = Product(u"P");
  ASSERT_EQ(product.FileCount, 3);
  const FILE_INFO* list = product.FileList;
  const FILE_INFO& seven = list[0];
  EXPECT_EQ(seven.BlockCount, 5);
  const uint64_t expectedBases[] = {4096, 4294967296ull, 0, 0, 4096};
  for (int i = 0; i < 5; ++i) {
    // Packed 64-bit fields are copied before a check binds them to a reference.
    const uint64_t base = seven.Blocks[i].Base, size = seven.Blocks[i].Size;
    EXPECT_EQ(base, expectedBases[i]) << "block " << i;
    EXPECT_EQ(size, static_cast<uint64_t>(0x10 * (i + 1))) << "block " << i;
    EXPECT_EQ(U(seven.Blocks[i].ID), u"b" + std::u16string(1, u'0' + i));
  }
  EXPECT_EQ(list[1].BlockCount, 0);
  const FILE_INFO zero{};
  EXPECT_EQ(0, std::memcmp(list[1].Blocks, zero.Blocks, sizeof zero.Blocks)) << "five zero blocks";
  // A Block without an id or children still counts and takes a place.
  EXPECT_EQ(list[2].BlockCount, 2);
  const uint64_t emptyBase = list[2].Blocks[0].Base;
  EXPECT_EQ(emptyBase, 0u) << "0x without digits";
  // The id field holds 36 units, so 40 units are cut to 35 and a closing zero.
  EXPECT_EQ(Field(list[2].Blocks[0].ID, 36), Padded(std::u16string(35, u'p'), 36));
  EXPECT_EQ(Field(list[0].Blocks[4].ID, 36), Padded(u"b4", 36));
}

// The File sets items of several kinds, so a misplaced or too wide write could reach the spans
// between fields. The spans are checked by byte offset within the first record: 520, 4 and 3
// bytes.
TEST_F(SchemeFile, ReservedSpansStayZero) {
  Load(Uses("P", "S"), SchemeList(Scheme("name=\"S\"",
                                         "<File backup=\"1\" groupflag=\"1\"><ID>i</ID><IDAlias>a</IDAlias>"
                                         "<Description>d</Description><GroupPath>3</GroupPath></File>")));
  const FILE_INFO* list = Product(u"P").FileList;
  ASSERT_NE(list, nullptr);
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(list);
  for (size_t at = 2012; at < 2532; ++at) ASSERT_EQ(bytes[at], 0) << "byte " << at;
  for (size_t at = 3052; at < 3056; ++at) ASSERT_EQ(bytes[at], 0) << "byte " << at;
  for (size_t at = 3061; at < 3064; ++at) ASSERT_EQ(bytes[at], 0) << "byte " << at;
  // Without this check, a File whose items were never read would pass as well.
  EXPECT_EQ(list[0].GroupPath, 3);
}

// The text is cut at the separator first, and then each piece is trimmed and dropped if nothing is
// left: " a , ,b " gives " a ", " " and "b ", hence two tokens. Blanks inside a token stay, and
// the ideographic space U+3000 is trimmed like an ordinary one.
TEST(SplitStringTest, CutsTrimsAndDropsEmptyTokens) {
  const struct {
    std::u16string text;
    std::vector<std::u16string> tokens;
  } cases[] = {
      {u" a , ,b ", {u"a", u"b"}},
      {u"", {}},
      {u"  one token\t", {u"one token"}},
      {u",,,", {}},
      {u"x,\u3000y\u3000", {u"x", u"y"}},
  };
  for (const auto& c : cases) {
    // The vector starts with an old entry to show that the call replaces the contents, even when
    // the text yields no token.
    std::vector<std::u16string> tokens{u"stale"};
    EXPECT_EQ(SplitString(c.text.c_str(), tokens, u','), static_cast<int32_t>(c.tokens.size()))
        << Utf8(c.text);
    EXPECT_EQ(tokens, c.tokens) << Utf8(c.text);
  }
}
