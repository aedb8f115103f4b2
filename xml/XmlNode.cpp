// Node tree: ownership, editing, deep copy and the name-based queries.
#include "XmlNode.h"

#include "XmlInternal.h"

#include <algorithm>
#include <memory>
#include <typeinfo>

namespace {

// Exact comparison of a stored name with a caller's zero-terminated name of `length` units.
inline bool SameName(const XMLString& stored, const char16_t* name, size_t length) {
  return stored.size() == length && std::char_traits<char16_t>::compare(stored.data(), name, length) == 0;
}

// Length of a query name; a null name is accepted here and refused by the first comparison.
inline size_t NameLength(const char16_t* name) {
  return name ? std::char_traits<char16_t>::length(name) : 0;
}

// The comparison every name query makes with each entry: a null name fails it with E_FAIL.
inline bool EntryNamed(const XMLString& stored, const char16_t* name, size_t length) {
  if (!name) throw XMLNullNameError();
  return SameName(stored, name, length);
}

// First entry of `list` named `name`, or null.
template <typename List>
typename List::value_type FirstNamed(const List& list, const char16_t* name) {
  size_t length = NameLength(name);
  for (auto* entry : list) {
    if (entry && EntryNamed(entry->Name, name, length)) return entry;
  }
  return nullptr;
}

// Every entry of `list` named `name`, in order.
template <typename Result, typename List>
Result AllNamed(const List& list, const char16_t* name) {
  Result found;
  size_t length = NameLength(name);
  for (auto* entry : list) {
    if (entry && EntryNamed(entry->Name, name, length)) found.push_back(entry);
  }
  return found;
}

template <typename List, typename T>
T* TakeOut(List& list, T* entry) {
  auto it = std::find(list.begin(), list.end(), entry);
  if (entry == nullptr || it == list.end()) return nullptr;
  list.erase(it);
  return entry;
}

}  // namespace

#if XML_RECORD_POOL
static_assert(alignof(_tagXMLNode) <= XML_RECORD_ALIGN && alignof(_tagXMLAttribute) <= XML_RECORD_ALIGN,
              "records fit the alignment of the blocks");
#endif

_tagXMLNode::~_tagXMLNode() {
  if (!Children.HoldsNothing() || !Attributes.HoldsNothing()) Clear();
}

_tagXMLNode* CreateNode(const char16_t* name, const char16_t* value) {
  std::unique_ptr<_tagXMLNode> node(new _tagXMLNode);
  if (name) node->Name = name;
  if (value) node->Value = value;
  return node.release();
}

_tagXMLAttribute* CreateAttribute(const char16_t* name, const char16_t* value) {
  std::unique_ptr<_tagXMLAttribute> attribute(new _tagXMLAttribute);
  if (name) attribute->Name = name;
  if (value) attribute->Value = value;
  return attribute.release();
}

namespace {

// Units of room for a text of `units` units: none for a text the string holds inside itself.
size_t RoomFor(size_t units) { return units > XMLString::kLocalUnits ? units + 1 : 0; }

// A new T (through its own operator new) with `units` units of room right after it.
template <class T>
T* NewWithRoom(size_t units, char16_t*& room) {
  void* raw = T::operator new(sizeof(T) + units * sizeof(char16_t));
  T* record = ::new (raw) T;
  room = reinterpret_cast<char16_t*>(record + 1);
  return record;
}

}  // namespace

_tagXMLAttribute* CreateAttributeWithRoom(size_t nameUnits, size_t valueUnits) {
  const size_t nameRoom = RoomFor(nameUnits);
  const size_t valueRoom = RoomFor(valueUnits);
  if ((nameRoom + valueRoom) * sizeof(char16_t) > kMaxRoomBytes) return new _tagXMLAttribute;
  char16_t* room = nullptr;
  _tagXMLAttribute* attribute = NewWithRoom<_tagXMLAttribute>(nameRoom + valueRoom, room);
  if (nameRoom) attribute->Name.UseRoom(room, nameUnits);
  if (valueRoom) attribute->Value.UseRoom(room + nameRoom, valueUnits);
  return attribute;
}

_tagXMLNode* CreateNodeWithRoom(size_t nameUnits) {
  const size_t nameRoom = RoomFor(nameUnits);
  if (nameRoom * sizeof(char16_t) > kMaxRoomBytes) return new _tagXMLNode;
  char16_t* room = nullptr;
  _tagXMLNode* node = NewWithRoom<_tagXMLNode>(nameRoom, room);
  if (nameRoom) node->Name.UseRoom(room, nameUnits);
  return node;
}

_tagXMLNode* _tagXMLNode::LinkChild(_tagXMLNode* node) {
  if (!node) return nullptr;
  Children.push_back(node);
  node->Parent = this;
  node->Document = Document;
  return node;
}

_tagXMLNode* _tagXMLNode::AddChild(const char16_t* name, const char16_t* value) {
  std::unique_ptr<_tagXMLNode> node(CreateNode(name, value));
  LinkChild(node.get());
  return node.release();
}

_tagXMLNode* _tagXMLNode::AddChildCopy(const _tagXMLNode& source) {
  std::unique_ptr<_tagXMLNode> node(new _tagXMLNode);
  node->AssignTree(source);
  LinkChild(node.get());
  return node.release();
}

_tagXMLAttribute* _tagXMLNode::LinkAttribute(_tagXMLAttribute* attribute) {
  if (!attribute) return nullptr;
  Attributes.push_back(attribute);
  attribute->Owner = this;
  return attribute;
}

_tagXMLAttribute* _tagXMLNode::AddAttribute(const char16_t* name, const char16_t* value) {
  std::unique_ptr<_tagXMLAttribute> attribute(CreateAttribute(name, value));
  LinkAttribute(attribute.get());
  return attribute.release();
}

_tagXMLNode* _tagXMLNode::UnlinkChild(_tagXMLNode* node) { return TakeOut(Children, node); }

_tagXMLAttribute* _tagXMLNode::UnlinkAttribute(_tagXMLAttribute* attribute) {
  return TakeOut(Attributes, attribute);
}

bool _tagXMLNode::DeleteChild(_tagXMLNode* node) {
  if (!TakeOut(Children, node)) return false;
  delete node;
  return true;
}

bool _tagXMLNode::DeleteAttribute(_tagXMLAttribute* attribute) {
  if (!TakeOut(Attributes, attribute)) return false;
  delete attribute;
  return true;
}

#if XML_RECORD_POOL

namespace {

void FreeContents(_tagXMLNode& node, XMLRecordFreeRun& run) noexcept;

// Deletes `node` and its subtree. A node of exactly this type is taken apart here and its records
// and buffers go to `run`, in the order of its destructor; a node of another type goes through its
// own destructor.
void DeleteNode(_tagXMLNode* node, XMLRecordFreeRun& run) noexcept {
  if (!node) return;
  if (typeid(*node) != typeid(_tagXMLNode)) {
    delete node;
    return;
  }
  FreeContents(*node, run);
  node->Value.ReleaseInto(run);
  node->Name.ReleaseInto(run);
  // Nothing is left for the destructor to free.
  node->_tagXMLNode::~_tagXMLNode();
  run.Free(node);
}

void DeleteAttribute(_tagXMLAttribute* attribute, XMLRecordFreeRun& run) noexcept {
  if (!attribute) return;
  attribute->Value.ReleaseInto(run);
  attribute->Name.ReleaseInto(run);
  attribute->~_tagXMLAttribute();
  run.Free(attribute);
}

// Clear, the records and buffers freed through `run`. The entries are taken out of the lists
// first, so a destructor running meanwhile never sees a freed entry.
void FreeContents(_tagXMLNode& node, XMLRecordFreeRun& run) noexcept {
  if (!node.Children.HoldsNothing()) {
    XMLChildList children;
    children.swap(node.Children);
    for (_tagXMLNode* child : children) DeleteNode(child, run);
    children.ReleaseInto(run);
  }
  if (!node.Attributes.HoldsNothing()) {
    XMLOwnedAttributeList attributes;
    attributes.swap(node.Attributes);
    for (_tagXMLAttribute* attribute : attributes) DeleteAttribute(attribute, run);
    attributes.ReleaseInto(run);
  }
}

}  // namespace

// A whole tree is freed with about one atomic step per block (XMLRecordFreeRun).
void _tagXMLNode::Clear() {
  XMLRecordFreeRun run;
  FreeContents(*this, run);
}

#else

void _tagXMLNode::Clear() {
  // Taken out of the lists first, so a destructor running meanwhile never sees a freed entry.
  XMLChildList children;
  children.swap(Children);
  for (_tagXMLNode* child : children) delete child;
  XMLOwnedAttributeList attributes;
  attributes.swap(Attributes);
  for (_tagXMLAttribute* attribute : attributes) delete attribute;
}

#endif

// Copies the fields and attributes of `source` into the fresh node `copy`.
static void CopyFields(_tagXMLNode& copy, const _tagXMLNode& source) {
  copy.Document = source.Document;
  copy.Parent = source.Parent;
  copy.Name = source.Name;
  copy.Value = source.Value;
  copy.Type = source.Type;
  for (const _tagXMLAttribute* attribute : source.Attributes) {
    if (attribute) copy.AddAttribute(attribute->Name.c_str(), attribute->Value.c_str());
  }
}

// Copies the children of `source` below `target`: each copy takes the child's name, value, type
// and attributes, is linked under `target` and then receives copies of the child's own children.
static void CopyChildren(_tagXMLNode& target, const _tagXMLNode& source) {
  for (const _tagXMLNode* child : source.Children) {
    if (!child) continue;
    std::unique_ptr<_tagXMLNode> copy(new _tagXMLNode);
    copy->Name = child->Name;
    copy->Value = child->Value;
    copy->Type = child->Type;
    for (const _tagXMLAttribute* attribute : child->Attributes) {
      if (attribute) copy->AddAttribute(attribute->Name.c_str(), attribute->Value.c_str());
    }
    _tagXMLNode* linked = target.LinkChild(copy.release());
    CopyChildren(*linked, *child);
  }
}

// True when `candidate` is `top` or hangs below it.
static bool WithinSubtree(const _tagXMLNode* candidate, const _tagXMLNode* top) {
  for (; candidate; candidate = candidate->Parent) {
    if (candidate == top) return true;
  }
  return false;
}

// The top fields and attributes of `source` for a copy that lands in `node`. A back reference into
// what the clear of `node` deletes would dangle: the node's own is taken instead. This is settled
// before any child is copied, since each copied child takes the copy's Document.
static void CopyTopFields(_tagXMLNode& copy, const _tagXMLNode& source, const _tagXMLNode& node) {
  CopyFields(copy, source);
  if (WithinSubtree(copy.Parent, &node)) copy.Parent = node.Parent;
  if (WithinSubtree(copy.Document, &node) && copy.Document != &node) copy.Document = node.Document;
}

// Clears `node` and moves everything of the finished copy `copy` into it. The copy is made whole
// before the clear, so a source that lies inside `node` (or is `node`) is read before it is freed.
static void TakeCopy(_tagXMLNode& node, _tagXMLNode& copy) {
  node.Clear();
  node.Document = copy.Document;
  node.Parent = copy.Parent;
  node.Name.swap(copy.Name);
  node.Value.swap(copy.Value);
  node.Type = copy.Type;
  node.Attributes.swap(copy.Attributes);
  for (_tagXMLAttribute* attribute : node.Attributes) attribute->Owner = &node;
  node.Children.swap(copy.Children);
  for (_tagXMLNode* child : node.Children) child->Parent = &node;
}

void _tagXMLNode::AssignFields(const _tagXMLNode& source) {
  _tagXMLNode copy;
  CopyTopFields(copy, source, *this);
  TakeCopy(*this, copy);
}

void _tagXMLNode::CopySubtree(const _tagXMLNode& source) {
  _tagXMLNode copy;
  CopyTopFields(copy, source, *this);
  CopyChildren(copy, source);
  TakeCopy(*this, copy);
}

void _tagXMLNode::AssignTree(const _tagXMLNode& source) { CopySubtree(source); }

int32_t _tagXMLNode::ChildCount() const { return static_cast<int32_t>(Children.size()); }

_tagXMLNode* _tagXMLNode::ChildAt(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= Children.size()) return nullptr;
  return Children[static_cast<size_t>(index)];
}

XMLNodeList _tagXMLNode::ChildList() const { return XMLNodeList(Children.begin(), Children.end()); }

_tagXMLNode* _tagXMLNode::FindChild(const char16_t* name) const {
  return FirstNamed(Children, name);
}

const char16_t* _tagXMLNode::ChildValue(const char16_t* name) const {
  const _tagXMLNode* child = FindChild(name);
  return child ? child->Value.c_str() : nullptr;
}

XMLNodeList _tagXMLNode::ChildrenNamed(const char16_t* name) const {
  return AllNamed<XMLNodeList>(Children, name);
}

_tagXMLAttribute* _tagXMLNode::ChildAttribute(const char16_t* childName, const char16_t* attributeName) const {
  const _tagXMLNode* child = FindChild(childName);
  return child ? child->FindAttribute(attributeName) : nullptr;
}

const char16_t* _tagXMLNode::ChildAttributeValue(const char16_t* childName,
                                                 const char16_t* attributeName) const {
  const _tagXMLAttribute* attribute = ChildAttribute(childName, attributeName);
  return attribute ? attribute->Value.c_str() : nullptr;
}

static _tagXMLNode* FindInSubtree(const _tagXMLNode& node, const char16_t* name, size_t length) {
  for (_tagXMLNode* child : node.Children) {
    if (!child) continue;
    if (EntryNamed(child->Name, name, length)) return child;
    if (!child->Children.empty()) {
      if (_tagXMLNode* found = FindInSubtree(*child, name, length)) return found;
    }
  }
  return nullptr;
}

_tagXMLNode* _tagXMLNode::FindDescendant(const char16_t* name) const {
  return FindInSubtree(*this, name, NameLength(name));
}

_tagXMLNode* _tagXMLNode::FirstElementChild() const {
  for (_tagXMLNode* child : Children) {
    if (child && child->Type == XML_NODE_ELEMENT) return child;
  }
  return nullptr;
}

_tagXMLAttribute* _tagXMLNode::AttributeAt(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= Attributes.size()) return nullptr;
  return Attributes[static_cast<size_t>(index)];
}

_tagXMLAttribute* _tagXMLNode::FindAttribute(const char16_t* name) const {
  return FirstNamed(Attributes, name);
}

const char16_t* _tagXMLNode::AttributeValue(const char16_t* name) const {
  const _tagXMLAttribute* attribute = FindAttribute(name);
  return attribute ? attribute->Value.c_str() : nullptr;
}

XMLAttributeList _tagXMLNode::AttributesNamed(const char16_t* name) const {
  return AllNamed<XMLAttributeList>(Attributes, name);
}
