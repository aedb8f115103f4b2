// The download framework interface, its property ids, result codes and factory.
#pragma once

#include "QVNFBase.h"
#include "QVNFTypes.h"
#include "IBootModeObject.h"
#include "IQVOprObserver.h"

// Property ids of QVNF_SetProperty / QVNF_GetProperty. "int": value points to an int32 (copied);
// "text": value is a wide text (copied, NULL = empty); "address": the pointer itself is kept.
enum QVNF_PROPERTY_ID {
  QVNF_TIME_WAIT_FOR_NEXT_CHIP = 0,        // int, readable
  QVNF_NAND_REPARTION_FLAG = 1,            // int, readable (default 1)
  QVNF_SPECIAL_CONFIG_FILE = 2,            // text, readable
  QVNF_QVN_CONFIG = 3,                     // text
  QVNF_READ_FLASH_BEFORE_REPARTITION = 4,  // int, readable
  QVNF_SPEC_FILE_TYPE = 5,                 // text
  QVNF_SPEC_PACKET_LENGTH = 6,             // read-only int (default 4096), set at each work start
  QVNF_ENABLE_PORT_SECOND_ENUM = 7,        // int
  QVNF_POWER_OFF_DEVICE = 8,               // int
  QVNF_UART_MODE_DOWNLOAD = 9,             // int
  QVNF_AES_KEY = 10,                       // address of the host's buffer
  QVNF_RSA2048_PRIVATE_KEY = 11,           // address of the host's buffer
  QVNF_CHECK_SPARSE_TO_RAW = 12,           // int
  QVNF_COMPARE_SOFTWARE = 13               // COMPARE_LIST*, items appended to the framework's list
};

// Results: 0 success, 1 a rejected argument or missing object, or one of these.
#define QVNF_E_REG_BOOTMODE_OBJ ((int)0x80048003)  // boot-mode record or object not registered
#define QVNF_E_REG_OBSERVER ((int)0x80048004)      // observer missing or refused by the object
#define QVNF_E_INIT_FILES ((int)0x80048005)        // the file set was not paired or loaded
#define QVNF_E_OUT_OF_MEMORY ((int)0x80048006)     // no memory for the work's copy of the records

// The framework object, slots in this order. Its lines go to the host's IKtLog (none without one).
class IQVNFramework {
 public:
  // Creates the boot-mode record and object, subscribes the observer, prepares the file set once
  // (product, paths and count are ignored until QVNF_Clearup); fails with QVNF_E_REG_BOOTMODE_OBJ,
  // QVNF_E_REG_OBSERVER or QVNF_E_INIT_FILES and undoes nothing.
  virtual int QVNF_Startup(const QVN_WCHAR* product, const QVN_WCHAR* const* paths, uint32_t count) = 0;
  // Stops and releases the boot-mode object and forgets the file set; properties stay. Always 0.
  virtual int QVNF_Clearup() = 0;
  // Runs one work and returns when it has ended: the platform's result unchanged, or
  // QVNF_E_REG_BOOTMODE_OBJ (no object), QVNF_E_INIT_FILES (files not loaded), QVNF_E_OUT_OF_MEMORY.
  virtual int QVNF_StartOneWork(uint32_t a, uint32_t b, uint32_t c) = 0;
  // Asks a running work to stop, once per work, without waiting (callable from another thread);
  // 1 without a boot-mode object.
  virtual int QVNF_StopOneWork() = 0;
  // *out = the boot-mode record, valid until QVNF_Clearup; 1 (and *out NULL) when there is none.
  virtual int QVNF_GetBootModeObjInfo(PBOOTMODEOBJ_T* out) = 0;
  // Stores the observer that every later QVNF_Startup hands on; 1 for NULL, the earlier one kept.
  virtual int QVNF_SubscribeObserver(IQVOprObserver* observer) = 0;
  // Sets a property (see QVNF_PROPERTY_ID for what value is); 1 for id 6 or above 13, or no memory.
  virtual int QVNF_SetProperty(uint32_t id, void* value) = 0;
  // *out = address of the framework's own copy (ids 0, 1, 2, 4, 6); 1 for other ids, *out unchanged.
  virtual int QVNF_GetProperty(uint32_t id, void** out) = 0;
  // Passes value to the boot-mode object and returns its result; 1 without a boot-mode object.
  virtual int QVNF_SetCommunicateChannelPtr(uintptr_t value) = 0;
  // Passes value to the boot-mode object and returns its result; 1 without a boot-mode object.
  virtual int QVNF_GetCommunicateChannelPtr(uintptr_t value) = 0;
  // Clears up and destroys the object; the pointer and every address it gave are invalid afterwards. Always 0.
  virtual int QVNF_Release() = 0;
};

extern "C" {
// Creates the framework on the host's creation parameter (must stay valid until QVNF_Release).
// Nonzero on success; on failure *out is NULL and the result 0.
int QVN_CDECL CreateQVNFramework(IQVNFramework** out, BootModeCreateParam* param);
}
