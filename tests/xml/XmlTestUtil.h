// Small helpers of the XML tests.
#pragma once

#include <string>

// A borrowed text as a string for comparisons; a null pointer shows as "(null)".
inline std::u16string Text(const char16_t* text) { return text ? std::u16string(text) : u"(null)"; }
