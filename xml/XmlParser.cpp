// The element parser: one forward pass, one level of recursion per element.
#include "XmlParser.h"

#include <memory>

#include "XmlInternal.h"

_tagXMLParseContext MakeDefaultXMLParseContext() {
  _tagXMLParseContext context{};
  context.Trim = false;
  context.Decode = true;
  context.EntityTable = &DefaultXMLEntityTable;
  context.EscapeChar = u'\\';
  context.ForceClose = false;
  context.ErrorFlag = false;
  context.ErrorPosition = nullptr;
  context.ErrorCode = XML_ERR_NONE;
  return context;
}

_tagXMLParseContext DefaultXMLParseContext = MakeDefaultXMLParseContext();

namespace {

// The end of text runs and quoted values is searched with the backslash as escape, whatever the
// settings' EscapeChar; the settings decide only what is removed when the text is stored.
constexpr char16_t kRunEscape = u'\\';

void RecordError(_tagXMLParseContext& context, int32_t code, const char16_t* position,
                 std::u16string message) {
  if (context.ErrorFlag) return;
  context.ErrorFlag = true;
  context.ErrorPosition = position;
  context.ErrorCode = code;
  context.ErrorMessage.swap(message);
}

// Stores [first, last) into `target`, copied once; a text longer than the target's room gets a
// buffer of exactly its size.
inline void StoreRange(XMLString& target, const char16_t* first, const char16_t* last) {
  target.assign(first, static_cast<size_t>(last - first));
}

std::u16string Range(const char16_t* first, const char16_t* last) {
  return std::u16string(first, static_cast<size_t>(last - first));
}

// Stores a text run or attribute value into `target` under the settings.
void StoreText(const char16_t* first, const char16_t* last, XMLString& target,
               const _tagXMLParseContext& context) {
  // Most runs hold neither an escape nor a reference: one scan, then one copy.
  const bool decode = context.Decode && context.EntityTable;
  const char16_t refStart = decode ? context.EntityTable->SharedRefStart() : 0;
  if (!context.Trim && first < last && (!decode || refStart)) {
    const char16_t escape = context.EscapeChar;
    const char16_t* p = first;
    while (p < last && *p && *p != refStart && (escape == 0 || *p != escape)) ++p;
    if (p == last) {
      StoreRange(target, first, last);
      return;
    }
  }
  AssignTextRange(first, last, target, context.Trim, context.EscapeChar);
  if (context.Decode && context.EntityTable) context.EntityTable->DecodeInPlace(target);
}

// Classes of the units below 256 for the scans of text runs and quoted values.
enum : uint8_t {
  kUnitEnd = 1,         // the terminating zero
  kUnitOpen = 2,        // "<": ends a text run
  kUnitQuote = 4,       // '"': ends a value quoted with it
  kUnitApostrophe = 8,  // "'": ends a value quoted with it
  kUnitRunEscape = 16,  // the run escape: passes over itself and the unit after it
  kUnitEscape = 32,     // the settings' escape, which storing removes
  kUnitRef = 64,        // the start of every reference, which storing decodes
  kUnitStored = kUnitEscape | kUnitRef,
};

// Finds the end of a run and tells in the same pass whether the run can be stored as it stands,
// so the common run is read once before its copy. Used only where every unit that storing looks at
// is below 256 and nothing is trimmed; otherwise the general path runs.
struct TextScanner {
  bool Enabled = false;
  char16_t RefStart = 0;  // the unit every reference starts with, or 0
  char16_t Escape = 0;    // the settings' escape, or 0
  bool OneEscape = false;  // the settings' escape is none or the run escape
  uint8_t UnitClass[256] = {};

  explicit TextScanner(const _tagXMLParseContext& context) {
    const bool decode = context.Decode && context.EntityTable;
    const char16_t refStart = decode ? context.EntityTable->SharedRefStart() : 0;
    const char16_t escape = context.EscapeChar;
    Enabled = !context.Trim && (!decode || refStart) && refStart < 256 && escape < 256;
    if (!Enabled) return;
    RefStart = refStart;
    Escape = escape;
    OneEscape = escape == 0 || escape == kRunEscape;
    UnitClass[0] = kUnitEnd;
    UnitClass[u'<'] |= kUnitOpen;
    UnitClass[u'"'] |= kUnitQuote;
    UnitClass[u'\''] |= kUnitApostrophe;
    UnitClass[kRunEscape] |= kUnitRunEscape;
    if (refStart) UnitClass[refStart] |= kUnitRef;
    if (escape) UnitClass[escape] |= kUnitEscape;
  }

  // The position FindCharEscaped(p, stop unit, kRunEscape) gives; `seen` collects the kUnitStored
  // classes of the units of the run before it. Only the stop unit, the escapes, the reference start
  // and the zero have a part here: the units between them are skipped without being classed.
  const char16_t* Scan(const char16_t* p, uint8_t stop, uint8_t& seen) const {
    seen = 0;
    const char16_t stopUnit = stop == kUnitOpen ? u'<' : stop == kUnitQuote ? u'"' : u'\'';
    for (;;) {
      // The settings' escape is mostly the run escape itself (or none): one unit less to look for.
      p = OneEscape ? FindUnitOf(p, stopUnit, kRunEscape, RefStart)
                    : FindUnitOf(p, stopUnit, kRunEscape, RefStart, Escape);
      char16_t c = *p;
      const uint8_t k = UnitClass[c];
      if (k & (stop | kUnitEnd)) return p;
      seen |= k & kUnitStored;
      if (k & kUnitRunEscape) {
        c = *++p;
        if (c == 0) return p;
        if (c < 256) seen |= UnitClass[c] & kUnitStored;
      }
      ++p;
    }
  }
};

// StoreText for a run found by TextScanner::Scan, which has told what the run holds: escapes are
// removed only when it holds one, and it is decoded where it stands only when it holds the start
// of a reference (nothing is trimmed where the scanner runs).
__attribute__((always_inline)) inline void StoreScanned(const char16_t* first, const char16_t* last, uint8_t seen,
                                                        XMLString& target, const _tagXMLParseContext& context) {
  if (first == last) {
    StoreText(first, last, target, context);
    return;
  }
  if (seen & kUnitEscape) {
    AssignTextRange(first, last, target, false, context.EscapeChar);
    if (seen & kUnitRef) context.EntityTable->DecodeInPlace(target);
  } else if (seen & kUnitRef) {
    // Decoded as it is copied.
    const size_t units = static_cast<size_t>(last - first);
    target.resize(context.EntityTable->DecodeRange(first, last, target.Overwrite(units)));
  } else {
    StoreRange(target, first, last);
  }
}

// True when every unit of [first, last) passes the wide space test.
inline bool IsBlankRange(const char16_t* first, const char16_t* last) {
  for (; first < last; ++first) {
    const char16_t c = *first;
    if (IsNarrowSpace(c)) continue;
    // Below 0x80 the wide and the narrow space tests agree.
    if (c < 0x80 || !IsWideSpace(c)) return false;
  }
  return true;
}

// First unit from `p` on that ends an element name (blank, "/", ">", tab, CR, LF), or the end.
inline const char16_t* ElementNameEnd(const char16_t* p) {
  return FindUnitOf(p, u' ', u'/', u'>', u'\t', u'\r', u'\n');
}

// SkipSpaces for a position that is never null, kept inline: the parser skips spaces at every
// attribute and close tag, mostly over none or one.
inline const char16_t* SkipNarrowSpaces(const char16_t* p) {
  while (IsNarrowSpace(*p)) ++p;
  return p;
}

// First unit from `p` on that is `a` or `b`, or the end.
inline const char16_t* FindEither(const char16_t* p, char16_t a, char16_t b) { return FindUnitOf(p, a, b); }

// First "<" from `p` on (no escape), or the end.
inline const char16_t* FindOpen(const char16_t* p) { return FindUnitOf(p, u'<'); }

// The three section prefixes start with "<?" or "<!", which folding leaves alone: a cheap first test.
inline bool StartsWithNoCase(const char16_t* p, const char16_t* prefix, int32_t count) {
  return p[0] == prefix[0] && p[1] == prefix[1] && CompareNoCaseEscaped(p, prefix, count, 0) == 0;
}

// A context for the section calls made without one: no escape, nothing stored is transformed, and
// errors land in this scratch record.
_tagXMLParseContext PlainContext() {
  _tagXMLParseContext context{};
  return context;
}

// Shared body of ParseAttributes (piEnd null) and ParsePIAttributes.
const char16_t* ParseAttributeList(_tagXMLNode& node, const char16_t* position, const char16_t* piEnd,
                                   _tagXMLParseContext& context, const TextScanner* scanner = nullptr) {
  if (!position) return nullptr;
  const char16_t* p = position;
  for (;;) {
    if (*p == 0) return nullptr;
    p = SkipNarrowSpaces(p);
    if (piEnd) {
      if (p >= piEnd) return p;
    } else if (*p == u'>' || *p == u'/') {
      return p;
    }
    const char16_t* const p0 = p;  // the name's first unit
    const char16_t* nameEnd = FindEither(p, u' ', u'=');
    if (*nameEnd == 0) {
      RecordError(context, XML_ERR_BAD_ATTRIBUTE, p,
                  u"<" + std::u16string(node.Name) + u"> attribute has error ");
      return nullptr;
    }
    // The value is found before the attribute is made, so that one record has room for both texts.
    const char16_t* value = nullptr;
    const char16_t* valueEnd = nullptr;
    uint8_t seen = 0;
    bool quoted = false;
    p = SkipNarrowSpaces(nameEnd);
    if (*p == u'=') {
      p = SkipNarrowSpaces(p + 1);
      quoted = *p == u'"' || *p == u'\'';
      value = quoted ? p + 1 : p;
      if (!quoted) {
        valueEnd = FindAnyOfEscaped(p, u" >", kRunEscape);
      } else if (scanner) {
        valueEnd = scanner->Scan(value, *p == u'"' ? kUnitQuote : kUnitApostrophe, seen);
      } else {
        valueEnd = FindCharEscaped(value, *p, kRunEscape);
      }
    }
    const size_t valueUnits = value ? static_cast<size_t>(valueEnd - value) : 0;
    std::unique_ptr<_tagXMLAttribute> made(CreateAttributeWithRoom(static_cast<size_t>(nameEnd - p0), valueUnits));
    node.Attributes.push_back(made.get());
    _tagXMLAttribute* attribute = made.release();
    attribute->Owner = &node;
    StoreRange(attribute->Name, p0, nameEnd);
    // Without "=" the attribute keeps an empty value and the next one starts here.
    if (!value) continue;
    if (quoted && scanner) {
      StoreScanned(value, valueEnd, seen, attribute->Value, context);
    } else {
      StoreText(value, valueEnd, attribute->Value, context);
    }
    if (!quoted) {
      p = valueEnd;
    } else {
      if (*valueEnd == 0) return nullptr;
      p = valueEnd + 1;
    }
  }
}

// Consumes a comment or CDATA section at `position` for node N and records it under N's parent
// (or N's document); returns the position after its end marker, or null when it has none.
const char16_t* ParseSection(_tagXMLNode& node, const char16_t* position, _tagXMLParseContext* context,
                             const char16_t* endMarker, int32_t prefixLength, int32_t type,
                             const char16_t* name) {
  char16_t escape = context ? context->EscapeChar : 0;
  const char16_t* after = nullptr;
  const char16_t* end = FindMatchNoCaseEscaped(position, endMarker, 3, escape, &after);
  if (!end || *end == 0) return nullptr;
  _tagXMLNode* holder = node.Parent ? node.Parent : node.Document;
  if (!holder) return after;
  std::unique_ptr<_tagXMLNode> section(new _tagXMLNode);
  section->Parent = holder;
  section->Document = node.Document;
  section->Type = type;
  section->Name = name;
  // The end marker may overlap the opening ("<!-->"): the body is then empty.
  const char16_t* body = position + prefixLength;
  if (end > body) StoreRange(section->Value, body, end);
  holder->Children.push_back(section.get());
  section.release();
  return after;
}

// One call of ParseElement: its settings, their scanner and one spare node. A fresh child that
// gets no name (a close tag, a comment or CDATA section, an element with an empty name) is emptied
// and kept as the spare for the next fresh child at any level, instead of being freed and made again.
struct ParseRun {
  _tagXMLParseContext& context;
  TextScanner scanner;
  std::unique_ptr<_tagXMLNode> spare;

  explicit ParseRun(_tagXMLParseContext& settings) : context(settings), scanner(settings) {}

  const TextScanner* Scanner() const { return scanner.Enabled ? &scanner : nullptr; }

  // A child for the content at `p`. When that is the start tag of an element, `nameEnd` is set to
  // the end of its name (for ParseElementAt), and a new child has room for the name.
  std::unique_ptr<_tagXMLNode> FreshChild(_tagXMLNode& parent, const char16_t* p, const char16_t*& nameEnd) {
    std::unique_ptr<_tagXMLNode> child;
    nameEnd = nullptr;
    if (p[0] == u'<' && p[1] != u'?' && p[1] != u'!' && p[1] != 0) nameEnd = ElementNameEnd(p + 1);
    if (spare) {
      child = std::move(spare);
    } else if (nameEnd) {
      child.reset(CreateNodeWithRoom(*nameEnd ? static_cast<size_t>(nameEnd - (p + 1)) : 0));
    } else {
      child.reset(new _tagXMLNode);
    }
    child->Parent = &parent;
    child->Document = parent.Document;
    child->Type = parent.Type;
    return child;
  }

  void Return(std::unique_ptr<_tagXMLNode> child) {
    child->Clear();
    child->Value.clear();
    if (!spare) spare = std::move(child);
  }
};

// An element's text while its content is parsed. Each run between children replaces the text
// while the text is blank; a blank run that is stored as it stands is only remembered until the
// next run or the end of the content, so indentation between children is copied once at most.
struct ElementText {
  _tagXMLNode& node;
  const char16_t* pendingFirst = nullptr;  // the remembered run, or null
  const char16_t* pendingLast = nullptr;
  bool blank = true;  // the text, the remembered run included, is blank

  explicit ElementText(_tagXMLNode& element) : node(element), blank(IsBlankText(element.Value)) {}

  void Flush() {
    if (!pendingFirst) return;
    StoreRange(node.Value, pendingFirst, pendingLast);
    pendingFirst = nullptr;
  }

  // Stores the run from `first` to the next "<"; returns the run's end.
  const char16_t* StoreRun(const char16_t* first, ParseRun& run) {
    const TextScanner* scanner = run.Scanner();
    const char16_t* last;
    if (scanner) {
      // Most runs between children are indentation: narrow spaces up to the next "<", taken here
      // without the scan. Otherwise the scan goes on after the spaces, which it would pass over.
      const char16_t* text = SkipNarrowSpaces(first);
      if (*text == u'<' && text > first) {
        pendingFirst = first;
        pendingLast = text;
        blank = true;
        return text;
      }
      uint8_t seen;
      last = scanner->Scan(text, kUnitOpen, seen);
      if (seen && first < last) {
        // A run with a reference or an escape replaces the text (and any remembered run).
        pendingFirst = nullptr;
        StoreScanned(first, last, seen, node.Value, run.context);
        blank = IsBlankText(node.Value);
        return last;
      }
      if (first < last) {
        if (IsBlankRange(text, last)) {
          pendingFirst = first;
          pendingLast = last;
          blank = true;
        } else {
          pendingFirst = nullptr;
          StoreRange(node.Value, first, last);
          blank = false;
        }
        return last;
      }
    } else {
      last = FindCharEscaped(first, u'<', kRunEscape);
    }
    Flush();
    StoreText(first, last, node.Value, run.context);
    blank = IsBlankText(node.Value);
    return last;
  }
};

const char16_t* ParseElementAt(_tagXMLNode& node, const char16_t* text, ParseRun& run, int32_t depth,
                               const char16_t* knownNameEnd = nullptr);

// The content loop of an element whose start tag ended; `p` is where the content goes on.
const char16_t* ParseContentLoop(_tagXMLNode& node, ElementText& text, const char16_t* p, ParseRun& run,
                                 int32_t depth) {
  _tagXMLParseContext& context = run.context;
  for (;;) {
    // An element that the text leaves open is accepted with what was parsed so far.
    if (*p == 0) return p;
    const char16_t* r = p;
    // At a close tag a child would find nothing to parse: it is not made.
    if (p[0] != u'<' || p[1] != u'/') {
      const char16_t* nameEnd;
      std::unique_ptr<_tagXMLNode> child = run.FreshChild(node, p, nameEnd);
      r = ParseElementAt(*child, p, run, depth + 1, nameEnd);
      if (!child->Name.empty()) {
        node.Children.push_back(child.get());
        child.release();
      } else {
        run.Return(std::move(child));
      }
      if (!r) return nullptr;
    }
    if (r[0] == u'<' && r[1] == u'/') {
      const char16_t* closeName = SkipNarrowSpaces(r + 2);
      const char16_t* closeEnd = FindEither(closeName, u' ', u'>');
      if (*closeEnd == 0) {
        RecordError(context, XML_ERR_NOT_CLOSED, closeName,
                    u"it must be closed with </" + std::u16string(node.Name) + u">");
        return nullptr;
      }
      size_t length = static_cast<size_t>(closeEnd - closeName);
      if (node.Name.size() == length &&
          std::char_traits<char16_t>::compare(node.Name.data(), closeName, length) == 0) {
        return closeEnd + 1;
      }
      if (context.ForceClose) {
        p = closeEnd + 1;
        continue;
      }
      RecordError(context, XML_ERR_MISMATCHED_CLOSE, closeEnd + 1,
                  u"'<" + std::u16string(node.Name) + u"> ... </" + Range(closeName, closeEnd) +
                      u">' is not wel-formed.");
      return nullptr;
    }
    if (*r != u'<' && text.blank) {
      p = text.StoreRun(r, run);
    } else {
      p = r;
    }
  }
}

// The content of an element whose start tag ends at the ">" at `p`: the run after the tag is
// stored while the text is blank, then the content loop runs; the text is complete on every way out.
const char16_t* ParseContent(_tagXMLNode& node, const char16_t* p, ParseRun& run, int32_t depth) {
  ElementText text(node);
  try {
    if (text.blank) p = text.StoreRun(p + 1, run);
    const char16_t* end = ParseContentLoop(node, text, p, run, depth);
    text.Flush();
    return end;
  } catch (...) {
    text.Flush();
    throw;
  }
}

// `knownNameEnd`, when set, is the end of the name of an element whose "<" is at `text`.
const char16_t* ParseElementAt(_tagXMLNode& node, const char16_t* text, ParseRun& run, int32_t depth,
                               const char16_t* knownNameEnd) {
  _tagXMLParseContext& context = run.context;
  // A fresh or spare node has nothing to clear.
  if (!node.Children.empty() || !node.Attributes.empty()) node.Clear();
  const char16_t* open = knownNameEnd ? text : FindOpen(text);
  if (*open == 0) return nullptr;
  // "</": the caller is looking at its own close tag.
  if (open[1] == u'/') return open;
  const char16_t* p = open;
  // Only "<?" and "<!" can start a section: any other "<" is the start of an element.
  if (open[1] == u'?' || open[1] == u'!') {
    bool stopped = false;
    p = ParseMarkupRun(&node, stopped, open, &context);
    if (!p) return nullptr;
    if (stopped) return p;
    if (*p == 0) return nullptr;
    // Inside an element a processing instruction may be followed by the close tag or by text: hand
    // that back to the element's content loop instead of reading it as the start of an element.
    if (node.Parent && node.Parent->Type != XML_NODE_DOCUMENT && (*p != u'<' || p[1] == u'/')) return p;
  }
  // Too deep: fail like the failures that record nothing, before the recursion can exhaust the stack.
  if (depth > XML_MAX_DEPTH) return nullptr;

  // The unit at p is taken as the element's "<".
  const char16_t* nameStart = p + 1;
  const char16_t* nameEnd = knownNameEnd && p == text ? knownNameEnd : ElementNameEnd(nameStart);
  if (*nameEnd != 0 && nameEnd > nameStart) StoreRange(node.Name, nameStart, nameEnd);

  p = ParseAttributeList(node, nameEnd, nullptr, context, run.Scanner());
  if (!p) return nullptr;
  if (*p == u'/') {
    if (p[1] == u'>') return p + 2;
    RecordError(context, XML_ERR_TAG_NOT_CLOSED, p + 1, u"Element must be closed.");
    return nullptr;
  }
  // The start tag ends at ">".
  return ParseContent(node, p, run, depth);
}

}  // namespace

const char16_t* _tagXMLNode::ParseElement(const char16_t* text, _tagXMLParseContext* context) {
  if (!text || !context) return nullptr;
  ParseRun run(*context);
  return ParseElementAt(*this, text, run, 1);
}

const char16_t* _tagXMLNode::ParseAttributes(const char16_t* position, _tagXMLParseContext* context) {
  if (!context) return nullptr;
  return ParseAttributeList(*this, position, nullptr, *context);
}

const char16_t* _tagXMLNode::ParsePIAttributes(const char16_t* position, const char16_t* end,
                                               _tagXMLParseContext* context) {
  if (!context || !end) return nullptr;
  return ParseAttributeList(*this, position, end, *context);
}

const char16_t* _tagXMLNode::ParseComment(const char16_t* position, _tagXMLParseContext* context) {
  if (!position) return nullptr;
  return ParseSection(*this, position, context, u"-->", 4, XML_NODE_COMMENT, u"#COMMENT");
}

const char16_t* _tagXMLNode::ParseCData(const char16_t* position, _tagXMLParseContext* context) {
  if (!position) return nullptr;
  return ParseSection(*this, position, context, u"]]>", 9, XML_NODE_CDATA, u"#CDATA");
}

const char16_t* _tagXMLNode::ParsePI(const char16_t* position, _tagXMLParseContext* context) {
  if (!position) return nullptr;
  char16_t escape = context ? context->EscapeChar : 0;
  const char16_t* after = nullptr;
  const char16_t* end = FindMatchNoCaseEscaped(position, u"?>", 2, escape, &after);
  if (*end == 0) return nullptr;
  if (!Document) return after;
  std::unique_ptr<_tagXMLNode> pi(new _tagXMLNode);
  pi->Parent = Document;
  pi->Document = Document;
  pi->Type = XML_NODE_PI;
  const char16_t* nameStart = position + 2;
  const char16_t* nameEnd = nameStart;
  while (*nameEnd && *nameEnd != u' ' && *nameEnd != u'?' && *nameEnd != u'>') ++nameEnd;
  StoreRange(pi->Name, nameStart, nameEnd);
  // An attribute error is recorded (when first) but does not fail the parse.
  _tagXMLParseContext scratch = PlainContext();
  ParseAttributeList(*pi, nameEnd, end, context ? *context : scratch);
  Document->Children.push_back(pi.get());
  pi.release();
  return after;
}

const char16_t* ParseMarkupRun(_tagXMLNode* node, bool& stopped, const char16_t* position,
                               _tagXMLParseContext* context) {
  stopped = false;
  if (!position || !node) return nullptr;
  const bool topLevel = !node->Parent || node->Parent->Type == XML_NODE_DOCUMENT;
  const char16_t* p = position;
  bool consumed = true;
  while (consumed) {
    consumed = false;
    p = SkipSpaces(p);
    if (StartsWithNoCase(p, u"<?", 2)) {
      p = node->ParsePI(p, context);
      if (!p) return nullptr;
      consumed = true;
    }
    p = SkipSpaces(p);
    if (StartsWithNoCase(p, u"<!--", 4)) {
      p = node->ParseComment(p, context);
      if (!p) return nullptr;
      if (!topLevel) {
        stopped = true;
        return p;
      }
      consumed = true;
    }
    p = SkipSpaces(p);
    if (StartsWithNoCase(p, u"<![CDATA[", 9)) {
      p = node->ParseCData(p, context);
      if (!p) return nullptr;
      if (!topLevel) {
        stopped = true;
        return p;
      }
      consumed = true;
    }
  }
  return p;
}

XMLDocumentNode::XMLDocumentNode() : Context(MakeDefaultXMLParseContext()) {
  Type = XML_NODE_DOCUMENT;
  Document = this;
}

const char16_t* XMLDocumentNode::LoadDocument(const char16_t* text, _tagXMLParseContext* context) {
  _tagXMLParseContext* settings = context ? context : &Context;
  std::unique_ptr<_tagXMLNode> element(new _tagXMLNode);
  element->Parent = this;
  element->Type = XML_NODE_ELEMENT;
  element->Document = this;
  const char16_t* end = element->ParseElement(text, settings);
  if (!end) return nullptr;
  _tagXMLNode* root = element.get();
  Children.push_back(root);
  element.release();
  bool stopped = false;
  const char16_t* after = ParseMarkupRun(root, stopped, end, settings);
  return after ? after : end;
}
