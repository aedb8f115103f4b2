// A framework made through CreateQVNFramework with a recording log, a scripted observer and the
// stand-in platform, plus a scratch directory for configuration files and images.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "IQVNFramework.h"
#include "Platform.h"
#include "ProductInfo.h"
#include "RecordingLog.h"
#include "ScriptedObserver.h"
#include "SparseImages.h"

namespace fileset_test {

using qvn_test::ErrorA;
using qvn_test::ErrorW;
using qvn_test::InfoA;
using qvn_test::InfoW;
using qvn_test::LogLine;

// One configured file of the product's scheme.
struct ConfFile {
  std::wstring id;
  std::wstring type = L"bin";
  int flag = 1;
  int group = 0;
  uint64_t base = 0;
  uint64_t size = 0;
  std::wstring partition;
};

// One product and its scheme; chips > 0 switches the chip list on with that many chips.
struct ConfProduct {
  std::wstring name;
  std::vector<ConfFile> files;
  int chipsEnable = 0;
  int chips = 0;
};

std::string Narrow(const std::wstring& text);
std::wstring Hex(uint64_t value);
// A whole configuration file with these products, each with a scheme of its own.
std::string ConfigXml(const std::vector<ConfProduct>& products);
uint32_t Crc32(const void* data, size_t size);
// A file of `size` bytes with a pattern that differs from byte to byte.
std::vector<unsigned char> Pattern(size_t size, unsigned seed = 1);
// The text of a fixed-width field.
std::wstring FieldText(const QVN_WCHAR* field, size_t width);
// The first line of `lines` whose text starts with `prefix`, or an empty line when none does.
LogLine FindLine(const std::vector<LogLine>& lines, const std::wstring& prefix);
bool HasLine(const std::vector<LogLine>& lines, const LogLine& line);
// Opening for writing fails with a sharing violation while the framework holds the file open.
DWORD WriteOpenError(const std::wstring& path);

class FileSetTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes a file in the scratch directory (sub-directories are made) and returns its path.
  std::wstring Write(const std::wstring& name, const std::vector<unsigned char>& bytes);
  std::wstring WriteText(const std::wstring& name, const std::string& text);
  std::wstring MakeDir(const std::wstring& name);
  // A file of `size` bytes that occupies no space: made by moving its end (sparse on Wine).
  std::wstring WriteHuge(const std::wstring& name, uint64_t size);
  // The main configuration (in the config sub-directory) and, when given, the special file.
  void UseConfig(const std::vector<ConfProduct>& products, const std::vector<ConfProduct>& special = {});
  int Startup(const std::wstring& product, const std::vector<std::wstring>& paths);
  BOOTMODEOBJ_T* Record();
  // The prepared array attached to the boot-mode record.
  std::vector<QVFileInfo> Prepared();
  // Runs one work and returns the records StartWork received.
  std::vector<QVFileInfo> Work();
  void SetInt(uint32_t id, int32_t value);

  qvn_test::RecordingLog log;
  qvn_test::ScriptedObserver observer;
  qvn_test::Platform platform;
  BootModeCreateParam param{};
  IQVNFramework* fw = nullptr;
  std::wstring dir;

 private:
  std::vector<std::wstring> files_;
  std::vector<std::wstring> dirs_;
};

}  // namespace fileset_test
