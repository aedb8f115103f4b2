// The host's log interface: prints each line it receives with its level and module tag,
// "<LEVEL>(<n>) <tag>: <text>", e.g. "INFO(3) QVNFrame: RegBootModeObj( )".
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "IKtLog.h"
#include "WorkControl.h"

namespace host {

class ConsoleLog : public IKtLog {
 public:
  ConsoleLog() { InitializeCriticalSection(&lock_); }
  ~ConsoleLog() { DeleteCriticalSection(&lock_); }

  // The failure lines (level 1) received since the last call, in order; the host explains a failed
  // start-up with them.
  std::vector<std::wstring> TakeErrors();

  // Every later line also reaches the work's control (WorkControl::OnLogLine), after it is printed;
  // set it before the framework is created.
  void WatchWork(WorkControl* work) { work_ = work; }

  int Reserved0() override { return 0; }
  int Reserved1() override { return 0; }
  int OpenLog(void* settings) override;
  int EnableLog(int disable) override;
  int Reserved4() override { return 0; }
  int LogTextA(int level, const char* text, const char* tag) override;
  int LogTextW(int level, const QVN_WCHAR* text, const char* tag) override;
  int Reserved7() override { return 0; }
  int Reserved8() override { return 0; }
  int Reserved9() override { return 0; }
  int Reserved10() override { return 0; }
  int LogData(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e, const char* tag) override;
  int Reserved12() override { return 0; }
  int GetLogProperty(int id, int reserved, uint32_t* value) override;

 private:
  void Print(int level, const wchar_t* text, const char* tag);
  volatile long disabled_ = 0;
  CRITICAL_SECTION lock_;  // lines arrive from the platform's threads too
  std::vector<std::wstring> errors_;
  WorkControl* work_ = nullptr;
};

}  // namespace host
