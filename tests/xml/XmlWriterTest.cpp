// Writer: markup of every node type, indentation, encoding, and the text content.
#include <gtest/gtest.h>

#include <memory>

#include "XmlParser.h"
#include "XmlTestUtil.h"
#include "XmlWriter.h"

namespace {

// Works on its own copy of the defaults, so a test can change the quote character or the entity
// setting without touching the shared DefaultXMLWriteOptions. Entity replacement and the double
// quote stay on.
_tagXMLWriteOptions Flat() {
  _tagXMLWriteOptions options = DefaultXMLWriteOptions;
  options.NewLine = false;
  return options;
}

}  // namespace

TEST(XmlWriter, DefaultOptions) {
  EXPECT_TRUE(DefaultXMLWriteOptions.NewLine);
  EXPECT_TRUE(DefaultXMLWriteOptions.UseEntities);
  EXPECT_EQ(DefaultXMLWriteOptions.QuoteChar, '"');
  EXPECT_EQ(DefaultXMLWriteOptions.EntityTable, &DefaultXMLEntityTable);
  EXPECT_EQ(DefaultXMLWriteOptions.TabDepth, 0);
}

// One node is built up step by step and written after each step. An element without attributes,
// value or children closes as <e/>. Each attribute brings a blank after it, which is why the later
// forms show a blank before "/>" and, once there is a value, before ">".
TEST(XmlWriter, ElementsOnOneLine) {
  _tagXMLWriteOptions flat = Flat();
  _tagXMLNode empty;
  empty.Name = u"e";
  EXPECT_EQ(empty.WriteMarkup(flat), u"<e/>");
  empty.AddAttribute(u"a", u"1");
  EXPECT_EQ(empty.WriteMarkup(flat), u"<e a=\"1\" />");
  empty.AddAttribute(u"b", u"<\"&'>");
  EXPECT_EQ(empty.WriteMarkup(flat), u"<e a=\"1\" b=\"&lt;&quot;&amp;&apos;&gt;\" />");
  empty.Value = u"t";
  EXPECT_EQ(empty.WriteMarkup(flat), u"<e a=\"1\" b=\"&lt;&quot;&amp;&apos;&gt;\" >t</e>");

  _tagXMLNode text;
  text.Name = u"n";
  text.Value = u"a<b&c";
  // With NewLine on, even a node written on its own starts with a line break; the text stays on
  // the line of its tags.
  _tagXMLWriteOptions options = DefaultXMLWriteOptions;
  EXPECT_EQ(text.WriteMarkup(options), u"\r\n<n>a&lt;b&amp;c</n>");
  options.UseEntities = false;
  EXPECT_EQ(text.WriteMarkup(options), u"\r\n<n>a<b&c</n>");
  options.UseEntities = true;
  // A null table has the same effect as UseEntities off: the value goes out unit by unit, with no
  // lookup.
  options.EntityTable = nullptr;
  EXPECT_EQ(text.WriteMarkup(options), u"\r\n<n>a<b&c</n>");

  // An attribute can be written without a node, and its trailing blank is part of the result.
  _tagXMLAttribute attribute;
  attribute.Name = u"k";
  attribute.Value = u"it's";
  _tagXMLWriteOptions apostrophe = Flat();
  apostrophe.QuoteChar = '\'';
  EXPECT_EQ(attribute.WriteAttribute(apostrophe), u"k='it&apos;s' ");
  apostrophe.UseEntities = false;
  EXPECT_EQ(attribute.WriteAttribute(apostrophe), u"k='it's' ");
}

TEST(XmlWriter, IndentsChildrenAndRestoresDepth) {
  _tagXMLNode node;
  node.Name = u"p";
  // A null value leaves the child empty, so it is written as <a/>. AddChild returns the new child,
  // which lets the next line hang c under b.
  node.AddChild(u"a", nullptr);
  node.AddChild(u"b", nullptr)->AddChild(u"c", u"x");
  _tagXMLWriteOptions options = DefaultXMLWriteOptions;
  EXPECT_EQ(node.WriteMarkup(options), u"\r\n<p>\r\n\t<a/>\r\n\t<b>\r\n\t\t<c>x</c>\r\n\t</b>\r\n</p>");
  EXPECT_EQ(options.TabDepth, 0);
  // An element's own text follows its children, on a line of its own one tab deeper than the
  // element.
  node.Value = u"own";
  EXPECT_EQ(node.WriteMarkup(options),
            u"\r\n<p>\r\n\t<a/>\r\n\t<b>\r\n\t\t<c>x</c>\r\n\t</b>\r\n\town\r\n</p>");
  // The depth is where writing starts: b gets two tabs, its child c three. The count is back at 2
  // afterwards, so the same options can be used for the next node.
  options.TabDepth = 2;
  EXPECT_EQ(node.ChildAt(1)->WriteMarkup(options), u"\r\n\t\t<b>\r\n\t\t\t<c>x</c>\r\n\t\t</b>");
  EXPECT_EQ(options.TabDepth, 2);
  options.TabDepth = -3;  // no tabs at a depth below 1
  EXPECT_EQ(node.ChildAt(0)->WriteMarkup(options), u"\r\n<a/>");

  _tagXMLWriteOptions flat = Flat();
  std::u16string written = node.WriteMarkup(flat);
  EXPECT_EQ(written, u"<p><a/><b><c>x</c></b>own</p>");
  EXPECT_EQ(written.find_first_of(u"\r\n\t"), std::u16string::npos);
}

TEST(XmlWriter, OtherNodeTypes) {
  _tagXMLWriteOptions flat = Flat();
  // Type alone picks the markup. The names of comment and CDATA nodes do not appear in it, and
  // their values keep < and & although entities are on.
  struct Case {
    int32_t type;
    const char16_t* name;
    const char16_t* value;
    bool attribute;
    const char16_t* markup;
  } cases[] = {
      {XML_NODE_PI, u"xml", u"", true, u"<?xml v=\"1\" ?>"},
      {XML_NODE_PI, u"go", u"", false, u"<?go?>"},
      {XML_NODE_COMMENT, u"#COMMENT", u" a<b&c ", false, u"<!-- a<b&c -->"},
      {XML_NODE_CDATA, u"#CDATA", u"a<b&c", false, u"<![CDATA[a<b&c]]>"},
  };
  for (const Case& c : cases) {
    _tagXMLNode node;
    node.Type = c.type;
    node.Name = c.name;
    node.Value = c.value;
    if (c.attribute) node.AddAttribute(u"v", u"1");
    EXPECT_EQ(node.WriteMarkup(flat), std::u16string(c.markup));
  }
}

TEST(XmlWriter, DocumentAndRoundTrip) {
  XMLDocumentNode document;
  // The parser turns &lt; and &amp; into plain units and the writer turns them back, while the &
  // inside CDATA stays plain both ways. The text "t" stands before <i> here but is written after
  // the children.
  const char16_t* text = u"<?xml version=\"1.0\"?><!--c--><r k=\"&lt;\">t&amp;<i>x</i><![CDATA[&]]></r>";
  ASSERT_NE(document.LoadDocument(text, nullptr), nullptr);
  _tagXMLWriteOptions options = DefaultXMLWriteOptions;
  // The document's own line start and that of its first child.
  std::u16string written = document.WriteMarkup(options);
  EXPECT_EQ(written,
            u"\r\n\r\n<?xml version=\"1.0\" ?>\r\n<!--c-->\r\n<r k=\"&lt;\" >\r\n\t<i>x</i>\r\n\t<![CDATA[&]]>"
            u"\r\n\tt&amp;\r\n</r>");
  // Read back with trimming, the indentation drops out and the same element comes back.
  XMLDocumentNode again;
  // Without trimming, the line breaks and tabs written around "t&amp;" would be read as part of
  // the value of r, and the flat comparison below would differ.
  _tagXMLParseContext trim = MakeDefaultXMLParseContext();
  trim.Trim = true;
  ASSERT_NE(again.LoadDocument(written.c_str(), &trim), nullptr);
  _tagXMLWriteOptions flat = Flat();
  EXPECT_EQ(again.FindChild(u"r")->WriteMarkup(flat), document.FindChild(u"r")->WriteMarkup(flat));
}

TEST(XmlWriter, CollectText) {
  _tagXMLNode element;
  element.Name = u"e";
  element.Value = u"x&";
  element.AddChild(u"c", u"y<");
  // AddChild takes no type, so the type is set on the returned node afterwards.
  _tagXMLNode* cdata = element.AddChild(u"#CDATA", u"<raw>");
  cdata->Type = XML_NODE_CDATA;
  _tagXMLNode* comment = element.AddChild(u"#COMMENT", u"hidden");
  comment->Type = XML_NODE_COMMENT;
  _tagXMLNode* pi = element.AddChild(u"pi", u"hidden");
  pi->Type = XML_NODE_PI;
  _tagXMLWriteOptions flat = Flat();
  // Children first, each with the default options; then the element's own text.
  EXPECT_EQ(element.CollectText(flat), u"y&lt;<raw>x&amp;");
  // Only the element's own & changes to plain; the child's &lt; stays, because an element collects
  // its children with the default options.
  flat.UseEntities = false;
  EXPECT_EQ(element.CollectText(flat), u"y&lt;<raw>x&");
  EXPECT_EQ(cdata->CollectText(flat), u"<raw>");
  EXPECT_EQ(comment->CollectText(flat), u"");
  EXPECT_EQ(pi->CollectText(flat), u"");
  _tagXMLNode bare;
  EXPECT_EQ(bare.CollectText(flat), u"");

  // With entities still off in the options, the "<" of b comes out plain here, unlike that of c
  // under the element above.
  _tagXMLNode document;
  document.Type = XML_NODE_DOCUMENT;
  document.AddChild(u"a", u"1");
  document.AddChild(u"b", u"2<");
  // A document passes the caller's options on to its children.
  EXPECT_EQ(document.CollectText(flat), u"12<");

  // The options apply directly to the named child, so its "<" is plain too. A name that is not
  // found gives an empty text.
  EXPECT_EQ(element.ChildText(u"c", flat), u"y<");
  EXPECT_EQ(element.ChildText(u"none", flat), u"");
}

TEST(XmlWriter, BackslashesAreWrittenTwiceAndReadBackAsOne) {
  // Each markup is read with DefaultXMLParseContext, written flat, and must give the markup shown
  // and, read again, the same text and attribute value.
  struct Case {
    // The literals double every backslash once more for C++: "C:\\\\" is two backslashes in the
    // markup and one in the text. In the last case the escape before q is dropped on reading, so
    // the markup written is shorter than the one read, yet both give the text q.
    const char16_t* read;
    const char16_t* text;     // the element's text after the first read
    const char16_t* value;    // its attribute x
    const char16_t* written;
  } cases[] = {
      {u"<e x=\"D:\\\\\">C:\\\\</e>", u"C:\\", u"D:\\", u"<e x=\"D:\\\\\" >C:\\\\</e>"},
      {u"<e x=\"a\\\\\\\\b\">\\\\\\\\srv\\\\s</e>", u"\\\\srv\\s", u"a\\\\b",
       u"<e x=\"a\\\\\\\\b\" >\\\\\\\\srv\\\\s</e>"},
      {u"<e x=\"&amp;\\\\\">\\\\&lt;</e>", u"\\<", u"&\\", u"<e x=\"&amp;\\\\\" >\\\\&lt;</e>"},
      {u"<e x=\"\\q\">\\q</e>", u"q", u"q", u"<e x=\"q\" >q</e>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    _tagXMLParseContext context = MakeDefaultXMLParseContext();
    _tagXMLNode node;
    ASSERT_NE(node.ParseElement(c.read, &context), nullptr);
    EXPECT_EQ(node.Value, c.text);
    ASSERT_EQ(node.Attributes.size(), 1u);
    EXPECT_EQ(node.Attributes[0]->Value, c.value);
    _tagXMLWriteOptions flat = Flat();
    const std::u16string written = node.WriteMarkup(flat);
    EXPECT_EQ(written, c.written);

    // The second read gets a context of its own, so the ErrorFlag checked below tells of the
    // written markup alone.
    _tagXMLParseContext again = MakeDefaultXMLParseContext();
    _tagXMLNode reread;
    ASSERT_NE(reread.ParseElement(written.c_str(), &again), nullptr);
    EXPECT_EQ(reread.Value, c.text);
    ASSERT_EQ(reread.Attributes.size(), 1u);
    EXPECT_EQ(reread.Attributes[0]->Value, c.value);
    EXPECT_FALSE(again.ErrorFlag) << again.ErrorCode;
  }
  // WriteAttribute doubles them as well; collected text is no markup and keeps them single.
  _tagXMLAttribute attribute;
  attribute.Name = u"k";
  attribute.Value = u"C:\\";
  // Written singly, the backslash would stand right before the closing quote and be read as its
  // escape.
  EXPECT_EQ(attribute.WriteAttribute(DefaultXMLWriteOptions), u"k=\"C:\\\\\" ");
  _tagXMLNode text;
  text.Name = u"t";
  text.Value = u"C:\\";
  EXPECT_EQ(text.CollectText(DefaultXMLWriteOptions), u"C:\\");
}
