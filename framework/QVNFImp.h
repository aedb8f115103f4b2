// The framework object handed to the host as IQVNFramework, traced through its CTr base.
#pragma once

#include <windows.h>

#include <stdint.h>
#include <string>
#include <vector>

#include "IBootModeObject.h"
#include "IKtLog.h"
#include "IQVNFramework.h"
#include "IQVOprObserver.h"
#include "QVNFTypes.h"
#include "Tr.h"

class CQVNFImp : public IQVNFramework, public CTr {
 public:
  explicit CQVNFImp(BootModeCreateParam* param);
  ~CQVNFImp() override;

  int QVNF_Startup(const wchar_t* product, const wchar_t* const* paths, uint32_t count) override;
  int QVNF_Clearup() override;
  int QVNF_StartOneWork(uint32_t a, uint32_t b, uint32_t c) override;
  int QVNF_StopOneWork() override;
  int QVNF_GetBootModeObjInfo(PBOOTMODEOBJ_T* out) override;
  int QVNF_SubscribeObserver(IQVOprObserver* observer) override;
  int QVNF_SetProperty(uint32_t id, void* value) override;
  int QVNF_GetProperty(uint32_t id, void** out) override;
  int QVNF_SetCommunicateChannelPtr(uintptr_t value) override;
  int QVNF_GetCommunicateChannelPtr(uintptr_t value) override;
  int QVNF_Release() override;

  // Boot-mode record and one work.
  int RegBootModeObj();
  int RegQVPObserver();
  int UnregBootModeObj();
  int DoStartOneWork(uint32_t a, uint32_t b, uint32_t c);

  // File set pairing.
  int InitQVFiles();
  void QVFileInfoDefault(QVFileInfo* record, int32_t row, uint32_t chipsFlag);
  void ClearQVFiles();
  // Pairing helpers: the pairing itself (InitQVFiles without its scope and its clean-up after an
  // exception), one OnFilePrepare call (false after a failure, the file set then cleared),
  // adding the observer's records (false at a dump-log record when asked to stop there), adding
  // one record with its ownership entry, and freeing the configured file copies.
  int PairQVFiles();
  bool AskObserver(const wchar_t* path, FILE_INFO* info, std::vector<QVFileInfo>& records, uint32_t& count,
                   int32_t& handled);
  bool AddObserverRecords(const std::vector<QVFileInfo>& records, uint32_t count, bool stopAtDumpLog);
  void AppendRecord(const QVFileInfo& source);
  void FreeConfigFiles();

  // Image loading.
  int InitBootFileInfo();
  int LoadQVFileInfo(QVFileInfo* record);
  void FreeQVFileInfo(QVFileInfo* record, uint32_t owned);

 private:
  int SetIntProperty(int32_t& field, const char* line, void* value);
  int SetTextProperty(std::wstring& field, const wchar_t* line, void* value);
  int AppendCompareList(void* value);
  // The platform object of the record, or NULL (with a failure line naming the operation) when
  // its creation failed: nothing may call into a missing object.
  IBootModeObject* PlatformObject(const wchar_t* operation);
  void NoPlatformObject(const wchar_t* operation);
  // The host thread's side of a stop from another thread: it publishes a new record or platform
  // object, opens and closes the work's span, and takes the record away before freeing it, each
  // under StopLock and after the stops still calling the platform have returned.
  void AttachBootModeObj(BOOTMODEOBJ_T* record);
  void AttachPlatformObject(IBootModeObject* object);
  void MarkRepeatedStartup();
  void OpenWorkStop();
  bool BeginWorkStop();
  void EndWorkStop();
  void CloseWorkStop();
  BOOTMODEOBJ_T* DetachBootModeObj();
  void WaitForStops();
  class CWorkStopSpan;

  // A stop comes from another thread at any moment. StopLock guards BootModeObj, the record's
  // BootModeObject and StopFlag, WorkStop and StopsInFlight; it is held for a few instructions at a
  // time and never across a call into the platform or the log, so a stop never waits for a work.
  SRWLOCK StopLock = SRWLOCK_INIT;
  CONDITION_VARIABLE StopsDone = CONDITION_VARIABLE_INIT;  // StopsInFlight fell to 0
  uint32_t StopsInFlight = 0;  // stops calling IBootModeObject::StopWork outside the lock
  // Where the work is. A work's span runs from the entry of QVNF_StartOneWork until it returns,
  // and its first stop is the one passed on. One that lands before StartWork is due waits as
  // StopPending and the work passes it on just before StartWork (a platform keeps a request made
  // before its work begins), so a work that ends sooner passes nothing on; from then until StartWork
  // has returned the stop is passed on at once (WorkRunning to WorkStopped).
  enum { NoWork, WorkStarting, StopPending, WorkRunning, WorkStopped } WorkStop = NoWork;

 public:
  // Fields, in order, with the defaults construction gives them.
  std::vector<std::wstring> InputPaths;
  std::wstring ProductName;
  std::wstring SpecialConfigFile;
  std::wstring QVNConfigFile;
  std::vector<FILE_INFO*> ConfigFiles;  // owned copies of the product's configured file records
  std::wstring SpecFileType;
  uint32_t InputCount = 0;
  uint32_t RecordCount = 0;
  std::vector<QVFileInfo*> FileInfos;   // owned
  std::vector<uint32_t> FileInfoOwned;
  IQVOprObserver* Observer = nullptr;
  // Owned; calloc'ed. Its FileInfoArray is allocated with calloc and released with free.
  BOOTMODEOBJ_T* BootModeObj = nullptr;
  int32_t NandRepartitionFlag = 1;
  int32_t WaitTimeForNextChip = 0;
  int32_t ReadFlashBeforeRepartition = 0;
  int32_t EnablePortSecondEnum = 0;
  int32_t PowerOffDevice = 0;
  int32_t UartModeDownload = 0;
  int32_t SpecPacketLength = 4096;
  uint32_t FilesInitialized = 0;
  void* AesKey = nullptr;
  void* RsaKey = nullptr;
  std::vector<COMPARE_ITEM> CompareList;
  int32_t CheckSparseToRaw = 0;
  BootModeCreateParam* CreateParam;
};

// Resolves a relative image path against the library's own directory; always 1.
int MakeModulePath(std::wstring& out, const wchar_t* path);
