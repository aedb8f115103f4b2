// Loading through the exported factory on real files: the two load modes, the directory search
// with its skipped names and newest-first order, the final line break, messages and failures.
#include "ConfigTestSupport.h"
#include "XmlConfigParse.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>

using namespace cfgtest;

namespace {

// Write times in Unix seconds, set explicitly on the files so that the newest-first order is fixed
// by each test and not by how quickly the files are created.
const int64_t kOld = 1500000000;   // 2017
const int64_t kMid = 1600000000;   // 2020
const int64_t kNew = 1700000000;   // 2023

// A file defining each of the products with FlashTypeID = tag, so the file a product came from
// shows in its record.
std::string Defining(std::initializer_list<const char*> names, int tag) {
  std::string products;
  for (const char* name : names)
    products += ProductXml(name, "<FlashTypeID>" + std::to_string(tag) + "</FlashTypeID>");
  return ConfigXml(products);
}

// Gives -1 for a product that is not loaded, so a missing product fails the comparison instead of
// dereferencing null. The tests use tags from 1 to 9, which cannot be mistaken for it.
int32_t TagOf(Parser& parser, const std::u16string& name) {
  PRODUCT_INFO_T* product = parser.Product(name);
  return product ? product->FlashTypeID : -1;
}

}  // namespace

// The null check has to come before the clearing that directory mode does: after a null path in
// either mode, P is still found and the count is still 1.
TEST(LoadTest, NullPathPrintsMessageAndKeepsTheLoadedProducts) {
  TempDir dir;
  const std::u16string main = dir.Write(u"QVNConfig.xml", Defining({"P"}, 1));
  Parser parser;
  ASSERT_EQ(parser.Load(main, true), 1);
  for (int32_t mode : {0, 1}) {
    // A new capture for each mode, so the message is compared once per call and not as the joined
    // output of both.
    StdoutCapture out;
    EXPECT_EQ(parser->LoadConfig(nullptr, mode), 0);
    EXPECT_EQ(out.Take(), "The file name must not be empty!");
    EXPECT_NE(parser.Product(u"P"), nullptr);
    EXPECT_EQ(parser->GetProductCount(), 1);
  }
}

TEST(LoadTest, MissingFilePrintsMessageAndFails) {
  TempDir dir;
  Parser parser;
  StdoutCapture out;
  EXPECT_EQ(parser.Load(dir.PathOf(u"absent.xml"), false), 0);
  EXPECT_EQ(out.Take(), "Unable to open xml config file");
}

// The three files share product names so that the tags show who wins: the first file read keeps
// the name. P1 is in all three and comes from the newest. The main file's time lies between the
// siblings', yet it is read last and supplies only P3. The siblings' names sort opposite to their
// times, so alphabetical reading would give P1 the tag 2.
TEST(LoadTest, SiblingsAreReadNewestFirstAndTheMainFileLast) {
  TempDir dir;
  const std::u16string newer = dir.Write(u"b_newer.xml", Defining({"P1"}, 1), kNew);
  const std::u16string older = dir.Write(u"a_older.xml", Defining({"P1", "P2"}, 2), kOld);
  const std::u16string main = dir.Write(u"QVNConfig.xml", Defining({"P1", "P2", "P3"}, 3), kMid);
  Parser parser;
  ASSERT_EQ(parser.Load(main, true), 1);
  EXPECT_EQ(TagOf(parser, u"P1"), 1);
  EXPECT_EQ(TagOf(parser, u"P2"), 2);
  EXPECT_EQ(TagOf(parser, u"P3"), 3);
  EXPECT_EQ(parser.ConfigFile(u"P1"), newer);
  EXPECT_EQ(parser.ConfigFile(u"P2"), older);
  EXPECT_EQ(parser.ConfigFile(u"P3"), main);
  // Only the main file's own registrations are counted and listed.
  EXPECT_EQ(parser->GetProductCount(), 1);
  // P1 and P2 are loaded too, but siblings registered them, so the list holds P3 alone.
  EXPECT_EQ(parser.NameList(), u"P3;");
}

// All three siblings define P and the first file read keeps it, so P's file tells which sibling
// was read first. With equal times that must be the one the search returned last.
TEST(LoadTest, SiblingsOfEqualTimeAreReadInReverseSearchOrder) {
  TempDir dir;
  dir.Write(u"one.xml", Defining({"P"}, 1), kMid);
  dir.Write(u"two.xml", Defining({"P"}, 2), kMid);
  dir.Write(u"three.xml", Defining({"P"}, 3), kMid);
  const std::u16string main = dir.Write(u"QVNConfig.xml", Defining({"P"}, 9), kNew);
  // The order of a directory search depends on the file system, so the test asks for it instead of
  // assuming one. If the search gave one, three, two, the expected file would be two.xml.
  const std::vector<std::u16string> order = dir.SearchOrder(u"*.xml");
  std::u16string lastSibling;
  for (const std::u16string& name : order)
    if (name != u"QVNConfig.xml") lastSibling = name;
  ASSERT_FALSE(lastSibling.empty());
  Parser parser;
  ASSERT_EQ(parser.Load(main, true), 1);
  EXPECT_EQ(parser.ConfigFile(u"P"), dir.PathOf(lastSibling));
}

TEST(LoadTest, SchemaErrorCodeAndMainFileAreNeverReadAsSiblings) {
  TempDir dir;
  // Each of these would fail the load if it were read: it holds no "ProductList".
  const std::string broken = "<Config></Config>\n";
  // The odd letter case of these two names is deliberate: the reader has to skip them whatever
  // their case.
  dir.Write(u"qvnconfigschema.XML", broken, kNew);
  dir.Write(u"ERRORCODEINFO.xml", broken, kNew);
  dir.Write(u"notes.xmlx", broken, kNew);  // matches "*.xml" only through its short name
  const std::u16string upper = dir.Write(u"UPPER.XML", Defining({"U"}, 1), kNew);
  // The main file's name found by the search differs in case from the path given.
#ifdef _WIN32
  dir.Write(u"Main.xml", Defining({"M"}, 2), kOld);
#else
  // A case-sensitive file system keeps both names: the other one must not be read either.
  dir.Write(u"MAIN.XML", Defining({"M"}, 2), kOld);
  dir.Write(u"Main.xml", broken, kNew);
#endif
  Parser parser;
  const std::u16string mainOtherCase = dir.PathOf(u"MAIN.XML");
  ASSERT_EQ(parser.Load(mainOtherCase, true), 1) << "a skipped name was read";
  EXPECT_EQ(parser.ConfigFile(u"U"), upper);
  EXPECT_EQ(parser.ConfigFile(u"M"), mainOtherCase);
  // U comes from a sibling and is not counted, which leaves M.
  EXPECT_EQ(parser->GetProductCount(), 1);
}

// Directory mode registers products under their plain names, A and B, while the single-file loads
// in the other tests find them under names that begin with "FWB_".
TEST(LoadTest, DirectoryWithoutSiblingsReadsTheMainFileAlone) {
  TempDir dir;
  const std::u16string main = dir.Write(u"QVNConfig.xml", Defining({"A", "B"}, 1));
  Parser parser;
  ASSERT_EQ(parser.Load(main, true), 1);
  EXPECT_EQ(parser.NameList(), u"A;B;");
  EXPECT_EQ(parser.ConfigFile(u"B"), main);
}

// The times put the directory in the middle: first.xml is read, then sub.xml cannot be opened as a
// file, and the load stops there. L and M are therefore missing, while F, already registered,
// stays. There is no rollback.
TEST(LoadTest, MatchingSubdirectoryEndsTheDirectoryLoad) {
  TempDir dir;
  dir.Write(u"first.xml", Defining({"F"}, 1), kNew);
  dir.MakeDir(u"sub.xml", kMid);
  dir.Write(u"later.xml", Defining({"L"}, 2), kOld);
  const std::u16string main = dir.Write(u"QVNConfig.xml", Defining({"M"}, 3));
  Parser parser;
  StdoutCapture out;
  EXPECT_EQ(parser.Load(main, true), 0);
  EXPECT_EQ(out.Take(), "Unable to open xml config file");
  EXPECT_NE(parser.Product(u"F"), nullptr) << "the file before the directory is read";
  EXPECT_EQ(parser.Product(u"L"), nullptr);
  EXPECT_EQ(parser.Product(u"M"), nullptr) << "the main file is not read";
}

TEST(LoadTest, FileEndingRightAfterTheRootFailsAndAFinalLineBreakIsEnough) {
  TempDir dir;
  // ConfigXml ends its text with one line break, which is why removing a single character leaves
  // the end tag last.
  std::string text = ConfigXml(ProductXml("P"));
  text.pop_back();  // the last byte is now the '>' of the root's end tag
  const std::u16string bare = dir.Write(u"bare.xml", text);
  const std::u16string ended = dir.Write(u"ended.xml", text + "\n");
  // One parser makes both loads, so the second also shows that a failed parse does not block a
  // later load.
  Parser parser;
  StdoutCapture out;
  EXPECT_EQ(parser.Load(bare, false), 0);
  EXPECT_EQ(parser.Product(u"FWB_P"), nullptr);
  EXPECT_EQ(parser.Load(ended, false), 1);
  EXPECT_NE(parser.Product(u"FWB_P"), nullptr);
  EXPECT_EQ(out.Take(), "") << "a parse failure prints nothing";
}

// Covers what must surround the products: a ProductList directly under the root, a root of any
// name, and at least one character after the root's end tag.
TEST(LoadTest, FramesThatDoNotLoad) {
  struct Case {
    const char* what;
    std::string text;
    int32_t result;
  };
  // Base for the two zero-byte cases. A zero straight after the root cuts off the line break
  // behind it, so the text ends at the end tag and fails. A zero after the line break leaves a
  // complete text, and the stray "<" behind it is never parsed.
  std::string withoutBreak = ConfigXml(ProductXml("P"));
  withoutBreak.pop_back();
  const Case cases[] = {
      {"ProductList nested deeper", "<C><X><ProductList>" + ProductXml("P") + "</ProductList></X></C>\n", 0},
      {"root named ProductList", "<ProductList>" + ProductXml("P") + "</ProductList>\n", 0},
      {"text that does not parse", "<C><ProductList>", 0},
      {"empty file", "", 0},
      {"root of any name", "<Anything><ProductList>" + ProductXml("P") + "</ProductList></Anything>\n", 1},
      // The text ends at the first zero byte.
      {"zero byte right after the root", withoutBreak + std::string(1, '\0') + "\n", 0},
      {"zero byte after the final line break", withoutBreak + "\n" + std::string(1, '\0') + "<", 1},
  };
  for (const Case& c : cases) {
    // A new directory and parser for each case, since single-file loads accumulate and a product
    // of an earlier case would hide a failure.
    TempDir dir;
    Parser parser;
    EXPECT_EQ(parser.Load(dir.Write(u"f.xml", c.text), false), c.result) << c.what;
    EXPECT_EQ(parser.Product(u"FWB_P") != nullptr, c.result == 1) << c.what;
  }
}

// Between single-file loads the last file wins a shared name, the reverse of directory mode, where
// the first file read keeps it.
TEST(LoadTest, SingleFileLoadsAccumulateAndDirectoryModeClearsThem) {
  TempDir dir;
  const std::u16string first = dir.Write(u"first.xml", Defining({"A", "S"}, 1));
  const std::u16string second = dir.Write(u"second.xml", Defining({"B", "S"}, 2));
  TempDir other;
  const std::u16string main = other.Write(u"QVNConfig.xml", Defining({"M"}, 3));
  Parser parser;
  ASSERT_EQ(parser.Load(first, false), 1);
  ASSERT_EQ(parser.Load(second, false), 1);
  EXPECT_NE(parser.Product(u"FWB_A"), nullptr);
  EXPECT_NE(parser.Product(u"FWB_B"), nullptr);
  EXPECT_EQ(TagOf(parser, u"FWB_S"), 2) << "the later file replaces a product of the same name";
  EXPECT_EQ(parser.ConfigFile(u"FWB_S"), second);
  EXPECT_EQ(parser.ConfigFile(u"FWB_A"), first);
  // The list names the products of the latest load only; FWB_A is still loaded but no longer
  // listed.
  EXPECT_EQ(parser.NameList(), u"FWB_B;FWB_S;");

  // The directory load reads another folder, so nothing could register these names again after the
  // clearing.
  ASSERT_EQ(parser.Load(main, true), 1);
  for (const char16_t* gone : {u"FWB_A", u"FWB_B", u"FWB_S"}) {
    EXPECT_EQ(parser.Product(gone), nullptr);
    EXPECT_EQ(parser.ConfigFile(gone), u"<null>");
  }
  EXPECT_NE(parser.Product(u"M"), nullptr);
}

// Loading a file again must not add to the list or the count: two products stay two, not four.
TEST(LoadTest, SameFileLoadedTwiceReplacesEveryProduct) {
  TempDir dir;
  const std::u16string file = dir.Write(u"f.xml", Defining({"A", "B"}, 1));
  Parser parser;
  ASSERT_EQ(parser.Load(file, false), 1);
  // Checked before the second load and not used after it, because that load replaces the record it
  // points to.
  PRODUCT_INFO_T* before = parser.Product(u"FWB_A");
  ASSERT_NE(before, nullptr);
  ASSERT_EQ(parser.Load(file, false), 1);
  EXPECT_NE(parser.Product(u"FWB_A"), nullptr);
  EXPECT_EQ(parser.NameList(), u"FWB_A;FWB_B;");
  EXPECT_EQ(parser->GetProductCount(), 2);
}

TEST(LoadTest, PathWithoutBackslashSearchesTheDriveRootAndReadsThePathUnchanged) {
  TempDir dir;
  dir.Write(u"QVNConfig.xml", Defining({"R"}, 1));
  // The search is not made in the working directory: its other file is no sibling.
  dir.Write(u"beside.xml", Defining({"Beside"}, 2), kNew);
  // Makes the bare file name resolve to the file written above. It is declared after dir and so
  // destroyed before it.
  WorkingDirectory inside(dir.Path());
  Parser parser;
  ASSERT_EQ(parser.Load(u"QVNConfig.xml", true), 1);
  EXPECT_EQ(parser.ConfigFile(u"R"), u"QVNConfig.xml");
  EXPECT_EQ(parser.Product(u"Beside"), nullptr);
}

// The newest-first order reads good.xml, then bad.xml, whose failure ends the load before the main
// file. G stays registered although the call returns 0.
TEST(LoadTest, UnreadableSiblingFailsTheLoadButKeepsWhatWasRead) {
  TempDir dir;
  dir.Write(u"good.xml", Defining({"G"}, 1), kNew);
  dir.Write(u"bad.xml", "<Config><ProductList/></Config>", kMid);  // no text after the root
  const std::u16string main = dir.Write(u"QVNConfig.xml", Defining({"M"}, 2), kOld);
  Parser parser;
  EXPECT_EQ(parser.Load(main, true), 0);
  EXPECT_NE(parser.Product(u"G"), nullptr);
  EXPECT_EQ(parser.Product(u"M"), nullptr);
}

// Sibling products are absent from the name list and the count, so clearing only what those cover
// would leave FromSibling behind.
TEST(LoadTest, DirectoryLoadReleasesTheProductsOfEveryFileReadBefore) {
  TempDir first;
  first.Write(u"sibling.xml", Defining({"FromSibling"}, 1), kNew);
  const std::u16string firstMain = first.Write(u"QVNConfig.xml", Defining({"FromMain"}, 2), kOld);
  TempDir second;
  const std::u16string secondMain = second.Write(u"QVNConfig.xml", Defining({"Other"}, 3));
  Parser parser;
  ASSERT_EQ(parser.Load(firstMain, true), 1);
  ASSERT_NE(parser.Product(u"FromSibling"), nullptr);
  ASSERT_EQ(parser.Load(secondMain, true), 1);
  EXPECT_EQ(parser.Product(u"FromSibling"), nullptr);
  EXPECT_EQ(parser.Product(u"FromMain"), nullptr);
  EXPECT_EQ(parser.ConfigFile(u"FromSibling"), u"<null>");
  EXPECT_NE(parser.Product(u"Other"), nullptr);
}

TEST(LoadTest, SearchPatternLongerThan259UnitsFindsNothing) {
  TempDir base;
  // The pattern is the directory, "\" and "*.xml": 259 units still search, 260 do not. A sibling
  // that is found fails the load, since it holds no "ProductList".
  for (size_t patternUnits : {259u, 260u}) {
    // The 6 units are those of "\*.xml", so the directory is 253 units long in the first round and
    // 254 in the second.
    const size_t directoryUnits = patternUnits - 6;
    ASSERT_LT(base.Path().size() + 2, directoryUnits);
    // Pads the directory to the exact length, less one unit for the separator. With a base of 50
    // units the first name is 253 - 50 - 1 = 202 letters.
    const std::u16string name(directoryUnits - base.Path().size() - 1, u'd');
    base.MakeDir(name);
    const std::u16string directory = base.PathOf(name);
    ASSERT_EQ(directory.size(), directoryUnits);
    const std::u16string main = directory + u"\\QVNConfig.xml";
    const std::u16string sibling = directory + u"\\sibling.xml";
    for (const auto& file : {std::make_pair(main, Defining({"M"}, 1)),
                             std::make_pair(sibling, std::string("<Config></Config>\n"))}) {
      std::string path = Utf8(file.first);
#ifndef _WIN32
      std::replace(path.begin(), path.end(), '\\', '/');
#endif
      // The stream is a temporary, so the file is flushed and closed at the end of this statement,
      // before the load opens it.
      std::ofstream(std::filesystem::path(path), std::ios::binary) << file.second;
    }
    Parser parser;
    // At 259 units the sibling is found and fails the load before the main file is read. At 260
    // the search finds nothing, and the main file loads alone.
    EXPECT_EQ(parser.Load(main, true), patternUnits == 259 ? 0 : 1) << "pattern of " << patternUnits;
    EXPECT_EQ(parser.Product(u"M") != nullptr, patternUnits == 260) << "pattern of " << patternUnits;
  }
}

// The two kinds of path differ after one load: the sibling is reported with its full path, the
// main file with the relative one passed in.
TEST(LoadTest, SiblingPathsAreMadeAbsoluteAndTheMainPathIsKeptAsGiven) {
  TempDir base;
  base.MakeDir(u"sub");
  base.Write(u"sub\\sibling.xml", Defining({"S"}, 1), kNew);
  base.Write(u"sub\\QVNConfig.xml", Defining({"M"}, 2), kOld);
  WorkingDirectory inside(base.Path());
  Parser parser;
  ASSERT_EQ(parser.Load(u"sub\\QVNConfig.xml", true), 1);
  EXPECT_EQ(parser.ConfigFile(u"S"), base.PathOf(u"sub\\sibling.xml"));
  EXPECT_EQ(parser.ConfigFile(u"M"), u"sub\\QVNConfig.xml");
}

// The second file defines P with none of the optional elements, so each value checked below is
// either a default or a leftover of the first record.
TEST(LoadTest, SingleFileReplacementKeepsNothingOfTheOldRecord) {
  TempDir dir;
  const std::string scheme = "<SchemeList><Scheme name=\"S\"><File><ID>x</ID></File></Scheme></SchemeList>\n";
  const std::u16string first = dir.Write(
      u"a.xml", ConfigXml(ProductXml("P", "<SchemeName>S</SchemeName><FlashTypeID>5</FlashTypeID>"
                                          "<APR>3</APR><ProductComment>old</ProductComment>"), scheme));
  const std::u16string second = dir.Write(u"b.xml", ConfigXml(ProductXml("P")));
  Parser parser;
  ASSERT_EQ(parser.Load(first, false), 1);
  ASSERT_NE(parser.Product(u"FWB_P"), nullptr);
  ASSERT_EQ(parser.Product(u"FWB_P")->FileCount, 1);
  ASSERT_EQ(parser.Load(second, false), 1);
  const PRODUCT_INFO_T* product = parser.Product(u"FWB_P");
  ASSERT_NE(product, nullptr);
  EXPECT_EQ(product->FileCount, 0);
  const FILE_INFO* files = product->FileList;
  EXPECT_EQ(files, nullptr);
  // The second file sets no FlashTypeID, so 1 is the default of a new record and not the old 5.
  EXPECT_EQ(product->FlashTypeID, 1);
  EXPECT_EQ(product->APR, 0);
  EXPECT_EQ(U(product->ProductComment), u"");
  EXPECT_EQ(parser.ConfigFile(u"FWB_P"), second);
}

// The document root holds a file's tree while it is read: a file read to its end leaves it empty,
// a file that fails or ends early leaves its tree there.
TEST(LoadTest, DocumentRootIsEmptiedOnlyWhenAFileIsReadToItsEnd) {
  struct Case {
    const char* what;
    std::string text;
    int32_t result;
    // Kept apart from result because the two can differ: an extension table ends the load early
    // with result 1 and still leaves the tree in place.
    bool treeKept;
  };
  const Case cases[] = {
      {"read to its end", "<Config a=\"1\"><ProductList>" + ProductXml("P") + "</ProductList></Config>\n", 1, false},
      {"no products", "<Config a=\"1\"><ProductList/></Config>\n", 1, false},
      {"no ProductList", "<Config a=\"1\"><Other/></Config>\n", 0, true},
      {"does not parse", "<Config a=\"1\"><ProductList>", 0, true},
      {"extension table ends the load", ConfigXml(ProductXml("P", "<ExtTable/>") + ProductXml("Q")), 1, true},
  };
  for (const Case& c : cases) {
    TempDir dir;
    // Built directly and not through the factory, since the test reads the parser's Root member.
    CXmlConfigParse parser;
    EXPECT_EQ(parser.LoadConfig(H(dir.Write(u"f.xml", c.text)).c_str(), 0), c.result) << c.what;
    EXPECT_EQ(parser.Root.ChildCount() > 0, c.treeKept) << c.what;
    if (!c.treeKept) { EXPECT_TRUE(parser.Root.Attributes.empty()) << c.what; }
  }
}

#ifdef _WIN32
TEST(LoadTest, FileIsReadSharingReadOnlyAndClosedAfterwards) {
  TempDir dir;
  const std::u16string path = dir.Write(u"f.xml", Defining({"P"}, 1));
  const std::wstring wide(path.begin(), path.end());
  // Another handle that may write: the reader refuses to share with it (error 32).
  HANDLE writer = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  // This handle stays open during the load below, which is what makes the reader's open fail.
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  {
    Parser parser;
    StdoutCapture out;
    EXPECT_EQ(parser.Load(path, false), 0);
    EXPECT_EQ(out.Take(), "Unable to open xml config file");
  }
  // Must be closed before the next open, which shares reading only and would be refused while a
  // handle with write access exists.
  CloseHandle(writer);
  // Another reader that shares reading only: the reader opens the file beside it.
  HANDLE reader = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  {
    Parser parser;
    EXPECT_EQ(parser.Load(path, false), 1);
  }
  // Closed first because the exclusive open below shares nothing and fails while another handle to
  // the file is open.
  CloseHandle(reader);
  // After the load no handle of the reader is left: an exclusive open succeeds.
  Parser parser;
  // This parser is still alive at the exclusive open, so it is the load that has to close the
  // file, not the parser's destruction.
  ASSERT_EQ(parser.Load(path, false), 1);
  HANDLE exclusive = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(exclusive, INVALID_HANDLE_VALUE) << "error " << GetLastError();
  if (exclusive != INVALID_HANDLE_VALUE) CloseHandle(exclusive);
}
#endif

// If a forward slash were not taken as a separator, the search would miss the update file, and P
// would carry the main file's tag 3 with Old present.
TEST(LoadTest, ForwardSlashesSeparateDirectoriesInDirectoryMode) {
  TempDir dir;
  const std::u16string update = dir.Write(
      u"QVNConfig_Update.xml", ConfigXml(ProductXml("P", "<FlashTypeID>1</FlashTypeID>") +
                                         ProductXml("Old", "", "enable=\"0\"")),
      kNew);
  const std::u16string main = dir.Write(u"QVNConfig.xml", Defining({"P", "Old", "M"}, 3), kOld);
  std::u16string slashes = main, mixed = main;
  std::replace(slashes.begin(), slashes.end(), u'\\', u'/');
  // Changes only the last separator, the one that divides the directory from the file name.
  mixed[mixed.find_last_of(u'\\')] = u'/';
  struct Case {
    const char* what;
    std::u16string path;
  } cases[] = {{"backslashes", main}, {"forward slashes", slashes}, {"forward slash before the name", mixed}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Parser parser;
    ASSERT_EQ(parser.Load(c.path, true), 1);
    // The sibling is read: it supersedes P and withdraws Old.
    EXPECT_EQ(TagOf(parser, u"P"), 1);
    // The main file defines Old as well, but the entry with enable="0" in the sibling read before
    // it keeps the product out.
    EXPECT_EQ(parser.Product(u"Old"), nullptr);
    EXPECT_EQ(parser.ConfigFile(u"P"), update);
    EXPECT_EQ(parser.ConfigFile(u"M"), c.path);
  }
}
