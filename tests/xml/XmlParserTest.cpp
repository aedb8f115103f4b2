#include <gtest/gtest.h>

#include "XmlParser.h"
#include "XmlTestUtil.h"

TEST(XmlParser, ParsesRootWithAttributesChildrenAndText) {
  _tagXMLParseContext context = MakeDefaultXMLParseContext();
  const std::u16string text = u"<?xml version=\"1.0\"?>\r\n<!-- c -->\r\n<a x=\"1\" y='&lt;2'>hi<b/>\r\n</a>\r\n";
  _tagXMLNode root;
  const char16_t* end = root.ParseElement(text.c_str(), &context);
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(std::u16string(end), u"\r\n");
  EXPECT_EQ(root.Name, u"a");
  EXPECT_EQ(root.Value, u"hi");
  EXPECT_EQ(Text(root.AttributeValue(u"y")), u"<2");
  ASSERT_EQ(root.ChildCount(), 1);
  EXPECT_EQ(root.ChildAt(0)->Name, u"b");
  EXPECT_FALSE(context.ErrorFlag);
}
