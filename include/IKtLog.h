// The host's log interface. The framework calls slots 5 and 6 (a narrow or wide line with its
// level and narrow module tag); its tracer can also call 2, 3, 11 and 13. The other slots belong
// to the host and are never called here.
#pragma once

#include "QVNFBase.h"

class IKtLog {
 public:
  virtual int Reserved0() = 0;
  virtual int Reserved1() = 0;
  // Opens the log with a 556-byte settings block; the result is handed back to the caller.
  virtual int OpenLog(void* settings) = 0;
  // Enables (0) or disables (nonzero) writing, as the tracer passes it.
  virtual int EnableLog(int disable) = 0;
  virtual int Reserved4() = 0;
  // One finished line: level (1 failure, 3 trace), text without line break, module tag.
  virtual int LogTextA(int level, const char* text, const char* tag) = 0;
  virtual int LogTextW(int level, const QVN_WCHAR* text, const char* tag) = 0;
  virtual int Reserved7() = 0;
  virtual int Reserved8() = 0;
  virtual int Reserved9() = 0;
  virtual int Reserved10() = 0;
  // Five 32-bit values with the module tag.
  virtual int LogData(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e, const char* tag) = 0;
  virtual int Reserved12() = 0;
  // Reads a log property; id 5 answers nonzero when the log is already open.
  virtual int GetLogProperty(int id, int reserved, uint32_t* value) = 0;
};

// Log levels of the framework's lines.
enum { TRACE_ERROR = 1, TRACE_INFO = 3 };
