// The tree's string: the same contents as std::u16string through every change, across the length
// at which a text leaves the string for a buffer of its own, and zero-terminated throughout.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "XmlInternal.h"
#include "XmlNode.h"
#include "XmlParser.h"
#include "XmlString.h"
#include "XmlTestUtil.h"

namespace {

// The units 'a', 'b', ... of the given length.
std::u16string Letters(size_t length, char16_t first = u'a') {
  std::u16string text;
  for (size_t i = 0; i < length; ++i) text += static_cast<char16_t>(first + i % 26);
  return text;
}

void ExpectHolds(const XMLString& s, const std::u16string& expected, const char* step, size_t length) {
  EXPECT_EQ(std::u16string_view(s), expected) << step << " at length " << length;
  EXPECT_EQ(s.size(), expected.size()) << step << " at length " << length;
  EXPECT_EQ(s.c_str()[s.size()], u'\0') << step << " at length " << length;
  EXPECT_GE(s.capacity(), s.size()) << step << " at length " << length;
}

}  // namespace

// Each way of making and changing a string, at every length around the seven units held inside it.
TEST(XmlString, ContentsAcrossTheInsideLength) {
  for (size_t n = 0; n <= 20; ++n) {
    const std::u16string text = Letters(n);
    ExpectHolds(XMLString(text.c_str()), text, "from text", n);
    ExpectHolds(XMLString(text.data(), n), text, "from range", n);
    ExpectHolds(XMLString(text), text, "from std string", n);

    XMLString appended;
    for (char16_t unit : text) appended += unit;
    ExpectHolds(appended, text, "unit by unit", n);

    XMLString copy(appended);
    ExpectHolds(copy, text, "copy", n);
    XMLString moved(std::move(copy));
    ExpectHolds(moved, text, "moved", n);
    ExpectHolds(copy, u"", "moved from", n);
    copy = u"reused after the move";
    ExpectHolds(copy, u"reused after the move", "moved from, assigned", n);

    // Over a short and a long earlier text: what was there before leaves nothing behind.
    for (const std::u16string& before : {Letters(3, u'A'), Letters(30, u'A')}) {
      XMLString s(before);
      s.assign(text.data(), n);
      ExpectHolds(s, text, "assigned", n);
      XMLString t(before);
      t = XMLString(text);
      ExpectHolds(t, text, "move-assigned", n);
      t.swap(s);
      ExpectHolds(t, text, "swapped", n);
      XMLString u(before);
      u.clear();
      ExpectHolds(u, u"", "cleared", n);
      u += text;
      ExpectHolds(u, text, "appended after the clear", n);
      XMLString w(before);
      char16_t* units = w.Overwrite(n + 1);
      for (size_t i = 0; i < n; ++i) units[i] = text[i];
      units[n] = u'#';
      w.resize(n);
      ExpectHolds(w, text, "overwritten one longer, then cut", n);
    }

    XMLString grown(text);
    grown.resize(n + 9);
    ExpectHolds(grown, text + std::u16string(9, u'\0'), "grown", n);
    grown.resize(n / 2);
    ExpectHolds(grown, text.substr(0, n / 2), "cut", n);
  }
}

// A string given its own text, or a part of it, reads it before any buffer it grows out of goes.
TEST(XmlString, AppendAndAssignOfItsOwnText) {
  for (size_t n : {1u, 3u, 4u, 7u, 8u, 15u, 40u}) {
    const std::u16string text = Letters(n);
    XMLString doubled(text);
    doubled.append(doubled.data(), doubled.size());
    ExpectHolds(doubled, text + text, "appended to itself", n);

    XMLString tail(text);
    tail.assign(tail.data() + n / 2, n - n / 2);
    ExpectHolds(tail, text.substr(n / 2), "assigned its own tail", n);

    XMLString self(text);
    const XMLString& same = self;
    self = same;
    ExpectHolds(self, text, "assigned to itself", n);
  }
}

TEST(XmlString, ComparesAndConcatenatesLikeAStdString) {
  const XMLString name(u"Product");
  const XMLString longer(u"Products of the list");
  EXPECT_TRUE(name == u"Product");
  EXPECT_TRUE(u"Product" == name);
  EXPECT_TRUE(name == std::u16string(u"Product"));
  EXPECT_TRUE(name == std::u16string_view(u"Product"));
  EXPECT_TRUE(name != u"product");
  EXPECT_TRUE(name != longer);
  EXPECT_TRUE(name < longer);
  EXPECT_EQ(name.compare(u"Product"), 0);
  EXPECT_LT(name.compare(u"Producu"), 0);
  EXPECT_EQ(longer.find(u's'), 7u);
  EXPECT_EQ(longer.find(u"list"), 16u);
  EXPECT_EQ(longer.find(u'z'), XMLString::npos);
  EXPECT_EQ(longer.substr(9, 2), u"of");
  EXPECT_EQ(u"<" + name + u'>', u"<Product>");
  EXPECT_EQ(name + u"s" + longer, u"ProductsProducts of the list");
  const std::u16string converted = longer;
  EXPECT_EQ(converted, u"Products of the list");
}

// The parser keeps an attribute's long name and value, and an element's long name, in room right
// after the record.
// Such a text is copied wherever it goes, so it outlives the record; it grows into a buffer of its
// own when it outgrows the room.
TEST(XmlString, TextInARecordsRoomOutlivesTheRecord) {
  const std::u16string name = Letters(10);
  const std::u16string value = Letters(12, u'A');
  auto made = [&] {
    _tagXMLAttribute* attribute = CreateAttributeWithRoom(name.size(), value.size());
    attribute->Name = name;
    attribute->Value = value;
    return attribute;
  };

  _tagXMLAttribute* a = made();
  XMLString moved(std::move(a->Name));
  XMLString assigned;
  assigned = std::move(a->Value);
  XMLString swapped(Letters(20, u'K'));
  swapped.swap(a->Value);
  EXPECT_EQ(std::u16string_view(a->Value), Letters(20, u'K'));
  delete a;
  ExpectHolds(moved, name, "moved out of the room", 10);
  ExpectHolds(assigned, value, "move-assigned out of the room", 12);
  ExpectHolds(swapped, value, "swapped out of the room", 12);

  _tagXMLAttribute* b = made();
  _tagXMLAttribute* c = made();
  b->Name.swap(c->Value);
  b->Value += Letters(40);
  delete c;
  ExpectHolds(b->Name, value, "swapped between rooms", 12);
  ExpectHolds(b->Value, value + Letters(40), "grown out of the room", 52);
  delete b;

  // A parsed element's long name stands in room after its node in the same way.
  const std::u16string text = u"<r><" + name + u" " + name + u"=\"" + value + u"\">" + value + u"</" + name + u"></r>";
  _tagXMLParseContext context = MakeDefaultXMLParseContext();
  _tagXMLNode root;
  ASSERT_NE(root.ParseElement(text.c_str(), &context), nullptr);
  _tagXMLNode* child = root.ChildAt(0);
  ASSERT_NE(child, nullptr);
  XMLString childName(std::move(child->Name));
  XMLString attributeName;
  attributeName.swap(child->Attributes[0]->Name);
  XMLString childValue(std::move(child->Value));
  EXPECT_TRUE(root.DeleteChild(child));
  ExpectHolds(childName, name, "moved out of a node's room", 10);
  ExpectHolds(attributeName, name, "swapped out of a parsed attribute's room", 10);
  ExpectHolds(childValue, value, "moved out of a parsed node", 12);
}
