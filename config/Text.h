// Text helpers of the configuration readers: conversion between the host's 16-bit units and
// std::u16string (unit by unit, no pointer casts), and copies into fixed-width record fields that
// never run past the field.
#pragma once

#include "QVNFBase.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qvn::config {

using HostString = std::basic_string<QVN_WCHAR>;

// The zero-terminated host text as a u16string; empty for null.
std::u16string FromHost(const QVN_WCHAR* text);

HostString ToHost(std::u16string_view text);

// Writes at most min(limit, width - 1) units of text and one zero unit into field; the units after
// the zero are not touched. Returns the number of text units written.
size_t CopyToField(QVN_WCHAR* field, size_t width, std::u16string_view text, size_t limit = SIZE_MAX);

template <size_t N>
size_t CopyToField(QVN_WCHAR (&field)[N], std::u16string_view text, size_t limit = SIZE_MAX) {
  return CopyToField(field, N, text, limit);
}

}  // namespace qvn::config
