// Element parser: structure, text storing, tolerated input, failures and the error record.
#include <gtest/gtest.h>

#include "XmlParser.h"
#include "XmlTestUtil.h"

namespace {

// One parse of `input` into a fresh root with the default settings (plus the case's switches).
struct ParseRun {
  std::u16string text;
  _tagXMLParseContext context = MakeDefaultXMLParseContext();
  _tagXMLNode root;
  const char16_t* end = nullptr;

  const char16_t* Parse(const char16_t* input) {
    text = input;
    end = root.ParseElement(text.c_str(), &context);
    return end;
  }
  // What follows the returned position, "(null)" when the parse failed.
  std::u16string Rest() const { return Text(end); }
  int Offset(const char16_t* position) const { return position ? int(position - text.c_str()) : -1; }
};

}  // namespace

TEST(XmlParser, BuildsTheTreeItReads) {
  struct Case {
    const char16_t* input;
    const char16_t* tree;
    const char16_t* rest;
  } cases[] = {
      // The prolog is consumed and not recorded; what follows the root is left to the caller.
      {u"<?xml version=\"1.0\"?>\r\n<!-- c -->\r\n<a>x</a>\r\n", u"a'x'", u"\r\n"},
      {u"<a>x</a>", u"a'x'", u""},
      {u"junk<a/>", u"a", u""},
      // The first text run is the value; later runs are passed over.
      {u"<a>one<b/>two</a>", u"a'one'(b)", u""},
      {u"<a x=\"1\" y='2'/>tail", u"a[x=1;y=2]", u"tail"},
      {u"<a\tx=\"1\"\r\n>v</a>", u"a[x=1]'v'", u""},
      // A blank first run, a comment, then a text run: the run after the comment is the value.
      {u"<a> <!-- x y --> text<b/></a>", u"a' text'(#COMMENT' x y ',b)", u""},
      {u"<a><![CDATA[x]]> text</a>", u"a' text'(#CDATA'x')", u""},
      // Entities are decoded in text and values, not in comment or CDATA bodies.
      {u"<a v=\"&lt;&amp;\">&gt;<!--&amp;--><![CDATA[&lt;]]></a>", u"a[v=<&]'>'(#COMMENT'&amp;',#CDATA'&lt;')", u""},
      // Escapes: dropped when single, halved when doubled; an escaped "<" or quote is text.
      {u"<a v=\"x\\\"y\\\\z\">p\\<q\\\\r\\s</a>", u"a[v=x\"y\\z]'p<q\\rs'", u""},
      // An escape does not keep a blank from ending an unquoted value.
      {u"<a v=x\\ y=2>", u"a[v=x;y=2]", u""},
      // An unquoted value takes a "/" and the element stays open.
      {u"<a v=x/>text</a>", u"a[v=x/]'text'", u""},
      // An attribute without "=" has an empty value.
      {u"<a b c=\"1\" d >", u"a[b=;c=1;d=]", u""},
      {u"<a b = \"1\"  c\t=2 >", u"a[b=1;c\t=2]", u""},
      // An attribute name runs to a blank or "=", across ">" and markup.
      {u"<a b><c/> x=\"1\">t</a>", u"a[b><c/>=;x=1]'t'", u""},
      // A close tag with a blank before ">" closes; the ">" becomes the parent's text.
      {u"<r><a>x</a >y</r>", u"r'>y'(a'x')", u""},
      {u"<r><a>x</ a></r>", u"r(a'x')", u""},
      // Lower-case CDATA prefix; "<!-->" is a complete empty comment.
      {u"<a><![cdata[x]]></a>", u"a(#CDATA'x')", u""},
      {u"<a><!-->t</a>", u"a't'(#COMMENT)", u""},
      // A comment end found past an escape inside it.
      {u"<a><!-- x -\\-> y --></a>", u"a' y -->'(#COMMENT' x ')", u""},
      // An element with an empty name is closed by "</>" and dropped with its content.
      {u"<r><>x<i/></><b/></r>", u"r(b)", u""},
      // No DTD: a document type declaration reads as an element.
      {u"<!DOCTYPE x ><a/>", u"!DOCTYPE[x=](a)", u""},
      // After a prolog comment, a unit other than a space is taken for the root's "<".
      {u"<!-- c -->x<a/>", u"<a", u""},
      // An element the text leaves open is accepted.
      {u"<a><b>t", u"a(b't')", u""},
      // Processing instructions inside an element are consumed; without a document they are not kept.
      {u"<a><?pi x='1'?><b/></a>", u"a(b)", u""},
      // A processing instruction inside an element may be followed by its close tag or by text.
      {u"<a>t<?pi?></a>", u"a't'", u""},
      {u"<a><?pi?>text<b/></a>", u"a'text'(b)", u""},
      // A close tag alone: the node stays empty and the "<" is returned.
      {u"  </a>", u"", u"</a>"},
  };
  for (const Case& c : cases) {
    ParseRun run;
    run.Parse(c.input);
    EXPECT_EQ(run.Rest(), std::u16string(c.rest)) << Narrow(c.input);
    EXPECT_EQ(Dump(run.root), std::u16string(c.tree)) << Narrow(c.input);
    EXPECT_FALSE(run.context.ErrorFlag) << Narrow(c.input);
  }
}

TEST(XmlParser, TreeLinksAndTypes) {
  ParseRun run;
  ASSERT_NE(run.Parse(u"<a><!--c--><b><c/></b></a>"), nullptr);
  _tagXMLNode* comment = run.root.ChildAt(0);
  _tagXMLNode* b = run.root.ChildAt(1);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(comment->Type, XML_NODE_COMMENT);
  EXPECT_EQ(comment->Parent, &run.root);
  EXPECT_EQ(b->Type, XML_NODE_ELEMENT);
  EXPECT_EQ(b->Parent, &run.root);
  EXPECT_EQ(b->ChildAt(0)->Parent, b);
  EXPECT_EQ(b->Document, nullptr);
}

TEST(XmlParser, BlankRunsAndTrimming) {
  struct Case {
    const char16_t* input;
    bool trim;
    const char16_t* tree;
  } cases[] = {
      // Trim off: the last non-empty blank run stays; trim on: blank runs are not stored.
      {u"<a>\n <b/>\n  <c/>\n</a>", false, u"a'\n'(b,c)"},
      {u"<a>\n <b/>\n  <c/>\n</a>", true, u"a(b,c)"},
      {u"<a v=\" \u00A0x y\t\"> \u00A0t t\u0085 <b/>u</a>", true, u"a[v=x y]'t t'(b)"},
      {u"<a v=\" x \"> t </a>", false, u"a[v= x ]' t '"},
      {u"<a v=\"  \">\r\n</a>", true, u"a[v=]"},
  };
  for (const Case& c : cases) {
    ParseRun run;
    run.context.Trim = c.trim;
    ASSERT_NE(run.Parse(c.input), nullptr) << Narrow(c.input);
    EXPECT_EQ(Dump(run.root), std::u16string(c.tree)) << Narrow(c.input) << " trim " << c.trim;
  }
}

TEST(XmlParser, SettingsDecideEscapesAndDecoding) {
  {
    // No escape character: backslashes stay, but a run still ends only at a "<" without one.
    ParseRun run;
    run.context.EscapeChar = 0;
    ASSERT_NE(run.Parse(u"<a v=\"x\\y\">p\\<q\\\\</a>"), nullptr);
    EXPECT_EQ(Dump(run.root), u"a[v=x\\y]'p\\<q\\\\'");
  }
  {
    // A reference right after a backslash is still decoded.
    ParseRun run;
    run.context.EscapeChar = 0;
    ASSERT_NE(run.Parse(u"<a v='\\&lt;'>\\&amp;</a>"), nullptr);
    EXPECT_EQ(Dump(run.root), u"a[v=\\<]'\\&'");
  }
  {
    // Another escape character: removed where it stands, also right after a backslash.
    ParseRun run;
    run.context.EscapeChar = u'^';
    ASSERT_NE(run.Parse(u"<a v='\\^x^^'>\\^y^</a>"), nullptr);
    EXPECT_EQ(Dump(run.root), u"a[v=\\x^]'\\y'");
  }
  {
    ParseRun run;
    run.context.Decode = false;
    ASSERT_NE(run.Parse(u"<a v=\"&lt;\">&amp;</a>"), nullptr);
    EXPECT_EQ(Dump(run.root), u"a[v=&lt;]'&amp;'");
  }
  {
    ParseRun run;
    run.context.EntityTable = nullptr;
    ASSERT_NE(run.Parse(u"<a>&amp;</a>"), nullptr);
    EXPECT_EQ(Dump(run.root), u"a'&amp;'");
  }
  {
    // Escapes are removed before entities are decoded.
    ParseRun run;
    ASSERT_NE(run.Parse(u"<a>\\&amp;&\\amp;</a>"), nullptr);
    EXPECT_EQ(Dump(run.root), u"a'&&'");
  }
}

TEST(XmlParser, FailuresThatRecordNothing) {
  const char16_t* inputs[] = {
      u"", u"no markup", u"<!-- c -->  ", u"<?xml?>", u"<abc", u"<a b=\"1\"", u"<a b=\"1>t</a>",
      u"<a><!-- x</a>", u"<a><![CDATA[x</a>", u"<a><?pi </a>", u"<!-- open", u"<a b=1",
      u"<r><a><b></b>",  // fine up to the end: accepted, not a failure (checked below)
  };
  for (const char16_t* input : inputs) {
    ParseRun run;
    const char16_t* end = run.Parse(input);
    if (std::u16string(input) == u"<r><a><b></b>") {
      EXPECT_EQ(run.Rest(), u"");
      EXPECT_EQ(Dump(run.root), u"r(a(b))");
    } else {
      EXPECT_EQ(end, nullptr) << Narrow(input) << " returned offset " << run.Offset(end);
    }
    EXPECT_FALSE(run.context.ErrorFlag) << Narrow(input);
    EXPECT_EQ(run.context.ErrorCode, XML_ERR_NONE);
  }
}

TEST(XmlParser, RecordedErrors) {
  struct Case {
    const char16_t* input;
    bool forceClose;
    int32_t code;
    int position;  // offset into the input
    const char16_t* message;
    const char16_t* tree;  // what the node holds after the failure
  } cases[] = {
      {u"<a x='1' / >", false, XML_ERR_TAG_NOT_CLOSED, 10, u"Element must be closed.", u"a[x=1]"},
      {u"<a><b>t</b></a", false, XML_ERR_NOT_CLOSED, 13, u"it must be closed with </a>", u"a(b't')"},
      {u"<a></  a", false, XML_ERR_NOT_CLOSED, 7, u"it must be closed with </a>", u"a"},
      {u"<a><b></c></b></a>", false, XML_ERR_MISMATCHED_CLOSE, 10, u"'<b> ... </c>' is not wel-formed.", u"a(b)"},
      {u"<A></a>", false, XML_ERR_MISMATCHED_CLOSE, 7, u"'<A> ... </a>' is not wel-formed.", u"A"},
      // A close tag's name matches only in full: neither one may be a prefix of the other.
      {u"<ab></a>", false, XML_ERR_MISMATCHED_CLOSE, 8, u"'<ab> ... </a>' is not wel-formed.", u"ab"},
      {u"<a></ab>", false, XML_ERR_MISMATCHED_CLOSE, 8, u"'<a> ... </ab>' is not wel-formed.", u"a"},
      // A blank run read before the failure stays as the value.
      {u"<a>\n <b></c>", false, XML_ERR_MISMATCHED_CLOSE, 12, u"'<b> ... </c>' is not wel-formed.", u"a'\n '(b)"},
      {u"<a><b>text</a>", true, XML_ERR_NOT_CLOSED, 0, nullptr, nullptr},  // accepted, see below
      {u"<a b>text</a>", false, XML_ERR_BAD_ATTRIBUTE, 3, u"<a> attribute has error ", u"a"},
      {u"<a ", false, XML_ERR_BAD_ATTRIBUTE, 3, u"<a> attribute has error ", u"a"},
      {u"<a x=1 y", false, XML_ERR_BAD_ATTRIBUTE, 7, u"<a> attribute has error ", u"a[x=1]"},
  };
  for (const Case& c : cases) {
    ParseRun run;
    run.context.ForceClose = c.forceClose;
    const char16_t* end = run.Parse(c.input);
    if (!c.message) {
      EXPECT_EQ(run.Rest(), u"") << Narrow(c.input);
      EXPECT_FALSE(run.context.ErrorFlag);
      continue;
    }
    EXPECT_EQ(end, nullptr) << Narrow(c.input);
    EXPECT_TRUE(run.context.ErrorFlag) << Narrow(c.input);
    EXPECT_EQ(run.context.ErrorCode, c.code) << Narrow(c.input);
    EXPECT_EQ(run.Offset(run.context.ErrorPosition), c.position) << Narrow(c.input);
    EXPECT_EQ(run.context.ErrorMessage, std::u16string(c.message));
    EXPECT_EQ(Dump(run.root), std::u16string(c.tree)) << Narrow(c.input);
  }
}

TEST(XmlParser, ForceClosePassesOverOtherCloseTags) {
  ParseRun run;
  run.context.ForceClose = true;
  ASSERT_NE(run.Parse(u"<a><b></c>t<d/></b>u</a>"), nullptr);
  EXPECT_EQ(run.Rest(), u"");
  // Text after a passed-over close tag is not taken as the value.
  EXPECT_EQ(Dump(run.root), u"a'u'(b(d))");
  EXPECT_FALSE(run.context.ErrorFlag);
  ParseRun open;
  open.context.ForceClose = true;
  ASSERT_NE(open.Parse(u"<a></x></y>"), nullptr);
  EXPECT_EQ(open.Rest(), u"");
}

TEST(XmlParser, OnlyTheFirstErrorIsRecorded) {
  _tagXMLParseContext context = MakeDefaultXMLParseContext();
  const std::u16string first = u"<a></b>";
  const std::u16string second = u"<a / >";
  _tagXMLNode root;
  EXPECT_EQ(root.ParseElement(first.c_str(), &context), nullptr);
  EXPECT_EQ(root.ParseElement(second.c_str(), &context), nullptr);
  EXPECT_EQ(context.ErrorCode, XML_ERR_MISMATCHED_CLOSE);
  EXPECT_EQ(context.ErrorPosition, first.c_str() + 7);
  EXPECT_EQ(context.ErrorMessage, u"'<a> ... </b>' is not wel-formed.");
  // A good parse afterwards leaves the record alone.
  EXPECT_NE(root.ParseElement(u"<ok/>", &context), nullptr);
  EXPECT_EQ(context.ErrorCode, XML_ERR_MISMATCHED_CLOSE);
}

TEST(XmlParser, ParsingAgainReplacesAllButANonBlankValue) {
  ParseRun run;
  ASSERT_NE(run.Parse(u"<a x='1'>first<b/></a>"), nullptr);
  ASSERT_NE(run.Parse(u"<c y='2'>second<d/></c>"), nullptr);
  EXPECT_EQ(Dump(run.root), u"c[y=2]'first'(d)");
  // A blank old value is replaced.
  ParseRun blank;
  ASSERT_NE(blank.Parse(u"<a> </a>"), nullptr);
  ASSERT_NE(blank.Parse(u"<c>new</c>"), nullptr);
  EXPECT_EQ(Dump(blank.root), u"c'new'");
}

// A name or text is stored inside its string or in a buffer of its own, by its length: parsed
// again, a node takes the new name and the new text (the old text being blank) whatever the
// lengths of the old and the new ones.
TEST(XmlParser, ParsingAgainStoresNamesAndTextsOfEveryLength) {
  const std::u16string lengths[] = {u"a", u"abcdef", u"abcdefg", u"abcdefgh", u"abcdefghijklmnopqrst"};
  const std::u16string blanks[] = {u" ", u"\t\t\t\t\t\t\t", u"\r\n\t\t\t\t\t\t\t\t\t"};
  for (const std::u16string& oldName : lengths) {
    for (const std::u16string& blank : blanks) {
      for (const std::u16string& name : lengths) {
        const std::u16string value = name + u"_v";
        const std::u16string attribute = name + u"=\"" + value + u"\"";
        SCOPED_TRACE(Narrow(oldName + u" -> " + name));
        ParseRun run;
        ASSERT_NE(run.Parse((u"<" + oldName + u" " + oldName + u"='1'>" + blank + u"</" + oldName + u">").c_str()),
                  nullptr);
        ASSERT_NE(run.Parse((u"<" + name + u" " + attribute + u">" + value + u"</" + name + u">").c_str()), nullptr);
        EXPECT_EQ(Narrow(Dump(run.root)), Narrow(name + u"[" + name + u"=" + value + u"]'" + value + u"'"));
      }
    }
  }
}

TEST(XmlParser, NullArguments) {
  _tagXMLParseContext context = MakeDefaultXMLParseContext();
  _tagXMLNode node;
  EXPECT_EQ(node.ParseElement(nullptr, &context), nullptr);
  EXPECT_EQ(node.ParseElement(u"<a/>", nullptr), nullptr);
  EXPECT_EQ(node.ParseAttributes(nullptr, &context), nullptr);
  bool stopped = true;
  EXPECT_EQ(ParseMarkupRun(&node, stopped, nullptr, &context), nullptr);
  EXPECT_FALSE(stopped);
  // The section calls accept a missing context: no escape, nothing recorded.
  const char16_t* comment = u"<!-- a -\\-> b -->x";
  EXPECT_EQ(Text(node.ParseComment(comment, nullptr)), u"x");
  EXPECT_EQ(node.ParseCData(u"<![CDATA[ x", nullptr), nullptr);
  EXPECT_EQ(Text(node.ParsePI(u"<?x?>y", nullptr)), u"y");
}

TEST(XmlParser, MarkupRunAtTopLevelAndInsideAnElement) {
  _tagXMLParseContext context = MakeDefaultXMLParseContext();
  const char16_t* text = u" <?a?> <!--b--> <![CDATA[c]]> <!--d--> <e/>";
  _tagXMLNode top;
  bool stopped = true;
  EXPECT_EQ(Text(ParseMarkupRun(&top, stopped, text, &context)), u"<e/>");
  EXPECT_FALSE(stopped);

  _tagXMLNode element;
  _tagXMLNode child;
  child.Parent = &element;
  EXPECT_EQ(Text(ParseMarkupRun(&child, stopped, text, &context)), u" <![CDATA[c]]> <!--d--> <e/>");
  EXPECT_TRUE(stopped);
  EXPECT_EQ(Dump(element), u"(#COMMENT'b')");
}

TEST(XmlDocument, LoadKeepsTheMarkupAroundTheRoot) {
  XMLDocumentNode document;
  const std::u16string text =
      u"<?xml version=\"1.0\" encoding='x'?>\r\n<!--c-->\r\n<r>t<?inner z ?></r>\r\n<!--after-->\r\n<![CDATA[d]]>\r\n<?end?>tail";
  EXPECT_EQ(Text(document.LoadDocument(text.c_str(), nullptr)), u"tail");
  EXPECT_EQ(Dump(document), u"(xml[version=1.0;encoding=x],#COMMENT'c',inner[z=],r't',#COMMENT'after',#CDATA'd',end)");
  _tagXMLNode* pi = document.ChildAt(0);
  EXPECT_EQ(pi->Type, XML_NODE_PI);
  EXPECT_EQ(pi->Parent, &document);
  EXPECT_EQ(pi->Document, &document);
  _tagXMLNode* root = document.FindChild(u"r");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->Parent, &document);
  EXPECT_EQ(root->Document, &document);
  EXPECT_EQ(root->Type, XML_NODE_ELEMENT);
  EXPECT_EQ(document.ChildAt(1)->Parent, &document);

  // A second load appends after the first; a failed one leaves only what came before its element.
  EXPECT_EQ(Text(document.LoadDocument(u"<s/>", nullptr)), u"");
  EXPECT_EQ(document.ChildCount(), 8);
  EXPECT_EQ(document.LoadDocument(u"<!--x--><a b>", nullptr), nullptr);
  EXPECT_EQ(document.ChildCount(), 9);
  EXPECT_EQ(document.ChildAt(8)->Name, u"#COMMENT");
  EXPECT_EQ(document.Context.ErrorCode, XML_ERR_BAD_ATTRIBUTE);
  EXPECT_EQ(document.Context.ErrorMessage, u"<a> attribute has error ");
  EXPECT_FALSE(DefaultXMLParseContext.ErrorFlag);
}

TEST(XmlDocument, AttributeErrorInAProcessingInstructionIsRecordedButDoesNotFail) {
  XMLDocumentNode document;
  const std::u16string text = u"<?pi a='1' x?><r/>";
  EXPECT_EQ(Text(document.LoadDocument(text.c_str(), nullptr)), u"");
  EXPECT_EQ(Dump(document), u"(pi[a=1],r)");
  EXPECT_EQ(document.Context.ErrorCode, XML_ERR_BAD_ATTRIBUTE);
  EXPECT_EQ(document.Context.ErrorPosition, text.c_str() + 11);
  EXPECT_EQ(document.Context.ErrorMessage, u"<pi> attribute has error ");
  // The instruction's attributes end where its "?>" stands.
  _tagXMLNode pi;
  _tagXMLParseContext context = MakeDefaultXMLParseContext();
  const char16_t* instruction = u"<?x a=\"1\" b='2' ?>";
  const char16_t* end = instruction + 16;
  EXPECT_EQ(pi.ParsePIAttributes(instruction + 3, end, &context), end);
  EXPECT_EQ(Dump(pi), u"[a=1;b=2]");
}

TEST(XmlDocument, OwnSettingsAreTheDefaults) {
  XMLDocumentNode document;
  EXPECT_EQ(document.Type, XML_NODE_DOCUMENT);
  EXPECT_FALSE(document.Context.Trim);
  EXPECT_TRUE(document.Context.Decode);
  EXPECT_EQ(document.Context.EntityTable, &DefaultXMLEntityTable);
  EXPECT_EQ(document.Context.EscapeChar, u'\\');
  EXPECT_FALSE(document.Context.ForceClose);
  EXPECT_FALSE(document.Context.ErrorFlag);
  EXPECT_EQ(document.Context.ErrorPosition, nullptr);
  EXPECT_EQ(document.Context.ErrorCode, XML_ERR_NONE);
  EXPECT_EQ(document.Context.ErrorMessage, u"");
  // The process-wide record, as loaded (no test parses with it).
  EXPECT_FALSE(DefaultXMLParseContext.Trim);
  EXPECT_TRUE(DefaultXMLParseContext.Decode);
  EXPECT_EQ(DefaultXMLParseContext.EntityTable, &DefaultXMLEntityTable);
  EXPECT_EQ(DefaultXMLParseContext.EscapeChar, u'\\');
  // An explicit context overrides the document's own.
  _tagXMLParseContext context = MakeDefaultXMLParseContext();
  context.Trim = true;
  EXPECT_NE(document.LoadDocument(u"<a> x </a>", &context), nullptr);
  EXPECT_EQ(document.ChildAt(0)->Value, u"x");
}

// The scans of texts, values and sections read several units at a time: each unit that ends or
// changes what is stored is found wherever it stands, at every place in a text of any length and
// at every offset of the text in memory, and nothing past the end of the text is taken.
TEST(XmlParser, ScansFindEachMarkAtEveryPlace) {
  std::u16string buffer(80, u'#');
  for (size_t shift = 0; shift < 9; ++shift) {
    for (size_t length = 0; length < 20; ++length) {
      for (size_t at = 0; at <= length; ++at) {
        const std::u16string run(length, u'x');
        std::u16string marked = run;
        marked.insert(at, u"&amp;");
        std::u16string escaped = run;
        escaped.insert(at, u"\\<");
        std::u16string comment = run;
        comment.insert(at, u"-\\->");
        struct Case {
          std::u16string input;
          std::u16string tree;
        } cases[] = {
            {u"<a>" + marked + u"</a>", u"a'" + run.substr(0, at) + u"&" + run.substr(at) + u"'"},
            {u"<a v=\"" + marked + u"\"/>", u"a[v=" + run.substr(0, at) + u"&" + run.substr(at) + u"]"},
            {u"<a>" + escaped + u"</a>", u"a'" + run.substr(0, at) + u"<" + run.substr(at) + u"'"},
            // The text after the comment's end is the element's first text.
            {u"<a><!--" + comment + u"--></a>",
             u"a'" + run.substr(at) + u"-->'(#COMMENT" + (at ? u"'" + run.substr(0, at) + u"'" : u"") + u")"},
            {std::u16string(length, u' ') + u"<" + run.substr(0, at) + u"b/>", run.substr(0, at) + u"b"},
            // Element, attribute and close tag names of every length, ended by each of their marks.
            {u"<" + run + u"b\r\n" + run.substr(0, at) + u"c='1'\t" + run + u"d=2></" + run + u"b>",
             run + u"b[" + run.substr(0, at) + u"c=1;" + run + u"d=2]"},
            {u"<" + run + u"b\t/>", run + u"b"},
            {u"<r><" + run + u"b>t</" + run + u"b ></r>", u"r'>'(" + run + u"b't')"},
        };
        for (const Case& c : cases) {
          // The text stands `shift` units into the buffer and ends with its zero.
          buffer.replace(shift, c.input.size() + 1, c.input + u'\0');
          const char16_t* text = buffer.c_str() + shift;
          _tagXMLParseContext context = MakeDefaultXMLParseContext();
          _tagXMLNode root;
          const char16_t* end = root.ParseElement(text, &context);
          ASSERT_EQ(end, text + c.input.size()) << Narrow(c.input) << " at shift " << shift;
          EXPECT_EQ(Dump(root), c.tree) << Narrow(c.input) << " at shift " << shift;
        }
      }
    }
  }
}
