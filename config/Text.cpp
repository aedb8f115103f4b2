/*
 * Casts text unit by unit between host units and char16_t, into new strings or cut to fit fixed
 * fields.
 */
#include "Text.h"

#include <cstdint>

namespace qvn::config {

std::u16string FromHost(const QVN_WCHAR* text) {
  std::u16string result;
  if (!text) return result;
  size_t length = 0;
  while (text[length]) ++length;
  result.resize(length);
  for (size_t i = 0; i < length; ++i) result[i] = static_cast<char16_t>(text[i]);
  return result;
}

HostString ToHost(std::u16string_view text) {
  // Sized from the view, so embedded zeros are kept, unlike in FromHost.
  HostString result(text.size(), QVN_WCHAR());
  for (size_t i = 0; i < text.size(); ++i) result[i] = static_cast<QVN_WCHAR>(text[i]);
  return result;
}

size_t CopyToField(QVN_WCHAR* field, size_t width, std::u16string_view text, size_t limit) {
  // Without this, width - 1 would wrap to a huge bound.
  if (width == 0) return 0;
  size_t count = text.size();
  if (count > limit) count = limit;
  // Leaves room for the zero: six units into width 5 copy four.
  if (count > width - 1) count = width - 1;
  for (size_t i = 0; i < count; ++i) field[i] = static_cast<QVN_WCHAR>(text[i]);
  field[count] = 0;
  return count;
}

}  // namespace qvn::config
