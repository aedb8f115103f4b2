// The ANSI code page of the native build: Windows-1252, as on the machines the DLL is tested on.
#include "FileSystem.h"

#include <algorithm>

namespace qvn::config::os {
namespace {

// Windows-1252 units of the bytes 0x80-0x9F; the five undefined bytes map to themselves.
const char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

std::u16string WidenAnsi(std::string_view bytes) {
  const size_t length = std::min(bytes.size(), bytes.find('\0'));
  std::u16string text(length, u'\0');
  for (size_t i = 0; i < length; ++i) {
    const unsigned char b = static_cast<unsigned char>(bytes[i]);
    text[i] = (b >= 0x80 && b < 0xA0) ? kCp1252High[b - 0x80] : static_cast<char16_t>(b);
  }
  return text;
}

std::string NarrowAnsi(std::u16string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (char16_t unit : text) {
    char byte = '?';
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) {
      byte = static_cast<char>(unit);
    } else {
      for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == unit) byte = static_cast<char>(0x80 + i);
    }
    bytes += byte;
  }
  return bytes;
}

}  // namespace qvn::config::os
