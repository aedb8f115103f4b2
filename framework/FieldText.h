// Fixed-width text fields of the shared records: bounded length, copy, and the comparisons that
// fold the letters A to Z only. Nothing here reads or writes past a field's width.
#pragma once

#include <stddef.h>
#include <wchar.h>

namespace field_text {

// Units before the first zero, at most width.
inline size_t Length(const wchar_t* field, size_t width) {
  size_t n = 0;
  while (n < width && field[n] != 0) ++n;
  return n;
}

// dst (width units) = the text of src (at most srcWidth units), cut to width - 1 units, then a zero.
inline void Copy(wchar_t* dst, size_t width, const wchar_t* src, size_t srcWidth) {
  if (width == 0) return;
  size_t n = src ? Length(src, srcWidth) : 0;
  if (n > width - 1) n = width - 1;
  for (size_t i = 0; i < n; ++i) dst[i] = src[i];
  dst[n] = 0;
}

// A zero-terminated copy of a field's text on the stack, for formatting it without allocating.
template <size_t Width>
struct Terminated {
  explicit Terminated(const wchar_t* field) { Copy(text, Width, field, Width); }
  const wchar_t* c_str() const { return text; }
  wchar_t text[Width];
};

inline wchar_t FoldAZ(wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

// The field's text starts with `prefix`, letters A to Z compared without case.
inline bool StartsWithNoCase(const wchar_t* field, size_t width, const wchar_t* prefix) {
  size_t i = 0;
  for (; prefix[i] != 0; ++i)
    if (i >= width || FoldAZ(field[i]) != FoldAZ(prefix[i])) return false;
  return true;
}

// The field's whole text equals `text`, letters A to Z compared without case.
inline bool EqualsNoCase(const wchar_t* field, size_t width, const wchar_t* text) {
  const size_t n = wcslen(text);
  return Length(field, width) == n && StartsWithNoCase(field, width, text);
}

// The field's text holds `needle` somewhere, compared exactly.
inline bool Contains(const wchar_t* field, size_t width, const wchar_t* needle) {
  const size_t n = Length(field, width);
  const size_t m = wcslen(needle);
  for (size_t at = 0; at + m <= n; ++at)
    if (wcsncmp(field + at, needle, m) == 0) return true;
  return false;
}

// The field's whole text equals `text`, compared exactly.
inline bool Equals(const wchar_t* field, size_t width, const wchar_t* text) {
  const size_t n = wcslen(text);
  return Length(field, width) == n && wcsncmp(field, text, n) == 0;
}

}  // namespace field_text
