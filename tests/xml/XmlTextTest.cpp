// Space tests, case folding and the escape-aware scans.
#include <gtest/gtest.h>

#include "XmlTestUtil.h"
#include "XmlText.h"

TEST(XmlText, SpaceTestsClassifyUnits) {
  struct Case {
    char16_t unit;
    bool narrow;
    bool wide;
  } cases[] = {
      {0x09, true, true},    {0x0A, true, true},    {0x0B, true, true},   {0x0C, true, true},
      {0x0D, true, true},    {0x20, true, true},    {0x00, false, false}, {0x08, false, false},
      {0x0E, false, false},  {0x85, false, true},   {0xA0, false, true},  {0x3000, false, true},
      {0x2028, false, true}, {0x2009, false, true}, {u'a', false, false}, {0x200B, false, false},
      {0x109, false, false}, {0x120, false, false}, {0xFEFF, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsNarrowSpace(c.unit), c.narrow) << "unit " << std::hex << int(c.unit);
    EXPECT_EQ(IsWideSpace(c.unit), c.wide) << "unit " << std::hex << int(c.unit);
  }
}

TEST(XmlText, CaseFoldingCoversAToZOnly) {
  EXPECT_EQ(CompareNoCase(u"ProDuct", u"pRODUCT"), 0);
  EXPECT_NE(CompareNoCase(u"\u00C9", u"\u00E9"), 0);
  EXPECT_NE(CompareNoCase(u"[", u"{"), 0);  // 0x5B and 0x7B differ by 0x20 but are no letters
  EXPECT_LT(CompareNoCase(u"abc", u"ABD"), 0);
  EXPECT_GT(CompareNoCase(u"abcd", u"ABC"), 0);
  EXPECT_EQ(CompareNoCaseN(u"abcX", u"ABCy", 3), 0);
  EXPECT_EQ(CompareNoCaseEscaped(u"Abc", u"aBC", 3, 0), 0);
  EXPECT_NE(CompareNoCaseEscaped(u"\u00C9x", u"\u00E9x", 2, 0), 0);
}

TEST(XmlText, EscapeRemoval) {
  struct Case {
    const char16_t* range;
    char16_t escape;
    const char16_t* expected;
  } cases[] = {
      {u"a\\bc", u'\\', u"abc"},    // a single escape is dropped, the unit after it stays
      {u"a\\\\b", u'\\', u"a\\b"},  // two escapes give one
      {u"ab\\", u'\\', u"ab"},      // an escape ending the range is dropped
      {u"\\\\\\", u'\\', u"\\"},
      {u"a\\<b", u'\\', u"a<b"},
      {u"a\\bc", 0, u"a\\bc"},      // no escape character: every unit stays
      {u"x^^y^z", u'^', u"x^yz"},
  };
  for (const Case& c : cases) {
    const char16_t* last = c.range + std::char_traits<char16_t>::length(c.range);
    std::u16string expected(c.expected);
    EXPECT_EQ(CountUnescaped(c.escape, c.range, last), static_cast<int32_t>(expected.size())) << Narrow(c.range);
    char16_t out[32];
    std::fill(out, out + 32, u'#');
    CopyUnescaped(out, c.escape, c.range, last);
    EXPECT_EQ(std::u16string(out), expected);
    std::u16string target = u"old";
    AssignTextRange(c.range, last, target, false, c.escape);
    EXPECT_EQ(target, expected);
  }
  // The scans stop at a zero inside the range; a null bound gives an empty result.
  const char16_t embedded[] = u"ab\0cd";
  EXPECT_EQ(CountUnescaped(u'\\', embedded, embedded + 5), 2);
  EXPECT_EQ(CountUnescaped(u'\\', nullptr, embedded + 5), 0);
  EXPECT_EQ(CountUnescaped(u'\\', embedded, nullptr), 0);
  char16_t out[4] = {u'#', u'#', u'#', u'#'};
  CopyUnescaped(out, u'\\', nullptr, embedded);
  EXPECT_EQ(out[0], 0);
}

TEST(XmlText, AssignTextRangeTrimsAndLeavesTargetOnEmpty) {
  struct Case {
    const char16_t* range;
    bool trim;
    const char16_t* expected;  // target starts as "old"
  } cases[] = {
      {u"", false, u"old"},
      {u"", true, u"old"},
      {u" \t\r\n ", true, u"old"},
      {u" \t\r\n ", false, u" \t\r\n "},
      {u"\u00A0\u0085 x y \u0085\u00A0", true, u"x y"},
      {u"\u3000x\u3000", true, u"x"},
      {u" x", false, u" x"},
      {u"  \\ x\\ ", true, u" x"},  // trimmed before escapes are removed
  };
  for (const Case& c : cases) {
    const char16_t* last = c.range + std::char_traits<char16_t>::length(c.range);
    std::u16string target = u"old";
    AssignTextRange(c.range, last, target, c.trim, u'\\');
    EXPECT_EQ(target, std::u16string(c.expected)) << "range \"" << Narrow(c.range) << "\" trim " << c.trim;
  }
  const char16_t* text = u"abc";
  std::u16string target = u"old";
  AssignTextRange(text + 2, text + 1, target, false, 0);  // end before start
  EXPECT_EQ(target, u"old");
  AssignTextRange(text, nullptr, target, false, 0);
  EXPECT_EQ(target, u"old");
}

TEST(XmlText, FindCharEscaped) {
  struct Case {
    const char16_t* text;
    char16_t escape;
    int offset;  // -1: the end of the text
  } cases[] = {
      {u"a\\<b<c", u'\\', 4},  // the escaped "<" is passed over
      {u"a\\<b", u'\\', -1},   // no unescaped "<"
      {u"ab\\", u'\\', -1},    // a trailing escape ends the search at the end
      {u"\\\\<", u'\\', 2},    // an escaped escape does not hide the "<"
      {u"a\\<b", 0, 2},        // without escape the first "<" counts
      {u"", u'\\', -1},
  };
  for (const Case& c : cases) {
    const char16_t* end = c.text + std::char_traits<char16_t>::length(c.text);
    const char16_t* found = FindCharEscaped(c.text, u'<', c.escape);
    EXPECT_EQ(found, c.offset < 0 ? end : c.text + c.offset) << Narrow(c.text);
  }
  EXPECT_EQ(FindCharEscaped(nullptr, u'<', u'\\'), nullptr);
}

TEST(XmlText, FindAnyOf) {
  const char16_t* text = u"ab\\ c d>";
  // The escape keeps only itself from matching: the blank after it is found.
  EXPECT_EQ(FindAnyOfEscaped(text, u" >", u'\\'), text + 3);
  // Of two escapes in a row the second is tested.
  const char16_t* twice = u"a\\\\b";
  EXPECT_EQ(FindAnyOfEscaped(twice, u"\\", u'\\'), twice + 2);
  const char16_t* none = u"abc";
  EXPECT_EQ(FindAnyOfEscaped(none, u" >", u'\\'), none + 3);
  EXPECT_EQ(FindAnyOf(text, u">"), text + 7);
  EXPECT_EQ(FindAnyOf(none, u" >"), nullptr);
  EXPECT_EQ(FindAnyOf(nullptr, u" "), nullptr);
  EXPECT_EQ(FindAnyOfEscaped(nullptr, u" ", u'\\'), nullptr);
}

TEST(XmlText, FindTextNoCaseEscaped) {
  struct Case {
    const char16_t* text;
    const char16_t* pattern;
    int offset;  // -1: the end of the text
  } cases[] = {
      {u"<!-- x -\\-> y --> z", u"-->", 7},  // a backslash between the hyphens is passed over
      {u"\\-->", u"-->", 1},                 // no match starts at an escape, one may start after it
      {u"<!-- x", u"-->", -1},
      {u"<![cdata[x]]>", u"<![CDATA[", 0},
      {u"ab-", u"-->", -1},                  // cut off by the end of the text
      {u"xx?>", u"?>", 2},
      {u"\\\\-->", u"-->", 1},               // a match may start at the second of two escapes
      {u"x-\\-\\>", u"-->", 1},               // escapes inside the match are passed over
      {u"x<CdAtA[", u"<![cdata[", -1},
      {u"xCdAtA", u"cdata", 1},              // the first unit folds too, either way
      {u"xcdata", u"CDATA", 1},
      {u"\\X", u"x", 1},
  };
  for (const Case& c : cases) {
    const char16_t* end = c.text + std::char_traits<char16_t>::length(c.text);
    int32_t count = static_cast<int32_t>(std::char_traits<char16_t>::length(c.pattern));
    EXPECT_EQ(FindTextNoCaseEscaped(c.text, c.pattern, count, u'\\'), c.offset < 0 ? end : c.text + c.offset)
        << Narrow(c.text);
    EXPECT_EQ(FindTextEscaped(c.text, c.pattern, u'\\'), c.offset < 0 ? end : c.text + c.offset);
  }
  EXPECT_EQ(FindTextNoCaseEscaped(nullptr, u"-->", 3, u'\\'), nullptr);
  // Without an escape character a backslash is a plain unit; an empty pattern matches at the first
  // position that is no single escape.
  const char16_t* plain = u"a\\-->";
  EXPECT_EQ(FindTextNoCaseEscaped(plain, u"-->", 3, 0), plain + 2);
  EXPECT_EQ(FindTextNoCaseEscaped(plain, u"\\-", 2, 0), plain + 1);
  const char16_t* escaped = u"\\ab";
  EXPECT_EQ(FindTextNoCaseEscaped(escaped, u"x", 0, u'\\'), escaped + 1);
  EXPECT_EQ(FindTextEscaped(escaped, u"", u'\\'), escaped + 1);
  // Escape units of the pattern are plain units.
  EXPECT_EQ(CompareNoCaseEscaped(u"a\\b", u"a\\b", 3, 0), 0);
  EXPECT_NE(CompareNoCaseEscaped(u"a\\b", u"a\\b", 3, u'\\'), 0);
  EXPECT_NE(CompareNoCaseEscaped(u"ab", u"abc", 3, 0), 0);
}

TEST(XmlText, SkipSpacesAndBlankText) {
  const char16_t* text = u"\t\n\v\f\r x";
  EXPECT_EQ(SkipSpaces(text), text + 6);
  const char16_t* nbsp = u" \u00A0x";
  EXPECT_EQ(SkipSpaces(nbsp), nbsp + 1);
  const char16_t* ideographic = u"\u3000x";
  EXPECT_EQ(SkipSpaces(ideographic), ideographic);
  const char16_t* blank = u"  \r\n";
  EXPECT_EQ(SkipSpaces(blank), blank + 4);
  EXPECT_EQ(SkipSpaces(nullptr), nullptr);

  EXPECT_TRUE(IsBlankText(static_cast<const char16_t*>(nullptr)));
  EXPECT_TRUE(IsBlankText(u""));
  EXPECT_TRUE(IsBlankText(u" \r\n\t\u00A0\u3000"));
  EXPECT_FALSE(IsBlankText(u" \r\nx "));
  EXPECT_FALSE(IsBlankText(u"\u200B"));
  EXPECT_TRUE(IsBlankText(std::u16string(u"\r\n")));
  EXPECT_FALSE(IsBlankText(std::u16string(u"\r\n.")));
}

TEST(XmlText, TrimWideSpaces) {
  std::u16string text = u"\u00A0 a b\r\n";
  TrimWideSpaces(text);
  EXPECT_EQ(text, u"a b");
  std::u16string blank = u" \t ";
  TrimWideSpaces(blank);
  EXPECT_EQ(blank, u"");
}
