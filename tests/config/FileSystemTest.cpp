// The operating-system boundary of the configuration reader, on both of its sides: what the
// directory search returns, file times, reading, and the code-page conversions.
#include "ConfigTestSupport.h"
#include "FileSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace cfgtest;
using namespace qvn::config;

TEST(FileSystemTest, SearchReturnsFilesAndDirectoriesThatMatchWithTheirTimes) {
  TempDir dir;
  dir.Write(u"a.xml", "a", 1500000000);
  dir.Write(u"B.XML", "b", 1600000000);
  dir.Write(u"c.xmlx", "c", 1700000000);  // matches through its short name "C~1.XML"
  dir.Write(u"d.txt", "d", 1700000000);
  dir.Write(u"e.xm", "e", 1700000000);
  dir.MakeDir(u"sub.xml", 1400000000);
  std::map<std::u16string, int64_t> found;
  for (const os::DirectoryEntry& entry : os::FindEntries(dir.PathOf(u"*.xml"))) {
    found[entry.Name] = entry.WriteTime;
    EXPECT_EQ(entry.Path, dir.PathOf(entry.Name));
  }
  const std::map<std::u16string, int64_t> expected = {
      {u"a.xml", 1500000000}, {u"B.XML", 1600000000}, {u"c.xmlx", 1700000000}, {u"sub.xml", 1400000000}};
  EXPECT_EQ(found, expected);
  EXPECT_TRUE(os::FindEntries(dir.PathOf(u"absent\\*.xml")).empty());
}

TEST(FileSystemTest, ReadsWholeFilesButNotDirectories) {
  TempDir dir;
  std::string bytes(100000, 'x');
  bytes[5] = '\0';
  dir.Write(u"f.bin", bytes);
  dir.MakeDir(u"d");
  std::string read;
  ASSERT_TRUE(os::ReadFileBytes(dir.PathOf(u"f.bin"), read));
  EXPECT_EQ(read, bytes);
  EXPECT_FALSE(os::ReadFileBytes(dir.PathOf(u"d"), read));
  EXPECT_FALSE(os::ReadFileBytes(dir.PathOf(u"absent"), read));
}

// A file read as text is its bytes widened, cut at its first zero, wherever the zero falls and
// however long the file is (the Windows side reads and widens long files a chunk at a time).
TEST(FileSystemTest, ReadsTextAsItsBytesWidened) {
  struct Case {
    size_t size;
    size_t zeroAt;  // npos: no zero
  };
  const size_t none = std::string::npos;
  const Case cases[] = {{0, none},          {1, none},          {65535, none},     {65536, none},
                        {65537, none},      {200000, none},     {200000, 0},       {200000, 65535},
                        {200000, 65536},    {200000, 150000},   {200000, 199999}};
  TempDir dir;
  for (const Case& c : cases) {
    std::string bytes(c.size, '\0');
    for (size_t i = 0; i < c.size; ++i) bytes[i] = static_cast<char>(1 + i % 255);  // every byte but 0
    if (c.zeroAt != none) bytes[c.zeroAt] = '\0';
    const std::u16string path = dir.Write(u"t.xml", bytes);
    std::u16string text = u"previous";
    ASSERT_TRUE(os::ReadAnsiText(path, text)) << c.size;
    EXPECT_EQ(text.size(), c.zeroAt == none ? c.size : c.zeroAt) << c.size << " " << c.zeroAt;
    EXPECT_TRUE(text == os::WidenAnsi(bytes)) << c.size << " " << c.zeroAt;
  }
  dir.MakeDir(u"d");
  std::u16string text = u"previous";
  EXPECT_FALSE(os::ReadAnsiText(dir.PathOf(u"d"), text));
  EXPECT_EQ(text, u"");
  EXPECT_FALSE(os::ReadAnsiText(dir.PathOf(u"absent"), text));
}

TEST(FileSystemTest, CodePage1252BothWays) {
  EXPECT_EQ(os::WidenAnsi(std::string("A\x80\xE9\x81\x9F\xFF", 6)), u"A\u20AC\u00E9\u0081\u0178\u00FF");
  EXPECT_EQ(os::WidenAnsi(std::string("ab\0cd", 5)), u"ab") << "the text ends at the first zero";
  EXPECT_EQ(os::WidenAnsi(""), u"");
  EXPECT_EQ(os::NarrowAnsi(u"A\u20AC\u00E9\u0178"), "A\x80\xE9\x9F");
  EXPECT_EQ(os::NarrowAnsi(u"\u4E2D"), "?") << "a unit the code page lacks";
  EXPECT_EQ(os::NarrowAnsi(u""), "");
}
