// A node's owning list: the same entries, in the same order, as a std::vector through every change,
// across the single entry it keeps inside itself and the buffer it grows into.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "XmlNode.h"

namespace {

typedef XMLPointerList<_tagXMLNode> List;

// Distinct pointers to compare by identity; never dereferenced.
_tagXMLNode* Entry(size_t i) { return reinterpret_cast<_tagXMLNode*>(static_cast<uintptr_t>(0x1000 + 16 * i)); }

List Filled(size_t count) {
  List list;
  for (size_t i = 0; i < count; ++i) list.push_back(Entry(i));
  return list;
}

std::vector<_tagXMLNode*> Expected(size_t count) {
  std::vector<_tagXMLNode*> entries;
  for (size_t i = 0; i < count; ++i) entries.push_back(Entry(i));
  return entries;
}

}  // namespace

TEST(XmlList, KeepsItsEntriesThroughEveryChange) {
  for (size_t n = 0; n <= 10; ++n) {
    const std::vector<_tagXMLNode*> expected = Expected(n);
    List list = Filled(n);
    EXPECT_TRUE(list == expected) << n << " pushed";
    EXPECT_EQ(list.size(), n);
    EXPECT_EQ(list.empty(), n == 0);
    EXPECT_GE(list.capacity(), n);
    EXPECT_EQ(std::vector<_tagXMLNode*>(list.begin(), list.end()), expected) << n << " walked";

    List copy(list);
    EXPECT_TRUE(copy == expected) << n << " copied";
    List moved(std::move(copy));
    EXPECT_TRUE(moved == expected) << n << " moved";
    EXPECT_TRUE(copy.empty()) << n << " moved from";
    copy.push_back(Entry(99));
    EXPECT_TRUE(copy == std::vector<_tagXMLNode*>{Entry(99)}) << n << " reused after the move";

    // Swapped with lists of each form: none, one entry inside, a buffer.
    for (size_t other : {0u, 1u, 6u}) {
      List a = Filled(n);
      List b = Filled(other);
      a.swap(b);
      EXPECT_TRUE(a == Expected(other)) << n << " swapped with " << other;
      EXPECT_TRUE(b == expected) << n << " swapped with " << other;
      b = a;
      EXPECT_TRUE(b == Expected(other)) << n << " assigned " << other;
    }

    // Each entry taken out in turn leaves the others in order.
    for (size_t at = 0; at < n; ++at) {
      List cut = Filled(n);
      std::vector<_tagXMLNode*> rest = expected;
      rest.erase(rest.begin() + at);
      cut.erase(cut.begin() + at);
      EXPECT_TRUE(cut == rest) << n << " without " << at;
      cut.push_back(Entry(50));
      rest.push_back(Entry(50));
      EXPECT_TRUE(cut == rest) << n << " without " << at << ", then one more";
    }
  }
}

// A node with one child or one attribute keeps it inside its list; taking it out, adding more and
// deleting the node work as with any other number.
TEST(XmlList, SingleChildAndAttributeOfANode) {
  _tagXMLNode root;
  _tagXMLNode* only = root.AddChild(u"only", nullptr);
  _tagXMLAttribute* id = root.AddAttribute(u"id", u"1");
  EXPECT_EQ(root.ChildAt(0), only);
  EXPECT_EQ(root.FindAttribute(u"id"), id);
  EXPECT_EQ(root.UnlinkChild(only), only);
  EXPECT_EQ(root.ChildCount(), 0);
  _tagXMLNode* second = root.AddChild(u"second", nullptr);
  root.LinkChild(only);
  EXPECT_EQ(root.ChildList(), (XMLNodeList{second, only}));
  EXPECT_TRUE(root.DeleteAttribute(id));
  EXPECT_EQ(root.AttributeAt(0), nullptr);
  root.AddAttribute(u"a", u"x");
  root.AddAttribute(u"b", u"y");
  EXPECT_EQ(std::u16string(root.AttributeValue(u"b")), u"y");
}
