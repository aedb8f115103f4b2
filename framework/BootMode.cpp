// The boot-mode record and one work: start-up, clear-up, a work and its stop.
#include <windows.h>

#include <stdlib.h>
#include <string.h>

#include <new>

#include "QVNFImp.h"

namespace {

// Holds StopLock for one block.
class CStopLock {
 public:
  explicit CStopLock(SRWLOCK* lock) : lock_(lock) { AcquireSRWLockExclusive(lock_); }
  ~CStopLock() { ReleaseSRWLockExclusive(lock_); }
  CStopLock(const CStopLock&) = delete;
  CStopLock& operator=(const CStopLock&) = delete;

 private:
  SRWLOCK* lock_;
};

}  // namespace

// Called with StopLock held: returns once no stop is calling the platform object any more.
void CQVNFImp::WaitForStops() {
  while (StopsInFlight != 0) SleepConditionVariableSRW(&StopsDone, &StopLock, INFINITE, 0);
}

void CQVNFImp::AttachBootModeObj(BOOTMODEOBJ_T* record) {
  CStopLock lock(&StopLock);
  BootModeObj = record;
}

void CQVNFImp::AttachPlatformObject(IBootModeObject* object) {
  CStopLock lock(&StopLock);
  BootModeObj->BootModeObject = object;
  BootModeObj->StopFlag = 0;
  BootModeObj->Created = 1;
}

void CQVNFImp::MarkRepeatedStartup() {
  CStopLock lock(&StopLock);
  BootModeObj->StopFlag = 1;
  BootModeObj->Created = 0;
}

// Opens and closes a work's span around the whole of QVNF_StartOneWork, its lines included.
class CQVNFImp::CWorkStopSpan {
 public:
  explicit CWorkStopSpan(CQVNFImp* framework) : framework_(framework) { framework_->OpenWorkStop(); }
  ~CWorkStopSpan() { framework_->CloseWorkStop(); }
  CWorkStopSpan(const CWorkStopSpan&) = delete;
  CWorkStopSpan& operator=(const CWorkStopSpan&) = delete;

 private:
  CQVNFImp* framework_;
};

void CQVNFImp::OpenWorkStop() {
  CStopLock lock(&StopLock);
  WorkStop = WorkStarting;
}

// Just before StartWork: true when a stop landed earlier in this work and is to be passed on now.
bool CQVNFImp::BeginWorkStop() {
  CStopLock lock(&StopLock);
  const bool pending = WorkStop == StopPending;
  WorkStop = pending ? WorkStopped : WorkRunning;
  return pending;
}

// StartWork has returned: the record's stop flag is cleared, and a later stop of this work passes
// nothing on.
void CQVNFImp::EndWorkStop() {
  CStopLock lock(&StopLock);
  WaitForStops();  // a stop of this work never lands in the next one
  WorkStop = WorkStopped;
  BootModeObj->StopFlag = 0;
}

// A work that ended before StartWork leaves the record's stop flag as it was.
void CQVNFImp::CloseWorkStop() {
  CStopLock lock(&StopLock);
  WorkStop = NoWork;
}

// Takes the record away from the stops, once none is still calling its platform object.
BOOTMODEOBJ_T* CQVNFImp::DetachBootModeObj() {
  CStopLock lock(&StopLock);
  BOOTMODEOBJ_T* record = BootModeObj;
  BootModeObj = nullptr;
  WaitForStops();
  return record;
}

int CQVNFImp::QVNF_Startup(const wchar_t* product, const wchar_t* const* paths, uint32_t count) {
  CTrFuncScope scope(this, L"QVNF_Startup", nullptr);
  if (!RegBootModeObj()) {
    PrintW(TRACE_ERROR, L"RegBootModeObj Failed");
    return QVNF_E_REG_BOOTMODE_OBJ;
  }
  if (!RegQVPObserver()) {
    PrintW(TRACE_ERROR, L"RegQVPObserver Failed");
    return QVNF_E_REG_OBSERVER;
  }
  if (!FilesInitialized) {
    bool prepared = false;
    try {
      ProductName = product ? product : L"";
      InputPaths.clear();
      for (uint32_t i = 0; i < count; ++i) {
        const wchar_t* path = paths ? paths[i] : nullptr;
        InputPaths.push_back(path ? path : L"");
      }
      InputCount = count;
      prepared = InitQVFiles() != 0;
    } catch (...) {
      // No memory for the product or the paths: the file set is not prepared.
      prepared = false;
    }
    if (!prepared) {
      PrintW(TRACE_ERROR, L"InitQVFiles Failed");
      return QVNF_E_INIT_FILES;
    }
    FilesInitialized = 1;
  }
  if (RecordCount != 0) {
    bool loaded = false;
    try {
      loaded = InitBootFileInfo() != 0;
    } catch (...) {
      loaded = false;
    }
    if (!loaded) {
      PrintW(TRACE_ERROR, L"InitBootFileInfo Failed");
      return QVNF_E_INIT_FILES;
    }
  }
  return 0;
}

int CQVNFImp::RegBootModeObj() {
  PrintW(TRACE_INFO, L"RegBootModeObj( )");
  if (BootModeObj && BootModeObj->BootModeObject) {
    MarkRepeatedStartup();
    return 1;
  }
  if (!BootModeObj) {
    BOOTMODEOBJ_T* record = static_cast<BOOTMODEOBJ_T*>(calloc(1, sizeof(BOOTMODEOBJ_T)));
    if (!record) {
      PrintW(TRACE_ERROR, L"[DL3044]Create QVObject failed.");
      return 0;
    }
    AttachBootModeObj(record);
  }
  // A record whose platform object could not be created earlier tries the creation again.
  IBootModeObject* object = nullptr;
  int result = CreateQVObject(&object, CreateParam);
  if (result != 0 && object) {
    AttachPlatformObject(object);
    return 1;
  }
  // A creation that failed yet handed out an object: it is given back unused, none of its slots
  // called, so that it neither leaks nor takes part in a work.
  if (object) ReleaseQVObject(object);
  PrintW(TRACE_ERROR, L"[DL3044]Create QVObject failed.");
  return 0;
}

int CQVNFImp::RegQVPObserver() {
  PrintW(TRACE_INFO, L"RegQVPObserver( )");
  if (!Observer) {
    PrintW(TRACE_ERROR, L"Invalid Pointer: IQVOprObserver.");
    return 0;
  }
  if (!BootModeObj || !BootModeObj->BootModeObject) {
    PrintW(TRACE_ERROR, L"Get Boot Mode Object failed.");
    return 0;
  }
  int result = BootModeObj->BootModeObject->SubscribeObserver(Observer);
  if (result != 0) {
    PrintW(TRACE_ERROR, L"[DL3045][0x%08X]Subscribe operation observer failed.", result);
    return 0;
  }
  return 1;
}

int CQVNFImp::QVNF_StartOneWork(uint32_t a, uint32_t b, uint32_t c) {
  CWorkStopSpan span(this);  // from before the first line: a stop from here on is this work's
  CTrFuncScope scope(this, L"QVNF_StartOneWork", nullptr);
  return DoStartOneWork(a, b, c);
}

int CQVNFImp::DoStartOneWork(uint32_t a, uint32_t b, uint32_t c) {
  if (!BootModeObj) {
    PrintA(TRACE_ERROR, "Invalid Boot Mode Object.");
    return QVNF_E_REG_BOOTMODE_OBJ;
  }
  IBootModeObject* object = PlatformObject(L"QVNF_StartOneWork");
  if (!object) return QVNF_E_REG_BOOTMODE_OBJ;
  // Prepared records whose array was never attached (their loading failed): nothing to hand over.
  if (RecordCount != 0 && (!BootModeObj->FileInfoArray || BootModeObj->FileInfoCount < RecordCount)) {
    PrintA(TRACE_ERROR, "QVNF_StartOneWork: the file records are not loaded.");
    return QVNF_E_INIT_FILES;
  }

  object->SetNandRepartitionFlag(NandRepartitionFlag);
  object->SetReadFlashBeforeRepartition(ReadFlashBeforeRepartition);
  object->SetProperty(0, L"PRODUCT", const_cast<wchar_t*>(ProductName.c_str()));
  object->SetProperty(0, L"EnablePortSecondEnum", &EnablePortSecondEnum);
  object->SetProperty(0, L"PowerOff", &PowerOffDevice);
  object->SetProperty(0, L"UartDownload", &UartModeDownload);
  object->SetProperty(0, L"AesKey", AesKey);
  object->SetProperty(0, L"RsaKey", RsaKey);
  COMPARE_LIST compare = {CompareList.data(), static_cast<int32_t>(CompareList.size())};
  if (!CompareList.empty()) object->SetProperty(0, L"CompareSoftware", &compare);
  SpecPacketLength = SpecFileType.empty() ? 4096 : object->GetPacketLength(SpecFileType.c_str());

  // The work's own copy of the records; at least one byte so that an empty work gets a block too.
  const size_t recordSize = sizeof(QVFileInfo);
  void* copy = nullptr;
  if (RecordCount <= 0xFFFFFFFFu / recordSize)
    copy = calloc(RecordCount ? RecordCount : 1, RecordCount ? recordSize : 1);
  if (!copy) {
    PrintA(TRACE_ERROR, "Memory Overflow.");
    return QVNF_E_OUT_OF_MEMORY;
  }
  if (RecordCount) memcpy(copy, BootModeObj->FileInfoArray, RecordCount * recordSize);

  // From here a stop is passed on at once; one that came earlier is passed on now. Either way the
  // platform object gets it before or while StartWork runs, and keeps it for this work.
  if (BeginWorkStop()) object->StopWork();
  int result = object->StartWork(static_cast<QVFileInfo*>(copy), RecordCount, a, b, c);
  EndWorkStop();
  if (result == 0) object->SetWaitTimeForNextChip(WaitTimeForNextChip);
  free(copy);
  return result;
}

// Safe from any thread at any moment until QVNF_Release has freed the framework: the record and
// the platform object stay alive while a stop uses them (clear-up waits for a stop's StopWork
// call to return), and a stop waits for nothing else.
int CQVNFImp::QVNF_StopOneWork() {
  CTrFuncScope scope(this, L"QVNF_StopOneWork", nullptr);
  bool haveRecord = false;
  IBootModeObject* platform = nullptr;  // the record's object
  IBootModeObject* stop = nullptr;      // set when this call passes the work's stop on
  {
    CStopLock lock(&StopLock);
    haveRecord = BootModeObj != nullptr;
    platform = haveRecord ? BootModeObj->BootModeObject : nullptr;
    if (platform) {
      BootModeObj->StopFlag = 1;
      // One stop per work, and only during a work: a stop with no work running reaches nothing
      // that a later work could take for its own.
      if (WorkStop == WorkStarting) WorkStop = StopPending;  // the work passes it on itself
      if (WorkStop == WorkRunning) {
        WorkStop = WorkStopped;
        stop = platform;
        ++StopsInFlight;
      }
    }
  }
  if (!haveRecord) {
    PrintW(TRACE_ERROR, L"Invalid Pointer: BOOTMODEOBJ_T");
    return 1;
  }
  if (!platform) {
    NoPlatformObject(L"QVNF_StopOneWork");
    return 1;
  }
  if (stop) {
    stop->StopWork();
    CStopLock lock(&StopLock);
    if (--StopsInFlight == 0) WakeAllConditionVariable(&StopsDone);
  }
  return 0;
}

int CQVNFImp::QVNF_Clearup() {
  CTrFuncScope scope(this, L"QVNF_Clearup", nullptr);
  UnregBootModeObj();
  ClearQVFiles();
  return 0;
}

int CQVNFImp::UnregBootModeObj() {
  PrintW(TRACE_INFO, L"UnregBootModeObj()");
  // From here a stop finds no record, so nothing touches what is freed below.
  BOOTMODEOBJ_T* record = DetachBootModeObj();
  if (!record) return 1;
  if (record->BootModeObject) {
    record->BootModeObject->StopWork();
    ReleaseQVObject(record->BootModeObject);
    record->BootModeObject = nullptr;
  }
  if (record->FileInfoArray) {
    for (uint32_t i = 0; i < record->FileInfoCount; ++i)
      FreeQVFileInfo(&record->FileInfoArray[i], i < FileInfoOwned.size() ? FileInfoOwned[i] : 0);
    free(record->FileInfoArray);
    record->FileInfoArray = nullptr;
    record->Ready = 0;
  }
  free(record);
  return 1;
}
