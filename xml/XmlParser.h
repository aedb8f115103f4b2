// The XML element parser: parse settings with the record of the first error, the process-wide
// default settings, the free markup-run step and the document node. The parse operations
// themselves are members of _tagXMLNode (XmlNode.h).
//
// The parser is a one-pass recursive scanner that does not validate; it tolerates much that is not
// well-formed XML. Element text and attribute values are stored with the settings' trimming, escape
// removal and entity decoding; names and comment, CDATA and PI bodies are stored as they stand.
#pragma once

#include <stdint.h>
#include <string>

#include "XmlEntity.h"
#include "XmlNode.h"
#include "XmlText.h"

// Error codes recorded into _tagXMLParseContext::ErrorCode.
enum : int32_t {
  XML_ERR_NONE = 0,
  XML_ERR_TAG_NOT_CLOSED = 1,     // "/" ending a start tag's attributes not followed by ">"
  XML_ERR_NOT_CLOSED = 2,         // close tag name followed by neither blank nor ">" in the rest
  XML_ERR_MISMATCHED_CLOSE = 3,   // close tag name differs from the open element's (ForceClose off)
  XML_ERR_BAD_ATTRIBUTE = 4,      // attribute name followed by neither blank nor "=" in the rest
};

// Deepest element nesting a parse accepts. Configurations nest fewer than ten levels; this bound
// keeps the parser's recursion within a small part of a 1 MiB thread stack. A deeper element fails
// the parse (null, nothing recorded).
constexpr int32_t XML_MAX_DEPTH = 1000;

// Settings of a parse and the record of its first error. The parser reads the first five fields,
// and writes the error fields only while ErrorFlag is clear; nothing but the owner clears them.
struct _tagXMLParseContext {
  bool Trim;                           // trim element text and attribute values (wide space test)
  bool Decode;                         // decode entity references (with EntityTable)
  const XMLEntityTable* EntityTable;   // not owned; decoding needs Decode and a table
  char16_t EscapeChar;                 // removed from text and values; 0 means none
  bool ForceClose;                     // pass over a close tag of another name instead of failing
  bool ErrorFlag;                      // an error has been recorded
  const char16_t* ErrorPosition;       // where the recorded error was found
  int32_t ErrorCode;                   // XML_ERR_*
  std::u16string ErrorMessage;         // the recorded error's message
};

// The process-wide settings (Trim off, Decode on, DefaultXMLEntityTable, escape "\", ForceClose
// off, no error). Every configuration parse uses it; its first error stays recorded.
extern _tagXMLParseContext DefaultXMLParseContext;

// The default settings with no error recorded (what DefaultXMLParseContext holds at load).
_tagXMLParseContext MakeDefaultXMLParseContext();

// Consumes processing instructions, comments and CDATA sections (with the narrow spaces after
// them) from `position` for the node `node` being parsed. At top level (no Parent, or a document
// Parent) all of them are consumed; inside an element the first comment or CDATA section ends the
// run and sets `stopped`. Returns the position reached, or null when a section has no end or
// `position` is null.
const char16_t* ParseMarkupRun(_tagXMLNode* node, bool& stopped, const char16_t* position,
                               _tagXMLParseContext* context);

// A document node with parse settings of its own (the defaults). Its Document is itself, so nodes
// linked below it belong to it and processing instructions are recorded.
struct XMLDocumentNode : _tagXMLNode {
  _tagXMLParseContext Context;

  XMLDocumentNode();

  // Parses a whole document into a new element child appended after any earlier children; the
  // markup around the element (comments, CDATA, PIs) becomes children around it. A null `context`
  // means Context. Returns like ParseElement; on failure nothing is appended but the markup that
  // came before the element.
  const char16_t* LoadDocument(const char16_t* text, _tagXMLParseContext* context);
};
