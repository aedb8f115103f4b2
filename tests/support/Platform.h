// Test-side client of the stand-in QVPlatform.dll: scripts it and reads its call record.
#pragma once

#include <string>
#include <vector>

#include "QVPlatformScript.h"

namespace qvn_test {

class Platform {
 public:
  // Resets the stand-in to its defaults and forgets earlier calls.
  Platform();
  ~Platform();

  IQVPlatformScript* script() const { return script_; }
  void SetResult(int32_t op, int32_t result) { script_->SetResult(op, result); }
  void FailCreate(uint32_t count, bool nullObject = false) { script_->FailCreate(count, nullObject ? 1 : 0); }
  // StartWork blocks until StopWork (or until ReleaseWork when untilReleased).
  void BlockWork(uint32_t timeoutMs = 10000, bool untilReleased = false) {
    script_->SetBlockingWork(untilReleased ? 2 : 1, timeoutMs);
  }
  void ReleaseWork() { script_->ReleaseWork(); }
  bool WaitForWork(uint32_t timeoutMs = 10000) { return script_->WaitForWork(timeoutMs) != 0; }

  std::vector<QVP_CALL> Calls() const;
  std::vector<QVP_CALL> CallsOf(int32_t op) const;
  // The operations of every call, in order.
  std::vector<int32_t> Ops() const;
  // The keys of the SetProperty calls, in order.
  std::vector<std::wstring> PropertyKeys() const;
  size_t Count(int32_t op) const { return CallsOf(op).size(); }
  // The records a StartWork call received.
  std::vector<QVFileInfo> WorkRecords(const QVP_CALL& startWork) const;
  // The compare items a "CompareSoftware" SetProperty call pointed to, or that a StartWork call
  // read through the same list during its work.
  std::vector<COMPARE_ITEM> CompareItems(const QVP_CALL& call) const;
  // Calls made on an object after its release (should never happen).
  size_t CallsAfterRelease() const;
  uint32_t LiveObjects() const { return script_->LiveObjects(); }
  void Forget() { script_->Reset(); }

 private:
  IQVPlatformScript* script_;
};

// Name of an operation, for messages.
const char* OpName(int32_t op);

}  // namespace qvn_test
