// The README's download sample as a host of Microsoft's ABI without a C runtime: kit-host.sh puts
// the sample's statements into sample_body.inc and, into supplied.h, one QVN_SUPPLY_<name> for
// each function the README says such a host supplies. The classes the sample leaves to its reader
// are written out here. The program has to link with the README's lines; it is not run.
#include "QVNFrame.h"
#include "supplied.h"

extern "C" __declspec(dllimport) void __stdcall ExitProcess(unsigned code);

#if defined(QVN_SUPPLY_memset)
extern "C" void* __cdecl memset(void* to, int value, size_t size) {
  volatile unsigned char* p = static_cast<unsigned char*>(to);
  for (size_t i = 0; i < size; ++i) p[i] = static_cast<unsigned char>(value);
  return to;
}
#endif
#if defined(QVN_SUPPLY_memcpy)
extern "C" void* __cdecl memcpy(void* to, const void* from, size_t size) {
  volatile unsigned char* p = static_cast<unsigned char*>(to);
  const unsigned char* q = static_cast<const unsigned char*>(from);
  for (size_t i = 0; i < size; ++i) p[i] = q[i];
  return to;
}
#endif
#if defined(QVN_SUPPLY__purecall)
extern "C" int __cdecl _purecall() {
  ExitProcess(3);
  return 0;
}
#endif

class MyLog : public IKtLog {
 public:
  int Reserved0() override { return 0; }
  int Reserved1() override { return 0; }
  int OpenLog(void*) override { return 1; }
  int EnableLog(int) override { return 0; }
  int Reserved4() override { return 0; }
  int LogTextA(int, const char*, const char*) override { return 1; }
  int LogTextW(int, const QVN_WCHAR*, const char*) override { return 1; }
  int Reserved7() override { return 0; }
  int Reserved8() override { return 0; }
  int Reserved9() override { return 0; }
  int Reserved10() override { return 0; }
  int LogData(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, const char*) override { return 0; }
  int Reserved12() override { return 0; }
  int GetLogProperty(int, int, uint32_t*) override { return 0; }
};

class MyObserver : public IQVOprObserver {
 public:
  int Reserved0() override { return 0; }
  int Reserved1() override { return 0; }
  int Reserved2() override { return 0; }
  int Reserved3() override { return 0; }
  int Reserved4() override { return 0; }
  int Reserved5() override { return 0; }
  int OnFilePrepare(const QVN_WCHAR*, const QVN_WCHAR*, FILE_INFO*, QVFileInfo*, uint32_t*, int32_t*) override {
    return 0;
  }
};

int Sample() {
#include "sample_body.inc"
  return 0;
}

extern "C" void __stdcall myhost_entry() { ExitProcess(static_cast<unsigned>(Sample())); }
