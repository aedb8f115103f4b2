// Stand-in for the platform library: boot-mode objects that simulate a device. A work reads
// every image of its array (memory copy or open file), reports id, size and CRC-32 of each through
// the host's IKtLog, and returns 0; a stop ends it before its next image with QVP_E_STOPPED. Tests
// script results and read the call record through QVPlatformScript().
#include <windows.h>

#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <vector>

#include "IKtLog.h"
#include "QVPlatformScript.h"
#include "RuntimeLocks.h"

namespace {

const char kTag[] = "QVPlatform";

// CRC-32 (reflected, polynomial 0xEDB88320) eight bytes a step: entry[k][b] is the CRC of byte b
// followed by k zero bytes, so eight lookups fold eight bytes at once instead of one lookup per
// byte. The simulated device checksums every byte it reads, and a byte a step took most of a
// download's time.
struct Crc32Table {
  uint32_t entry[8][256];
  Crc32Table() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      entry[0][i] = c;
    }
    for (uint32_t i = 0; i < 256; ++i)
      for (int k = 1; k < 8; ++k) entry[k][i] = (entry[k - 1][i] >> 8) ^ entry[0][entry[k - 1][i] & 0xFF];
  }
};

// Built when the library is loaded.
const Crc32Table kCrc32Table;

uint32_t Crc32Update(uint32_t crc, const unsigned char* data, size_t size) {
  const uint32_t(&t)[8][256] = kCrc32Table.entry;
  for (; size >= 8; data += 8, size -= 8) {
    uint32_t low, high;  // the eight bytes as two little-endian words, whatever their alignment
    memcpy(&low, data, 4);
    memcpy(&high, data + 4, 4);
    low ^= crc;
    crc = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^
          t[3][high & 0xFF] ^ t[2][(high >> 8) & 0xFF] ^ t[1][(high >> 16) & 0xFF] ^ t[0][high >> 24];
  }
  for (; size > 0; ++data, --size) crc = t[0][(crc ^ *data) & 0xFF] ^ (crc >> 8);
  return crc;
}

void CopyText(QVN_WCHAR* out, const QVN_WCHAR* text) {
  out[0] = 0;
  if (text) lstrcpynW(out, text, QVP_TEXT_UNITS);
}

// A platform that is slow at one call (QVP_SIM_HOLD=<call>:<ms>, with the call CreateQVObject,
// SubscribeObserver, SetWaitTimeForNextChip or ReleaseQVObject), so that a host can be interrupted
// there (SetWaitTimeForNextChip: after a work's images, before the framework's work call returns): the hold is
// reported through the host's log, then waited out.
void HoldAt(const wchar_t* call, IKtLog* log) {
  wchar_t text[64] = {};
  DWORD units = GetEnvironmentVariableW(L"QVP_SIM_HOLD", text, 64);
  const size_t length = wcslen(call);
  if (units == 0 || units >= 64 || wcsncmp(text, call, length) != 0 || text[length] != L':') return;
  const DWORD ms = static_cast<DWORD>(wcstoul(text + length + 1, nullptr, 10));
  if (log) {
    wchar_t line[128];
    _snwprintf(line, 127, L"%s held for %lu ms", call, ms);
    line[127] = 0;
    log->LogTextW(TRACE_INFO, line, kTag);
  }
  Sleep(ms);
}

// Runs the body of an export or a slot: an exception (no memory for a call record) never leaves the
// library; the call gives `failure` instead.
template <typename R, typename F>
R Guarded(R failure, F body) {
  try {
    return body();
  } catch (...) {
    return failure;
  }
}

template <typename F>
void Guarded(F body) {
  try {
    body();
  } catch (...) {
  }
}

class CBootModeObject;

class CScript final : public IQVPlatformScript {
 public:
  CScript() {
    InitializeCriticalSection(&lock_);
    releaseEvent_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    workEvent_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    heldEvent_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    releaseHeldEvent_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    Defaults();
  }
  // Every object goes, released or not, with the events and the lock.
  ~CScript();

  void Reset() override;
  void SetResult(int32_t op, int32_t result) override {
    Lock l(this);
    if (op <= 0 || op >= QVP_OP_COUNT) return;
    results_[op] = result;
    scripted_[op] = true;
  }
  void FailCreate(uint32_t count, int32_t nullObject) override {
    Lock l(this);
    createFailures_ = count;
    createNullObject_ = nullObject;
  }
  void SetBlockingWork(int32_t on, uint32_t timeoutMs) override {
    Lock l(this);
    blocking_ = on;
    blockTimeout_ = timeoutMs;
  }
  int32_t WaitForWork(uint32_t timeoutMs) override {
    return WaitForSingleObject(workEvent_, timeoutMs) == WAIT_OBJECT_0 ? 1 : 0;
  }
  uint32_t CallCount() override {
    Lock l(this);
    return static_cast<uint32_t>(calls_.size());
  }
  int32_t GetCall(uint32_t index, QVP_CALL* out) override {
    Lock l(this);
    if (index >= calls_.size()) return 0;
    *out = calls_[index];
    return 1;
  }
  int32_t GetWorkRecord(uint32_t index, QVFileInfo* out) override {
    Lock l(this);
    if (index >= records_.size()) return 0;
    *out = records_[index];
    return 1;
  }
  int32_t GetCompareItem(uint32_t index, COMPARE_ITEM* out) override {
    Lock l(this);
    if (index >= items_.size()) return 0;
    *out = items_[index];
    return 1;
  }
  uint32_t LiveObjects() override;

  // The platform's other answers: a creation that fails yet hands out an object, a late StopWork,
  // a call held at the moment a test wants to act.
  void FailCreateHandingOut(uint32_t count) override {
    Lock l(this);
    createHandOuts_ = count;
  }
  void SetStopWorkDelay(uint32_t delayMs) override {
    Lock l(this);
    stopDelay_ = delayMs;
  }
  uint32_t StopWorkDelay() {
    Lock l(this);
    return stopDelay_;
  }
  void HoldCall(int32_t op, uint32_t timeoutMs) override {
    Lock l(this);
    holdOp_ = op;
    holdTimeout_ = timeoutMs;
  }
  int32_t WaitForHeldCall(uint32_t timeoutMs) override {
    return WaitForSingleObject(heldEvent_, timeoutMs) == WAIT_OBJECT_0 ? 1 : 0;
  }
  void ReleaseHeldCall() override { SetEvent(releaseHeldEvent_); }
  // Holds a call just recorded when it is the one HoldCall named (once).
  void HoldIfAsked(int32_t op) {
    uint32_t timeout;
    {
      Lock l(this);
      if (holdOp_ == 0 || op != holdOp_) return;
      holdOp_ = 0;
      timeout = holdTimeout_;
      ResetEvent(releaseHeldEvent_);
      SetEvent(heldEvent_);
    }
    WaitForSingleObject(releaseHeldEvent_, timeout);
    ResetEvent(heldEvent_);
  }

  // Used by the exports and the objects.
  struct Lock {
    explicit Lock(CScript* s) : s_(s) { EnterCriticalSection(&s_->lock_); }
    ~Lock() { LeaveCriticalSection(&s_->lock_); }
    CScript* s_;
  };
  QVP_CALL NewCall(int32_t op, CBootModeObject* object);
  size_t Add(const QVP_CALL& call) {
    size_t index;
    {
      Lock l(this);
      calls_.push_back(call);
      index = calls_.size() - 1;
    }
    HoldIfAsked(call.Op);
    return index;
  }
  void SetCallResult(size_t index, int32_t result) {
    Lock l(this);
    if (index < calls_.size()) calls_[index].Result = result;
  }
  int32_t Result(int32_t op) {
    Lock l(this);
    return results_[op];
  }
  bool resultScripted(int32_t op) {
    Lock l(this);
    return scripted_[op];
  }
  int32_t Create(BootModeCreateParam* param, IBootModeObject** out);
  void Release(IBootModeObject* object);
  uint32_t KeepRecords(const QVFileInfo* records, uint32_t count) {
    Lock l(this);
    uint32_t first = static_cast<uint32_t>(records_.size());
    if (records) records_.insert(records_.end(), records, records + count);
    return first;
  }
  uint32_t KeepItems(const COMPARE_ITEM* items, int32_t count) {
    Lock l(this);
    uint32_t first = static_cast<uint32_t>(items_.size());
    if (items && count > 0) items_.insert(items_.end(), items, items + count);
    return first;
  }
  void ReleaseWork() override { SetEvent(releaseEvent_); }
  void BeginWork() {
    ResetEvent(releaseEvent_);
    SetEvent(workEvent_);
  }
  void EndWork() { ResetEvent(workEvent_); }
  // Blocks a work as scripted: mode 1 until the object's stop event, mode 2 until ReleaseWork.
  void Block(HANDLE stop) {
    int32_t on;
    uint32_t timeout;
    {
      Lock l(this);
      on = blocking_;
      timeout = blockTimeout_;
    }
    if (on) WaitForSingleObject(on == 2 ? releaseEvent_ : stop, timeout);
  }

 private:
  void Defaults() {
    for (int i = 0; i < QVP_OP_COUNT; ++i) {
      results_[i] = 0;
      scripted_[i] = false;
    }
    results_[QVP_GET_PACKET_LENGTH] = QVP_DEFAULT_PACKET_LENGTH;
    createFailures_ = 0;
    createNullObject_ = 0;
    blocking_ = 0;
    blockTimeout_ = 0;
    createHandOuts_ = 0;
    stopDelay_ = 0;
    holdOp_ = 0;
    holdTimeout_ = 0;
  }

  CRITICAL_SECTION lock_;
  HANDLE releaseEvent_;
  HANDLE workEvent_;
  std::vector<QVP_CALL> calls_;
  std::vector<QVFileInfo> records_;
  std::vector<COMPARE_ITEM> items_;
  std::vector<CBootModeObject*> objects_;
  int32_t results_[QVP_OP_COUNT];
  bool scripted_[QVP_OP_COUNT];
  uint32_t createFailures_;
  int32_t createNullObject_;
  int32_t blocking_;
  uint32_t blockTimeout_;
  uint32_t createHandOuts_;  // creations that hand out an object yet return 0
  uint32_t stopDelay_;       // how late StopWork returns
  int32_t holdOp_;           // the call to hold next (0: none)
  uint32_t holdTimeout_;
  HANDLE heldEvent_;         // a call is held
  HANDLE releaseHeldEvent_;  // lets it go on

  friend class CBootModeObject;
};

// Made when the library is loaded and freed when FreeLibrary unloads it; released objects stay
// with it until then (or until Reset), so that a late call on one is recorded, not a crash.
CScript* g_script = nullptr;

CScript& Script() { return *g_script; }

class CBootModeObject final : public IBootModeObject {
 public:
  explicit CBootModeObject(IKtLog* log) : log_(log), stop_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~CBootModeObject() {
    if (stop_) CloseHandle(stop_);
  }
  std::atomic<bool> released{false};
  void Hold(const wchar_t* call) { HoldAt(call, log_); }
  // Forgets a stop request that no work has taken.
  void ForgetStop() { ResetEvent(stop_); }

  int Reserved0() override { return Reserved(); }
  int Reserved1() override { return Reserved(); }
  int Reserved5() override { return Reserved(); }

  void SetNandRepartitionFlag(int flag) override { IntCall(QVP_SET_NAND_REPARTITION_FLAG, flag); }
  void SetReadFlashBeforeRepartition(int flag) override { IntCall(QVP_SET_READ_FLASH_BEFORE_REPARTITION, flag); }
  void SetWaitTimeForNextChip(int waitTime) override {
    Hold(L"SetWaitTimeForNextChip");
    IntCall(QVP_SET_WAIT_TIME_FOR_NEXT_CHIP, waitTime);
  }

  int GetPacketLength(const QVN_WCHAR* fileType) override {
    return Guarded(0, [&] {
      QVP_CALL call = Script().NewCall(QVP_GET_PACKET_LENGTH, this);
      CopyText(call.Text, fileType);
      call.Result = Script().Result(QVP_GET_PACKET_LENGTH);
      Script().Add(call);
      return call.Result;
    });
  }

  void SetProperty(int reserved, const QVN_WCHAR* key, void* value) override {
    Guarded([&] { RecordProperty(reserved, key, value); });
  }

  int StartWork(QVFileInfo* records, uint32_t count, uint32_t a, uint32_t b, uint32_t c) override {
    StopIfStopping();
    int32_t result = Guarded(QVP_E_NO_MEMORY, [&] { return Work(records, count, a, b, c); });
    ForgetStop();  // a stop belongs to one work
    Script().EndWork();
    return result;
  }

  // Like a device told to stop: the running work ends, and a request that comes before a work has
  // begun is kept for that work (the end of every work forgets it).
  void StopWork() override {
    Guarded([&] { Script().Add(Script().NewCall(QVP_STOP_WORK, this)); });
    if (released) Report(TRACE_ERROR, L"StopWork on a released object");
    StopAndReturnLate();
  }

  int SetCommunicateChannelPtr(uintptr_t value) override { return ValueCall(QVP_SET_COMMUNICATE_CHANNEL_PTR, value); }
  int GetCommunicateChannelPtr(uintptr_t value) override { return ValueCall(QVP_GET_COMMUNICATE_CHANNEL_PTR, value); }
  int SubscribeObserver(IQVOprObserver* observer) override {
    Hold(L"SubscribeObserver");
    return ValueCall(QVP_SUBSCRIBE_OBSERVER, reinterpret_cast<uintptr_t>(observer));
  }

 private:
  // StopWork scripted to return late: the work stops at once, and the object stays stopping until
  // the call returns.
  void StopAndReturnLate() {
    const uint32_t delay = Script().StopWorkDelay();
    if (delay) ++stopping_;
    SetEvent(stop_);
    if (!delay) return;
    Sleep(delay);
    --stopping_;
  }
  void StopIfStopping() {
    if (stopping_ == 0) return;
    Report(TRACE_INFO, L"work stopped: a StopWork is still running");
    SetEvent(stop_);
  }

  // Records a SetProperty call with what lies behind the addresses of the keys it knows.
  void RecordProperty(int reserved, const QVN_WCHAR* key, void* value) {
    QVP_CALL call = Script().NewCall(QVP_SET_PROPERTY, this);
    call.Int = reserved;
    call.Value = reinterpret_cast<uintptr_t>(value);
    CopyText(call.Text, key);
    if (key && value) {
      if (!wcscmp(key, L"PRODUCT")) {
        CopyText(call.ValueText, static_cast<const QVN_WCHAR*>(value));
      } else if (!wcscmp(key, L"EnablePortSecondEnum") || !wcscmp(key, L"PowerOff") ||
                 !wcscmp(key, L"UartDownload")) {
        call.ValueInt = *static_cast<const int32_t*>(value);
      } else if (!wcscmp(key, L"CompareSoftware")) {
        const COMPARE_LIST* list = static_cast<const COMPARE_LIST*>(value);
        call.ListCount = list->Count;
        call.FirstCopy = Script().KeepItems(list->Items, list->Count);
        compareList_ = list;  // read again by the work: it must live until StartWork returns
      }
    }
    Script().Add(call);
  }

  // Records the work, simulates the device and blocks as scripted; the result of StartWork.
  int32_t Work(QVFileInfo* records, uint32_t count, uint32_t a, uint32_t b, uint32_t c) {
    QVP_CALL call = Script().NewCall(QVP_START_WORK, this);
    call.Value = reinterpret_cast<uintptr_t>(records);
    call.Count = count;
    call.Work[0] = a;
    call.Work[1] = b;
    call.Work[2] = c;
    call.FirstCopy = Script().KeepRecords(records, count);
    const COMPARE_LIST* list = compareList_;
    compareList_ = nullptr;  // each work is given its own list
    if (list) {
      call.ListCount = list->Count;
      call.FirstItem = Script().KeepItems(list->Items, list->Count);
    }
    size_t index = Script().Add(call);
    Script().BeginWork();
    int32_t result = Simulate(records, count);
    if (result != QVP_E_STOPPED) result = HoldDevice(result);
    result = SimulatedResult(result);
    Script().Block(stop_);
    if (Script().resultScripted(QVP_START_WORK)) result = Script().Result(QVP_START_WORK);
    Script().SetCallResult(index, result);
    return result;
  }

  // A device that takes QVP_SIM_WORK_MS milliseconds per work (environment; 0 when unset), so that
  // a host can stop a work in progress. A stop ends the hold with QVP_E_STOPPED.
  int32_t HoldDevice(int32_t result) {
    wchar_t text[16] = {};
    DWORD units = GetEnvironmentVariableW(L"QVP_SIM_WORK_MS", text, 16);
    DWORD ms = units > 0 && units < 16 ? static_cast<DWORD>(wcstoul(text, nullptr, 10)) : 0;
    if (ms == 0) return result;
    Report(TRACE_INFO, L"device busy for up to %lu ms", ms);
    if (WaitForSingleObject(stop_, ms) != WAIT_OBJECT_0) return result;
    Report(TRACE_INFO, L"work stopped by StopWork");
    return result == 0 ? QVP_E_STOPPED : result;
  }

  // A device whose works fail with one result (QVP_SIM_RESULT=<n>, decimal or 0x-hexadecimal;
  // environment), so that a host can be shown a failed work. Only a work that the device finished
  // with 0 takes it: a stopped work and an unreadable image keep their own results.
  int32_t SimulatedResult(int32_t result) {
    wchar_t text[24] = {};
    DWORD units = GetEnvironmentVariableW(L"QVP_SIM_RESULT", text, 24);
    if (result != 0 || units == 0 || units >= 24) return result;
    wchar_t* end = nullptr;
    const long long value = wcstoll(text, &end, 0);
    if (end == text || *end != L'\0') return result;
    Report(TRACE_ERROR, L"work fails with result %d (QVP_SIM_RESULT)", static_cast<int32_t>(value));
    return static_cast<int32_t>(value);
  }

  int Reserved() {
    Guarded([&] { Script().Add(Script().NewCall(QVP_RESERVED_SLOT, this)); });
    return 0;
  }
  void IntCall(int32_t op, int value) {
    Guarded([&] {
      QVP_CALL call = Script().NewCall(op, this);
      call.Int = value;
      Script().Add(call);
    });
  }
  int ValueCall(int32_t op, uintptr_t value) {
    const int32_t result = Script().Result(op);
    Guarded([&] {
      QVP_CALL call = Script().NewCall(op, this);
      call.Value = value;
      call.Result = result;
      Script().Add(call);
    });
    return result;
  }

  void Report(int level, const wchar_t* format, ...) {
    if (!log_) return;
    wchar_t line[1024];
    va_list args;
    va_start(args, format);
    _vsnwprintf(line, 1023, format, args);
    va_end(args);
    line[1023] = 0;
    log_->LogTextW(level, line, kTag);
  }

  // Reads every image of the array; QVP_E_READ_IMAGE when one cannot be read. A stop, also one
  // kept from before the work, ends the work before its next image with QVP_E_STOPPED.
  int32_t Simulate(const QVFileInfo* records, uint32_t count) {
    int32_t result = 0;
    std::vector<unsigned char> chunk(64 * 1024);
    for (uint32_t i = 0; i < count; ++i) {
      if (WaitForSingleObject(stop_, 0) == WAIT_OBJECT_0) {
        Report(TRACE_INFO, L"work stopped by StopWork: %u of %u image(s) read", i, count);
        return QVP_E_STOPPED;
      }
      const QVFileInfo& r = records[i];
      uint64_t size = 0;
      uint32_t crc = 0xFFFFFFFFu;
      if (r.Buffer) {
        size = r.BufferSize;
        crc = Crc32Update(crc, static_cast<const unsigned char*>(r.Buffer), r.BufferSize);
      } else if (r.FileHandle) {
        LARGE_INTEGER at;
        at.QuadPart = static_cast<LONGLONG>(r.CodeOffset);
        if (!SetFilePointerEx(r.FileHandle, at, nullptr, FILE_BEGIN)) {
          Report(TRACE_ERROR, L"image %s: cannot seek, error %u", r.FileID, GetLastError());
          result = QVP_E_READ_IMAGE;
          continue;
        }
        bool failed = false;
        while (size < r.CodeSize) {
          uint64_t left = r.CodeSize - size;
          DWORD want = left < chunk.size() ? static_cast<DWORD>(left) : static_cast<DWORD>(chunk.size());
          DWORD got = 0;
          if (!ReadFile(r.FileHandle, chunk.data(), want, &got, nullptr)) {
            failed = true;
            break;
          }
          if (got == 0) break;  // a sparse image is shorter than its expanded size
          crc = Crc32Update(crc, chunk.data(), got);
          size += got;
        }
        if (failed) {
          Report(TRACE_ERROR, L"image %s: cannot read, error %u", r.FileID, GetLastError());
          result = QVP_E_READ_IMAGE;
          continue;
        }
      }
      Report(TRACE_INFO, L"image %s: size %I64u, crc32 0x%08X", r.FileID, size, crc ^ 0xFFFFFFFFu);
    }
    return result;
  }

  IKtLog* log_;
  HANDLE stop_;  // set by StopWork, reset at the end of each work
  std::atomic<int> stopping_{0};  // late StopWork calls not yet returned
  const COMPARE_LIST* compareList_ = nullptr;  // the last "CompareSoftware" value before a work
};

QVP_CALL CScript::NewCall(int32_t op, CBootModeObject* object) {
  QVP_CALL call;
  memset(&call, 0, sizeof(call));
  call.Op = op;
  call.Object = static_cast<IBootModeObject*>(object);
  call.AfterRelease = object && object->released ? 1 : 0;
  call.ThreadId = GetCurrentThreadId();
  return call;
}

int32_t CScript::Create(BootModeCreateParam* param, IBootModeObject** out) {
  HoldAt(L"CreateQVObject", param ? param->Log : nullptr);
  QVP_CALL call = NewCall(QVP_CREATE, nullptr);
  call.Value = reinterpret_cast<uintptr_t>(param);
  CBootModeObject* object = nullptr;
  {
    Lock l(this);
    if (createFailures_ > 0) {
      --createFailures_;
      call.Result = createNullObject_ ? 1 : 0;
    } else {
      object = new CBootModeObject(param ? param->Log : nullptr);
      objects_.push_back(object);
      call.Result = 1;
      if (createHandOuts_ > 0) {
        --createHandOuts_;
        call.Result = 0;
      }
    }
  }
  call.Object = static_cast<IBootModeObject*>(object);
  Add(call);
  *out = object;
  return call.Result;
}

void CScript::Release(IBootModeObject* object) {
  CBootModeObject* known = nullptr;
  {
    Lock l(this);
    for (CBootModeObject* o : objects_)
      if (static_cast<IBootModeObject*>(o) == object) known = o;
  }
  QVP_CALL call = NewCall(QVP_RELEASE, known);
  call.Object = object;
  Add(call);
  if (known) {
    known->released = true;  // kept until Reset, so a late call is recorded, not a crash
    known->Hold(L"ReleaseQVObject");
  }
}

CScript::~CScript() {
  for (CBootModeObject* o : objects_) delete o;
  if (releaseEvent_) CloseHandle(releaseEvent_);
  if (workEvent_) CloseHandle(workEvent_);
  if (heldEvent_) CloseHandle(heldEvent_);
  if (releaseHeldEvent_) CloseHandle(releaseHeldEvent_);
  DeleteCriticalSection(&lock_);
}

uint32_t CScript::LiveObjects() {
  Lock l(this);
  uint32_t live = 0;
  for (CBootModeObject* o : objects_)
    if (!o->released) ++live;
  return live;
}

void CScript::Reset() {
  Lock l(this);
  // Released objects go; live ones stay, since their holder may still call them. Nothing here
  // allocates, so a reset cannot throw.
  auto kept = std::remove_if(objects_.begin(), objects_.end(), [](CBootModeObject* o) {
    if (!o->released) return false;
    delete o;
    return true;
  });
  objects_.erase(kept, objects_.end());
  for (CBootModeObject* o : objects_) o->ForgetStop();
  calls_.clear();
  records_.clear();
  items_.clear();
  Defaults();
  ResetEvent(workEvent_);
}

}  // namespace

namespace __gnu_cxx {
void __freeres();
}

// Like QVNFrame.dll, the stand-in gives back at FreeLibrary what its load took (the script, its
// objects, and what the statically linked C++ runtime keeps: its buffer, its locks); at process
// exit nothing.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_script = new (std::nothrow) CScript();
    return g_script != nullptr;
  }
  if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
    delete g_script;
    g_script = nullptr;
    __gnu_cxx::__freeres();
    CloseRuntimeLocks();
  }
  return TRUE;
}

extern "C" int QVN_CDECL CreateQVObject(IBootModeObject** out, BootModeCreateParam* param) {
  if (!out) return 0;
  *out = nullptr;
  return Guarded(0, [&] { return Script().Create(param, out); });
}

extern "C" void QVN_CDECL ReleaseQVObject(IBootModeObject* object) {
  Guarded([&] { Script().Release(object); });
}

extern "C" IQVPlatformScript* QVN_CDECL QVPlatformScript(void) {
  return Guarded(static_cast<IQVPlatformScript*>(nullptr), [] { return static_cast<IQVPlatformScript*>(&Script()); });
}
