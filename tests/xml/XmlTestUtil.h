// Small helpers of the XML tests.
#pragma once

#include <stdio.h>

#include <string>

// A borrowed text as a string for comparisons; a null pointer shows as "(null)".
inline std::u16string Text(const char16_t* text) { return text ? std::u16string(text) : u"(null)"; }

// A text for failure messages: ASCII as it is, other units as \uXXXX.
inline std::string Narrow(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char buffer[8];
      snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned>(c));
      out += buffer;
    }
  }
  return out;
}

#include "XmlNode.h"

// A compact picture of a tree: name, [attributes], 'value', (children).
inline std::u16string Dump(const _tagXMLNode& node) {
  std::u16string out = node.Name;
  if (!node.Attributes.empty()) {
    out += u'[';
    for (size_t i = 0; i < node.Attributes.size(); ++i) {
      if (i) out += u';';
      out += node.Attributes[i]->Name + u'=' + node.Attributes[i]->Value;
    }
    out += u']';
  }
  if (!node.Value.empty()) out += u'\'' + node.Value + u'\'';
  if (!node.Children.empty()) {
    out += u'(';
    for (size_t i = 0; i < node.Children.size(); ++i) {
      if (i) out += u',';
      out += Dump(*node.Children[i]);
    }
    out += u')';
  }
  return out;
}
