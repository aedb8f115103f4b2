// The boot-mode record and one work: start-up, clear-up, a work and its stop.
#include <windows.h>

#include <stdlib.h>
#include <string.h>

#include <new>

#include "QVNFImp.h"

namespace {

// The stop flag is read and written from two threads (a work and its stop), so every access goes
// through interlocked operations on the record's own 32-bit word.
volatile LONG* StopWord(BOOTMODEOBJ_T* record) {
  static_assert(sizeof(LONG) == sizeof(record->StopFlag), "the stop flag is one 32-bit word");
  return reinterpret_cast<volatile LONG*>(&record->StopFlag);
}

}  // namespace

bool CQVNFImp::StopFlagTestAndSet() { return InterlockedCompareExchange(StopWord(BootModeObj), 1, 0) == 0; }

void CQVNFImp::StopFlagStore(uint32_t value) { InterlockedExchange(StopWord(BootModeObj), static_cast<LONG>(value)); }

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
    StopFlagStore(1);
    BootModeObj->Created = 0;
    return 1;
  }
  if (!BootModeObj) {
    BootModeObj = static_cast<BOOTMODEOBJ_T*>(calloc(1, sizeof(BOOTMODEOBJ_T)));
    if (!BootModeObj) {
      PrintW(TRACE_ERROR, L"[DL3044]Create QVObject failed.");
      return 0;
    }
  }
  // A record whose platform object could not be created earlier tries the creation again.
  IBootModeObject* object = nullptr;
  int result = CreateQVObject(&object, CreateParam);
  if (result != 0 && object) {
    BootModeObj->BootModeObject = object;
    StopFlagStore(0);
    BootModeObj->Created = 1;
    return 1;
  }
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

  int result = object->StartWork(static_cast<QVFileInfo*>(copy), RecordCount, a, b, c);
  if (result == 0) object->SetWaitTimeForNextChip(WaitTimeForNextChip);
  free(copy);
  StopFlagStore(0);
  return result;
}

int CQVNFImp::QVNF_StopOneWork() {
  CTrFuncScope scope(this, L"QVNF_StopOneWork", nullptr);
  if (!BootModeObj) {
    PrintW(TRACE_ERROR, L"Invalid Pointer: BOOTMODEOBJ_T");
    return 1;
  }
  IBootModeObject* object = PlatformObject(L"QVNF_StopOneWork");
  if (!object) return 1;
  // One stop request per work: only the call that turns the flag from 0 to 1 passes it on.
  if (StopFlagTestAndSet()) object->StopWork();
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
  if (!BootModeObj) return 1;
  if (BootModeObj->BootModeObject) {
    BootModeObj->BootModeObject->StopWork();
    ReleaseQVObject(BootModeObj->BootModeObject);
    BootModeObj->BootModeObject = nullptr;
  }
  if (BootModeObj->FileInfoArray) {
    for (uint32_t i = 0; i < BootModeObj->FileInfoCount; ++i)
      FreeQVFileInfo(&BootModeObj->FileInfoArray[i], i < FileInfoOwned.size() ? FileInfoOwned[i] : 0);
    free(BootModeObj->FileInfoArray);
    BootModeObj->FileInfoArray = nullptr;
    BootModeObj->Ready = 0;
  }
  free(BootModeObj);
  BootModeObj = nullptr;
  return 1;
}
