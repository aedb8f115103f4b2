// Node tree: ownership, editing, deep copy and the name queries.
#include <gtest/gtest.h>

#include <memory>

#include "XmlNode.h"
#include "XmlTestUtil.h"

namespace {

// Counts the destructions of the nodes of a test, to show who deletes what.
struct CountedNode : _tagXMLNode {
  explicit CountedNode(int* deaths) : deaths(deaths) {}
  ~CountedNode() override { ++*deaths; }
  int* deaths;
};

}  // namespace

TEST(XmlNode, NewRecordsAreEmpty) {
  _tagXMLNode node;
  EXPECT_EQ(node.Name, u"");
  EXPECT_EQ(node.Type, XML_NODE_ELEMENT);
  EXPECT_EQ(node.Parent, nullptr);
  EXPECT_EQ(node.Document, nullptr);
  std::unique_ptr<_tagXMLNode> created(CreateNode(nullptr, nullptr));
  EXPECT_EQ(created->Name, u"");
  EXPECT_EQ(created->Value, u"");
  std::unique_ptr<_tagXMLAttribute> attribute(CreateAttribute(u"n", nullptr));
  EXPECT_EQ(attribute->Name, u"n");
  EXPECT_EQ(attribute->Value, u"");
  EXPECT_EQ(attribute->Owner, nullptr);
}

TEST(XmlNode, ChildQueriesFollowDocumentOrderAndExactNames) {
  _tagXMLNode root;
  _tagXMLNode* comment = root.AddChild(u"#COMMENT", u" note ");
  comment->Type = XML_NODE_COMMENT;
  _tagXMLNode* first = root.AddChild(u"Product", u"one");
  _tagXMLNode* second = root.AddChild(u"Product", u"two");
  second->AddAttribute(u"id", u"2");
  EXPECT_EQ(root.ChildCount(), 3);
  EXPECT_EQ(root.ChildAt(0), comment);
  EXPECT_EQ(root.ChildAt(-1), nullptr);
  EXPECT_EQ(root.ChildAt(3), nullptr);
  EXPECT_EQ(root.FindChild(u"#COMMENT"), comment);
  EXPECT_EQ(root.FirstElementChild(), first);
  EXPECT_EQ(root.FindChild(u"Product"), first);
  EXPECT_EQ(root.FindChild(u"product"), nullptr);
  EXPECT_EQ(root.FindChild(u"Product "), nullptr);
  EXPECT_EQ(Text(root.ChildValue(u"Product")), u"one");
  EXPECT_EQ(root.ChildValue(u"Missing"), nullptr);
  EXPECT_EQ(root.ChildrenNamed(u"Product"), (XMLNodeList{first, second}));
  EXPECT_TRUE(root.ChildrenNamed(u"None").empty());
  EXPECT_EQ(root.ChildList(), (XMLNodeList{comment, first, second}));
  // Only the first "Product" is asked for its attribute.
  EXPECT_EQ(root.ChildAttribute(u"Product", u"id"), nullptr);
  EXPECT_EQ(root.ChildAttributeValue(u"Product", u"id"), nullptr);
  first->AddAttribute(u"id", u"1");
  EXPECT_EQ(Text(root.ChildAttributeValue(u"Product", u"id")), u"1");
  EXPECT_EQ(first->Parent, &root);
}

TEST(XmlNode, AttributeQueriesTellEmptyFromMissing) {
  _tagXMLNode node;
  _tagXMLAttribute* x = node.AddAttribute(u"x", u"");
  _tagXMLAttribute* a1 = node.AddAttribute(u"a", u"first");
  _tagXMLAttribute* a2 = node.AddAttribute(u"a", u"second");
  EXPECT_EQ(Text(node.AttributeValue(u"x")), u"");
  EXPECT_EQ(node.AttributeValue(u"y"), nullptr);
  EXPECT_EQ(Text(node.AttributeValue(u"a")), u"first");
  EXPECT_EQ(node.AttributesNamed(u"a"), (XMLAttributeList{a1, a2}));
  EXPECT_EQ(node.FindAttribute(u"A"), nullptr);
  EXPECT_EQ(node.AttributeAt(0), x);
  EXPECT_EQ(node.AttributeAt(-1), nullptr);
  EXPECT_EQ(node.AttributeAt(3), nullptr);
  EXPECT_EQ(a2->Owner, &node);
}

TEST(XmlNode, NullNameIsNotFoundWithoutEntriesAndEFailOtherwise) {
  _tagXMLNode empty;
  EXPECT_EQ(empty.FindChild(nullptr), nullptr);
  EXPECT_EQ(empty.FindAttribute(nullptr), nullptr);
  EXPECT_EQ(empty.FindDescendant(nullptr), nullptr);
  EXPECT_TRUE(empty.ChildrenNamed(nullptr).empty());

  _tagXMLNode node;
  node.AddChild(u"a", nullptr);
  node.AddAttribute(u"b", nullptr);
  try {
    node.FindChild(nullptr);
    FAIL() << "no exception for a null name";
  } catch (const XMLNullNameError& error) {
    EXPECT_EQ(error.Result, static_cast<int32_t>(0x80004005));
  }
  EXPECT_THROW(node.ChildValue(nullptr), XMLNullNameError);
  EXPECT_THROW(node.AttributeValue(nullptr), XMLNullNameError);
  EXPECT_THROW(node.AttributesNamed(nullptr), XMLNullNameError);
  EXPECT_THROW(node.FindDescendant(nullptr), XMLNullNameError);
  // The child exists but has no attributes: the attribute query has nothing to compare.
  EXPECT_EQ(node.ChildAttribute(u"a", nullptr), nullptr);
}

TEST(XmlNode, ClearKeepsOwnFieldsAndDeletesInOrder) {
  int deaths = 0;
  _tagXMLNode document;
  _tagXMLNode parent;
  parent.Name = u"n";
  parent.Value = u"v";
  parent.Type = XML_NODE_PI;
  parent.Document = &document;
  parent.LinkChild(new CountedNode(&deaths));
  parent.LinkChild(new CountedNode(&deaths))->LinkChild(new CountedNode(&deaths));
  parent.AddAttribute(u"a", u"1");
  parent.Clear();
  EXPECT_EQ(deaths, 3);
  EXPECT_EQ(parent.ChildCount(), 0);
  EXPECT_EQ(parent.AttributeAt(0), nullptr);
  EXPECT_EQ(parent.Name, u"n");
  EXPECT_EQ(parent.Value, u"v");
  EXPECT_EQ(parent.Type, XML_NODE_PI);
  EXPECT_EQ(parent.Document, &document);
}

TEST(XmlNode, LinkUnlinkAndDelete) {
  int deaths = 0;
  _tagXMLNode document;
  auto first = std::make_unique<_tagXMLNode>();
  auto second = std::make_unique<_tagXMLNode>();
  second->Document = &document;
  _tagXMLNode* child = first->LinkChild(new CountedNode(&deaths));
  _tagXMLNode* grandchild = child->AddChild(u"g", nullptr);
  EXPECT_EQ(child->Document, nullptr);

  EXPECT_FALSE(first->DeleteChild(grandchild));  // a grandchild is not a child
  EXPECT_EQ(child->ChildCount(), 1);
  EXPECT_EQ(first->UnlinkChild(grandchild), nullptr);

  EXPECT_EQ(first->UnlinkChild(child), child);
  EXPECT_EQ(first->ChildCount(), 0);
  EXPECT_EQ(child->Parent, first.get());  // left as it was
  second->LinkChild(child);
  EXPECT_EQ(child->Parent, second.get());
  EXPECT_EQ(child->Document, &document);
  EXPECT_EQ(grandchild->Document, nullptr);  // only the linked node's own Document changes
  first.reset();
  EXPECT_EQ(deaths, 0);
  second.reset();
  EXPECT_EQ(deaths, 1);

  _tagXMLNode node;
  _tagXMLAttribute* a = node.AddAttribute(u"a", u"1");
  _tagXMLAttribute* b = node.AddAttribute(u"b", u"2");
  _tagXMLAttribute* c = node.AddAttribute(u"c", u"3");
  _tagXMLAttribute stranger;
  EXPECT_FALSE(node.DeleteAttribute(&stranger));
  EXPECT_EQ(node.UnlinkAttribute(&stranger), nullptr);
  EXPECT_TRUE(node.DeleteAttribute(b));
  EXPECT_EQ(node.Attributes, (XMLAttributeList{a, c}));
  std::unique_ptr<_tagXMLAttribute> taken(node.UnlinkAttribute(a));
  EXPECT_EQ(taken.get(), a);
  EXPECT_EQ(taken->Owner, &node);
  EXPECT_EQ(node.Attributes, (XMLAttributeList{c}));
  EXPECT_EQ(node.LinkChild(nullptr), nullptr);
  EXPECT_EQ(node.LinkAttribute(nullptr), nullptr);
  EXPECT_EQ(node.ChildCount(), 0);
}

TEST(XmlNode, FindDescendantIsPreOrder) {
  _tagXMLNode root;
  _tagXMLNode* a = root.AddChild(u"a", nullptr);
  _tagXMLNode* m = a->AddChild(u"m", nullptr);
  _tagXMLNode* deep = m->AddChild(u"x", u"deep");
  m->AddChild(u"m", nullptr);
  root.AddChild(u"x", u"shallow");
  EXPECT_EQ(root.FindDescendant(u"x"), deep);
  EXPECT_EQ(root.FindDescendant(u"m"), m);  // a node is tested before its own descendants
  EXPECT_EQ(root.FindDescendant(u"a"), a);
  EXPECT_EQ(a->FindDescendant(u"a"), nullptr);  // the node itself is not tested
  EXPECT_EQ(root.FindDescendant(u"y"), nullptr);
}

TEST(XmlNode, DeepCopyOwnsEverythingItHolds) {
  _tagXMLNode document;
  auto source = std::make_unique<_tagXMLNode>();
  source->Name = u"a";
  source->Value = u"text";
  source->Document = &document;
  source->AddAttribute(u"k", u"v");
  _tagXMLNode* b = source->AddChild(u"b", u"bv");
  b->Type = XML_NODE_CDATA;
  b->AddAttribute(u"q", u"w");
  b->AddChild(u"c", nullptr);

  // A copy in place takes the source's Parent and Document; its descendants take its Document.
  _tagXMLNode top;
  top.AssignTree(*source);
  EXPECT_EQ(top.Document, &document);
  ASSERT_EQ(top.ChildCount(), 1);
  EXPECT_EQ(top.ChildAt(0)->Document, &document);
  EXPECT_EQ(top.ChildAt(0)->ChildAt(0)->Document, &document);

  _tagXMLNode holder;
  _tagXMLNode* copy = holder.AddChildCopy(*source);
  EXPECT_EQ(copy->Parent, &holder);
  EXPECT_EQ(copy->Document, nullptr);  // re-parented through LinkChild
  ASSERT_EQ(copy->Attributes.size(), 1u);
  EXPECT_NE(copy->Attributes[0], source->Attributes[0]);
  EXPECT_EQ(copy->Attributes[0]->Owner, copy);
  source.reset();

  EXPECT_EQ(copy->Name, u"a");
  EXPECT_EQ(copy->Value, u"text");
  EXPECT_EQ(Text(copy->AttributeValue(u"k")), u"v");
  ASSERT_EQ(copy->ChildCount(), 1);
  _tagXMLNode* b2 = copy->ChildAt(0);
  EXPECT_EQ(b2->Parent, copy);
  EXPECT_EQ(b2->Type, XML_NODE_CDATA);
  EXPECT_EQ(b2->Value, u"bv");
  EXPECT_EQ(b2->Attributes[0]->Owner, b2);
  ASSERT_EQ(b2->ChildCount(), 1);
  EXPECT_EQ(b2->ChildAt(0)->Parent, b2);
  EXPECT_EQ(b2->ChildAt(0)->Name, u"c");

  // AssignFields copies the top fields and attributes only, replacing what was there.
  _tagXMLNode target;
  target.AddChild(u"old", nullptr);
  target.AssignFields(*copy);
  EXPECT_EQ(target.Parent, &holder);
  EXPECT_EQ(target.ChildCount(), 0);
  EXPECT_EQ(Text(target.AttributeValue(u"k")), u"v");
}

TEST(XmlNode, CopyFromInsideItsOwnTreeIsSafe) {
  // The source lies below the target: it is read whole before the target is cleared.
  _tagXMLNode root;
  root.Name = u"root";
  _tagXMLNode* a = root.AddChild(u"a", nullptr);
  a->AddAttribute(u"k", u"v");
  a->AddChild(u"b", u"bv");
  root.AssignTree(*a);
  EXPECT_EQ(root.Parent, nullptr);  // a's parent was root itself: no reference into freed nodes
  EXPECT_EQ(root.Name, u"a");
  EXPECT_EQ(Text(root.AttributeValue(u"k")), u"v");
  ASSERT_EQ(root.ChildCount(), 1);
  EXPECT_EQ(root.ChildAt(0)->Name, u"b");
  EXPECT_EQ(root.ChildAt(0)->Parent, &root);

  // The target lies below the source: the copy does not feed on itself.
  _tagXMLNode top;
  top.Name = u"t";
  _tagXMLNode* inner = top.AddChild(u"i", nullptr);
  inner->AddChild(u"leaf", nullptr);
  inner->CopySubtree(top);
  EXPECT_EQ(inner->Name, u"t");
  ASSERT_EQ(inner->ChildCount(), 1);
  EXPECT_EQ(inner->ChildAt(0)->Name, u"i");
  // The copy shows the source as it stood when the call began.
  ASSERT_EQ(inner->ChildAt(0)->ChildCount(), 1);
  EXPECT_EQ(inner->ChildAt(0)->ChildAt(0)->Name, u"leaf");

  // The source's document lies below the target: the copy and every copied descendant take the
  // target's own Document, not one into the cleared nodes.
  _tagXMLNode holder;
  _tagXMLNode* document = holder.AddChild(u"doc", nullptr);
  document->Type = XML_NODE_DOCUMENT;
  document->Document = document;
  _tagXMLNode* source = document->AddChild(u"s", nullptr);
  source->AddChild(u"c", nullptr)->AddChild(u"g", nullptr);
  holder.AssignTree(*source);
  EXPECT_EQ(holder.Name, u"s");
  EXPECT_EQ(holder.Document, nullptr);
  ASSERT_EQ(holder.ChildCount(), 1);
  EXPECT_EQ(holder.ChildAt(0)->Document, nullptr);
  ASSERT_EQ(holder.ChildAt(0)->ChildCount(), 1);
  EXPECT_EQ(holder.ChildAt(0)->ChildAt(0)->Document, nullptr);

  // A node copied onto itself keeps what it has.
  _tagXMLNode self;
  self.AddAttribute(u"k", u"v");
  self.AddChild(u"c", nullptr);
  self.AssignTree(self);
  EXPECT_EQ(Text(self.AttributeValue(u"k")), u"v");
  EXPECT_EQ(self.ChildCount(), 1);
}
