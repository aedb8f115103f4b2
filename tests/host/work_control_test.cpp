// The sample host's work and its stops, driven against a framework that, like QVNFrame.dll,
// forgets a stop that comes while no QVNF_StartOneWork is running, and writes its lines to the
// host's log on the calling thread.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "HostLog.h"
#include "Options.h"
#include "WorkControl.h"

namespace {

// The platform of the fake ends a work that a stop reached with the stand-in's stopped result.
const int kStopped = 3;

class FakeFramework : public IQVNFramework {
 public:
  explicit FakeFramework(IKtLog* log) : log_(log) {}

  std::function<void()> inWork;    // runs inside the work, after its first line
  bool platformFinished = false;   // the platform has finished: a stop no longer changes the result
  int works = 0;                   // QVNF_StartOneWork calls
  int stopsInWork = 0;             // stops that landed while a work ran
  int stopsForgotten = 0;          // stops that landed while none ran

  int QVNF_StartOneWork(uint32_t, uint32_t, uint32_t) override {
    {
      std::lock_guard<std::mutex> hold(lock_);
      ++works;
      running_ = true;
      stopped_ = false;
    }
    Line(L"[ ENTER ] -> QVNF_StartOneWork( )");
    if (inWork) inWork();
    bool stopped;
    {
      std::lock_guard<std::mutex> hold(lock_);
      running_ = false;
      stopped = stopped_;
    }
    Line(L"[ LEAVE ] <- QVNF_StartOneWork( )");
    return stopped && !platformFinished ? kStopped : 0;
  }
  int QVNF_StopOneWork() override {
    Line(L"[ ENTER ] -> QVNF_StopOneWork( )");
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (running_) {
        stopped_ = true;
        ++stopsInWork;
      } else {
        ++stopsForgotten;
      }
    }
    Line(L"[ LEAVE ] <- QVNF_StopOneWork( )");
    return 0;
  }

  int QVNF_Startup(const QVN_WCHAR*, const QVN_WCHAR* const*, uint32_t) override { return 0; }
  int QVNF_Clearup() override { return 0; }
  int QVNF_GetBootModeObjInfo(PBOOTMODEOBJ_T* out) override {
    *out = nullptr;
    return 1;
  }
  int QVNF_SubscribeObserver(IQVOprObserver*) override { return 0; }
  int QVNF_SetProperty(uint32_t, void*) override { return 0; }
  int QVNF_GetProperty(uint32_t, void**) override { return 1; }
  int QVNF_SetCommunicateChannelPtr(uintptr_t) override { return 0; }
  int QVNF_GetCommunicateChannelPtr(uintptr_t) override { return 0; }
  int QVNF_Release() override { return 0; }

 private:
  void Line(const wchar_t* text) { log_->LogTextW(TRACE_INFO, text, "QVNFrame"); }

  IKtLog* log_;
  std::mutex lock_;
  bool running_ = false;
  bool stopped_ = false;
};

// The host's work control with its messages kept, and a hook on each.
class RecordingControl : public host::WorkControl {
 public:
  std::function<void(const std::wstring&)> onReport;

  std::vector<std::wstring> Lines() {
    std::lock_guard<std::mutex> hold(lock_);
    return lines_;
  }

 protected:
  void Report(const std::wstring& text) override {
    {
      std::lock_guard<std::mutex> hold(lock_);
      lines_.push_back(text);
    }
    if (onReport) onReport(text);
  }
  void ReportFailure(const std::wstring& text) override { Report(L"error: " + text); }

 private:
  std::mutex lock_;
  std::vector<std::wstring> lines_;
};

// When the stops land, as Ctrl+C or the --stop-after timer would, each from a thread of its own.
enum class Moment { BeforeWork, InWork, AfterWork };

struct StopCase {
  const char* name;
  Moment moment;
  int stops;              // how many land at that moment
  bool platformFinished;  // the platform had finished the work when they landed
  int exitCode;
  int works;              // works the framework ran
  int stopsInWork;        // stops that reached the work
  std::vector<std::wstring> expected;  // the host's lines, in this order among its others
  std::vector<std::wstring> rejected;
};

std::ostream& operator<<(std::ostream& out, const StopCase& c) { return out << c.name; }

class WorkStop : public ::testing::TestWithParam<StopCase> {
 protected:
  WorkStop() : framework_(&log_) { control_.ShareFramework(&framework_); }

  // The stops of the case, each from another thread while this one waits for it.
  void Stop() {
    for (int i = 0; i < GetParam().stops; ++i) {
      std::thread stopper([this] { control_.RequestStop(L"test stop"); });
      stopper.join();
    }
  }

  host::ConsoleLog log_;
  FakeFramework framework_;
  RecordingControl control_;
};

TEST_P(WorkStop, ReachesTheWorkOnlyWhileItCanEndIt) {
  const StopCase& c = GetParam();
  framework_.platformFinished = c.platformFinished;
  if (c.moment == Moment::InWork) framework_.inWork = [this] { Stop(); };
  if (c.moment == Moment::BeforeWork) Stop();
  const uint32_t work[3] = {1, 2, 3};
  EXPECT_EQ(c.exitCode, control_.RunWork(&framework_, work));
  if (c.moment == Moment::AfterWork) Stop();

  EXPECT_EQ(c.works, framework_.works);
  EXPECT_EQ(c.stopsInWork, framework_.stopsInWork);
  const std::vector<std::wstring> lines = control_.Lines();
  std::wstring all;
  for (const std::wstring& line : lines) all += line + L"\n";
  auto at = lines.begin();
  for (const std::wstring& line : c.expected) {
    at = std::find(at, lines.end(), line);
    EXPECT_NE(lines.end(), at) << "missing, or out of order: " << testing::PrintToString(line) << "\nin:\n"
                               << testing::PrintToString(all);
  }
  for (const std::wstring& line : c.rejected)
    EXPECT_EQ(lines.end(), std::find(lines.begin(), lines.end(), line)) << testing::PrintToString(line);
}

const std::wstring kStoppedLine = L"work stopped on request: 3 (0x00000003, stand-in platform: stopped by StopWork)";
const std::wstring kCameAfter = L"the stop came after the platform had finished the work";

INSTANTIATE_TEST_SUITE_P(
    Moments, WorkStop,
    ::testing::Values(
        StopCase{"BeforeTheWork", Moment::BeforeWork, 1, false, host::kExitStopped, 0, 0,
                 {L"test stop: no work is running; the download will not start", L"test stop: QVNF_StopOneWork returned 0"},
                 {L"work started (1, 2, 3)"}},
        StopCase{"InTheWork", Moment::InWork, 1, false, host::kExitStopped, 1, 1,
                 {L"work started (1, 2, 3)", L"test stop: stopping the work", L"test stop: QVNF_StopOneWork returned 0",
                  kStoppedLine},
                 {kCameAfter}},
        StopCase{"InTheWorkThePlatformHadFinished", Moment::InWork, 1, true, host::kExitOk, 1, 1,
                 {L"test stop: stopping the work", kCameAfter, L"work finished: 0"},
                 {kStoppedLine}},
        StopCase{"AfterTheWork", Moment::AfterWork, 1, false, host::kExitOk, 1, 0,
                 {L"work finished: 0", L"test stop: the work has ended", L"test stop: QVNF_StopOneWork returned 0"},
                 {kCameAfter}}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

}  // namespace
