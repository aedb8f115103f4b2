#include "Platform.h"

namespace qvn_test {

Platform::Platform() : script_(QVPlatformScript()) { script_->Reset(); }

Platform::~Platform() { script_->Reset(); }

std::vector<QVP_CALL> Platform::Calls() const {
  std::vector<QVP_CALL> out;
  QVP_CALL call;
  // GetCall answers 0 past the last call, which ends the loop.
  for (uint32_t i = 0; script_->GetCall(i, &call); ++i) out.push_back(call);
  return out;
}

std::vector<QVP_CALL> Platform::CallsOf(int32_t op) const {
  std::vector<QVP_CALL> out;
  for (const QVP_CALL& c : Calls())
    if (c.Op == op) out.push_back(c);
  return out;
}

std::vector<int32_t> Platform::Ops() const {
  std::vector<int32_t> out;
  for (const QVP_CALL& c : Calls()) out.push_back(c.Op);
  return out;
}

std::vector<std::wstring> Platform::PropertyKeys() const {
  std::vector<std::wstring> out;
  for (const QVP_CALL& c : CallsOf(QVP_SET_PROPERTY)) out.push_back(c.Text);
  return out;
}

std::vector<QVFileInfo> Platform::WorkRecords(const QVP_CALL& startWork) const {
  std::vector<QVFileInfo> out(startWork.Count);
  for (uint32_t i = 0; i < startWork.Count; ++i) script_->GetWorkRecord(startWork.FirstCopy + i, &out[i]);
  return out;
}

std::vector<COMPARE_ITEM> Platform::CompareItems(const QVP_CALL& call) const {
  std::vector<COMPARE_ITEM> out(call.ListCount > 0 ? call.ListCount : 0);
  // A StartWork call uses FirstCopy for its file records, so its compare items start at FirstItem
  // instead.
  const uint32_t first = call.Op == QVP_START_WORK ? call.FirstItem : call.FirstCopy;
  for (size_t i = 0; i < out.size(); ++i) script_->GetCompareItem(first + static_cast<uint32_t>(i), &out[i]);
  return out;
}

size_t Platform::CallsAfterRelease() const {
  size_t n = 0;
  for (const QVP_CALL& c : Calls())
    if (c.AfterRelease) ++n;
  return n;
}

const char* OpName(int32_t op) {
  static const char* const names[] = {"?", "CreateQVObject", "ReleaseQVObject", "SetNandRepartitionFlag",
                                      "SetReadFlashBeforeRepartition", "GetPacketLength", "SetProperty",
                                      "StartWork", "StopWork", "SetWaitTimeForNextChip",
                                      "SetCommunicateChannelPtr", "GetCommunicateChannelPtr",
                                      "SubscribeObserver", "a reserved slot"};
  // The names stand in the order of the operation numbers. 0, negative numbers and those from
  // QVP_OP_COUNT on give "?".
  return op > 0 && op < QVP_OP_COUNT ? names[op] : "?";
}

}  // namespace qvn_test
