// A framework made through CreateQVNFramework on a creation parameter with a recording log,
// beside the stand-in platform (reset for each test) and a scriptable observer.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IQVNFramework.h"
#include "Platform.h"
#include "RecordingLog.h"
#include "ScriptedObserver.h"

namespace qvn_test {

class FrameworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    param.Log = &log;
    ASSERT_NE(0, CreateQVNFramework(&fw, &param));
    ASSERT_NE(nullptr, fw);
  }
  void TearDown() override {
    if (fw) fw->QVNF_Release();
  }

  // Subscribes the observer and starts up without image paths; the lines written are forgotten.
  void StartUp(const wchar_t* product = L"P1") {
    ASSERT_EQ(0, fw->QVNF_SubscribeObserver(&observer));
    ASSERT_EQ(0, fw->QVNF_Startup(product, nullptr, 0));
    log.Take();
  }

  BOOTMODEOBJ_T* Record() {
    PBOOTMODEOBJ_T record = nullptr;
    fw->QVNF_GetBootModeObjInfo(&record);
    log.Take();
    return record;
  }

  int32_t ReadInt(uint32_t id) {
    void* out = nullptr;
    EXPECT_EQ(0, fw->QVNF_GetProperty(id, &out));
    log.Take();
    return out ? *static_cast<int32_t*>(out) : -12345;
  }

  Platform platform;  // before the framework: it outlives the framework's release
  RecordingLog log;
  ScriptedObserver observer;
  BootModeCreateParam param{};
  IQVNFramework* fw = nullptr;
};

inline std::vector<LogLine> Scope(const std::wstring& name, std::vector<LogLine> inner) {
  std::vector<LogLine> out{InfoW(L"[ ENTER ] -> " + name + L"( )")};
  out.insert(out.end(), inner.begin(), inner.end());
  out.push_back(InfoW(L"[ LEAVE ] <- " + name + L"( )"));
  return out;
}

// "0x" and the upper-case hexadecimal digits of an address, without leading zeros.
inline std::wstring Hex(const void* p) {
  uint32_t v = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
  std::wstring digits;
  do {
    digits.insert(digits.begin(), L"0123456789ABCDEF"[v & 15]);
    v >>= 4;
  } while (v);
  return L"0x" + digits;
}

}  // namespace qvn_test
