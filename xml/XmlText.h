// Character layer shared by the XML parser and the configuration reader: the two space tests,
// A-Z case folding, and the escape-aware searches, copies and comparisons with which the parser
// cuts markup into names, texts and sections.
//
// Texts are zero-terminated runs of 16-bit UTF-16 units; a range is [first, last). Every search and
// skip returns null for a null text and otherwise never returns a position beyond the terminating
// zero: a caller tells a failed search by the zero unit at the returned position.
#pragma once

#include <stdint.h>
#include <string>
#include <string_view>

#include "XmlString.h"

// Narrow space test (C-locale isspace on one unit): 0x09-0x0D and 0x20 only; never above 0xFF.
inline bool IsNarrowSpace(char16_t unit) {
  return unit == 0x20 || (unit >= 0x09 && unit <= 0x0D);
}

// Wide space test (iswspace): 0x09-0x0D, 0x20, 0x85, 0xA0, and the Unicode space separators above
// 0xFF (U+1680, U+2000-U+200A, U+2028, U+2029, U+202F, U+205F, U+3000). Same answer in every build.
bool IsWideSpace(char16_t unit);

// A-Z folded to a-z; every other unit unchanged (C-locale tolower).
inline char16_t FoldCase(char16_t unit) {
  return (unit >= u'A' && unit <= u'Z') ? static_cast<char16_t>(unit + (u'a' - u'A')) : unit;
}

// Compares two zero-terminated texts with A-Z folded (as _wcsicmp in the C locale): <0, 0 or >0.
// A null text sorts before any other; two nulls are equal.
int CompareNoCase(const char16_t* a, const char16_t* b);

// The same over at most `count` units (as _wcsnicmp).
int CompareNoCaseN(const char16_t* a, const char16_t* b, size_t count);

// Removes units that pass the wide space test from both ends of `text`.
void TrimWideSpaces(std::u16string& text);

// Stores [first, last) into `target`: trimmed by the wide space test when `trim`, with escapes
// removed when `escape` != 0. An empty range (after trimming), a null end or an end before the start
// leaves `target` unchanged.
void AssignTextRange(const char16_t* first, const char16_t* last, std::u16string& target, bool trim,
                     char16_t escape);
void AssignTextRange(const char16_t* first, const char16_t* last, XMLString& target, bool trim,
                     char16_t escape);

// Number of units CopyUnescaped writes for [first, last) (stops early at a zero unit); 0 for a null
// bound. A single escape is dropped, two in a row give one, an escape ending the range is dropped.
int32_t CountUnescaped(char16_t escape, const char16_t* first, const char16_t* last);

// Writes [first, last) with escapes removed into `out`, then a zero unit; `out` needs
// CountUnescaped + 1 units. A null bound writes only the zero unit.
void CopyUnescaped(char16_t* out, char16_t escape, const char16_t* first, const char16_t* last);

// Position of the first `unit` not preceded by `escape` (an escape passes over itself and the unit
// after it); the end of the text when there is none.
const char16_t* FindCharEscaped(const char16_t* text, char16_t unit, char16_t escape);

// Position of the first unit that occurs in the zero-terminated `set`; null when there is none.
const char16_t* FindAnyOf(const char16_t* text, const char16_t* set);

// Position of the first unit in `set`, where only an unpaired escape unit itself is never tested;
// the end of the text when there is none.
const char16_t* FindAnyOfEscaped(const char16_t* text, const char16_t* set, char16_t escape);

// 0 when the first `count` units of `pattern` stand at the start of `text` with A-Z folded and
// unpaired escape units of the text passed over; nonzero otherwise.
int CompareNoCaseEscaped(const char16_t* text, const char16_t* pattern, int32_t count, char16_t escape);

// First position at which CompareNoCaseEscaped gives 0 (never at an unpaired escape unit); the end
// of the text when there is none.
const char16_t* FindTextNoCaseEscaped(const char16_t* text, const char16_t* pattern, int32_t count,
                                      char16_t escape);

// FindTextNoCaseEscaped with `count` = the length of `pattern`.
const char16_t* FindTextEscaped(const char16_t* text, const char16_t* pattern, char16_t escape);

// First position from `text` on whose unit fails the narrow space test (at the latest the end).
const char16_t* SkipSpaces(const char16_t* text);

// True for a null or empty text and for a text made only of units passing the wide space test.
bool IsBlankText(const char16_t* text);
bool IsBlankText(std::u16string_view text);
