// Texts of a configuration node's children and attributes: an absent element or attribute reads
// as empty text.
#pragma once

#include "XmlNode.h"

#include <string_view>

namespace qvn::config {

// The text of the first child element named name; empty when there is none.
inline std::u16string_view ElementText(const _tagXMLNode& node, const char16_t* name) {
  const char16_t* text = node.ChildValue(name);
  return text ? std::u16string_view(text) : std::u16string_view();
}

// The value of the first attribute named name; empty when there is none.
inline std::u16string_view AttributeText(const _tagXMLNode& node, const char16_t* name) {
  const char16_t* text = node.AttributeValue(name);
  return text ? std::u16string_view(text) : std::u16string_view();
}

}  // namespace qvn::config
