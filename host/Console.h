// Line output of the sample host: one lock for every thread (the main thread, the platform's
// threads and the Ctrl+C handler), wide text to a console or UTF-8 to a pipe or file.
#pragma once

#include <string>

namespace host {

// Writes one line (a line break is added) to standard output, or to standard error when toError.
void WriteLine(const std::wstring& line, bool toError = false);

// printf-style wide formatting with the Microsoft runtime's rules (%s takes a wide string).
std::wstring Format(const wchar_t* format, ...);

// Host messages: "host: ..." on standard output, "host: error: ..." on standard error.
void Say(const wchar_t* format, ...);
void Fail(const wchar_t* format, ...);

// Converts narrow text in the given code page to wide text.
std::wstring Widen(const char* text, unsigned codePage);

}  // namespace host
