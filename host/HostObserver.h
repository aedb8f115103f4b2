// The host's observer: reports each file the framework prepares and leaves its record to the
// framework's defaults.
#pragma once

#include "IQVOprObserver.h"

namespace host {

class ReportingObserver : public IQVOprObserver {
 public:
  int Reserved0() override { return 0; }
  int Reserved1() override { return 0; }
  int Reserved2() override { return 0; }
  int Reserved3() override { return 0; }
  int Reserved4() override { return 0; }
  int Reserved5() override { return 0; }
  int OnFilePrepare(const QVN_WCHAR* product, const QVN_WCHAR* path, FILE_INFO* info,
                    QVFileInfo* records, uint32_t* count, int32_t* handled) override;

 private:
  int rows_ = 0;
};

}  // namespace host
