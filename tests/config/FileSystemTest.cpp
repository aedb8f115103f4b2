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

TEST(FileSystemTest, CodePage1252BothWays) {
  EXPECT_EQ(os::WidenAnsi(std::string("A\x80\xE9\x81\x9F\xFF", 6)), u"A\u20AC\u00E9\u0081\u0178\u00FF");
  EXPECT_EQ(os::WidenAnsi(std::string("ab\0cd", 5)), u"ab") << "the text ends at the first zero";
  EXPECT_EQ(os::WidenAnsi(""), u"");
  EXPECT_EQ(os::NarrowAnsi(u"A\u20AC\u00E9\u0178"), "A\x80\xE9\x9F");
  EXPECT_EQ(os::NarrowAnsi(u"\u4E2D"), "?") << "a unit the code page lacks";
  EXPECT_EQ(os::NarrowAnsi(u""), "");
}
