// QVNF_StopOneWork from other threads at any moment: before, during and after a work, and while
// the host thread starts up, clears up and releases the framework.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <thread>

#include "Fixture.h"

namespace qvn_test {
namespace {

using Clock = std::chrono::steady_clock;

long long MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// The StopWork calls recorded after the last StartWork call: the stops that reached its work.
size_t StopsAfterStartWork(const std::vector<QVP_CALL>& calls) {
  size_t start = calls.size();
  for (size_t i = 0; i < calls.size(); ++i)
    if (calls[i].Op == QVP_START_WORK) start = i;
  size_t stops = 0;
  for (size_t i = start; i < calls.size(); ++i) stops += calls[i].Op == QVP_STOP_WORK;
  return stops;
}

// A case's description as a test name: its letters and digits.
std::string TestName(const char* description) {
  std::string name;
  for (const char* c = description; *c; ++c)
    if (isalnum(static_cast<unsigned char>(*c))) name += *c;
  return name;
}

// What the host did between start-up and the work.
struct Prelude {
  const char* name;
  std::function<void(IQVNFramework*, Platform&)> run;
  uint32_t stopFlag;  // what the record shows when the work begins
};

class StopBeforeWork : public FrameworkTest, public ::testing::WithParamInterface<int> {};

const Prelude kPreludes[] = {
    {"nothing", [](IQVNFramework*, Platform&) {}, 0},
    {"a stop with no work running", [](IQVNFramework* fw, Platform&) { EXPECT_EQ(0, fw->QVNF_StopOneWork()); }, 1},
    {"two stops with no work running",
     [](IQVNFramework* fw, Platform&) {
       EXPECT_EQ(0, fw->QVNF_StopOneWork());
       EXPECT_EQ(0, fw->QVNF_StopOneWork());
     },
     1},
    {"a repeated start-up", [](IQVNFramework* fw, Platform&) { EXPECT_EQ(0, fw->QVNF_Startup(L"P1", nullptr, 0)); }, 1},
    {"a stop, then a repeated start-up",
     [](IQVNFramework* fw, Platform&) {
       EXPECT_EQ(0, fw->QVNF_StopOneWork());
       EXPECT_EQ(0, fw->QVNF_Startup(L"P1", nullptr, 0));
     },
     1},
    {"an earlier work, then a stop",
     [](IQVNFramework* fw, Platform& platform) {
       platform.BlockWork(0);
       EXPECT_EQ(0, fw->QVNF_StartOneWork(0, 0, 0));
       EXPECT_EQ(0, fw->QVNF_StopOneWork());
     },
     1},
};

// Whatever came before, the first stop during the work reaches the platform and ends the work at
// once, and a stop with no work running reaches nothing.
TEST_P(StopBeforeWork, TheFirstStopDuringTheWorkEndsIt) {
  const Prelude& prelude = kPreludes[GetParam()];
  SCOPED_TRACE(prelude.name);
  const uint32_t kBlockMs = 4000;  // a work that no stop reaches ends after this
  StartUp();
  BOOTMODEOBJ_T* record = Record();
  prelude.run(fw, platform);
  EXPECT_EQ(0u, platform.Count(QVP_STOP_WORK)) << "a stop with no work running reached the platform";
  EXPECT_EQ(prelude.stopFlag, record->StopFlag);

  platform.BlockWork(kBlockMs);
  int result = -1;
  std::thread worker([&] { result = fw->QVNF_StartOneWork(0, 0, 0); });
  ASSERT_TRUE(platform.WaitForWork());
  log.Take();
  const Clock::time_point stopped = Clock::now();
  EXPECT_EQ(0, fw->QVNF_StopOneWork());
  worker.join();
  const long long ms = MillisecondsSince(stopped);
  EXPECT_LT(ms, kBlockMs / 2) << "the work ran on after the stop";
  EXPECT_EQ(0, result);
  EXPECT_EQ(1u, StopsAfterStartWork(platform.Calls()));
  EXPECT_EQ(0u, record->StopFlag);
  // The stop writes its scope lines only. The work's last line may come between them: the work
  // ends while the stop returns.
  std::vector<LogLine> lines = log.Take();
  const LogLine workEnd = InfoW(L"[ LEAVE ] <- QVNF_StartOneWork( )");
  EXPECT_EQ(1, std::count(lines.begin(), lines.end(), workEnd));
  lines.erase(std::remove(lines.begin(), lines.end(), workEnd), lines.end());
  EXPECT_EQ(Scope(L"QVNF_StopOneWork", {}), lines);
}

INSTANTIATE_TEST_SUITE_P(Preludes, StopBeforeWork, ::testing::Range(0, static_cast<int>(std::size(kPreludes))),
                         [](const ::testing::TestParamInfo<int>& info) { return TestName(kPreludes[info.param].name); });

// A moment inside QVNF_StartOneWork before its StartWork at which the work is held while the
// test stops it: the work's first log line, or a call to the platform recorded and held there.
struct Moment {
  const char* name;
  int32_t heldCall;  // 0: the "[ ENTER ] -> QVNF_StartOneWork( )" line
};

const Moment kMoments[] = {
    {"the work's first log line", 0},
    {"the repartition flag's push", QVP_SET_NAND_REPARTITION_FLAG},
    {"the product's push", QVP_SET_PROPERTY},
    {"the packet length's query", QVP_GET_PACKET_LENGTH},
};

// Holds the thread that writes one line of the log until the test lets it go on.
class LineHold {
 public:
  LineHold(RecordingLog& log, const std::wstring& text) : log_(log) {
    log_.onLine = [this, text](const LogLine& line) {
      if (line.text != text || done_.exchange(true)) return;
      SetEvent(held_);
      WaitForSingleObject(release_, 10000);
    };
  }
  ~LineHold() {
    Release();
    log_.onLine = nullptr;
    CloseHandle(held_);
    CloseHandle(release_);
  }
  bool WaitHeld() { return WaitForSingleObject(held_, 10000) == WAIT_OBJECT_0; }
  void Release() { SetEvent(release_); }

 private:
  RecordingLog& log_;
  std::atomic<bool> done_{false};
  HANDLE held_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE release_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
};

class StopAsWorkBegins : public FrameworkTest, public ::testing::WithParamInterface<int> {};

// From the moment QVNF_StartOneWork is entered a stop belongs to its work: a stop while the work
// writes its first line or pushes its settings ends the work at once, passed on once, with every
// line as before. The next work runs to its end.
TEST_P(StopAsWorkBegins, EndsThatWorkAtOnceAndNotTheNext) {
  const Moment& moment = kMoments[GetParam()];
  SCOPED_TRACE(moment.name);
  const uint32_t kBlockMs = 4000;  // a work that no stop reaches ends after this
  const uint32_t kNextMs = 300;    // the next work's length
  wchar_t fileType[] = L"EMMC";    // so that the work asks for the packet length
  ASSERT_EQ(0, fw->QVNF_SetProperty(QVNF_SPEC_FILE_TYPE, fileType));
  StartUp();
  BOOTMODEOBJ_T* record = Record();
  platform.BlockWork(kBlockMs);
  std::unique_ptr<LineHold> line;
  if (moment.heldCall)
    platform.script()->HoldCall(moment.heldCall, 10000);
  else
    line.reset(new LineHold(log, L"[ ENTER ] -> QVNF_StartOneWork( )"));

  int result = -1;
  std::thread worker([&] { result = fw->QVNF_StartOneWork(0, 0, 0); });
  const bool held = line ? line->WaitHeld() : platform.script()->WaitForHeldCall(10000) != 0;
  EXPECT_TRUE(held);
  const Clock::time_point stopped = Clock::now();
  EXPECT_EQ(0, fw->QVNF_StopOneWork());
  if (line)
    line->Release();
  else
    platform.script()->ReleaseHeldCall();
  worker.join();
  const long long ms = MillisecondsSince(stopped);
  EXPECT_LT(ms, kBlockMs / 2) << "the work ran on after the stop";
  EXPECT_EQ(0, result);
  EXPECT_EQ(1u, platform.Count(QVP_STOP_WORK));
  EXPECT_EQ(0u, record->StopFlag);
  EXPECT_EQ((std::vector<LogLine>{InfoW(L"[ ENTER ] -> QVNF_StartOneWork( )"), InfoW(L"[ ENTER ] -> QVNF_StopOneWork( )"),
                                  InfoW(L"[ LEAVE ] <- QVNF_StopOneWork( )"), InfoW(L"[ LEAVE ] <- QVNF_StartOneWork( )")}),
            log.Take());

  // The next work is not stopped: its block runs out.
  platform.BlockWork(kNextMs);
  const Clock::time_point next = Clock::now();
  EXPECT_EQ(0, fw->QVNF_StartOneWork(0, 0, 0));
  EXPECT_GE(MillisecondsSince(next), kNextMs / 2) << "a stop of the work before ended this one";
  EXPECT_EQ(0u, StopsAfterStartWork(platform.Calls()));
}

INSTANTIATE_TEST_SUITE_P(Moments, StopAsWorkBegins, ::testing::Range(0, static_cast<int>(std::size(kMoments))),
                         [](const ::testing::TestParamInfo<int>& info) { return TestName(kMoments[info.param].name); });

// A StopWork that returns late, its object stopping until then, ends its own work at once; the
// next work, begun by the host as soon as the first has returned, runs until its own stop.
TEST_F(FrameworkTest, ALateStopWorkEndsItsWorkAndNotTheNext) {
  const uint32_t kLateMs = 300;
  StartUp();
  platform.BlockWork(10000);
  platform.script()->SetStopWorkDelay(kLateMs);
  int results[2] = {-1, -1};
  std::thread worker([&] {
    for (int& r : results) r = fw->QVNF_StartOneWork(0, 0, 0);
  });
  EXPECT_TRUE(platform.WaitForWork());
  EXPECT_EQ(0, fw->QVNF_StopOneWork());  // returns after kLateMs
  platform.script()->SetStopWorkDelay(0);
  bool second = false;  // the second work has called StartWork
  for (int i = 0; i < 10000 && !second; ++i) {
    second = platform.Count(QVP_START_WORK) >= 2;
    if (!second) Sleep(1);
  }
  EXPECT_TRUE(second);
  EXPECT_EQ(0, fw->QVNF_StopOneWork());  // the second work's own stop
  worker.join();
  EXPECT_EQ(0, results[0]);
  EXPECT_EQ(0, results[1]);
  std::vector<int32_t> works;  // the starts and stops, in order
  for (int32_t op : platform.Ops())
    if (op == QVP_START_WORK || op == QVP_STOP_WORK) works.push_back(op);
  EXPECT_EQ((std::vector<int32_t>{QVP_START_WORK, QVP_STOP_WORK, QVP_START_WORK, QVP_STOP_WORK}), works);
  for (const std::wstring& text : log.Texts())
    EXPECT_NE(L"work stopped: a StopWork is still running", text) << "the first work's stop landed in the second";
}

// Lets the stopping threads reach the framework only while it exists: the host thread closes the
// gate before the framework is freed, and a closed gate waits for the stops already inside.
class StopGate {
 public:
  void Open(IQVNFramework* fw) { fw_.store(fw); }
  void Close() {
    fw_.store(nullptr);
    while (inside_.load() != 0) std::this_thread::yield();
  }
  bool IsOpen() const { return fw_.load() != nullptr; }
  // The stop's result, or -1 when the gate is closed.
  int Stop() {
    inside_.fetch_add(1);
    IQVNFramework* fw = fw_.load();
    int result = fw ? fw->QVNF_StopOneWork() : -1;
    inside_.fetch_sub(1);
    return result;
  }

 private:
  std::atomic<IQVNFramework*> fw_{nullptr};
  std::atomic<int> inside_{0};
};

// A log that keeps no lines (the stops write millions): it counts the stop's refusals, and closes
// the gate at the last line of the clear-up that QVNF_Release runs, while the framework still lives.
class StressLog : public IKtLog {
 public:
  explicit StressLog(StopGate& gate) : gate_(gate) {}
  int Reserved0() override { return 0; }
  int Reserved1() override { return 0; }
  int OpenLog(void*) override { return 0; }
  int EnableLog(int) override { return 0; }
  int Reserved4() override { return 0; }
  int LogTextA(int, const char* text, const char*) override {
    if (!strcmp(text, "QVNF_Release")) releasing_.store(true);
    return 0;
  }
  int LogTextW(int level, const wchar_t* text, const char*) override {
    if (level == TRACE_ERROR && (!wcscmp(text, L"Invalid Pointer: BOOTMODEOBJ_T") ||
                                 !wcscmp(text, L"QVNF_StopOneWork: Invalid Pointer: IBootModeObject")))
      refusals.fetch_add(1);
    if (releasing_.load() && !wcscmp(text, L"[ LEAVE ] <- QVNF_Clearup( )")) {
      releasing_.store(false);
      gate_.Close();
    }
    return 0;
  }
  int Reserved7() override { return 0; }
  int Reserved8() override { return 0; }
  int Reserved9() override { return 0; }
  int Reserved10() override { return 0; }
  int LogData(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, const char*) override { return 0; }
  int Reserved12() override { return 0; }
  int GetLogProperty(int, int, uint32_t*) override { return 0; }

  std::atomic<long> refusals{0};

 private:
  StopGate& gate_;
  std::atomic<bool> releasing_{false};
};

// Eight threads call QVNF_StopOneWork without pause while the host thread runs start-up, works,
// clear-up and release, over and over. Each work blocks until a stop reaches it. Nothing crashes,
// every work ends long before its block runs out, each work's stop reaches the platform exactly
// once, and no call reaches a released platform object.
TEST(StopStress, StopsFromEightThreadsThroughStartupWorkClearupAndRelease) {
  const int kCycles = 3000;
  const int kStoppers = 8;
  const uint32_t kBlockMs = 3000;
  StopGate gate;
  StressLog log(gate);
  Platform platform;
  ScriptedObserver observer;
  BootModeCreateParam param{};
  param.Log = &log;
  const uint32_t hostThread = GetCurrentThreadId();

  std::atomic<bool> quit{false};
  std::atomic<long> results[3] = {};  // -1 (gate closed), 0, 1
  std::atomic<long> oddResults{0};
  std::vector<std::thread> stoppers;
  for (int i = 0; i < kStoppers; ++i)
    stoppers.emplace_back([&] {
      while (!quit.load()) {
        int r = gate.Stop();
        if (r >= -1 && r <= 1)
          results[r + 1].fetch_add(1);
        else
          oddResults.fetch_add(1);
      }
    });

  std::vector<std::string> failures;
  auto fail = [&](int cycle, const std::string& what) {
    if (failures.size() < 10) failures.push_back("cycle " + std::to_string(cycle) + ": " + what);
  };
  IQVNFramework* fw = nullptr;
  int works = 0;
  bool hung = false;  // a work that no stop reached: the rest would only wait as long again
  for (int cycle = 0; cycle < kCycles && !hung; ++cycle) {
    if (!fw) {
      if (!CreateQVNFramework(&fw, &param) || !fw) {
        fail(cycle, "CreateQVNFramework failed");
        break;
      }
      fw->QVNF_SubscribeObserver(&observer);
      gate.Open(fw);
    }
    platform.BlockWork(kBlockMs);
    if (fw->QVNF_Startup(L"P", nullptr, 0) != 0) fail(cycle, "start-up failed");
    // Every third cycle starts up twice, which leaves the record's stop flag at 1.
    if (cycle % 3 == 1 && fw->QVNF_Startup(L"P", nullptr, 0) != 0) fail(cycle, "repeated start-up failed");
    // Every fifth cycle clears up without a work, so that stops race a start-up and a clear-up alone.
    const bool work = cycle % 5 != 4;
    if (work) {
      ++works;
      const Clock::time_point start = Clock::now();
      const int result = fw->QVNF_StartOneWork(0, 0, 0);
      const long long ms = MillisecondsSince(start);
      if (result != 0) fail(cycle, "work result " + std::to_string(result));
      if (ms >= kBlockMs / 2) {
        fail(cycle, "the work ran " + std::to_string(ms) + " ms: no stop reached it");
        hung = true;
      }
    }
    // Every seventh cycle leaves the clear-up to QVNF_Release, which the stops race too.
    const bool release = cycle % 7 == 6;
    if (release) {
      fw->QVNF_Release();
      if (gate.IsOpen()) fail(cycle, "the release's clear-up wrote no last line");
      gate.Close();
      fw = nullptr;
    } else {
      fw->QVNF_Clearup();
    }

    // The host thread calls StopWork right before it releases the object, and right before
    // StartWork to pass on a stop that landed earlier in the work; the stopping threads, during it.
    size_t stops = 0, clearupStops = 0;
    const std::vector<QVP_CALL> calls = platform.Calls();
    for (size_t i = 0; i < calls.size(); ++i) {
      if (calls[i].Op != QVP_STOP_WORK) continue;
      const int32_t next = i + 1 < calls.size() ? calls[i + 1].Op : 0;
      if (calls[i].ThreadId != hostThread || next == QVP_START_WORK)
        ++stops;
      else if (next == QVP_RELEASE)
        ++clearupStops;
      else
        fail(cycle, std::string("the host thread called StopWork before ") + OpName(next));
    }
    if (stops != (work ? 1u : 0u)) fail(cycle, std::to_string(stops) + " stops reached the platform");
    if (clearupStops != 1) fail(cycle, std::to_string(clearupStops) + " stops from the clear-up");
    if (platform.CallsAfterRelease() != 0) fail(cycle, "a call reached a released platform object");
    if (platform.LiveObjects() != 0) fail(cycle, "the platform object is still alive");
    platform.Forget();
  }
  quit.store(true);
  for (std::thread& t : stoppers) t.join();
  if (fw) {
    gate.Close();
    fw->QVNF_Release();
  }

  std::ostringstream summary;
  summary << works << " works; stops closed/0/1: " << results[0] << "/" << results[1] << "/" << results[2];
  SCOPED_TRACE(summary.str());
  for (const std::string& f : failures) ADD_FAILURE() << f;
  EXPECT_EQ(0, oddResults.load());
  // Every refusal (result 1) wrote its line.
  EXPECT_EQ(results[2].load(), log.refusals.load());
  EXPECT_GT(results[1].load(), 0);
  EXPECT_GT(results[2].load(), 0);
  std::cout << summary.str() << std::endl;
}

}  // namespace
}  // namespace qvn_test
