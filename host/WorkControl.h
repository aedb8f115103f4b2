// Where the download stands and the one work it runs, shared by the host's main thread and the
// threads that stop it (the Ctrl+C handler, the --stop-after timer).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "IQVNFramework.h"

namespace host {

// The meaning of a framework result (0, 1 and the QVNF_E_* codes; "platform result" otherwise).
const wchar_t* ResultName(int result);

enum class Phase { BeforeWork, Working, AfterWork };

class WorkControl {
 public:
  WorkControl() { InitializeCriticalSection(&lock_); }
  virtual ~WorkControl() { DeleteCriticalSection(&lock_); }
  WorkControl(const WorkControl&) = delete;
  WorkControl& operator=(const WorkControl&) = delete;

  // The framework that stops reach: from its creation until just before its release, then NULL.
  void ShareFramework(IQVNFramework* framework);

  // Asks the framework to stop, whenever it comes: QVNF_StopOneWork is safe at any moment while
  // the framework exists and waits for no work. A running work ends; before the work, the request
  // also keeps the download from starting. `why` names who asks ("Ctrl+C"). The framework forgets
  // a stop that comes while no QVNF_StartOneWork runs, so one that comes once the work is decided
  // but before the framework has entered it is held, and passed on at that entry.
  void RequestStop(const wchar_t* why);

  // Each line of the host's log, after it is printed, on the thread that wrote it. The framework's
  // "[ ENTER ] -> QVNF_StartOneWork( )" on the work's thread is its entry into the work: the stops
  // held until then are passed on here, and the framework ends the work with them before the
  // platform starts it. Calls the framework, which writes lines of its own: the caller holds no
  // lock of the log or the console.
  void OnLogLine(const wchar_t* text, const char* tag);

  // Moves the download to its next phase; true when a stop was asked for before.
  bool EnterPhase(Phase phase);

  // Runs one work with the start-up done, unless a stop came first; returns the host's exit code
  // for it (kExitStopped also when the work never started).
  int RunWork(IQVNFramework* framework, const uint32_t (&work)[3]);

 protected:
  // The control's messages: "host: ..." on standard output, failures on standard error.
  virtual void Report(const std::wstring& text);
  virtual void ReportFailure(const std::wstring& text);

 private:
  void PassOn(const std::wstring& why);  // with the lock held
  void PassHeldStops();                   // with the lock held

  CRITICAL_SECTION lock_;
  IQVNFramework* framework_ = nullptr;
  Phase phase_ = Phase::BeforeWork;
  bool stopRequested_ = false;
  DWORD workThread_ = 0;              // the thread that runs the work
  bool entered_ = false;              // the framework has entered the work
  std::vector<std::wstring> held_;    // who asked, for each stop held until that entry
};

}  // namespace host
