// The host's observer, implemented by the host (every slot) and given to QVNF_SubscribeObserver.
// Not owned by the framework: it must stay valid until QVNF_Release.
//
// The framework calls only OnFilePrepare (slot 6), and only during the QVNF_Startup that pairs the
// file set (the first since creation or QVNF_Clearup), on that call's thread. Every QVNF_Startup
// also hands the observer to the platform's boot-mode object (IBootModeObject::SubscribeObserver);
// slots 0 to 5 are for the platform library, which decides when and on which thread it calls them.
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
  // Called for each paired row, in order, except rows whose path is "OMIT", then once more with
  // path and info NULL. The observer either leaves the row to the framework (*handled 0: the
  // framework fills the row's default record from info after the call) or takes it over (*handled
  // nonzero: the row becomes the first *count records of `records`, in order; a count of 0 drops
  // the row). In the final call, records it hands over are appended after all rows.
  //   product: the start-up's product name. path: the row's path (after an empty path took its
  //     group's). info: the framework's own copy of the row's configured file; what the observer
  //     changes in it shows in the default record. records: QVNF_OBSERVER_RECORDS (50) records,
  //     all bytes zero. count, handled: 0 on entry. The texts, info and records are valid during
  //     the call only; the framework copies the records it takes.
  // The observer reports at most 50 records and ends every text field it fills with a zero unit
  // within its width. A record with LoadFromFile set must have Buffer and FileHandle 0: the
  // framework opens FileName, sizes it, reads or keeps it open, and owns what it obtains. A record
  // with LoadFromFile 0 is handed to the platform as it is: its Buffer and FileHandle stay the
  // observer's and must stay valid until QVNF_Clearup.
  // A record whose FileID begins with "_7EDUMPUBOOTLOG_" and FileType with "DumpUbootLog" (any
  // case) ends the pairing: later records of that call and later rows are not taken; the final
  // call still comes.
  // Returns 0 for success. Any other value (or more than 50 records) fails the start-up with
  // QVNF_E_INIT_FILES after "[DL3041]..." at level 1, and nothing of the file set is kept.
  virtual int OnFilePrepare(const QVN_WCHAR* product, const QVN_WCHAR* path, FILE_INFO* info,
                            QVFileInfo* records, uint32_t* count, int32_t* handled) = 0;
};
