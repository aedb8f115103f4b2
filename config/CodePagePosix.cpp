// The ANSI code page of the native build: Windows-1252, as on the machines the DLL is tested on;
// and a file read as text of that code page.
#include "FileSystem.h"

namespace qvn::config::os {
namespace {

// Windows-1252 units of the bytes 0x80-0x9F; the five undefined bytes map to themselves.
const char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// WidenAnsi into `text`, in one pass over a buffer of the input's size.
void WidenInto(std::string_view bytes, std::u16string& text) {
  text.resize(bytes.size());
  size_t end = 0;
  for (; end < bytes.size(); ++end) {
    unsigned char b = static_cast<unsigned char>(bytes[end]);
    if (b == 0) break;
    text[end] = (b >= 0x80 && b < 0xA0) ? kCp1252High[b - 0x80] : static_cast<char16_t>(b);
  }
  text.resize(end);
}

}  // namespace

std::u16string WidenAnsi(std::string_view bytes) {
  std::u16string text;
  WidenInto(bytes, text);
  return text;
}

// Reads through ReadFileBytes, whichever side serves it; the bytes go when it returns.
bool ReadAnsiText(const std::u16string& path, std::u16string& text) {
  text.clear();
  std::string bytes;
  if (!ReadFileBytes(path, bytes)) return false;
  WidenInto(bytes, text);
  return true;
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
