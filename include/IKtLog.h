// The host's log interface, implemented by the host (every slot) and given to the framework as
// BootModeCreateParam::Log. The framework keeps the pointer and never releases the log: it must
// stay valid until QVNF_Release.
//
// What the framework calls: slot 5 (a narrow line) and slot 6 (a wide line), nothing else. The
// other slots are declared for the layout of the table; the framework never calls slots 0, 1, 4
// and 7 to 10 and 12, nor OpenLog, EnableLog, LogData and GetLogProperty, which only a tracer that
// opens its own log would use (the framework's does not: the host opens its log itself).
//
// On which thread: on the thread of the framework operation that writes the line (start-up lines
// on the thread of QVNF_Startup, a work's on the thread of QVNF_StartOneWork, a stop's on the
// thread that calls QVNF_StopOneWork), so two threads may write at once while a work runs. The
// platform library may write to the same log from its own threads too (the stand-in QVPlatform.dll
// reports each image on the work's thread).
#pragma once

#include "QVNFBase.h"

class IKtLog {
 public:
  virtual int Reserved0() = 0;
  virtual int Reserved1() = 0;
  // Opens the log with a 556-byte settings block of 32-bit words, least significant byte first:
  // bytes 0-3 the block's size (556), 16-27 three words of 1, 548-551 0x00005001, 552-555
  // 0xFFFFFFFF, all others 0; what the words mean is the log's. The result would be handed back to
  // the caller. Never called by the framework.
  virtual int OpenLog(void* settings) = 0;
  // Enables (0) or disables (nonzero) writing. Never called by the framework.
  virtual int EnableLog(int disable) = 0;
  virtual int Reserved4() = 0;
  // One finished line: level 1 (TRACE_ERROR, a failure) or 3 (TRACE_INFO, a trace), the text
  // exactly as formatted (no time stamp, level or line break added; the framework's narrow lines
  // are ASCII) and the narrow module tag ("QVNFrame" for the framework's lines). Text and tag are valid
  // during the call only. The result is not looked at: a failing log changes nothing.
  virtual int LogTextA(int level, const char* text, const char* tag) = 0;
  // The same with a wide (UTF-16) text.
  virtual int LogTextW(int level, const QVN_WCHAR* text, const char* tag) = 0;
  virtual int Reserved7() = 0;
  virtual int Reserved8() = 0;
  virtual int Reserved9() = 0;
  virtual int Reserved10() = 0;
  // Five 32-bit values with the module tag. Never called by the framework.
  virtual int LogData(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e, const char* tag) = 0;
  virtual int Reserved12() = 0;
  // Reads a log property into *value; for id 5, nonzero means the log is already open. Never called
  // by the framework.
  virtual int GetLogProperty(int id, int reserved, uint32_t* value) = 0;
};

// The two levels of the framework's lines.
enum { TRACE_ERROR = 1, TRACE_INFO = 3 };
