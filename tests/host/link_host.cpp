// A host linked against the install tree's import library and headers only (QVNFrame.h). Built
// twice by check-install.sh: with MinGW against libQVNFrame.dll.a, and for the Microsoft ABI
// (clang in MSVC mode, lld-link, no C runtime) against QVNFrame.lib. Its exit code names the
// first step that failed, 0 when both objects were created, answered and released.
#include "QVNFrame.h"

extern "C" __declspec(dllimport) void __stdcall ExitProcess(unsigned code);

namespace {

unsigned Check() {
  IXmlConfigParse* parser = nullptr;
  if (!CreateXmlConfigParse(&parser) || parser == nullptr) return 10;
  int32_t count = -1;
  if (parser->GetProductCount() != 0 || parser->GetCompareList(&count) != nullptr || count != 0) return 11;
  parser->Release();

  BootModeCreateParam param;
  param.Size = sizeof(param);
  param.Flags = 0;
  param.Log = nullptr;
  for (uint32_t& word : param.Reserved) word = 0;
  IQVNFramework* framework = nullptr;
  if (!CreateQVNFramework(&framework, &param) || framework == nullptr) return 20;
  void* value = nullptr;
  if (framework->QVNF_GetProperty(QVNF_SPEC_PACKET_LENGTH, &value) != 0 || value == nullptr ||
      *static_cast<int32_t*>(value) != 4096) {
    return 21;
  }
  if (framework->QVNF_StopOneWork() != 1) return 22;
  if (framework->QVNF_Release() != 0) return 23;
  return 0;
}

}  // namespace

#if defined(_MSC_VER)
extern "C" void __stdcall link_host_entry() { ExitProcess(Check()); }
#else
int main() { return static_cast<int>(Check()); }
#endif
