// The framework object: construction, the fourteen properties, the observer, the boot-mode
// record pointer, the channel-pointer pass-through, release and destruction.
#include "QVNFImp.h"

#include <new>

// The parameter record is read at once for its log, so param must not be null; CreateQVNFramework
// checks that first. Only the pointer is kept in CreateParam, not a copy of the record.
CQVNFImp::CQVNFImp(BootModeCreateParam* param) : CreateParam(param) {
  Init(param->Log, "QVNFrame", 0);
}

// The clean-up runs here while the members and the CTr base still exist, so it can still free
// records and write log lines. The qualified name makes it a direct call to this class's version.
CQVNFImp::~CQVNFImp() { CQVNFImp::QVNF_Clearup(); }

// The object frees itself, so it must have come from new, as in CreateQVNFramework, and the host's
// pointer is dead once this returns. The log line has to come before the delete.
int CQVNFImp::QVNF_Release() {
  PrintA(TRACE_INFO, "QVNF_Release");
  delete this;
  return 0;
}

// value is the address of a 32-bit integer, not the integer itself. The number is copied, so the
// host's variable need not outlive the call. line must hold exactly one %d.
int CQVNFImp::SetIntProperty(int32_t& field, const char* line, void* value) {
  field = *static_cast<const int32_t*>(value);
  PrintA(TRACE_INFO, line, field);
  return 0;
}

// The text is copied, and a null value clears the field to an empty text. The copy comes before
// the log line, so when memory runs out the exception reaches QVNF_SetProperty and no line claims
// a change.
int CQVNFImp::SetTextProperty(std::wstring& field, const wchar_t* line, void* value) {
  field = value ? static_cast<const wchar_t*>(value) : L"";
  PrintW(TRACE_INFO, line, field.c_str());
  return 0;
}

// Items are added to those already held: a call with 3 and then one with 2 leave 5. A null list,
// null Items or a Count of 0 adds nothing and still returns 0.
int CQVNFImp::AppendCompareList(void* value) {
  PrintW(TRACE_INFO, L"QVNF_SetProperty( QVNF_COMPARE_SOFTWARE )");
  const COMPARE_LIST* list = static_cast<const COMPARE_LIST*>(value);
  if (list && list->Items && list->Count > 0)
    CompareList.insert(CompareList.end(), list->Items, list->Items + list->Count);
  return 0;
}

// Returns 0 when the property was taken and 1 otherwise. Integers, texts and compare items are
// copied, while the two keys are kept as bare pointers.
int CQVNFImp::QVNF_SetProperty(uint32_t id, void* value) {
  try {
    switch (id) {
      case QVNF_TIME_WAIT_FOR_NEXT_CHIP:
        return SetIntProperty(WaitTimeForNextChip, "QVNF_SetProperty( QVNF_TIME_WAIT_FOR_NEXT_CHIP : %d )", value);
      case QVNF_NAND_REPARTION_FLAG:
        return SetIntProperty(NandRepartitionFlag, "QVNF_SetProperty( QVNF_NAND_REPARTION_FLAG : %d )", value);
      case QVNF_SPECIAL_CONFIG_FILE:
        return SetTextProperty(SpecialConfigFile, L"QVNF_SetProperty( QVNF_SPECIAL_CONFIG_FILE : %s )", value);
      case QVNF_QVN_CONFIG:
        return SetTextProperty(QVNConfigFile, L"QVNF_SetProperty( QVNF_QVN_CONFIG : %s )", value);
      case QVNF_READ_FLASH_BEFORE_REPARTITION:
        return SetIntProperty(ReadFlashBeforeRepartition,
                              "QVNF_SetProperty( QVNF_READ_FLASH_BEFORE_REPARTITION : %d )", value);
      case QVNF_SPEC_FILE_TYPE:
        return SetTextProperty(SpecFileType, L"QVNF_SetProperty( QVNF_SPEC_FILE_TYPE : %s )", value);
      case QVNF_ENABLE_PORT_SECOND_ENUM:
        return SetIntProperty(EnablePortSecondEnum, "QVNF_SetProperty( QVNF_ENABLE_PORT_SECOND_ENUM : %d )", value);
      case QVNF_POWER_OFF_DEVICE:
        return SetIntProperty(PowerOffDevice, "QVNF_SetProperty( QVNF_POWER_OFF_DEVICE : %d )", value);
      case QVNF_UART_MODE_DOWNLOAD:
        return SetIntProperty(UartModeDownload, "QVNF_SetProperty( QVNF_UART_MODE_DOWNLOAD : %d )", value);
      case QVNF_AES_KEY:
        // Only the address is stored, so the host's key buffer must stay valid for as long as
        // AesKey may be read. The log line shows the address, not the key's bytes.
        AesKey = value;
        PrintA(TRACE_INFO, "QVNF_SetProperty( QVNF_AES_KEY : 0x%X )", static_cast<unsigned>(reinterpret_cast<uintptr_t>(value)));
        return 0;
      case QVNF_RSA2048_PRIVATE_KEY:
        RsaKey = value;
        PrintA(TRACE_INFO, "QVNF_SetProperty( QVNF_RSA2048_PRIVATE_KEY : 0x%X )",
               static_cast<unsigned>(reinterpret_cast<uintptr_t>(value)));
        return 0;
      case QVNF_CHECK_SPARSE_TO_RAW:
        return SetIntProperty(CheckSparseToRaw, "QVNF_SetProperty( QVNF_CHECK_SPARSE_TO_RAW : %d )", value);
      case QVNF_COMPARE_SOFTWARE:
        return AppendCompareList(value);
      default:  // QVNF_SPEC_PACKET_LENGTH and ids above 13
        PrintW(TRACE_INFO, L"QVNF_SetProperty( Invalid Paramster PropertyID: %d )", static_cast<int>(id));
        return 1;
    }
  } catch (...) {
    // No memory for a copied text or the compare items: the property keeps its earlier value.
    return 1;
  }
}

// On success *out receives the address of the member itself, not a copy: the host sees later
// changes through it and must not use it after QVNF_Release. An unknown id leaves *out untouched.
int CQVNFImp::QVNF_GetProperty(uint32_t id, void** out) {
  int32_t* field = nullptr;
  const wchar_t* line = nullptr;
  switch (id) {
    case QVNF_TIME_WAIT_FOR_NEXT_CHIP:
      field = &WaitTimeForNextChip;
      line = L"QVNF_GetProperty( QVNF_TIME_WAIT_FOR_NEXT_CHIP: %d )";
      break;
    case QVNF_NAND_REPARTION_FLAG:
      field = &NandRepartitionFlag;
      line = L"QVNF_GetProperty( QVNF_NAND_REPARTION_FLAG: %d )";
      break;
    case QVNF_READ_FLASH_BEFORE_REPARTITION:
      field = &ReadFlashBeforeRepartition;
      line = L"QVNF_GetProperty( QVNF_READ_FLASH_BEFORE_REPARTITION: %d )";
      break;
    // This id can be read but not set: QVNF_SetProperty answers 1 for it. The field starts at
    // 4096.
    case QVNF_SPEC_PACKET_LENGTH:
      field = &SpecPacketLength;
      line = L"QVNF_GetProperty( QVNF_SPEC_PACKET_LENGTH: %d )";
      break;
    // The pointer leads into the string's own buffer, so setting this property again can leave it
    // dangling.
    case QVNF_SPECIAL_CONFIG_FILE:
      *out = const_cast<wchar_t*>(SpecialConfigFile.c_str());
      PrintW(TRACE_INFO, L"QVNF_GetProperty( QVNF_SPECIAL_CONFIG_FILE: %s )", SpecialConfigFile.c_str());
      return 0;
    default:
      PrintW(TRACE_INFO, L"QVNF_GetProperty( Invalid Paramster PropertyID: %d )", static_cast<int>(id));
      return 1;
  }
  *out = field;
  PrintW(TRACE_INFO, line, *field);
  return 0;
}

// *out is written in both cases, so after a result of 1 the host holds a null pointer and not a
// stale one.
int CQVNFImp::QVNF_GetBootModeObjInfo(PBOOTMODEOBJ_T* out) {
  PrintA(TRACE_INFO, "QVNF_GetBootModeObjInfo( BootModeObj: 0x%X )",
         static_cast<unsigned>(reinterpret_cast<uintptr_t>(BootModeObj)));
  *out = BootModeObj;
  if (!BootModeObj) {
    PrintA(TRACE_INFO, "Invalid Pointer: PBOOTMODEOBJ_T ");
    return 1;
  }
  return 0;
}

// A new observer replaces the earlier one, since only one pointer is held. Null is refused and
// leaves the earlier observer in place, so this call cannot unsubscribe.
int CQVNFImp::QVNF_SubscribeObserver(IQVOprObserver* observer) {
  PrintW(TRACE_INFO, L"QVNF_SubscribeObserver( QVOprObserver: 0x%X )",
         static_cast<unsigned>(reinterpret_cast<uintptr_t>(observer)));
  if (!observer) {
    PrintW(TRACE_INFO, L"Invalid Pointer: IQVOprObserver");
    return 1;
  }
  Observer = observer;
  return 0;
}

// Covers both a missing record and a record without its platform object; either way the caller
// gets null after one error line.
IBootModeObject* CQVNFImp::PlatformObject(const wchar_t* operation) {
  IBootModeObject* object = BootModeObj ? BootModeObj->BootModeObject : nullptr;
  if (!object) NoPlatformObject(operation);
  return object;
}

void CQVNFImp::NoPlatformObject(const wchar_t* operation) {
  PrintW(TRACE_ERROR, L"%s: Invalid Pointer: IBootModeObject", operation);
}

// Without a record this fails with its own message; with a record but no platform object,
// PlatformObject writes the line. Both give 1, otherwise the platform's own result is returned.
int CQVNFImp::QVNF_SetCommunicateChannelPtr(uintptr_t value) {
  PrintW(TRACE_INFO, L"QVNF_SetCommunicateChannelPtr( )");
  if (!BootModeObj) {
    PrintA(TRACE_ERROR, "QVNF_GetBootModeObjInfo Failed");
    return 1;
  }
  IBootModeObject* object = PlatformObject(L"QVNF_SetCommunicateChannelPtr");
  return object ? object->SetCommunicateChannelPtr(value) : 1;
}

int CQVNFImp::QVNF_GetCommunicateChannelPtr(uintptr_t value) {
  PrintW(TRACE_INFO, L"QVNF_GetCommunicateChannelPtr( )");
  if (!BootModeObj) {
    PrintA(TRACE_ERROR, "QVNF_GetBootModeObjInfo Failed");
    return 1;
  }
  IBootModeObject* object = PlatformObject(L"QVNF_GetCommunicateChannelPtr");
  return object ? object->GetCommunicateChannelPtr(value) : 1;
}

// Here 1 means success and 0 failure, the reverse of the object's own methods.
extern "C" int QVN_CDECL CreateQVNFramework(IQVNFramework** out, BootModeCreateParam* param) {
  // Without a place for the object, or without the parameters it is made from, nothing is made.
  if (!out) return 0;
  *out = nullptr;
  // *out is already null at this point, so a caller that ignores the result does not pick up an
  // old pointer.
  if (!param) return 0;
  CQVNFImp* framework = nullptr;
  try {
    framework = new CQVNFImp(param);
  } catch (...) {
    // No C++ exception may cross this C entry point, so a failed allocation or constructor becomes
    // a null object and a result of 0.
    framework = nullptr;
  }
  *out = framework;
  return framework ? 1 : 0;
}
