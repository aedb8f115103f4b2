// The scans share one reader of "white space, sign, digits" in base 10 or 16.
#include "Numbers.h"

#include "XmlText.h"

namespace qvn::config {
namespace {

int DigitValue(char16_t unit, int base) {
  int digit = -1;
  if (unit >= u'0' && unit <= u'9') digit = unit - u'0';
  else if (unit >= u'a' && unit <= u'f') digit = unit - u'a' + 10;
  else if (unit >= u'A' && unit <= u'F') digit = unit - u'A' + 10;
  return digit < base ? digit : -1;
}

// Reads white space, an optional sign, in base 16 an optional "0x"/"0X" that a digit follows, and
// the longest run of digits. The result is the value modulo 2^64, negated for a minus sign.
bool ReadNumber(std::u16string_view text, int base, uint64_t& result) {
  size_t at = 0;
  while (at < text.size() && IsWideSpace(text[at])) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) negative = text[at++] == u'-';
  if (base == 16 && at + 2 < text.size() && text[at] == u'0' &&
      (text[at + 1] == u'x' || text[at + 1] == u'X') && DigitValue(text[at + 2], 16) >= 0)
    at += 2;
  uint64_t value = 0;
  bool any = false;
  for (; at < text.size(); ++at) {
    int digit = DigitValue(text[at], base);
    if (digit < 0) break;
    value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    any = true;
  }
  if (!any) return false;
  result = negative ? 0 - value : value;
  return true;
}

bool StripLiteralPrefix(std::u16string_view& text) {
  if (text.size() < 2 || text[0] != u'0' || text[1] != u'x') return false;
  text.remove_prefix(2);
  return true;
}

}  // namespace

bool ScanInt(std::u16string_view text, int32_t& value) {
  uint64_t number;
  if (!ReadNumber(text, 10, number)) return false;
  value = static_cast<int32_t>(static_cast<uint32_t>(number));
  return true;
}

bool ScanHex(std::u16string_view text, uint32_t& value) {
  uint64_t number;
  if (!ReadNumber(text, 16, number)) return false;
  value = static_cast<uint32_t>(number);
  return true;
}

bool ScanPrefixedHex(std::u16string_view text, uint32_t& value) {
  return StripLiteralPrefix(text) && ScanHex(text, value);
}

bool ScanInt64(std::u16string_view text, int64_t& value) {
  uint64_t number;
  if (!ReadNumber(text, 10, number)) return false;
  value = static_cast<int64_t>(number);
  return true;
}

bool ScanPrefixedHex64(std::u16string_view text, uint64_t& value) {
  return StripLiteralPrefix(text) && ReadNumber(text, 16, value);
}

int32_t WToI(std::u16string_view text) {
  int32_t value = 0;
  ScanInt(text, value);
  return value;
}

}  // namespace qvn::config
