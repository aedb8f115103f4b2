// A host observer whose OnFilePrepare a test scripts; every call is recorded.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "IQVOprObserver.h"

namespace qvn_test {

struct PrepareCall {
  std::wstring product;
  bool hasPath;
  std::wstring path;
  FILE_INFO* info;  // valid during the call only
};

class ScriptedObserver : public IQVOprObserver {
 public:
  using Handler = std::function<int(const wchar_t* product, const wchar_t* path, FILE_INFO* info,
                                    QVFileInfo* records, uint32_t* count, int32_t* handled)>;
  int Reserved0() override { return ++otherCalls; }
  int Reserved1() override { return ++otherCalls; }
  int Reserved2() override { return ++otherCalls; }
  int Reserved3() override { return ++otherCalls; }
  int Reserved4() override { return ++otherCalls; }
  int Reserved5() override { return ++otherCalls; }
  int OnFilePrepare(const wchar_t* product, const wchar_t* path, FILE_INFO* info, QVFileInfo* records,
                    uint32_t* count, int32_t* handled) override;

  // Runs for every call when set; otherwise the call returns `result` and takes over nothing.
  Handler handler;
  int result = 0;
  std::vector<PrepareCall> calls;
  int otherCalls = 0;
};

}  // namespace qvn_test
