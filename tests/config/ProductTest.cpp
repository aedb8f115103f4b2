// The products of one configuration file: registration and enable rules in both modes, the
// working value, the product's items, build time, compare list and storage signatures.
#include "ConfigTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace cfgtest;

namespace {

// These times are handed to TempDir::Write so that the order in which directory mode reads sibling
// files does not depend on how fast the test writes them. The file stamped kNew is read before the
// one stamped kOld.
const int64_t kOld = 1500000000;
const int64_t kNew = 1700000000;

// Each char becomes one UTF-16 unit without decoding, so the input must be ASCII. Where char is
// signed, a byte such as 0xE9 would turn into 0xFFE9.
std::u16string Widen(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// The count is in UTF-16 units, the same measure as the record fields, so a text can be made
// exactly as long as a field or longer.
std::u16string Repeat(char16_t unit, size_t count) { return std::u16string(count, unit); }

// The bytes one of the array queries answers, "<null>" for a null answer.
using ByteQuery = uint8_t* (IXmlConfigParse::*)(int32_t*);
// The length starts at -1, so a query that returns null without setting it shows up as "<null with
// length -1>" and does not pass for a proper empty answer. The bytes are taken by length, with no
// closing zero expected, and copied, so a later Load cannot change a result already compared.
std::string Bytes(Parser& parser, ByteQuery query) {
  int32_t length = -1;
  const uint8_t* data = (parser.get()->*query)(&length);
  if (!data) return length == 0 ? "<null>" : "<null with length " + std::to_string(length) + ">";
  return std::string(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
}

}  // namespace

// Each case becomes a product named "C" plus its index, and all cases of one mode share one file.
// A value leaking from one product into the next would therefore show up as a wrong field. The
// expected values follow a working value: it starts from enable (1 when absent), an absent
// FlashTypeID takes it, and an absent Mode takes what FlashTypeID left.
TEST(ProductTest, ItemsFollowTheNumberRuleAndTheWorkingValue) {
  using Field = std::function<int64_t(const PRODUCT_INFO_T&)>;
  // The getters widen to int64_t so that byte fields and signed 32-bit fields fit one expected
  // column. A byte field keeps the low eight bits: 256 reads back as 0 and -1 as 255, while Mode
  // keeps its -6.
  const Field flash = [](const PRODUCT_INFO_T& p) { return p.FlashTypeID; };
  const Field mode = [](const PRODUCT_INFO_T& p) { return p.Mode; };
  const Field reboot = [](const PRODUCT_INFO_T& p) { return p.RebootByAT; };
  const Field apr = [](const PRODUCT_INFO_T& p) { return p.APR; };
  const Field powerOff = [](const PRODUCT_INFO_T& p) { return p.PowerOff; };
  const Field omaDM = [](const PRODUCT_INFO_T& p) { return p.OmaDMFlag; };
  const Field nvBase = [](const PRODUCT_INFO_T& p) { return p.NvBaseAddrChangeFlag; };
  const Field nvNew = [](const PRODUCT_INFO_T& p) { return p.NvNewBasePosition; };
  const Field orgFlag = [](const PRODUCT_INFO_T& p) { return p.NVOrgFlag; };
  const Field orgBase = [](const PRODUCT_INFO_T& p) { return p.NVOrgBasePosition; };
  struct Case {
    const char* what;
    bool singleFile;
    std::string attributes, children;
    Field field;
    int64_t expected;
  };
  // Text without a number leaves the value the item started from. With enable="4", FlashTypeID
  // "abc" stays 4. APR starts again from 0, so its "abc" gives 0 even after FlashTypeID 9. Numbers
  // are decimal and end at the first other character: "0x10" gives 0 and "7 abc" gives 7.
  const Case cases[] = {
      {"no FlashTypeID, no enable", false, "", "", flash, 1},
      {"no Mode after no FlashTypeID", false, "", "", mode, 1},
      {"FlashTypeID 3, no Mode", false, "", "<FlashTypeID>3</FlashTypeID>", mode, 3},
      {"enable 2, no FlashTypeID", false, "enable=\"2\"", "", flash, 2},
      {"single file, enable 0, no FlashTypeID", true, "enable=\"0\"", "", flash, 0},
      {"FlashTypeID 0x10", false, "", "<FlashTypeID>0x10</FlashTypeID>", flash, 0},
      {"FlashTypeID 7 and a word", false, "", "<FlashTypeID>7 abc</FlashTypeID>", flash, 7},
      {"FlashTypeID abc keeps the enable value", false, "enable=\"4\"", "<FlashTypeID>abc</FlashTypeID>", flash, 4},
      {"Mode on its own line", false, "", "<FlashTypeID>2</FlashTypeID><Mode>\n  -6\n</Mode>", mode, -6},
      {"RebootByAT 256", false, "", "<RebootByAT>256</RebootByAT>", reboot, 0},
      {"RebootByAT -1", false, "", "<RebootByAT>-1</RebootByAT>", reboot, 255},
      {"RebootByAT 1x", false, "", "<RebootByAT>1x</RebootByAT>", reboot, 1},
      {"APR abc starts from 0", false, "", "<FlashTypeID>9</FlashTypeID><APR>abc</APR>", apr, 0},
      {"PowerOff with blanks", false, "", "<PowerOff>  2</PowerOff>", powerOff, 2},
      {"absent OmaDMFlag after other items", false, "",
       "<FlashTypeID>5</FlashTypeID><NVOrgBasePosition>8</NVOrgBasePosition>", omaDM, 0},
      {"OmaDMFlag", false, "", "<OmaDMFlag>3</OmaDMFlag>", omaDM, 3},
      {"NvBaseAddrChangeFlag", false, "", "<NvBaseAddrChangeFlag>1</NvBaseAddrChangeFlag>", nvBase, 1},
      {"NvNewBasePosition", false, "", "<NvNewBasePosition>-20</NvNewBasePosition>", nvNew, -20},
      {"NVOrgFlag", false, "", "<NVOrgFlag>12</NVOrgFlag>", orgFlag, 12},
      {"NVOrgBasePosition", false, "", "<NVOrgBasePosition>77</NVOrgBasePosition>", orgBase, 77},
      {"element names match case", false, "", "<flashtypeid>5</flashtypeid>", flash, 1},
      {"only the first element of a name", false, "",
       "<FlashTypeID>5</FlashTypeID><FlashTypeID>6</FlashTypeID>", flash, 5},
  };
  // The two modes need separate files and parsers, because the mode belongs to the whole Load and
  // decides both the enable rule and the registered name.
  for (bool singleFile : {false, true}) {
    std::string products;
    // The index runs over the full table in both passes and cases of the other mode are skipped,
    // so a product's number always matches its row when it is looked up below.
    for (size_t i = 0; i < std::size(cases); ++i)
      if (cases[i].singleFile == singleFile)
        products += ProductXml("C" + std::to_string(i), cases[i].children, cases[i].attributes);
    TempDir dir;
    Parser parser;
    // The second argument selects directory mode, hence the negation. The file is alone in its
    // fresh directory, so no sibling adds products.
    ASSERT_EQ(parser.Load(dir.Write(u"QVNConfig.xml", ConfigXml(products)), !singleFile), 1);
    for (size_t i = 0; i < std::size(cases); ++i) {
      if (cases[i].singleFile != singleFile) continue;
      const PRODUCT_INFO_T* product =
          parser.Product(Widen((singleFile ? "FWB_C" : "C") + std::to_string(i)));
      // This must be an ASSERT, since the next line dereferences the record. A missing product
      // ends the test at that case.
      ASSERT_NE(product, nullptr) << cases[i].what;
      EXPECT_EQ(cases[i].field(*product), cases[i].expected) << cases[i].what;
    }
  }
}

// The first file to name a product settles it, and a refusal counts as a decision. "Off" is
// disabled in the newest file and stays unregistered, although the older file and the main file
// both leave it enabled. The same holds inside one file: "OffThenOn" is refused by its first
// Product and the second cannot bring it back. The value " 0" still reads as 0, while "abc" holds
// no number and leaves the product enabled.
TEST(ProductTest, EnableRulesOfDirectoryMode) {
  TempDir dir;
  // Read first (newest): decides for every name it holds.
  dir.Write(u"newer.xml",
            ConfigXml(ProductXml("Off", "", "enable=\"0\"") + ProductXml("Blank0", "", "enable=\" 0\"") +
                      ProductXml("Abc", "", "enable=\"abc\"") + ProductXml("Two", "", "enable=\"2\"") +
                      ProductXml("Twice", "<Mode>1</Mode>") + ProductXml("Twice", "<Mode>2</Mode>") +
                      ProductXml("OffThenOn", "", "enable=\"0\"") + ProductXml("OffThenOn")),
            kNew);
  // Neither product carries an enable attribute here, so both would be registered if a refusal in
  // the newer file were forgotten.
  dir.Write(u"older.xml", ConfigXml(ProductXml("Off") + ProductXml("Blank0")), kOld);
  const std::u16string main = dir.Write(u"QVNConfig.xml", ConfigXml(ProductXml("Off") + ProductXml("Main")));
  Parser parser;
  ASSERT_EQ(parser.Load(main, true), 1);
  struct Expect {
    const char16_t* name;
    bool registered;
  } expects[] = {{u"Off", false},  {u"Blank0", false}, {u"Abc", true}, {u"Two", true},
                 {u"Twice", true}, {u"OffThenOn", false}, {u"Main", true}};
  for (const Expect& e : expects)
    EXPECT_EQ(parser.Product(e.name) != nullptr, e.registered) << cfgtest::Utf8(e.name);
  // The pointer is checked before Mode is read through it, because the EXPECT in the loop above
  // does not stop the test.
  ASSERT_NE(parser.Product(u"Twice"), nullptr);
  EXPECT_EQ(parser.Product(u"Twice")->Mode, 1) << "the first Product of a name decides";
  // Lookup and listing cover different sets. "Abc", "Two" and "Twice" can be found by name, yet
  // the list holds just what the main file itself registered.
  EXPECT_EQ(parser.NameList(), u"Main;");
}

// Single-file mode trims the name and then puts "FWB_" in front without looking at what is there,
// so "FWB_A" becomes "FWB_FWB_A" and a name of blanks becomes plain "FWB_". An empty or absent
// name skips the product. A repeated name is listed and counted twice but leads to one record, the
// later one.
TEST(ProductTest, NamesOfSingleFileModeAndSkippedProducts) {
  TempDir dir;
  const std::string products =
      ProductXml(" X", "", "enable=\"0\"") + ProductXml("FWB_A") + ProductXml(" \t ") +
      ProductXml("") + "<Product><FlashTypeID>4</FlashTypeID></Product>\n" +
      ProductXml("Dup", "<Mode>1</Mode>") + ProductXml("Dup", "<Mode>2</Mode>") +
      "<Other name=\"NotAProduct\"/>\n";
  Parser parser;
  ASSERT_EQ(parser.Load(dir.Write(u"special.xml", ConfigXml(products)), false), 1);
  // Five of the seven Product elements appear: the one with name="" and the one without a name are
  // passed over, and both "Dup" entries stay. The count below follows this list, not the number of
  // distinct records.
  EXPECT_EQ(parser.NameList(), u"FWB_X;FWB_FWB_A;FWB_;FWB_Dup;FWB_Dup;");
  EXPECT_EQ(parser->GetProductCount(), 5);
  const PRODUCT_INFO_T* x = parser.Product(u"FWB_X");
  ASSERT_NE(x, nullptr) << "enable 0 does not keep a product out in single-file mode";
  EXPECT_EQ(U(x->ProductName), u"FWB_X");
  EXPECT_EQ(parser.Product(u"X"), nullptr);
  EXPECT_EQ(parser.Product(u" X"), nullptr);
  ASSERT_NE(parser.Product(u"FWB_Dup"), nullptr);
  EXPECT_EQ(parser.Product(u"FWB_Dup")->Mode, 2) << "the last Product of a name wins";
  EXPECT_EQ(parser.Product(u"FWB_NotAProduct"), nullptr);
}

// The name list belongs to the last file loaded, while registered products accumulate over loads.
// Both ways of registering nothing are tried, no Product at all and one with an empty name, and
// each still counts as a successful load.
TEST(ProductTest, ProductListWithoutProductsEmptiesTheNamesButKeepsEarlierProducts) {
  TempDir dir;
  Parser parser;
  ASSERT_EQ(parser.Load(dir.Write(u"a.xml", ConfigXml(ProductXml("A"))), false), 1);
  for (const std::string& products : {std::string(), ProductXml("")}) {
    ASSERT_EQ(parser.Load(dir.Write(u"b.xml", ConfigXml(products)), false), 1);
    EXPECT_EQ(parser->GetProductCount(), 0);
    EXPECT_EQ(parser.NameList(), u"");
    EXPECT_NE(parser.Product(u"FWB_A"), nullptr);
  }
}

TEST(ProductTest, TextsLongerThanTheirFieldsAreCut) {
  // 300 units exceed both fields: ProductName has room for 260 units and ProductComment for 261,
  // each including the closing zero.
  const std::u16string longName = Repeat(u'n', 300);
  const std::u16string comment = Repeat(u'c', 300);
  TempDir dir;
  const std::string products = ProductXml(cfgtest::Utf8(longName), "<ProductComment>" +
                                                                        cfgtest::Utf8(comment) +
                                                                        "</ProductComment>") +
                               ProductXml(cfgtest::Utf8(Repeat(u'm', 259)));
  Parser parser;
  ASSERT_EQ(parser.Load(dir.Write(u"QVNConfig.xml", ConfigXml(products)), true), 1);
  // The product stays registered and listed under its whole name; its record holds 259 units.
  const PRODUCT_INFO_T* product = parser.Product(longName);
  ASSERT_NE(product, nullptr);
  // The explicit width brings the last unit of the field into the comparison, so a cut that left
  // no closing zero would fail here: 259 units of text plus one zero make 260.
  EXPECT_EQ(U(product->ProductName, 260), longName.substr(0, 259) + u'\0');
  EXPECT_EQ(U(product->ProductComment, 261), comment.substr(0, 260) + u'\0');
  // The key is the name as written in the file, so the cut text from the record cannot be used to
  // find the product again.
  EXPECT_EQ(parser.Product(longName.substr(0, 259)), nullptr);
  // 259 units is the longest name that the record holds whole, which makes its record text and its
  // key equal.
  const PRODUCT_INFO_T* fits = parser.Product(Repeat(u'm', 259));
  ASSERT_NE(fits, nullptr);
  EXPECT_EQ(U(fits->ProductName), Repeat(u'm', 259));
  EXPECT_EQ(parser.NameList(), longName + u";" + Repeat(u'm', 259) + u";");
}

TEST(ProductTest, BuildTimeTakesTheLowByteOfEachUnit) {
  TempDir dir;
  // The file is read in code page 1252: 0xE9 is U+00E9, 0x80 is U+20AC.
  const std::string products = ProductXml("Dated", "<BuildTime>2024-01-31</BuildTime>") +
                               ProductXml("Accent", "<BuildTime>\xE9\x80</BuildTime>") +
                               ProductXml("Undated");
  const std::u16string file = dir.Write(u"f.xml", ConfigXml(products));
  Parser parser;
  EXPECT_EQ(Bytes(parser, &IXmlConfigParse::GetBuildTime), "<null>") << "fresh parser";
  // Each product read rewrites the build time: after the whole file it is the last product's.
  ASSERT_EQ(parser.Load(file, false), 1);
  // "Undated" comes last and has no BuildTime, which empties what "Dated" and "Accent" set. The
  // next two files therefore hold one product each, so that its own bytes can be seen.
  EXPECT_EQ(Bytes(parser, &IXmlConfigParse::GetBuildTime), "<null>");
  ASSERT_EQ(parser.Load(dir.Write(u"g.xml", ConfigXml(ProductXml("Dated", "<BuildTime>2024-01-31</BuildTime>"))), false), 1);
  EXPECT_EQ(Bytes(parser, &IXmlConfigParse::GetBuildTime), "2024-01-31");
  ASSERT_EQ(parser.Load(dir.Write(u"h.xml", ConfigXml(ProductXml("Accent", "<BuildTime>\xE9\x80</BuildTime>"))), false), 1);
  // The byte 0x80 became U+20AC when the file was read, and its low byte is 0xAC. The file's byte
  // does not come back, whereas 0xE9 does, because U+00E9 has the same low byte.
  EXPECT_EQ(Bytes(parser, &IXmlConfigParse::GetBuildTime), "\xE9\xAC");
}

// A name or value field holds 31 units and a zero. The 40-unit texts are cut to 31, and the
// 31-unit name fits exactly. The comment node takes a place in the list under the name "#COMMENT".
TEST(ProductTest, CompareListTakesEveryChildNodeAndCutsLongTexts) {
  TempDir dir;
  const std::string name40(40, 'N');
  const std::string value40(40, 'v');
  const std::string name31(31, 'K');
  const std::string first = ProductXml(
      "First", "<Compare><A>1</A><!--note--><B/><" + name40 + ">" + value40 + "</" + name40 + "><" +
                   name31 + ">x</" + name31 + "></Compare>");
  Parser parser;
  // "NoCompare" is read after "First" and the five items remain: a product without a Compare
  // element leaves the list alone, unlike BuildTime, whose absence clears it.
  ASSERT_EQ(parser.Load(dir.Write(u"a.xml", ConfigXml(first + ProductXml("NoCompare"))), false), 1);
  int32_t count = -1;
  const COMPARE_ITEM* items = parser->GetCompareList(&count);
  // The count must be settled before the loop, which uses it to index both the list and the five
  // expected pairs.
  ASSERT_EQ(count, 5);
  ASSERT_NE(items, nullptr);
  const std::pair<std::u16string, std::u16string> expected[] = {
      {u"A", u"1"},
      {u"#COMMENT", u"note"},
      {u"B", u""},
      {Widen(name40.substr(0, 31)), Widen(value40.substr(0, 31))},
      {Widen(name31), u"x"},
  };
  for (int32_t i = 0; i < count; ++i) {
    // All 32 units are compared, so leftovers behind a short text would be noticed as well as a
    // wrong text.
    EXPECT_EQ(U(items[i].Name, 32), expected[i].first + std::u16string(32 - expected[i].first.size(), u'\0'));
    EXPECT_EQ(U(items[i].Value, 32), expected[i].second + std::u16string(32 - expected[i].second.size(), u'\0'));
  }
  // An empty "Compare" empties the list.
  ASSERT_EQ(parser.Load(dir.Write(u"b.xml", ConfigXml(ProductXml("Empty", "<Compare></Compare>"))), false), 1);
  EXPECT_EQ(parser->GetCompareList(&count), nullptr);
  EXPECT_EQ(count, 0);
}

// A signature is the text of its "part" children joined in order: "AB", an empty part and "CD"
// give "ABCD", and the "x" element adds nothing. The signatures are stored when a product is
// registered, so a file without a usable product leaves the old ones in place.
TEST(ProductTest, SignaturesComeFromTheRootForEveryRegisteredProduct) {
  TempDir dir;
  const std::string signatures =
      "<signature_emmc><part>AB</part><part></part><x>zz</x><part>CD</part></signature_emmc>\n"
      "<signature_ufs><part>\xE9</part></signature_ufs>\n";
  Parser parser;
  EXPECT_EQ(Bytes(parser, &IXmlConfigParse::GetEmmcSignature), "<null>") << "fresh parser";
  EXPECT_EQ(Bytes(parser, &IXmlConfigParse::GetUfsSignature), "<null>") << "fresh parser";
  ASSERT_EQ(parser.Load(dir.Write(u"a.xml", ConfigXml(ProductXml("P", "<BuildTime>T</BuildTime>"), signatures)), false), 1);
  EXPECT_EQ(Bytes(parser, &IXmlConfigParse::GetEmmcSignature), "ABCD");
  EXPECT_EQ(Bytes(parser, &IXmlConfigParse::GetUfsSignature), "\xE9");
  // A file that registers nothing leaves signatures and build time as they were.
  ASSERT_EQ(parser.Load(dir.Write(u"b.xml", ConfigXml(ProductXml(""))), false), 1);
  EXPECT_EQ(Bytes(parser, &IXmlConfigParse::GetEmmcSignature), "ABCD");
  EXPECT_EQ(Bytes(parser, &IXmlConfigParse::GetBuildTime), "T");
  // A root without "signature_ufs" empties it for each product of that file.
  ASSERT_EQ(parser.Load(dir.Write(u"c.xml", ConfigXml(ProductXml("Q"), "<signature_emmc><part>E</part></signature_emmc>\n")), false), 1);
  EXPECT_EQ(Bytes(parser, &IXmlConfigParse::GetEmmcSignature), "E");
  EXPECT_EQ(Bytes(parser, &IXmlConfigParse::GetUfsSignature), "<null>");
}

// The items are chosen to fill their fields with one bits (-1 and 255) or to overrun them (300
// units of text). A write wider than its field would then leave non-zero bytes in the gaps checked
// here.
TEST(ProductTest, PaddingAndReservedBytesOfALoadedProductStayZero) {
  TempDir dir;
  const std::string items =
      "<FlashTypeID>-1</FlashTypeID><Mode>-1</Mode><ProductComment>" + std::string(300, 'c') +
      "</ProductComment><NVOrgFlag>-1</NVOrgFlag><RebootByAT>255</RebootByAT><APR>255</APR>"
      "<PowerOff>255</PowerOff><Partitions unit=\"255\"/>";
  Parser parser;
  ASSERT_EQ(parser.Load(dir.Write(u"QVNConfig.xml", ConfigXml(ProductXml(std::string(300, 'n'), items))), true), 1);
  const PRODUCT_INFO_T* product = parser.Product(std::u16string(300, u'n'));
  ASSERT_NE(product, nullptr);
  EXPECT_EQ(product->ProductName[259], 0);
  EXPECT_EQ(product->ProductComment[260], 0);
  EXPECT_EQ(product->Reserved1, 0);
  EXPECT_EQ(product->Padding1[0] | product->Padding1[1], 0);
  // The bytes are joined with OR, so the result is zero just when each of them is zero, and one
  // check covers both spans.
  int tail = 0;
  for (uint8_t byte : product->Padding2) tail |= byte;
  for (uint8_t byte : product->Reserved2) tail |= byte;
  EXPECT_EQ(tail, 0);
  // These values show that the items were really read; otherwise an untouched record would pass
  // the zero checks as well.
  EXPECT_EQ(product->APR, 255);
  EXPECT_EQ(product->PowerOff, 255);
}
