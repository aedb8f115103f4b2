/*
 * Turns printf-style calls into finished lines and hands them to the host's log with a level and
 * the module tag. Each Print call formats its text into a heap buffer of the exact size, passes it
 * to WriteA or WriteW, which may first echo it to the console, and then frees it. Until Init
 * attaches a log, nothing is formatted or written. CTrFuncScope builds on this to frame an
 * operation with an ENTER and a LEAVE line.
 */
#include "Tr.h"

#include <windows.h>

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include <new>

namespace {

// Stores the value lowest byte first at any offset, aligned or not: 0x00005001 at 548 becomes the
// bytes 01 50 00 00.
void PutWord(unsigned char* block, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) block[offset + i] = static_cast<unsigned char>(value >> (8 * i));
}

// msvcrt's counting and formatting calls of each width: "%s" in a wide format is wide, I64 is
// 64-bit.
int CountFormatted(const char* format, va_list args) { return _vscprintf(format, args); }
int CountFormatted(const wchar_t* format, va_list args) { return _vscwprintf(format, args); }
int PrintFormatted(char* buffer, size_t size, const char* format, va_list args) {
  return _vsnprintf(buffer, size, format, args);
}
int PrintFormatted(wchar_t* buffer, size_t size, const wchar_t* format, va_list args) {
  return _vsnwprintf(buffer, size, format, args);
}

// Counts, allocates exactly and formats. The caller frees the result with free(). NULL when
// there is no text.
template <class Char>
Char* Format(const Char* format, va_list args) {
  // Counting uses up a va_list, so it works on a copy and args stays fresh for the formatting pass
  // below.
  va_list counting;
  va_copy(counting, args);
  int count = CountFormatted(format, counting);
  va_end(counting);
  // A negative count is a formatting error and 0 is an empty text; both give NULL, so PrintA and
  // PrintW never log an empty line.
  if (count <= 0) return nullptr;
  // One unit more than the count leaves room for the terminating zero: "ab" counts 2 and gets 3
  // units.
  Char* buffer = static_cast<Char*>(calloc(static_cast<size_t>(count) + 1, sizeof(Char)));
  if (!buffer) return nullptr;
  int written = PrintFormatted(buffer, static_cast<size_t>(count) + 1, format, args);
  if (written <= 0) {
    free(buffer);
    return nullptr;
  }
  return buffer;
}

void EchoWide(const wchar_t* text) {
  // The length of -1 makes the size include the terminating zero, so narrow needs no extra byte.
  int size = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return;
  char* narrow = static_cast<char*>(calloc(static_cast<size_t>(size), 1));
  if (!narrow) return;
  WideCharToMultiByte(CP_ACP, 0, text, -1, narrow, size, nullptr, nullptr);
  printf("%s\r\n", narrow);
  free(narrow);
}

}  // namespace

// The last word, at 552, ends exactly at kSettingsSize (552 + 4 = 556); a further field needs a
// larger block.
CTr::CTr() : Log(nullptr), OwnsLog(1), ModuleTag{}, LogSettings{}, EchoToConsole(0) {
  PutWord(LogSettings, 0, kSettingsSize);
  PutWord(LogSettings, 16, 1);
  PutWord(LogSettings, 20, 1);
  PutWord(LogSettings, 24, 1);
  PutWord(LogSettings, 548, 0x00005001);
  PutWord(LogSettings, 552, 0xFFFFFFFFu);
}

CTr::~CTr() {}

// Clearing OwnsLog makes Open return 1 without touching the log and turns EnableLog into a no-op,
// so the host keeps control of its log.
void CTr::Init(IKtLog* log, const char* moduleTag, uint32_t echo) {
  Log = log;
  EchoToConsole = echo;
  OwnsLog = 0;
  memset(ModuleTag, 0, sizeof(ModuleTag));
  // Copying at most 11 characters into the zeroed 12 bytes keeps the tag terminated even when it
  // is cut.
  strncpy(ModuleTag, moduleTag ? moduleTag : "UNKNOWN", sizeof(ModuleTag) - 1);
}

int CTr::PrintA(int level, const char* format, ...) {
  if (!Log || !format) return 0;
  va_list args;
  va_start(args, format);
  char* text = Format(format, args);
  va_end(args);
  if (!text) return 0;
  int result = WriteA(level, text);
  // The text is freed as soon as the log returns, so the log must not keep the pointer.
  free(text);
  return result;
}

int CTr::PrintW(int level, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  int result = VPrintW(level, format, args);
  va_end(args);
  return result;
}

// Uses up args; the caller still has to call va_end, as PrintW does.
int CTr::VPrintW(int level, const wchar_t* format, va_list args) {
  if (!Log || !format) return 0;
  wchar_t* text = Format(format, args);
  if (!text) return 0;
  int result = WriteW(level, text);
  free(text);
  return result;
}

int CTr::WriteA(int level, const char* text) {
  if (!Log) return 0;
  if (EchoToConsole) {
    printf("%s\r\n", text);
    fflush(stdout);
  }
  return Log->LogTextA(level, text, ModuleTag);
}

int CTr::WriteW(int level, const wchar_t* text) {
  if (!Log) return 0;
  if (EchoToConsole) {
    // Printed in the ANSI code page, so that the console shows the same bytes whatever the
    // stream's text or binary mode.
    EchoWide(text);
    fflush(stdout);
  }
  return Log->LogTextW(level, text, ModuleTag);
}

int CTr::Open() {
  if (!OwnsLog) return 1;
  if (!Log) return 0;
  uint32_t value = 0;
  Log->GetLogProperty(5, 0, &value);
  if (value) {
    WriteA(TRACE_INFO, "iKtLog object is already open!");
    return 1;
  }
  return Log->OpenLog(LogSettings);
}

void CTr::EnableLog(uint32_t enable) {
  if (OwnsLog && Log) Log->EnableLog(enable == 0 ? 1 : 0);
}

int CTr::LogData(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e) {
  if (!Log) return 0;
  return Log->LogData(a, b, c, d, e, ModuleTag);
}

// The formatted buffer is freed on both paths, which is why bad_alloc is caught here and reported
// as false.
bool QvnFormatW(std::wstring& out, const wchar_t* format, va_list args) {
  wchar_t* text = Format(format, args);
  if (!text) return false;
  bool ok = true;
  try {
    out.assign(text);
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  free(text);
  return ok;
}

// The tracer must outlive the scope, because the destructor writes through it. The name is copied,
// so the caller's text need not last.
CTrFuncScope::CTrFuncScope(CTr* tracer, const wchar_t* functionName, const wchar_t* argumentFormat, ...)
    : Tracer(tracer) {
  try {
    FunctionName = functionName ? functionName : L"";
  } catch (const std::bad_alloc&) {
    // The scope still frames the operation; only its name is lost.
  }
  if (!Tracer) return;
  if (!argumentFormat) {
    Tracer->PrintW(TRACE_INFO, L"[ ENTER ] -> %s( )", FunctionName.c_str());
    return;
  }
  va_list args;
  va_start(args, argumentFormat);
  std::wstring arguments;
  // The log is checked first, so without one the arguments are not formatted at all.
  bool formatted = Tracer->GetLog() && QvnFormatW(arguments, argumentFormat, args);
  va_end(args);
  if (formatted)
    Tracer->PrintW(TRACE_INFO, L"[ ENTER ] -> %s( %s )", FunctionName.c_str(), arguments.c_str());
}

// Runs on early returns and during exception unwinding too, so the LEAVE line does not depend on
// how the operation ended.
CTrFuncScope::~CTrFuncScope() {
  if (Tracer) {
    Tracer->PrintW(TRACE_INFO, L"[ LEAVE ] <- %s( )", FunctionName.c_str());
    Tracer = nullptr;
  }
}
