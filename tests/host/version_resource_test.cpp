// QVNFrame.dll's version resource, read the way Windows shows it in the file's properties.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds the path from the running test program's folder, so the DLL built beside it is read and
// no search path matters: C:\t\a.exe gives C:\t\QVNFrame.dll.
std::wstring DllPath() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring text(path);
  return text.substr(0, text.find_last_of(L'\\') + 1) + L"QVNFrame.dll";
}

// Loads the whole version block anew for each test. VerQueryValueW returns pointers into data_, so
// they hold only while data_ is neither resized nor destroyed.
class VersionResource : public ::testing::Test {
 protected:
  void SetUp() override {
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(DllPath().c_str(), &ignored);
    // A fatal failure in SetUp makes googletest skip the test body, so no test queries an empty
    // block.
    ASSERT_NE(size, 0u) << "no version resource in QVNFrame.dll, error " << GetLastError();
    data_.resize(size);
    ASSERT_TRUE(GetFileVersionInfoW(DllPath().c_str(), 0, size, data_.data()));
  }

  std::wstring Text(const wchar_t* name) {
    // 040904B0 is the string table's key: language 0x0409 (US English), code page 0x04B0 (1200,
    // Unicode).
    std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    wchar_t* value = nullptr;
    UINT units = 0;
    if (!VerQueryValueW(data_.data(), key.c_str(), reinterpret_cast<void**>(&value), &units) || !value) {
      return L"(absent)";
    }
    return value;
  }

  std::vector<unsigned char> data_;
};

TEST_F(VersionResource, FixedVersionIsTheProjectVersion) {
  VS_FIXEDFILEINFO* info = nullptr;
  UINT size = 0;
  ASSERT_TRUE(VerQueryValueW(data_.data(), L"\\", reinterpret_cast<void**>(&info), &size));
  ASSERT_GE(size, sizeof(VS_FIXEDFILEINFO));
  EXPECT_EQ(info->dwSignature, 0xFEEF04BDu);
  // MAKELONG takes the low word first. Version 1.2.3 gives 0x00010002 here and 0x00030000 below,
  // leaving the fourth number 0.
  EXPECT_EQ(info->dwFileVersionMS, static_cast<DWORD>(MAKELONG(QVN_VERSION_MINOR, QVN_VERSION_MAJOR)));
  EXPECT_EQ(info->dwFileVersionLS, static_cast<DWORD>(MAKELONG(0, QVN_VERSION_PATCH)));
  EXPECT_EQ(info->dwProductVersionMS, info->dwFileVersionMS);
  EXPECT_EQ(info->dwProductVersionLS, info->dwFileVersionLS);
  EXPECT_EQ(info->dwFileType, static_cast<DWORD>(VFT_DLL));
}

TEST_F(VersionResource, StringsNameTheFileAndItsVersion) {
  const std::wstring version = QVN_VERSION_TEXT;
  EXPECT_EQ(Text(L"FileVersion"), version);
  EXPECT_EQ(Text(L"ProductVersion"), version);
  EXPECT_EQ(Text(L"OriginalFilename"), L"QVNFrame.dll");
  EXPECT_EQ(Text(L"ProductName"), L"QVNFrame");
  EXPECT_EQ(Text(L"FileDescription"), L"QVNFrame firmware download framework");
}

}  // namespace
