// The writer: markup and text content of a tree, each gathered into one output string.
#include "XmlWriter.h"

_tagXMLWriteOptions DefaultXMLWriteOptions = {true, true, '"', &DefaultXMLEntityTable, 0};

namespace {

void AppendValue(std::u16string_view text, const _tagXMLWriteOptions& options, std::u16string& out) {
  if (options.UseEntities && options.EntityTable) {
    options.EntityTable->AppendEncoded(text.data(), text.data() + text.size(), out);
  } else {
    out += text;
  }
}

// A value in markup: encoded, then every backslash written twice, since a reader with the backslash
// as escape character (DefaultXMLParseContext) drops a single one and keeps the unit after it.
void AppendMarkupValue(std::u16string_view text, const _tagXMLWriteOptions& options, std::u16string& out) {
  const size_t start = out.size();
  AppendValue(text, options, out);
  const size_t first = out.find(u'\\', start);
  if (first == std::u16string::npos) return;
  std::u16string escaped(out, first);
  out.resize(first);
  for (char16_t unit : escaped) {
    if (unit == u'\\') out += u'\\';
    out += unit;
  }
}

void AppendLineStart(int32_t depth, std::u16string& out) {
  out += u"\r\n";
  if (depth > 0) out.append(static_cast<size_t>(depth), u'\t');
}

void AppendAttribute(const _tagXMLAttribute& attribute, const _tagXMLWriteOptions& options,
                     std::u16string& out) {
  // The quote is a one-byte character; it is widened as a Latin-1 unit.
  const char16_t quote = static_cast<unsigned char>(options.QuoteChar);
  out += attribute.Name;
  out += u'=';
  out += quote;
  AppendMarkupValue(attribute.Value, options, out);
  out += quote;
  out += u' ';
}

void AppendAttributes(const _tagXMLNode& node, const _tagXMLWriteOptions& options, std::u16string& out) {
  if (node.Attributes.empty()) return;
  out += u' ';
  for (const _tagXMLAttribute* attribute : node.Attributes) {
    if (attribute) AppendAttribute(*attribute, options, out);
  }
}

// Keeps TabDepth as the write found it, also when an allocation fails midway.
struct DepthGuard {
  _tagXMLWriteOptions& options;
  int32_t saved;
  ~DepthGuard() { options.TabDepth = saved; }
};

void AppendMarkup(const _tagXMLNode& node, _tagXMLWriteOptions& options, std::u16string& out) {
  if (options.NewLine) AppendLineStart(options.TabDepth, out);
  switch (node.Type) {
    case XML_NODE_DOCUMENT:
      for (const _tagXMLNode* child : node.Children) {
        if (child) AppendMarkup(*child, options, out);
      }
      return;
    case XML_NODE_PI:
      out += u"<?";
      out += node.Name;
      AppendAttributes(node, options, out);
      out += u"?>";
      return;
    case XML_NODE_COMMENT:
      out += u"<!--";
      out += node.Value;
      out += u"-->";
      return;
    case XML_NODE_CDATA:
      out += u"<![CDATA[";
      out += node.Value;
      out += u"]]>";
      return;
    case XML_NODE_ELEMENT:
      break;
    default:
      return;
  }
  out += u'<';
  out += node.Name;
  AppendAttributes(node, options, out);
  if (node.Children.empty() && node.Value.empty()) {
    out += u"/>";
    return;
  }
  out += u'>';
  const bool indented = options.NewLine && !node.Children.empty();
  DepthGuard guard{options, options.TabDepth};
  if (indented) ++options.TabDepth;
  for (const _tagXMLNode* child : node.Children) {
    if (child) AppendMarkup(*child, options, out);
  }
  if (!node.Value.empty()) {
    if (indented) AppendLineStart(options.TabDepth, out);
    AppendMarkupValue(node.Value, options, out);
  }
  if (indented) AppendLineStart(options.TabDepth - 1, out);
  out += u"</";
  out += node.Name;
  out += u'>';
}

void AppendText(const _tagXMLNode& node, const _tagXMLWriteOptions& options, std::u16string& out) {
  switch (node.Type) {
    case XML_NODE_DOCUMENT:
      for (const _tagXMLNode* child : node.Children) {
        if (child) AppendText(*child, options, out);
      }
      return;
    case XML_NODE_CDATA:
      out += node.Value;
      return;
    case XML_NODE_ELEMENT:
      if (node.Children.empty() && node.Value.empty()) return;
      // The children's text is gathered with the default options, whatever the caller gave.
      for (const _tagXMLNode* child : node.Children) {
        if (child) AppendText(*child, DefaultXMLWriteOptions, out);
      }
      AppendValue(node.Value, options, out);
      return;
    default:  // processing instructions and comments carry no text
      return;
  }
}

}  // namespace

std::u16string _tagXMLAttribute::WriteAttribute(const _tagXMLWriteOptions& options) const {
  std::u16string out;
  AppendAttribute(*this, options, out);
  return out;
}

std::u16string _tagXMLNode::WriteMarkup(_tagXMLWriteOptions& options) const {
  std::u16string out;
  AppendMarkup(*this, options, out);
  return out;
}

std::u16string _tagXMLNode::CollectText(const _tagXMLWriteOptions& options) const {
  std::u16string out;
  AppendText(*this, options, out);
  return out;
}

std::u16string _tagXMLNode::ChildText(const char16_t* name, const _tagXMLWriteOptions& options) const {
  const _tagXMLNode* child = FindChild(name);
  return child ? child->CollectText(options) : std::u16string();
}
