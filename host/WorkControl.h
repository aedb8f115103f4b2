// Where the download stands and the one work it runs, shared by the host's main thread and the
// threads that stop it (the Ctrl+C handler, the --stop-after timer).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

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
  // also keeps the download from starting. `why` names who asks ("Ctrl+C").
  void RequestStop(const wchar_t* why);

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
  CRITICAL_SECTION lock_;
  IQVNFramework* framework_ = nullptr;
  Phase phase_ = Phase::BeforeWork;
  bool stopRequested_ = false;
};

}  // namespace host
