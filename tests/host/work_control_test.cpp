// The sample host's work and its stops, driven against a framework that, like QVNFrame.dll,
// forgets a stop that comes while no QVNF_StartOneWork is running, and writes its lines to the
// host's log on the calling thread.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "HostLog.h"
#include "IQVNFramework.h"
#include "Options.h"
#include "Platform.h"
#include "ScriptedObserver.h"
#include "WorkControl.h"

namespace {

// The platform of the fake ends a work that a stop reached with the stand-in's stopped result.
const int kStopped = 3;

class FakeFramework : public IQVNFramework {
 public:
  explicit FakeFramework(IKtLog* log) : log_(log) {}

  bool writesEntryLine = true;     // the work's first line, "[ ENTER ] -> QVNF_StartOneWork( )"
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
    if (writesEntryLine) Line(L"[ ENTER ] -> QVNF_StartOneWork( )");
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

// Stops as Ctrl+C or the --stop-after timer would, each from a thread of its own while this one
// waits for it.
void StopFromOtherThreads(host::WorkControl& control, int count) {
  for (int i = 0; i < count; ++i) {
    std::thread stopper([&control] { control.RequestStop(L"test stop"); });
    stopper.join();
  }
}

// Stops when the host reports that the work starts, before it calls QVNF_StartOneWork.
void StopWhileStartLine(RecordingControl& control, int count) {
  control.onReport = [&control, count](const std::wstring& line) {
    if (line.compare(0, 12, L"work started") == 0) StopFromOtherThreads(control, count);
  };
}

bool Reported(RecordingControl& control, const std::wstring& line) {
  const std::vector<std::wstring> lines = control.Lines();
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// When the stops land, as Ctrl+C or the --stop-after timer would, each from a thread of its own:
// WhileStartLine while the host writes "work started", before it calls QVNF_StartOneWork.
enum class Moment { BeforeWork, WhileStartLine, InWork, AfterWork };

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

// The host's log and work control around the fake framework, wired as the host wires them.
class WorkFixture : public ::testing::Test {
 protected:
  WorkFixture() : framework_(&log_) {
    log_.WatchWork(&control_);
    control_.ShareFramework(&framework_);
  }

  void Stop(int count) { StopFromOtherThreads(control_, count); }

  host::ConsoleLog log_;
  FakeFramework framework_;
  RecordingControl control_;
  const uint32_t work_[3] = {1, 2, 3};
};

class WorkStop : public WorkFixture, public ::testing::WithParamInterface<StopCase> {};

TEST_P(WorkStop, ReachesTheWorkOnlyWhileItCanEndIt) {
  const StopCase& c = GetParam();
  framework_.platformFinished = c.platformFinished;
  if (c.moment == Moment::WhileStartLine) StopWhileStartLine(control_, c.stops);
  if (c.moment == Moment::InWork) framework_.inWork = [this, &c] { Stop(c.stops); };
  if (c.moment == Moment::BeforeWork) Stop(c.stops);
  EXPECT_EQ(c.exitCode, control_.RunWork(&framework_, work_));
  if (c.moment == Moment::AfterWork) Stop(c.stops);

  EXPECT_EQ(c.works, framework_.works);
  EXPECT_EQ(c.stopsInWork, framework_.stopsInWork);
  const std::vector<std::wstring> lines = control_.Lines();
  std::wstring all;
  for (const std::wstring& line : lines) all += line + L"\n";
  auto at = lines.begin();
  for (const std::wstring& line : c.expected) {
    at = std::find(at, lines.end(), line);
    EXPECT_TRUE(at != lines.end()) << "missing, or out of order: " << testing::PrintToString(line) << "\nin:\n"
                                   << testing::PrintToString(all);
  }
  for (const std::wstring& line : c.rejected)
    EXPECT_TRUE(std::find(lines.begin(), lines.end(), line) == lines.end())
        << "unexpected: " << testing::PrintToString(line) << "\nin:\n" << testing::PrintToString(all);
}

const std::wstring kStoppedLine = L"work stopped on request: 3 (0x00000003, stand-in platform: stopped by StopWork)";
const std::wstring kCameAfter = L"the stop came after the platform had finished the work";

INSTANTIATE_TEST_SUITE_P(
    Moments, WorkStop,
    ::testing::Values(
        StopCase{"BeforeTheWork", Moment::BeforeWork, 1, false, host::kExitStopped, 0, 0,
                 {L"test stop: no work is running; the download will not start", L"test stop: QVNF_StopOneWork returned 0"},
                 {L"work started (1, 2, 3)"}},
        // Held by the host until the framework's entry line, passed on from there on the work's
        // thread, and the work ends with it.
        StopCase{"WhileTheStartLineIsWritten", Moment::WhileStartLine, 1, false, host::kExitStopped, 1, 1,
                 {L"work started (1, 2, 3)", L"test stop: stopping the work", L"test stop: QVNF_StopOneWork returned 0",
                  kStoppedLine},
                 {kCameAfter}},
        StopCase{"TwoWhileTheStartLineIsWritten", Moment::WhileStartLine, 2, false, host::kExitStopped, 1, 2,
                 {L"work started (1, 2, 3)", L"test stop: stopping the work", L"test stop: stopping the work",
                  L"test stop: QVNF_StopOneWork returned 0", L"test stop: QVNF_StopOneWork returned 0", kStoppedLine},
                 {kCameAfter}},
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

// A framework whose work never writes its entry line still gets the held stop, once the work has
// returned: it answers at once, and nothing is left unsent.
TEST_F(WorkFixture, HeldStopIsPassedOnWhenTheWorkReturnsWithoutItsEntryLine) {
  framework_.writesEntryLine = false;
  StopWhileStartLine(control_, 1);
  EXPECT_EQ(host::kExitOk, control_.RunWork(&framework_, work_));
  EXPECT_EQ(1, framework_.stopsForgotten);
  EXPECT_TRUE(Reported(control_, L"test stop: QVNF_StopOneWork returned 0"));
}

// The same stop against QVNFrame.dll and the stand-in platform, whose device is held busy for
// 20 s: the framework keeps the stop passed on from its entry line, hands it to the platform
// before StartWork, and the work ends at once with the stand-in's stopped result.
TEST(WorkStopWithTheFramework, StopWhileTheStartLineIsWrittenEndsTheWorkAtOnce) {
  qvn_test::Platform platform;
  ASSERT_TRUE(SetEnvironmentVariableW(L"QVP_SIM_WORK_MS", L"20000"));
  host::ConsoleLog log;
  RecordingControl control;
  log.WatchWork(&control);
  BootModeCreateParam param{};
  param.Size = sizeof(param);
  param.Log = &log;
  IQVNFramework* fw = nullptr;
  ASSERT_NE(0, CreateQVNFramework(&fw, &param));
  qvn_test::ScriptedObserver observer;
  EXPECT_EQ(0, fw->QVNF_SubscribeObserver(&observer));
  EXPECT_EQ(0, fw->QVNF_Startup(L"P1", nullptr, 0));
  control.ShareFramework(fw);
  StopWhileStartLine(control, 1);

  const auto start = std::chrono::steady_clock::now();
  const uint32_t work[3] = {0, 0, 0};
  EXPECT_EQ(host::kExitStopped, control.RunWork(fw, work));
  const long long ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(ms, 10000) << "the device was held: the stop did not reach the work";
  EXPECT_TRUE(Reported(control, kStoppedLine));
  EXPECT_FALSE(Reported(control, kCameAfter));
  const std::vector<int32_t> ops = platform.Ops();
  const auto stop = std::find(ops.begin(), ops.end(), QVP_STOP_WORK);
  EXPECT_TRUE(stop != ops.end() && std::find(stop, ops.end(), QVP_START_WORK) != ops.end())
      << "StopWork comes before StartWork";

  control.ShareFramework(nullptr);
  fw->QVNF_Release();
  SetEnvironmentVariableW(L"QVP_SIM_WORK_MS", nullptr);
}

}  // namespace
