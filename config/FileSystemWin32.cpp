// Win32 side of the operating-system boundary.
#include "FileSystem.h"

#include <windows.h>

#include <algorithm>

namespace qvn::config::os {
namespace {

std::wstring Wide(std::u16string_view text) {
  std::wstring result(text.size(), L'\0');
  for (size_t i = 0; i < text.size(); ++i) result[i] = static_cast<wchar_t>(text[i]);
  return result;
}

std::u16string FromWide(const wchar_t* text, size_t length) {
  std::u16string result(length, u'\0');
  for (size_t i = 0; i < length; ++i) result[i] = static_cast<char16_t>(text[i]);
  return result;
}

// FILETIME (100 ns since 1601) as whole seconds since 1970; 0 for no time or one before 1970.
int64_t Seconds(const FILETIME& time) {
  const uint64_t ticks = (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  const uint64_t epoch = 116444736000000000ull;
  return ticks > epoch ? static_cast<int64_t>((ticks - epoch) / 10000000ull) : 0;
}

// Closes a handle on every way out, exceptions included.
struct HandleGuard {
  HANDLE handle;
  BOOL (WINAPI* close)(HANDLE);
  ~HandleGuard() { close(handle); }
};

// A file open for reading, letting others read but not write it meanwhile, with its size; not
// open when it cannot be opened (a directory cannot) or its size cannot be had or is 2 GiB or more.
class InputFile {
public:
  explicit InputFile(const std::u16string& path)
      : handle_(CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr)) {
    LARGE_INTEGER size;
    if (handle_ != INVALID_HANDLE_VALUE && GetFileSizeEx(handle_, &size) && size.QuadPart >= 0 &&
        static_cast<uint64_t>(size.QuadPart) < 0x7FFFFFFFull) {
      size_ = static_cast<size_t>(size.QuadPart);
      open_ = true;
    }
  }
  ~InputFile() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  bool IsOpen() const { return open_; }
  size_t Size() const { return size_; }

  // The next `count` bytes; false when a read fails or the file ends first.
  bool Read(char* to, size_t count) {
    while (count > 0) {
      DWORD done = 0;
      if (!ReadFile(handle_, to, static_cast<DWORD>(count), &done, nullptr) || done == 0) return false;
      to += done;
      count -= done;
    }
    return true;
  }

private:
  HANDLE handle_;
  size_t size_ = 0;
  bool open_ = false;
};

}  // namespace

bool ReadFileBytes(const std::u16string& path, std::string& bytes) {
  InputFile file(path);
  if (!file.IsOpen()) return false;
  bytes.resize(file.Size());
  return file.Read(&bytes[0], bytes.size());
}

namespace {

// The system's widening of the bytes, before it becomes UTF-16 units. Every code page gives at
// most one unit per byte, so one call into a buffer of the input's size is enough; the size is
// asked for only if that fails. Empty when nothing widens.
std::wstring WidenWide(std::string_view bytes) {
  std::wstring wide;
  if (bytes.empty()) return wide;
  const int count = static_cast<int>(bytes.size());
  wide.resize(bytes.size());
  int units = MultiByteToWideChar(CP_ACP, 0, bytes.data(), count, &wide[0], count);
  if (units <= 0 && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
    units = MultiByteToWideChar(CP_ACP, 0, bytes.data(), count, nullptr, 0);
    if (units <= 0) return std::wstring();
    wide.resize(static_cast<size_t>(units));
    units = MultiByteToWideChar(CP_ACP, 0, bytes.data(), count, &wide[0], units);
  }
  wide.resize(units > 0 ? static_cast<size_t>(units) : 0);
  return wide;
}

// The widening unit by unit into the text, which ends at the first zero.
void AssignText(const std::wstring& wide, std::u16string& text) {
  const size_t end = std::min(wide.find(L'\0'), wide.size());
  // Made from the range in one allocation (an assign would copy through a temporary).
  text = std::u16string(wide.begin(), wide.begin() + static_cast<std::ptrdiff_t>(end));
}

// Bytes read and widened at a time when the code page has one byte per character.
constexpr size_t kChunkBytes = 64 * 1024;

// ReadAnsiText for a code page of one byte per character, where each byte widens on its own: the
// file is read and widened a chunk at a time straight into the text, the only copy of it made.
// The whole file is read and widened even past its first zero, so that it fails where the whole
// read fails and leaves no text where the whole widening leaves none.
bool ReadSingleByteText(const std::u16string& path, std::u16string& text) {
  InputFile file(path);
  if (!file.IsOpen()) return false;
  std::u16string made(file.Size(), u'\0');
  std::string bytes(std::min(kChunkBytes, file.Size()), '\0');
  std::wstring wide(bytes.size(), L'\0');
  size_t units = 0;
  bool ended = false, widened = true;
  for (size_t at = 0; at < file.Size();) {
    const size_t count = std::min(bytes.size(), file.Size() - at);
    if (!file.Read(&bytes[0], count)) return false;
    at += count;
    if (!widened) continue;
    const int got = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(count), &wide[0],
                                        static_cast<int>(wide.size()));
    widened = got > 0;
    for (int i = 0; i < got && !ended; ++i) {
      ended = wide[i] == L'\0';
      if (!ended) made[units++] = static_cast<char16_t>(wide[i]);
    }
  }
  // A chunk that does not widen leaves no text, as the widening of the whole file would.
  made.resize(widened ? units : 0);
  text.swap(made);
  return true;
}

}  // namespace

std::u16string WidenAnsi(std::string_view bytes) {
  std::u16string text;
  AssignText(WidenWide(bytes), text);
  return text;
}

bool ReadAnsiText(const std::u16string& path, std::u16string& text) {
  text.clear();
  CPINFO codePage;
  if (GetCPInfo(CP_ACP, &codePage) && codePage.MaxCharSize == 1) return ReadSingleByteText(path, text);
  // A character of several bytes may not be cut between chunks: the whole file widens at once.
  std::wstring wide;
  {
    std::string bytes;
    if (!ReadFileBytes(path, bytes)) return false;
    wide = WidenWide(bytes);
  }  // the bytes go before the text is made
  AssignText(wide, text);
  return true;
}

std::string NarrowAnsi(std::u16string_view text) {
  if (text.empty()) return {};
  std::wstring wide = Wide(text);
  int size = WideCharToMultiByte(CP_THREAD_ACP, 0, wide.data(), static_cast<int>(wide.size()),
                                 nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string bytes(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_THREAD_ACP, 0, wide.data(), static_cast<int>(wide.size()), &bytes[0], size,
                      nullptr, nullptr);
  return bytes;
}

std::vector<DirectoryEntry> FindEntries(const std::u16string& pattern) {
  std::vector<DirectoryEntry> entries;
  std::wstring widePattern = Wide(pattern);
  // The directory of every entry: the pattern made absolute, up to its last backslash.
  DWORD needed = GetFullPathNameW(widePattern.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return entries;
  std::wstring full(needed, L'\0');
  DWORD length = GetFullPathNameW(widePattern.c_str(), needed, &full[0], nullptr);
  if (length == 0 || length >= needed) return entries;
  full.resize(length);
  size_t slash = full.find_last_of(L'\\');
  std::u16string root = FromWide(full.data(), slash == std::wstring::npos ? 0 : slash + 1);

  WIN32_FIND_DATAW data;
  HANDLE search = FindFirstFileW(widePattern.c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return entries;
  HandleGuard guard{search, FindClose};
  do {
    std::u16string name = FromWide(data.cFileName, wcslen(data.cFileName));
    if (name == u"." || name == u"..") continue;
    entries.push_back({name, root + name, Seconds(data.ftLastWriteTime)});
  } while (FindNextFileW(search, &data));
  return entries;
}

}  // namespace qvn::config::os
