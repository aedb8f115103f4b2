// Entity table: lookups, decoding and encoding.
#include <gtest/gtest.h>

#include <memory>

#include "XmlEntity.h"
#include "XmlTestUtil.h"

TEST(XmlEntity, DefaultTableHoldsFiveReferencesInOrder) {
  const std::vector<_tagXMLEntity>& entries = DefaultXMLEntityTable.Entries();
  ASSERT_EQ(entries.size(), 5u);
  const char16_t chars[] = {u'&', u'"', u'\'', u'<', u'>'};
  const char16_t* refs[] = {u"&amp;", u"&quot;", u"&apos;", u"&lt;", u"&gt;"};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(entries[i].Char, chars[i]);
    EXPECT_EQ(std::u16string(entries[i].Ref), refs[i]);
    EXPECT_EQ(entries[i].RefLength, static_cast<int32_t>(std::char_traits<char16_t>::length(refs[i])));
  }
}

namespace {

struct DecodeCase {
  const char16_t* text;
  const char16_t* decoded;
};

// DecodeRange of `text` standing at the start of a longer text that goes on with `after`, into
// room of exactly its length (the sanitizer build sees a write past it).
std::u16string DecodedRange(const XMLEntityTable& table, const std::u16string& text, const char16_t* after) {
  const std::u16string longer = text + after;
  std::unique_ptr<char16_t[]> room(new char16_t[text.size()]);
  const size_t written = table.DecodeRange(longer.data(), longer.data() + text.size(), room.get());
  EXPECT_LE(written, text.size());
  return std::u16string(room.get(), written);
}

// What follows a range: nothing, what completes a reference cut off at its end, the units that
// end text runs and values, another reference.
const char16_t* const kAfterRange[] = {u"", u";", u"p;", u"amp;", u"<x", u"\"x", u"&lt;"};

// The table decodes the text alike into a new string, where it stands and from a range of a
// longer text, whatever follows that.
void ExpectDecodes(const XMLEntityTable& table, const DecodeCase& c) {
  SCOPED_TRACE(Narrow(c.text));
  EXPECT_EQ(table.DecodeEntities(c.text), std::u16string(c.decoded));
  std::u16string inPlace = c.text;
  table.DecodeInPlace(inPlace);
  EXPECT_EQ(inPlace, std::u16string(c.decoded));
  for (const char16_t* after : kAfterRange) {
    EXPECT_EQ(DecodedRange(table, c.text, after), std::u16string(c.decoded)) << Narrow(after);
  }
}

}  // namespace

TEST(XmlEntity, Decoding) {
  const DecodeCase cases[] = {
      {u"a&amp;b", u"a&b"},
      {u"&amp;&quot;&apos;&lt;&gt;", u"&\"'<>"},
      {u"&amplt;", u"&amplt;"},       // "&amp" followed by another unit is no reference
      {u"x&amp", u"x&amp"},           // cut off by the end of the text
      {u"&AMP;&Lt;", u"&AMP;&Lt;"},   // exact case only
      {u"&#60;&#x3C;", u"&#60;&#x3C;"},  // no numeric references
      {u"&amp;lt;", u"&lt;"},         // one pass: a produced "&" is not looked at again
      {u"& &;&&lt;", u"& &;&<"},
      {u"", u""},
  };
  for (const DecodeCase& c : cases) {
    ExpectDecodes(DefaultXMLEntityTable, c);
    EXPECT_EQ(DecodeEntitiesDefault(c.text), std::u16string(c.decoded)) << Narrow(c.text);
  }
  EXPECT_EQ(DefaultXMLEntityTable.DecodeEntities(nullptr), u"");
}

// Decoding where the text stands moves the units between references up behind what it has
// written: runs of every length between, before and after references, in both string types.
TEST(XmlEntity, DecodingInPlaceMovesEveryRunBetweenReferences) {
  for (size_t n = 0; n <= 40; ++n) {
    std::u16string run;
    for (size_t i = 0; i < n; ++i) run += static_cast<char16_t>(u'a' + i % 26);
    const std::u16string text = run + u"&lt;" + run + u"&amp;&gt;" + run + u"&quot" + run;
    const std::u16string decoded = run + u"<" + run + u"&>" + run + u"&quot" + run;
    std::u16string plain = text;
    DefaultXMLEntityTable.DecodeInPlace(plain);
    EXPECT_EQ(plain, decoded) << "runs of " << n;
    XMLString tree(text);
    DefaultXMLEntityTable.DecodeInPlace(tree);
    EXPECT_EQ(std::u16string_view(tree), decoded) << "runs of " << n;
    EXPECT_EQ(tree.c_str()[tree.size()], u'\0');
    for (const char16_t* after : kAfterRange) {
      EXPECT_EQ(DecodedRange(DefaultXMLEntityTable, text, after), decoded) << "runs of " << n << Narrow(after);
    }
  }
  // A zero unit ends the decoding in every form.
  const std::u16string zero(u"a&lt;\0&gt;b", 10);
  std::u16string plain = zero;
  DefaultXMLEntityTable.DecodeInPlace(plain);
  EXPECT_EQ(plain, u"a<");
  EXPECT_EQ(DecodedRange(DefaultXMLEntityTable, zero, u""), u"a<");
}

TEST(XmlEntity, EncodingAndRoundTrip) {
  EXPECT_EQ(DefaultXMLEntityTable.EncodeEntities(u"a<b"), u"a&lt;b");
  EXPECT_EQ(EncodeEntitiesDefault(u"plain text"), u"plain text");
  EXPECT_EQ(DefaultXMLEntityTable.EncodeEntities(u"&\"'<>"), u"&amp;&quot;&apos;&lt;&gt;");
  EXPECT_EQ(DefaultXMLEntityTable.EncodeEntities(nullptr), u"");
  EXPECT_EQ(DefaultXMLEntityTable.CountEncodable(u"a<b>&c"), 3);
  EXPECT_EQ(DefaultXMLEntityTable.CountEncodable(nullptr), 0);
  const char16_t* texts[] = {u"", u"x", u"&amp;", u"<<>>", u"a&b\"c'd<e>f", u"&lt;&", u"\u00E9&\u3000"};
  for (const char16_t* text : texts) {
    std::u16string encoded = DefaultXMLEntityTable.EncodeEntities(text);
    EXPECT_EQ(DefaultXMLEntityTable.DecodeEntities(encoded.c_str()), std::u16string(text)) << Narrow(text);
    std::u16string appended = u"[";
    DefaultXMLEntityTable.AppendEncoded(text, text + std::char_traits<char16_t>::length(text), appended);
    EXPECT_EQ(appended, u"[" + encoded);
  }
}

TEST(XmlEntity, TextsOfTheLongestReferencesEncodeWhole) {
  // A reference of ten units, the most an entry holds, for every unit of the text or for its last
  // unit: the longest encoding a text can have, up to the last reference written whole into the
  // result's room (the sanitizer build sees any write past that room).
  const _tagXMLEntity longest[] = {{u'a', u"&abcdefgh;", 10}};
  XMLEntityTable table(longest, 1);
  auto times = [](const std::u16string& text, size_t n) {
    std::u16string out;
    for (size_t i = 0; i < n; ++i) out += text;
    return out;
  };
  const struct {
    const XMLEntityTable& table;
    std::u16string text, encoded;
  } cases[] = {
      {table, u"a", u"&abcdefgh;"},
      {table, u"xya", u"xy&abcdefgh;"},
      {table, times(u"a", 3), times(u"&abcdefgh;", 3)},
      {table, times(u"a", 100), times(u"&abcdefgh;", 100)},
      {table, times(u"x", 50) + u"a", times(u"x", 50) + u"&abcdefgh;"},
      {DefaultXMLEntityTable, u"x'", u"x&apos;"},
      {DefaultXMLEntityTable, times(u"\"'", 30), times(u"&quot;&apos;", 30)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.text));
    EXPECT_EQ(c.table.EncodeEntities(c.text.c_str()), c.encoded);
  }
}

TEST(XmlEntity, IntoFormsStopAtCapacity) {
  // The capacity is tested before each unit of the text; a reference is written whole.
  char16_t out[32];
  EXPECT_EQ(DefaultXMLEntityTable.EncodeEntitiesInto(u"<<<", out, 1), 4);
  EXPECT_EQ(std::u16string(out), u"&lt;");
  EXPECT_EQ(DefaultXMLEntityTable.EncodeEntitiesInto(u"ab<", out, 2), 2);
  EXPECT_EQ(std::u16string(out), u"ab");
  EXPECT_EQ(DefaultXMLEntityTable.DecodeEntitiesInto(u"&lt;&gt;x", out, 2), 2);
  EXPECT_EQ(std::u16string(out), u"<>");
  out[0] = u'#';
  EXPECT_EQ(DefaultXMLEntityTable.DecodeEntitiesInto(nullptr, out, 5), 0);
  EXPECT_EQ(out[0], 0);
  out[0] = u'#';
  EXPECT_EQ(DefaultXMLEntityTable.EncodeEntitiesInto(nullptr, out, 5), 0);
  EXPECT_EQ(out[0], 0);
}

TEST(XmlEntity, OwnTablesFollowTheirOrder) {
  const _tagXMLEntity entries[] = {
      {u'x', u"&ex;", 4},
      {u'x', u"&x;", 3},         // same character: the first entry encodes it
      {u'\u00A9', u"&copy;", 6},
      {u'y', u"", 0},            // an empty reference never matches when decoding
  };
  XMLEntityTable table(entries, 4);
  // References that start with different units, decoded where they stand.
  const _tagXMLEntity mixed[] = {{u'$', u"&d;", 3}, {u'%', u"#p;", 3}, {u'\u00A7', u"\u00A7s;", 3}};
  XMLEntityTable mixedTable(mixed, 3);
  const DecodeCase mixedCases[] = {
      {u"a&d;b#p;c\u00A7s;d#p", u"a$b%c\u00A7d#p"},
      {u"&d;#p;", u"$%"},
      // The text's first reference starts with another unit than the first entry's reference.
      {u"x#p;y&d;", u"x%y$"},
      {u"\u00A7s;#p;&d;", u"\u00A7%$"},
  };
  for (const DecodeCase& c : mixedCases) ExpectDecodes(mixedTable, c);
  EXPECT_EQ(table.EncodeEntities(u"x\u00A9"), u"&ex;&copy;");
  EXPECT_EQ(table.DecodeEntities(u"&x;&ex;&copy;&amp;"), u"xx\u00A9&amp;");
  ASSERT_NE(table.EntityForChar(u'\u00A9'), nullptr);
  EXPECT_EQ(table.EntityForChar(u'&'), nullptr);
  EXPECT_EQ(table.EntityForRef(u"&copy"), nullptr);
  EXPECT_EQ(table.DecodeEntities(u"ab"), u"ab");
  // Only the first `count` entries are taken.
  XMLEntityTable first(entries, 1);
  EXPECT_EQ(first.Entries().size(), 1u);
  EXPECT_EQ(first.DecodeEntities(u"&x;"), u"&x;");
  XMLEntityTable none(entries, 0);
  XMLEntityTable negative(entries, -3);
  EXPECT_TRUE(none.Entries().empty());
  EXPECT_TRUE(negative.Entries().empty());
  EXPECT_EQ(negative.EncodeEntities(u"<x>"), u"<x>");
}
