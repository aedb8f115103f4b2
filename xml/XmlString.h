// The text type of node and attribute names and values. With the record pool (XmlPool.h) it is a
// UTF-16 string whose buffer, once the text outgrows the few units kept inside the string, comes
// from the record blocks instead of the general heap; it converts to std::u16string and
// std::u16string_view and compares with them and with zero-terminated text. Builds without the
// pool (AddressSanitizer) use std::u16string itself.
#pragma once

#include <string>
#include <string_view>

#include "XmlPool.h"

#if XML_RECORD_POOL

typedef std::basic_string<char16_t, std::char_traits<char16_t>, XMLRecordAllocator<char16_t>> XMLStringBase;

class XMLString : public XMLStringBase {
public:
  using XMLStringBase::XMLStringBase;
  using XMLStringBase::operator=;

  XMLString() = default;
  XMLString(const XMLString&) = default;
  XMLString(XMLString&&) = default;
  XMLString& operator=(const XMLString&) = default;
  XMLString& operator=(XMLString&&) = default;
  XMLString(const XMLStringBase& text) : XMLStringBase(text) {}
  XMLString(XMLStringBase&& text) : XMLStringBase(std::move(text)) {}
  XMLString(const std::u16string& text) : XMLStringBase(text.data(), text.size()) {}

  XMLString& operator=(const std::u16string& text) {
    assign(text.data(), text.size());
    return *this;
  }

  operator std::u16string() const { return std::u16string(data(), size()); }

  friend bool operator==(const XMLString& a, const XMLString& b) {
    return std::u16string_view(a) == std::u16string_view(b);
  }
  friend bool operator!=(const XMLString& a, const XMLString& b) { return !(a == b); }
  friend bool operator==(const XMLString& a, const std::u16string& b) {
    return std::u16string_view(a) == std::u16string_view(b);
  }
  friend bool operator==(const std::u16string& a, const XMLString& b) { return b == a; }
  friend bool operator!=(const XMLString& a, const std::u16string& b) { return !(a == b); }
  friend bool operator!=(const std::u16string& a, const XMLString& b) { return !(b == a); }
  friend bool operator==(const XMLString& a, const char16_t* b) { return a.compare(b) == 0; }
  friend bool operator==(const char16_t* a, const XMLString& b) { return b.compare(a) == 0; }
  friend bool operator!=(const XMLString& a, const char16_t* b) { return a.compare(b) != 0; }
  friend bool operator!=(const char16_t* a, const XMLString& b) { return b.compare(a) != 0; }
};

#else

typedef std::u16string XMLString;

#endif
