#include "HostLog.h"

#include <windows.h>

#include <string>

#include "Console.h"

namespace host {
namespace {

const wchar_t* LevelName(int level) {
  switch (level) {
    case TRACE_ERROR: return L"ERROR";
    case 2: return L"WARN";
    case TRACE_INFO: return L"INFO";
    default: return L"LOG";
  }
}

}  // namespace

int ConsoleLog::OpenLog(void*) { return 1; }

int ConsoleLog::EnableLog(int disable) {
  InterlockedExchange(&disabled_, disable ? 1 : 0);
  return 0;
}

int ConsoleLog::LogTextA(int level, const char* text, const char* tag) {
  Print(level, Widen(text, CP_ACP).c_str(), tag);
  return 0;
}

int ConsoleLog::LogTextW(int level, const QVN_WCHAR* text, const char* tag) {
  Print(level, text ? text : L"", tag);
  return 0;
}

int ConsoleLog::LogData(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e, const char* tag) {
  Print(TRACE_INFO, Format(L"data 0x%08X 0x%08X 0x%08X 0x%08X 0x%08X", a, b, c, d, e).c_str(), tag);
  return 0;
}

int ConsoleLog::GetLogProperty(int id, int, uint32_t* value) {
  // Id 5 asks whether the log is open: this one always is.
  uint32_t answer = id == 5 ? 1 : 0;
  if (value) *value = answer;
  return static_cast<int>(answer);
}

std::vector<std::wstring> ConsoleLog::TakeErrors() {
  EnterCriticalSection(&lock_);
  std::vector<std::wstring> errors;
  errors.swap(errors_);
  LeaveCriticalSection(&lock_);
  return errors;
}

void ConsoleLog::Print(int level, const wchar_t* text, const char* tag) {
  if (level == TRACE_ERROR) {
    EnterCriticalSection(&lock_);
    try {
      errors_.push_back(text);
    } catch (...) {
      // No memory: the line is still printed, it is only not kept. Nothing may unwind into the DLL.
    }
    LeaveCriticalSection(&lock_);
  }
  if (!disabled_) WriteLine(Format(L"%s(%d) %s: %s", LevelName(level), level, Widen(tag, CP_ACP).c_str(), text));
  // No lock is held here: the control may call the framework, whose lines come back to this log.
  if (work_) work_->OnLogLine(text, tag);
}

}  // namespace host
