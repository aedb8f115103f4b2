// Parses arbitrary input into a node and, for what parses, writes it back, reads the written markup
// again (it must give the same tree), and checks the text and name queries against plain walks of
// the tree. The text is held in an array of exactly its length plus the zero, so a scan past the
// zero lands in the sanitizer's red zone.
//
// Input: the first byte picks the settings (bit 0 trim, bit 1 no decoding, bit 2 no escape,
// bit 3 force close, bit 4 parse as a document, bit 5 no line breaks when writing, bit 6 the rest
// is UTF-16LE instead of one unit per byte).
//
// Built with the record pool (xml_pool_fuzz), it also checks that every record of an input is freed.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <memory>
#include <vector>

#include "XmlParser.h"
#include "XmlWriter.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// Plain walks of the tree, written from the rules of the queries, that the queries must agree with.
std::u16string PlainText(const _tagXMLNode& node, const _tagXMLWriteOptions& options) {
  std::u16string text;
  switch (node.Type) {
    case XML_NODE_PI:
    case XML_NODE_COMMENT:
      return text;
    case XML_NODE_CDATA:
      return node.Value;
    case XML_NODE_DOCUMENT:
      for (const _tagXMLNode* child : node.Children) text += PlainText(*child, options);
      return text;
    default:  // an element: its children's text with the default options, then its own
      for (const _tagXMLNode* child : node.Children) text += PlainText(*child, DefaultXMLWriteOptions);
      if (options.UseEntities && options.EntityTable)
        text += options.EntityTable->EncodeEntities(node.Value.c_str());
      else
        text += node.Value;
      return text;
  }
}

const _tagXMLNode* PlainFindChild(const _tagXMLNode& node, const std::u16string& name) {
  for (const _tagXMLNode* child : node.Children)
    if (child->Name == name) return child;
  return nullptr;
}

// Depth-first, pre-order, the node itself not tested.
const _tagXMLNode* PlainFindDescendant(const _tagXMLNode& node, const std::u16string& name) {
  for (const _tagXMLNode* child : node.Children) {
    if (child->Name == name) return child;
    if (const _tagXMLNode* found = PlainFindDescendant(*child, name)) return found;
  }
  return nullptr;
}

// The first nodes of the tree in pre-order (the root first), at most `limit`.
void FirstNodes(const _tagXMLNode& node, std::vector<const _tagXMLNode*>& out, size_t limit) {
  if (out.size() >= limit) return;
  out.push_back(&node);
  for (const _tagXMLNode* child : node.Children) FirstNodes(*child, out, limit);
}

// CollectText, ChildText and FindDescendant on the first nodes of the tree, under several output
// settings, against the plain walks; the names asked for are those of the tree and two others.
void CheckQueries(const _tagXMLNode& root, const XMLEntityTable& otherTable) {
  std::vector<const _tagXMLNode*> nodes;
  FirstNodes(root, nodes, 32);
  std::vector<std::u16string> names = {u"a", u"no such name"};
  for (const _tagXMLNode* node : nodes)
    if (names.size() < 10) names.push_back(node->Name);

  _tagXMLWriteOptions settings[4] = {DefaultXMLWriteOptions, DefaultXMLWriteOptions, DefaultXMLWriteOptions,
                                     DefaultXMLWriteOptions};
  settings[1].UseEntities = false;
  settings[2].EntityTable = nullptr;
  settings[3].EntityTable = &otherTable;
  for (const _tagXMLNode* node : nodes) {
    for (const _tagXMLWriteOptions& options : settings) {
      Check(node->CollectText(options) == PlainText(*node, options));
      Check(options.TabDepth == 0);
    }
    for (const std::u16string& name : names) {
      Check(node->FindDescendant(name.c_str()) == PlainFindDescendant(*node, name));
      const _tagXMLNode* child = PlainFindChild(*node, name);
      for (const _tagXMLWriteOptions& options : settings)
        Check(node->ChildText(name.c_str(), options) == (child ? PlainText(*child, options) : std::u16string()));
    }
  }
}


// Same shape, names, values and attributes, in the same order.
bool SameTree(const _tagXMLNode& a, const _tagXMLNode& b) {
  if (a.Type != b.Type || a.Name != b.Name || a.Value != b.Value || a.Children.size() != b.Children.size() ||
      a.Attributes.size() != b.Attributes.size())
    return false;
  for (size_t i = 0; i < a.Attributes.size(); ++i) {
    const _tagXMLAttribute& x = *a.Attributes[i];
    const _tagXMLAttribute& y = *b.Attributes[i];
    if (x.Name != y.Name || x.Value != y.Value) return false;
  }
  for (size_t i = 0; i < a.Children.size(); ++i) {
    if (!SameTree(*a.Children[i], *b.Children[i])) return false;
  }
  return true;
}

// Whether the writer can give the tree back at all: it writes names and comment or CDATA bodies as
// they stand, so names that hold markup or spaces, and bodies that hold the escape character, may
// read back as something else.
bool PlainName(const std::u16string& name) {
  if (name.empty()) return false;
  for (char16_t unit : name) {
    if (unit <= 0x20 || (unit < 0x80 && strchr("/<>=?!\"'&\\", static_cast<char>(unit)))) return false;
  }
  return true;
}

bool Writable(const _tagXMLNode& node) {
  switch (node.Type) {
    case XML_NODE_COMMENT:
    case XML_NODE_CDATA:
      if (node.Value.find(u'\\') != std::u16string::npos) return false;
      break;
    case XML_NODE_DOCUMENT:
      break;
    default:
      if (!PlainName(node.Name)) return false;
  }
  for (const _tagXMLAttribute* attribute : node.Attributes) {
    if (!PlainName(attribute->Name)) return false;
  }
  for (const _tagXMLNode* child : node.Children) {
    if (!Writable(*child)) return false;
  }
  return true;
}

// Written without line breaks (which would become text) and read again with the default settings,
// the tree is the one that was written.
void CheckRoundTrip(const _tagXMLNode& node, bool document) {
  _tagXMLWriteOptions options = DefaultXMLWriteOptions;
  options.NewLine = false;
  const std::u16string markup = node.WriteMarkup(options);
  _tagXMLParseContext context = MakeDefaultXMLParseContext();
  if (document) {
    XMLDocumentNode reread;
    Check(reread.LoadDocument(markup.c_str(), &context) != nullptr);
    Check(SameTree(node, reread));
  } else {
    _tagXMLNode reread;
    Check(reread.ParseElement(markup.c_str(), &context) != nullptr);
    Check(SameTree(node, reread));
  }
}

void Exercise(const _tagXMLNode& node, bool flat, const XMLEntityTable& otherTable) {
  _tagXMLWriteOptions options = DefaultXMLWriteOptions;
  options.NewLine = !flat;
  std::u16string markup = node.WriteMarkup(options);
  Check(options.TabDepth == 0);
  CheckQueries(node, otherTable);
  _tagXMLNode copy;
  copy.AssignTree(node);
  Check(copy.WriteMarkup(options) == markup);

  // The written markup is read again; it must not take the parser anywhere unsafe.
  std::unique_ptr<char16_t[]> again(new char16_t[markup.size() + 1]);
  memcpy(again.get(), markup.c_str(), sizeof(char16_t) * (markup.size() + 1));
  _tagXMLParseContext context = MakeDefaultXMLParseContext();
  _tagXMLNode reread;
  const char16_t* end = reread.ParseElement(again.get(), &context);
  Check(!end || (end >= again.get() && end <= again.get() + markup.size()));
}

// The default references plus one that starts with another unit (U+FFFE, which the input is
// checked not to hold): parses with it take the parser's general storing path, and must give the
// same tree as parses with the default table, which mostly take its one-scan path.
const _tagXMLEntity kMixedEntities[] = {
    {u'&', u"&amp;", 5}, {u'"', u"&quot;", 6}, {u'\'', u"&apos;", 6}, {u'<', u"&lt;", 4}, {u'>', u"&gt;", 4},
    {u'\uFFFF', u"\uFFFE;", 2},
};
const XMLEntityTable kMixedTable(kMixedEntities, 6);

std::u16string Flat(const _tagXMLNode& node) {
  _tagXMLWriteOptions options = DefaultXMLWriteOptions;
  options.NewLine = false;
  options.UseEntities = false;
  return node.WriteMarkup(options);
}

void CompareWithGeneralPath(const char16_t* text, const _tagXMLParseContext& settings, const _tagXMLNode& tree,
                            const char16_t* end) {
  for (const char16_t* p = text; *p; ++p) {
    if (*p == 0xFFFE) return;
  }
  _tagXMLParseContext context = settings;
  context.EntityTable = &kMixedTable;
  _tagXMLNode other;
  Check(other.ParseElement(text, &context) == end);
  Check(Flat(other) == Flat(tree));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
#if XML_RECORD_POOL
  static const size_t blocksBefore = [] {
    ReleaseXmlRecordThread();
    return XmlRecordBlocksInUse();
  }();
#endif
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  ++data;
  --size;
  size_t units = (flags & 0x40) ? size / 2 : size;
  std::unique_ptr<char16_t[]> text(new char16_t[units + 1]);
  for (size_t i = 0; i < units; ++i) {
    text[i] = (flags & 0x40) ? static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8)) : data[i];
  }
  text[units] = 0;
  const char16_t* first = text.get();
  const char16_t* last = first + units;

  _tagXMLParseContext context = MakeDefaultXMLParseContext();
  context.Trim = flags & 0x01;
  context.Decode = !(flags & 0x02);
  if (flags & 0x04) context.EscapeChar = 0;
  context.ForceClose = flags & 0x08;
  const bool flat = flags & 0x20;
  // Comments and CDATA bodies are written as they stand, so their ends are found again only under
  // the escape character they were found with: the default one.
  const bool roundTrip = context.EscapeChar == DefaultXMLParseContext.EscapeChar;

  if (flags & 0x10) {
    XMLDocumentNode document;
    const char16_t* end = document.LoadDocument(first, &context);
    Check(!end || (end >= first && end <= last));
    if (end) Exercise(document, flat, kMixedTable);
    if (end && roundTrip && Writable(document)) CheckRoundTrip(document, true);
  } else {
    _tagXMLParseContext settings = context;
    _tagXMLNode root;
    const char16_t* end = root.ParseElement(first, &context);
    Check(!end || (end >= first && end <= last));
    if (end) Exercise(root, flat, kMixedTable);
    if (end && roundTrip && Writable(root)) CheckRoundTrip(root, false);
    CompareWithGeneralPath(first, settings, root, end);
  }
  if (context.ErrorFlag) Check(context.ErrorPosition >= first && context.ErrorPosition <= last);

  // The character layer on the raw text: every search stays inside the text, and encoding then
  // decoding gives the text back.
  Check(FindTextNoCaseEscaped(first, u"-->", 3, u'\\') <= last);
  Check(FindAnyOfEscaped(first, u" >", u'\\') <= last);
  Check(FindCharEscaped(first, u'<', u'\\') <= last);
  Check(SkipSpaces(first) <= last);
  std::u16string encoded = DefaultXMLEntityTable.EncodeEntities(first);
  Check(DefaultXMLEntityTable.DecodeEntities(encoded.c_str()) == std::u16string(first));
  (void)DefaultXMLEntityTable.DecodeEntities(first);

#if XML_RECORD_POOL
  // Every record of the input is freed: once the thread's current block goes back, the blocks in
  // use are those of the records made before the first input (the defaults), and no more.
  ReleaseXmlRecordThread();
  Check(XmlRecordBlocksInUse() == blocksBefore);
#endif
  return 0;
}
