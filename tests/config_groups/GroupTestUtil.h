// Shared helpers of the element-group tests: a parsed "Product" element, a record that releases
// itself, and text conversions for comparing fixed-width fields.
#pragma once

#include "ProductInfo.h"
#include "Records.h"
#include "XmlNode.h"
#include "XmlParser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace groups_test {

// ASCII or Latin-1 text widened unit by unit.
inline std::u16string W(const std::string& text)
{
    std::u16string out;
    for (unsigned char c : text)
        out += static_cast<char16_t>(c);
    return out;
}

// A text field read up to its zero (or its end), narrowed; units above 0xFF show as '?'.
template <std::size_t N>
std::string Field(const QVN_WCHAR (&field)[N])
{
    std::string out;
    for (std::size_t i = 0; i < N && field[i]; ++i)
        out += field[i] < 0x100 ? static_cast<char>(field[i]) : '?';
    return out;
}

// True when the field holds a terminating zero.
template <std::size_t N>
bool Terminated(const QVN_WCHAR (&field)[N])
{
    for (std::size_t i = 0; i < N; ++i)
        if (field[i] == 0)
            return true;
    return false;
}

// A pointer field read by value: record fields are packed, and a reference to one may be misaligned.
template <class T>
T* Ptr(T* pointer)
{
    return pointer;
}

inline bool AllZero(const void* data, std::size_t size)
{
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i)
        if (p[i])
            return false;
    return true;
}

// A "Product" element parsed from markup with the default settings.
struct ParsedProduct {
    explicit ParsedProduct(const std::string& markup) : ParsedProduct(W(markup)) {}
    explicit ParsedProduct(const std::u16string& markup)
    {
        std::u16string text = markup + u"\n";
        _tagXMLParseContext context = MakeDefaultXMLParseContext();
        parsed = node.ParseElement(text.c_str(), &context) != nullptr;
    }
    _tagXMLNode node;
    bool parsed = false;
};

// A zero-filled product record that releases what the readers hung on it.
struct OwnedRecord {
    OwnedRecord() { std::memset(static_cast<void*>(&r), 0, sizeof(r)); }
    ~OwnedRecord() { qvn::config::FreeProductInfo(r); }
    OwnedRecord(const OwnedRecord&) = delete;
    OwnedRecord& operator=(const OwnedRecord&) = delete;
    _PRODUCT_INFO_T r;
};

inline std::string Repeat(char c, std::size_t n) { return std::string(n, c); }

}  // namespace groups_test
