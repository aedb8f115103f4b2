#include "WorkControl.h"

#include <cstring>
#include <cwchar>

#include "Console.h"
#include "Options.h"

namespace host {
namespace {

// The stand-in platform's result of a work that a stop ended.
const int kStandInStopped = 3;

// A work's result with its meaning: the framework's own results, then those of the stand-in
// platform that this host ships with (another platform has its own).
std::wstring WorkResultText(int result) {
  const wchar_t* meaning = ResultName(result);
  switch (result) {
    case 2: meaning = L"stand-in platform: an image could not be read"; break;
    case kStandInStopped: meaning = L"stand-in platform: stopped by StopWork"; break;
    case 4: meaning = L"stand-in platform: out of memory"; break;
  }
  return Format(L"%d (0x%08X, %s)", result, static_cast<unsigned>(result), meaning);
}

}  // namespace

const wchar_t* ResultName(int result) {
  switch (result) {
    case 0: return L"success";
    case 1: return L"rejected argument or missing object";
    case QVNF_E_REG_BOOTMODE_OBJ: return L"QVNF_E_REG_BOOTMODE_OBJ: the platform object could not be made";
    case QVNF_E_REG_OBSERVER: return L"QVNF_E_REG_OBSERVER: the platform refused the observer";
    case QVNF_E_INIT_FILES: return L"QVNF_E_INIT_FILES: the image files could not be prepared";
    case QVNF_E_OUT_OF_MEMORY: return L"QVNF_E_OUT_OF_MEMORY";
    default: return L"platform result";
  }
}

void WorkControl::ShareFramework(IQVNFramework* framework) {
  EnterCriticalSection(&lock_);
  framework_ = framework;
  LeaveCriticalSection(&lock_);
}

void WorkControl::RequestStop(const wchar_t* why) {
  EnterCriticalSection(&lock_);
  stopRequested_ = true;
  switch (phase_) {
    case Phase::BeforeWork: Report(Format(L"%s: no work is running; the download will not start", why)); break;
    case Phase::Working: Report(Format(L"%s: stopping the work", why)); break;
    case Phase::AfterWork: Report(Format(L"%s: the work has ended", why)); break;
  }
  if (framework_ && phase_ == Phase::Working && !entered_)
    held_.push_back(why);
  else if (framework_)
    PassOn(why);
  LeaveCriticalSection(&lock_);
}

void WorkControl::OnLogLine(const wchar_t* text, const char* tag) {
  if (!text || !tag || strcmp(tag, "QVNFrame") != 0 || wcscmp(text, L"[ ENTER ] -> QVNF_StartOneWork( )") != 0)
    return;
  EnterCriticalSection(&lock_);
  if (phase_ == Phase::Working && !entered_ && GetCurrentThreadId() == workThread_) {
    entered_ = true;
    PassHeldStops();
  }
  LeaveCriticalSection(&lock_);
}

void WorkControl::PassOn(const std::wstring& why) {
  Report(Format(L"%s: QVNF_StopOneWork returned %d", why.c_str(), framework_->QVNF_StopOneWork()));
}

void WorkControl::PassHeldStops() {
  std::vector<std::wstring> held;
  held.swap(held_);
  for (const std::wstring& why : held)
    if (framework_) PassOn(why);
}

bool WorkControl::EnterPhase(Phase phase) {
  EnterCriticalSection(&lock_);
  const bool stopped = stopRequested_;
  if (phase != Phase::Working || !stopped) phase_ = phase;
  if (phase == Phase::Working && !stopped) {
    workThread_ = GetCurrentThreadId();
    entered_ = false;
  }
  // A work that returned without its entry line still gets the stops held for it, answered at once.
  if (phase_ == Phase::AfterWork) PassHeldStops();
  LeaveCriticalSection(&lock_);
  return stopped;
}

int WorkControl::RunWork(IQVNFramework* framework, const uint32_t (&work)[3]) {
  if (EnterPhase(Phase::Working)) return kExitStopped;
  Report(Format(L"work started (%u, %u, %u)", work[0], work[1], work[2]));
  const int result = framework->QVNF_StartOneWork(work[0], work[1], work[2]);
  // A stop asked for during the work ended it only when the platform says so (the stand-in
  // takes a stop before each image); a work that finished or failed anyway keeps its result.
  const bool stopAsked = EnterPhase(Phase::AfterWork);
  if (stopAsked && result == kStandInStopped) {
    Report(L"work stopped on request: " + WorkResultText(result));
    return kExitStopped;
  }
  if (stopAsked) Report(L"the stop came after the platform had finished the work");
  if (result != 0) {
    ReportFailure(L"work failed: " + WorkResultText(result));
    return kExitWork;
  }
  Report(L"work finished: 0");
  return kExitOk;
}

void WorkControl::Report(const std::wstring& text) { Say(L"%s", text.c_str()); }

void WorkControl::ReportFailure(const std::wstring& text) { Fail(L"%s", text.c_str()); }

}  // namespace host
