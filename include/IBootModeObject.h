// The platform library's boot-mode object, its creation parameter and the two exports of the
// platform library (QVPlatform.dll) through which the framework creates and releases it. A platform
// library implements these; a host never calls them (the install tree has no import library for
// QVPlatform.dll): it only fills BootModeCreateParam and may read the object's pointer in
// BOOTMODEOBJ_T. The framework calls the object's slots on the threads on which the host calls the
// framework (see IQVNFramework.h), and StopWork possibly while StartWork runs on another, or just
// before StartWork on the work's own thread.
#pragma once

#include <stddef.h>
#include "QVNFBase.h"
#include "QVNFTypes.h"

class IKtLog;
class IQVOprObserver;

#pragma pack(push, 4)
// The host's creation parameter of CreateQVNFramework, handed unchanged to CreateQVObject at every
// start-up that creates a platform object. The framework reads only Log. It stays the host's.
struct BootModeCreateParam {
  uint32_t Size;         // the host's choice (e.g. the record's size); not read by the framework
  uint32_t Flags;        // the host's choice; not read by the framework
  IKtLog* Log;           // the host's log interface, or NULL for no log lines at all
  uint32_t Reserved[5];
};
#pragma pack(pop)

#ifdef __cplusplus
#if QVN_LAYOUT_32
static_assert(offsetof(BootModeCreateParam, Log) == 8, "BootModeCreateParam::Log is bytes 8 to 11");
#endif
#endif

// The platform's boot-mode object. Slots 0, 1 and 5 are never called by the framework.
class IBootModeObject {
 public:
  virtual int Reserved0() = 0;
  virtual int Reserved1() = 0;
  // Whether the device is repartitioned (the framework's default: 1). No result.
  virtual void SetNandRepartitionFlag(int flag) = 0;
  // Whether the flash is read before repartitioning. No result.
  virtual void SetReadFlashBeforeRepartition(int flag) = 0;
  // The packet length to use for a file type.
  virtual int GetPacketLength(const QVN_WCHAR* fileType) = 0;
  virtual int Reserved5() = 0;
  // A named setting; value is an address whose meaning depends on the key; reserved is 0. No result.
  virtual void SetProperty(int reserved, const QVN_WCHAR* key, void* value) = 0;
  // Runs one work over count records (a copy that the framework frees when this returns; their
  // buffers and handles stay the framework's) and returns when it has ended: 0 on success, else
  // the platform's failure code, which the framework hands to the host unchanged. a, b and c are
  // QVNF_StartOneWork's, unchanged; their meaning is the platform's.
  virtual int StartWork(QVFileInfo* records, uint32_t count, uint32_t a, uint32_t b, uint32_t c) = 0;
  // Asks a running work to end; may be called from another thread during StartWork. A request that
  // comes before StartWork begins is for the work about to begin: keep it until that work's end.
  // No result.
  virtual void StopWork() = 0;
  // The wait before the next chip, set after each work that returned 0. No result.
  virtual void SetWaitTimeForNextChip(int waitTime) = 0;
  // Channel values, passed through by the framework with their results.
  virtual int SetCommunicateChannelPtr(uintptr_t value) = 0;
  virtual int GetCommunicateChannelPtr(uintptr_t value) = 0;
  // Takes the host's observer; 0 on success, nonzero when it is refused.
  virtual int SubscribeObserver(IQVOprObserver* observer) = 0;
};

extern "C" {
// Creates a boot-mode object into *out; nonzero on success (the framework also needs *out non-NULL).
// param is the host's creation parameter. An object handed out with a result of 0 is given back
// through ReleaseQVObject at once, none of its slots called.
int QVN_CDECL CreateQVObject(IBootModeObject** out, BootModeCreateParam* param);
// Releases an object made by CreateQVObject; the object is not used afterwards. No result.
void QVN_CDECL ReleaseQVObject(IBootModeObject* object);
}
