// The tracer: formats the framework's messages with the Microsoft C runtime's printf rules and
// hands each line, with a level and a narrow module tag, to the host's IKtLog.
#pragma once

#include <stdarg.h>
#include <stdint.h>
#include <string>

#include "IKtLog.h"

class CTr {
 public:
  CTr();
  virtual ~CTr();

  // Attaches the log interface (NULL: nothing is ever written) and the module tag (first 11
  // characters; NULL gives "UNKNOWN"). The tracer no longer owns the log afterwards.
  void Init(IKtLog* log, const char* moduleTag, uint32_t echo);

  // Format and write one line; the log's result, 0 when nothing was written.
  int PrintA(int level, const char* format, ...);
  int PrintW(int level, const wchar_t* format, ...);
  int VPrintW(int level, const wchar_t* format, va_list args);
  // Write a finished line.
  int WriteA(int level, const char* text);
  int WriteW(int level, const wchar_t* text);

  int Open();
  void EnableLog(uint32_t enable);
  int LogData(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e);

  const char* GetModuleTag() const { return ModuleTag; }
  IKtLog* GetLog() const { return Log; }

 private:
  enum { kSettingsSize = 556 };
  IKtLog* Log;
  uint32_t OwnsLog;
  char ModuleTag[12];
  unsigned char LogSettings[kSettingsSize];
  uint32_t EchoToConsole;
};

// Formats a wide text with the Microsoft C runtime's rules into out; false when formatting
// failed, gave no text or no memory was left.
bool QvnFormatW(std::wstring& out, const wchar_t* format, va_list args);

// Writes "[ ENTER ] -> name( )" at construction and "[ LEAVE ] <- name( )" at destruction.
class CTrFuncScope {
 public:
  CTrFuncScope(CTr* tracer, const wchar_t* functionName, const wchar_t* argumentFormat, ...);
  ~CTrFuncScope();
  CTrFuncScope(const CTrFuncScope&) = delete;
  CTrFuncScope& operator=(const CTrFuncScope&) = delete;

 private:
  CTr* Tracer;
  std::wstring FunctionName;
};
