// The host's observer. The framework calls only OnFilePrepare (slot 6) while it prepares the
// file set; the same object is handed to the platform's boot-mode object at every start-up.
#pragma once

#include "QVNFBase.h"
#include "QVNFTypes.h"

// A configured image file record of a product (defined with the product records).
struct _FILE_INFO;
typedef struct _FILE_INFO FILE_INFO;

// Number of records the framework offers the observer in one OnFilePrepare call.
#define QVNF_OBSERVER_RECORDS 50

class IQVOprObserver {
 public:
  virtual int Reserved0() = 0;
  virtual int Reserved1() = 0;
  virtual int Reserved2() = 0;
  virtual int Reserved3() = 0;
  virtual int Reserved4() = 0;
  virtual int Reserved5() = 0;
  // Called once per paired row (path and the framework's copy of the row's file record) and once
  // more with both NULL. The observer may fill up to 50 zeroed records, set *count to how many,
  // and set *handled nonzero to take over the row. Returns 0 for success.
  virtual int OnFilePrepare(const QVN_WCHAR* product, const QVN_WCHAR* path, FILE_INFO* info,
                            QVFileInfo* records, uint32_t* count, int32_t* handled) = 0;
};
