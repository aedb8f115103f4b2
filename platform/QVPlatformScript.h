// The test-scripting side of the stand-in QVPlatform.dll: QVPlatformScript() returns one
// process-wide control object through which tests script the boot-mode objects' results and read
// the record of every call, in order, with its arguments.
#pragma once

#include <stdint.h>

#include "IBootModeObject.h"
#include "QVNFTypes.h"

// What a recorded call was: an export or a slot of IBootModeObject.
enum QVP_OP {
  QVP_CREATE = 1,                     // CreateQVObject
  QVP_RELEASE,                        // ReleaseQVObject
  QVP_SET_NAND_REPARTITION_FLAG,      // slot 2
  QVP_SET_READ_FLASH_BEFORE_REPARTITION,  // slot 3
  QVP_GET_PACKET_LENGTH,              // slot 4
  QVP_SET_PROPERTY,                   // slot 6
  QVP_START_WORK,                     // slot 7
  QVP_STOP_WORK,                      // slot 8
  QVP_SET_WAIT_TIME_FOR_NEXT_CHIP,    // slot 9
  QVP_SET_COMMUNICATE_CHANNEL_PTR,    // slot 10
  QVP_GET_COMMUNICATE_CHANNEL_PTR,    // slot 11
  QVP_SUBSCRIBE_OBSERVER,             // slot 12
  QVP_RESERVED_SLOT,                  // slots 0, 1 and 5, which no caller should use
  QVP_OP_COUNT
};

#define QVP_TEXT_UNITS 128

#pragma pack(push, 4)
// One recorded call. Texts are cut to QVP_TEXT_UNITS - 1 units.
struct QVP_CALL {
  int32_t Op;                 // QVP_OP
  void* Object;               // the boot-mode object called (CREATE: the one made, or NULL)
  uint32_t AfterRelease;      // 1 when the object had already been released
  int32_t Int;                // flag, wait time, SetProperty's first argument
  uintptr_t Value;            // SetProperty value, StartWork array, channel value, observer, CREATE param
  QVN_WCHAR Text[QVP_TEXT_UNITS];       // SetProperty key, GetPacketLength file type
  uint32_t Count;             // StartWork record count
  uint32_t Work[3];           // StartWork a, b, c
  int32_t ValueInt;           // SetProperty of an int key: the value behind the address
  QVN_WCHAR ValueText[QVP_TEXT_UNITS];  // SetProperty "PRODUCT": the text behind the address
  int32_t ListCount;          // SetProperty "CompareSoftware": COMPARE_LIST::Count; StartWork: the
                              // same list's count read again during the work (0 without one)
  uint32_t FirstCopy;         // StartWork: index of its first record copy; CompareSoftware: of its first item
  int32_t Result;             // what the stand-in returned (none for void slots: 0)
  uint32_t ThreadId;          // the calling thread
  uint32_t FirstItem;         // StartWork: index of the first compare item read during the work
};
#pragma pack(pop)

class IQVPlatformScript {
 public:
  // Forgets every call, copy and script and frees the released objects (live ones stay usable);
  // the defaults again:
  // creation succeeds, every result 0, GetPacketLength answers QVP_DEFAULT_PACKET_LENGTH, the work
  // is the simulated device.
  virtual void Reset() = 0;
  // Scripts the result of GET_PACKET_LENGTH, START_WORK, SET/GET_COMMUNICATE_CHANNEL_PTR or
  // SUBSCRIBE_OBSERVER for every later call.
  virtual void SetResult(int32_t op, int32_t result) = 0;
  // The next `count` CreateQVObject calls fail: with result 0 (nullObject 0) or with result 1 and
  // no object (nullObject 1).
  virtual void FailCreate(uint32_t count, int32_t nullObject) = 0;
  // StartWork blocks (at most timeoutMs, then returns): mode 1 until StopWork is called on its
  // object (a StopWork that came before the work began counts: each object keeps a stop request
  // until the end of its next work), mode 2 until ReleaseWork is called (stops are only
  // recorded); 0 does not block.
  virtual void SetBlockingWork(int32_t mode, uint32_t timeoutMs) = 0;
  // Waits until a StartWork is running; 1 when one is, 0 after timeoutMs.
  virtual int32_t WaitForWork(uint32_t timeoutMs) = 0;
  virtual uint32_t CallCount() = 0;
  // Copies call `index`; 0 when there is no such call.
  virtual int32_t GetCall(uint32_t index, QVP_CALL* out) = 0;
  // The records StartWork received, as seen during the call (QVP_CALL::FirstCopy onwards).
  virtual int32_t GetWorkRecord(uint32_t index, QVFileInfo* out) = 0;
  // The compare items CompareSoftware pointed to, as seen during SetProperty (QVP_CALL::FirstCopy
  // onwards) and again during the next StartWork (QVP_CALL::FirstItem onwards).
  virtual int32_t GetCompareItem(uint32_t index, COMPARE_ITEM* out) = 0;
  // Objects created and not yet released.
  virtual uint32_t LiveObjects() = 0;
  // Ends a StartWork blocked in mode 2.
  virtual void ReleaseWork() = 0;

  // The platform's other answers; the calls above keep their slots.
  // The next `count` CreateQVObject calls make an object and hand it out, yet return 0.
  virtual void FailCreateHandingOut(uint32_t count) = 0;
  // Every later StopWork returns only after delayMs (0: at once). It stops the work at once, and
  // its object stays stopping until it returns: a StartWork that begins meanwhile ends at once
  // too, with the line "work stopped: a StopWork is still running".
  virtual void SetStopWorkDelay(uint32_t delayMs) = 0;
  // The next call of `op` waits, once it is recorded, until ReleaseHeldCall (at most timeoutMs).
  virtual void HoldCall(int32_t op, uint32_t timeoutMs) = 0;
  // Waits until a call is held; 1 when one is, 0 after timeoutMs.
  virtual int32_t WaitForHeldCall(uint32_t timeoutMs) = 0;
  // Lets the held call go on.
  virtual void ReleaseHeldCall() = 0;
};

#define QVP_DEFAULT_PACKET_LENGTH 8192
// StartWork's result when the simulated device cannot read an image.
#define QVP_E_READ_IMAGE 2
// StartWork's result when StopWork ended the work: before one of its images, or during the
// simulated device's hold (QVP_SIM_WORK_MS).
#define QVP_E_STOPPED 3
// StartWork's result when the stand-in ran out of memory (nothing is thrown across its slots).
#define QVP_E_NO_MEMORY 4

extern "C" IQVPlatformScript* QVN_CDECL QVPlatformScript(void);
