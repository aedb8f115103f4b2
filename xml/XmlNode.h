// The XML node tree: nodes, attributes, their ownership, editing and the name-based queries.
//
// A node owns its children and its attributes; Parent, Owner and Document are back references.
// Names compare exactly and case-sensitively, unit by unit. Pointer results are borrowed: a node
// or attribute pointer lives until that record is deleted; a text pointer (a Value) lives until
// that string is changed or destroyed.
//
// A null name given to a name query is a caller error: the query answers not-found when it has no
// entry to compare, and otherwise throws XMLNullNameError (result E_FAIL).
#pragma once

#include <stdint.h>
#include <exception>
#include <string>
#include <vector>

#include "XmlList.h"
#include "XmlPool.h"
#include "XmlString.h"

struct _tagXMLNode;
struct _tagXMLAttribute;
struct _tagXMLParseContext;
struct _tagXMLWriteOptions;

// Node types (_tagXMLNode::Type).
enum : int32_t {
  XML_NODE_ELEMENT = 0,   // element
  XML_NODE_PI = 1,        // processing instruction: Name is the target, Attributes its pseudo-attributes
  XML_NODE_COMMENT = 2,   // comment, Name "#COMMENT", Value the raw body
  XML_NODE_CDATA = 3,     // CDATA section, Name "#CDATA", Value the raw body
  XML_NODE_DOCUMENT = 4,  // document: its children are the top-level nodes of a whole document
};

// The owning lists of a node (XmlList.h).
typedef XMLPointerList<_tagXMLNode> XMLChildList;
typedef XMLPointerList<_tagXMLAttribute> XMLOwnedAttributeList;

// The lists that queries return (borrowed pointers). With the record pool their small buffers come
// from the same blocks as the records.
#if XML_RECORD_POOL
typedef std::vector<_tagXMLNode*, XMLRecordAllocator<_tagXMLNode*>> XMLNodeList;
typedef std::vector<_tagXMLAttribute*, XMLRecordAllocator<_tagXMLAttribute*>> XMLAttributeList;
#else
typedef std::vector<_tagXMLNode*> XMLNodeList;
typedef std::vector<_tagXMLAttribute*> XMLAttributeList;
#endif

// Thrown by a name query given a null name while it has an entry to compare.
class XMLNullNameError : public std::exception {
public:
  static constexpr int32_t Result = static_cast<int32_t>(0x80004005);  // E_FAIL
  const char* what() const noexcept override { return "null name in an XML name query"; }
};

struct _tagXMLAttribute {
  XMLString Name;
  XMLString Value;
  _tagXMLNode* Owner = nullptr;  // the node whose Attributes holds it; not owning

  // Records come from per-thread blocks (XmlPool.h) where there is the pool; each is still deleted
  // on its own. A record may be larger than the attribute: the parser gives a long name or value
  // its room right after the record (one allocation instead of three).
#if XML_RECORD_POOL
  static void* operator new(size_t size) { return AllocateXmlRecord(size); }
  static void operator delete(void* record) noexcept { FreeXmlRecord(record); }
#else
  static void* operator new(size_t size) { return ::operator new(size); }
  static void operator delete(void* record) noexcept { ::operator delete(record); }
#endif

  _tagXMLAttribute() = default;
  _tagXMLAttribute(const _tagXMLAttribute&) = delete;
  _tagXMLAttribute& operator=(const _tagXMLAttribute&) = delete;

  // The attribute as written inside a tag: Name="value" and one blank (see XmlWriter.h).
  std::u16string WriteAttribute(const _tagXMLWriteOptions& options) const;
};

struct _tagXMLNode {
  XMLString Name;               // element name, PI target, "#COMMENT" or "#CDATA"
  XMLString Value;              // element text; comment or CDATA body; empty otherwise
  _tagXMLNode* Parent = nullptr;  // not owning; null for a root
  XMLChildList Children;               // owning, in document order
  XMLOwnedAttributeList Attributes;    // owning, in document order
  int32_t Type = XML_NODE_ELEMENT;
  _tagXMLNode* Document = nullptr;  // not owning; the document node of the tree, or null

  // ---- construction and destruction
  // Records come from per-thread blocks (XmlPool.h) where there is the pool; each is still deleted
  // on its own. A record may be larger than the node: the parser gives a long element name its
  // room right after the record.
#if XML_RECORD_POOL
  static void* operator new(size_t size) { return AllocateXmlRecord(size); }
  static void operator delete(void* record) noexcept { FreeXmlRecord(record); }
#else
  static void* operator new(size_t size) { return ::operator new(size); }
  static void operator delete(void* record) noexcept { ::operator delete(record); }
#endif

  _tagXMLNode() = default;
  // Clear, then the lists and strings are released. Children are deleted through this destructor.
  virtual ~_tagXMLNode();
  _tagXMLNode(const _tagXMLNode&) = delete;
  _tagXMLNode& operator=(const _tagXMLNode&) = delete;

  // ---- editing
  // Sets node's Parent to this and its Document to this node's Document, appends it, takes
  // ownership. Returns `node` (null is not linked and returns null).
  _tagXMLNode* LinkChild(_tagXMLNode* node);
  // CreateNode + LinkChild; returns the new child.
  _tagXMLNode* AddChild(const char16_t* name, const char16_t* value);
  // A new child holding a deep copy of `source` (AssignTree), then LinkChild; returns it.
  _tagXMLNode* AddChildCopy(const _tagXMLNode& source);
  // Sets Owner to this, appends, takes ownership. Returns `attribute` (null: nothing, null).
  _tagXMLAttribute* LinkAttribute(_tagXMLAttribute* attribute);
  // CreateAttribute + LinkAttribute; an existing attribute of that name stays (found first).
  _tagXMLAttribute* AddAttribute(const char16_t* name, const char16_t* value);
  // Takes `node` out of Children without deleting it (caller owns it; Parent and Document stay);
  // returns it, or null when it is not a child (compared by identity).
  _tagXMLNode* UnlinkChild(_tagXMLNode* node);
  // Takes `attribute` out of Attributes (caller owns it; Owner stays); returns it, or null.
  _tagXMLAttribute* UnlinkAttribute(_tagXMLAttribute* attribute);
  // Removes and deletes `node` with its subtree; false (nothing changed) when it is not a child.
  bool DeleteChild(_tagXMLNode* node);
  // Removes and deletes `attribute`; false (nothing changed) when it is not an attribute here.
  bool DeleteAttribute(_tagXMLAttribute* attribute);
  // Deletes every child (in order), then every attribute; Name, Value, Type, Parent and Document stay.
  void Clear();
  // Clear, then copies Document, Parent, Name, Value, Type and the attributes (new records owned
  // by this node) of `source`; no children. The copy is taken before the clear, so `source` may be
  // this node or lie below it; a Parent or Document of `source` that the clear would delete is
  // replaced by this node's own.
  void AssignFields(const _tagXMLNode& source);
  // AssignFields, then deep copies of the children of `source` below this node (each copied
  // node's Parent is its copied parent, its Document this node's); the same rule on `source`
  // lying inside this node.
  void CopySubtree(const _tagXMLNode& source);
  // Clear, then CopySubtree.
  void AssignTree(const _tagXMLNode& source);

  // ---- queries (none changes the tree)
  // Number of children of every type.
  int32_t ChildCount() const;
  // Child at a 0-based index; null when the index is below 0 or not below ChildCount().
  _tagXMLNode* ChildAt(int32_t index) const;
  // All children in order (a new, non-owning list).
  XMLNodeList ChildList() const;
  // First child named `name`; null when there is none.
  _tagXMLNode* FindChild(const char16_t* name) const;
  // Value text of the first child named `name`; null when there is none.
  const char16_t* ChildValue(const char16_t* name) const;
  // All children named `name`, in order; empty when there is none.
  XMLNodeList ChildrenNamed(const char16_t* name) const;
  // Attribute `attributeName` of the first child named `childName`; null when there is no such
  // child or that first child lacks the attribute (later children are not looked at).
  _tagXMLAttribute* ChildAttribute(const char16_t* childName, const char16_t* attributeName) const;
  // Value text of that attribute; null by the same rule.
  const char16_t* ChildAttributeValue(const char16_t* childName, const char16_t* attributeName) const;
  // First node named `name` in a depth-first pre-order walk of the descendants (not this node);
  // null when there is none.
  _tagXMLNode* FindDescendant(const char16_t* name) const;
  // First child of type XML_NODE_ELEMENT; null when there is none.
  _tagXMLNode* FirstElementChild() const;
  // Attribute at a 0-based index; null when out of range.
  _tagXMLAttribute* AttributeAt(int32_t index) const;
  // First attribute named `name`; null when there is none.
  _tagXMLAttribute* FindAttribute(const char16_t* name) const;
  // Value text of the first attribute named `name` (empty text for an empty value); null when the
  // attribute is missing.
  const char16_t* AttributeValue(const char16_t* name) const;
  // All attributes named `name`, in order.
  XMLAttributeList AttributesNamed(const char16_t* name) const;

  // ---- parsing (XmlParser.h): positions point into the zero-terminated text being parsed.
  // Parses the element starting at the first "<" from `text` into this node (cleared first) and
  // returns the position just after the element, the end of the text when the text ends inside
  // it, or null when the parse fails (the node keeps what was parsed). Null text or context: null.
  const char16_t* ParseElement(const char16_t* text, _tagXMLParseContext* context);
  // Parses attributes from `position` into Attributes; returns the position of the ">" or "/"
  // ending the start tag, or null on failure.
  const char16_t* ParseAttributes(const char16_t* position, _tagXMLParseContext* context);
  // The same for a processing instruction whose "?>" is at `end`; returns the first position at or
  // after `end` where the next attribute would start, or null on failure.
  const char16_t* ParsePIAttributes(const char16_t* position, const char16_t* end,
                                    _tagXMLParseContext* context);
  // Consume one "<!--...-->", "<![CDATA[...]]>" or "<?...?>" starting at `position`, recording it
  // where the tree has a place for it; return the position after its end, or null when it has no
  // end. A null `context` means no escape character.
  const char16_t* ParseComment(const char16_t* position, _tagXMLParseContext* context);
  const char16_t* ParseCData(const char16_t* position, _tagXMLParseContext* context);
  const char16_t* ParsePI(const char16_t* position, _tagXMLParseContext* context);

  // ---- writing (XmlWriter.h)
  // Markup of this node and its subtree; `options.TabDepth` is raised and lowered while writing and
  // left as found.
  std::u16string WriteMarkup(_tagXMLWriteOptions& options) const;
  // Text content of this node and its subtree (children's text before the node's own).
  std::u16string CollectText(const _tagXMLWriteOptions& options) const;
  // CollectText of the first child named `name`; empty when there is none.
  std::u16string ChildText(const char16_t* name, const _tagXMLWriteOptions& options) const;
};

// A new heap node with that name and value (null gives empty), linked nowhere; the caller owns it.
_tagXMLNode* CreateNode(const char16_t* name, const char16_t* value);

// A new heap attribute with that name and value (null gives empty) and no owner; the caller owns it.
_tagXMLAttribute* CreateAttribute(const char16_t* name, const char16_t* value);
