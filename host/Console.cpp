/*
 * Formats printf-style wide text and writes it a line at a time to standard output or standard
 * error. A message is built first, without the lock; then the text and its line break go out in
 * one call under a lock shared by both streams, so lines from different threads don't mix.
 */
#include "Console.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace host {
namespace {

// One lock for every writer, made on first use (thread-safe static initialisation).
struct OutputLockHolder {
  // Nothing deletes the section, so it stays valid for a thread that still writes while the
  // process ends.
  CRITICAL_SECTION lock;
  OutputLockHolder() { InitializeCriticalSection(&lock); }
};

CRITICAL_SECTION* OutputLock() {
  static OutputLockHolder holder;
  return &holder.lock;
}

void WriteHandle(HANDLE handle, const std::wstring& text) {
  DWORD mode = 0;
  DWORD written = 0;
  // GetConsoleMode succeeds only for a console. For a pipe or file the text becomes UTF-8, with
  // one call to measure and one to fill.
  if (GetConsoleMode(handle, &mode)) {
    WriteConsoleW(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    return;
  }
  int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                  nullptr, nullptr);
  if (bytes <= 0) return;
  std::vector<char> utf8(bytes);
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), bytes,
                      nullptr, nullptr);
  WriteFile(handle, utf8.data(), static_cast<DWORD>(bytes), &written, nullptr);
}

std::wstring FormatV(const wchar_t* format, va_list args) {
  va_list count;
  // The measuring pass uses up its argument list, so it gets a copy and the second pass still has
  // the original.
  va_copy(count, args);
  int length = _vscwprintf(format, count);
  va_end(count);
  if (length < 0) return format;
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  _vsnwprintf(&text[0], text.size(), format, args);
  text.resize(static_cast<size_t>(length));
  return text;
}

}  // namespace

void WriteLine(const std::wstring& line, bool toError) {
  EnterCriticalSection(OutputLock());
  WriteHandle(GetStdHandle(toError ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE), line + L"\r\n");
  LeaveCriticalSection(OutputLock());
}

std::wstring Format(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  std::wstring text = FormatV(format, args);
  va_end(args);
  return text;
}

void Say(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  std::wstring text = FormatV(format, args);
  va_end(args);
  WriteLine(L"host: " + text);
}

void Fail(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  std::wstring text = FormatV(format, args);
  va_end(args);
  WriteLine(L"host: error: " + text, true);
}

std::wstring Widen(const char* text, unsigned codePage) {
  if (text == nullptr || *text == '\0') return std::wstring();
  // With length -1 the count includes the terminator: "AB" gives 3 units, and the last resize
  // leaves 2.
  int units = MultiByteToWideChar(codePage, 0, text, -1, nullptr, 0);
  if (units <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(units), L'\0');
  MultiByteToWideChar(codePage, 0, text, -1, &wide[0], units);
  wide.resize(static_cast<size_t>(units) - 1);
  return wide;
}

}  // namespace host
