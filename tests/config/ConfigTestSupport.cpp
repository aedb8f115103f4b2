/*
 * Backs the configuration tests with real files, a chosen working directory, a live parser and
 * captured output. Paths travel as UTF-16 with '\' between directories, and Native turns them into
 * the platform's form just before each file system call. Directory, working directory and parser
 * are each undone by a destructor, so scope order matters: a WorkingDirectory inside a TempDir
 * must end first, as Windows does not remove a process's current directory. Setup problems are
 * reported as test failures, mostly without stopping the test.
 */
#include "ConfigTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>

#ifdef _WIN32
#include <windows.h>
#else
#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace cfgtest {

HostString H(const std::u16string& text) {
  HostString out(text.size(), QVN_WCHAR());
  for (size_t i = 0; i < text.size(); ++i) out[i] = static_cast<QVN_WCHAR>(text[i]);
  return out;
}

std::u16string U(const QVN_WCHAR* text) {
  std::u16string out;
  if (text)
    for (; *text; ++text) out += static_cast<char16_t>(*text);
  return out;
}

std::u16string U(const QVN_WCHAR* text, size_t units) {
  std::u16string out;
  for (size_t i = 0; i < units; ++i) out += static_cast<char16_t>(text[i]);
  return out;
}

// Encodes each 16-bit unit by itself in one, two or three bytes: 0xE9 is below 0x800, so it gives
// 0xC0 | 3 and 0x80 | 0x29, the bytes C3 A9.
std::string Utf8(const std::u16string& text) {
  std::string out;
  for (char16_t unit : text) {
    if (unit < 0x80) {
      out += static_cast<char>(unit);
    } else if (unit < 0x800) {
      out += static_cast<char>(0xC0 | (unit >> 6));
      out += static_cast<char>(0x80 | (unit & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (unit >> 12));
      out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (unit & 0x3F));
    }
  }
  return out;
}

namespace {

// Shared by every TempDir in the process; with the process id it keeps their directory names
// apart.
std::atomic<int> counter{0};

#ifdef _WIN32
std::wstring Native(const std::u16string& path) { return std::wstring(path.begin(), path.end()); }

void SetWriteTime(const std::u16string& path, int64_t time) {
  // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a directory, which MakeDir and
  // SetTime need.
  HANDLE handle = CreateFileW(Native(path).c_str(), FILE_WRITE_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  // ASSERT_NE returns from this function on failure, so it must stay void and no bad handle is
  // used below.
  ASSERT_NE(handle, INVALID_HANDLE_VALUE) << "cannot open " << Utf8(path) << " for its time";
  // FILETIME counts 100 ns steps from 1601, so seconds are scaled by 10000000 and shifted by the
  // distance to 1970: time 1 becomes 116444736010000000.
  const uint64_t ticks = static_cast<uint64_t>(time) * 10000000ull + 116444736000000000ull;
  FILETIME stamp{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  EXPECT_TRUE(SetFileTime(handle, nullptr, nullptr, &stamp));
  CloseHandle(handle);
}
#else
std::string Native(const std::u16string& path) {
  std::string out = Utf8(path);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

void SetWriteTime(const std::u16string& path, int64_t time) {
  // The first entry is the access time, the second the write time; both get the same whole second.
  struct timespec times[2] = {{static_cast<time_t>(time), 0}, {static_cast<time_t>(time), 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, Native(path).c_str(), times, 0), 0) << Native(path);
}
#endif

}  // namespace

TempDir::TempDir() {
#ifdef _WIN32
  wchar_t base[MAX_PATH];
  GetTempPathW(MAX_PATH, base);
  std::wstring dir = std::wstring(base) + L"qvncfg_" + std::to_wstring(GetCurrentProcessId()) +
                     L"_" + std::to_wstring(counter++);
  CreateDirectoryW(dir.c_str(), nullptr);
  path_.assign(dir.begin(), dir.end());
#else
  std::string templ = "/tmp/qvncfg_" + std::to_string(getpid()) + "_" +
                      std::to_string(counter++) + "_XXXXXX";
  // mkdtemp replaces the X's inside templ itself, so templ holds the real name when path_ is taken
  // from it.
  char* made = mkdtemp(&templ[0]);
  EXPECT_NE(made, nullptr);
  path_.assign(templ.begin(), templ.end());
  std::replace(path_.begin(), path_.end(), u'/', u'\\');
#endif
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(std::filesystem::path(Native(path_)), ignored);
}

std::u16string TempDir::Write(const std::u16string& name, const std::string& bytes, int64_t time) {
  const std::u16string path = PathOf(name);
  {
    // The inner block closes the stream before the time is set; a later flush would move the write
    // time again.
    std::ofstream out(std::filesystem::path(Native(path)), std::ios::binary | std::ios::trunc);
    EXPECT_TRUE(out.good()) << "cannot write " << Utf8(path);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  if (time) SetWriteTime(path, time);
  return path;
}

// Adding entries to the directory afterwards changes its write time, so a test that depends on it
// sets it again with SetTime once the directory is filled.
std::u16string TempDir::MakeDir(const std::u16string& name, int64_t time) {
  const std::u16string path = PathOf(name);
  std::filesystem::create_directory(std::filesystem::path(Native(path)));
  if (time) SetWriteTime(path, time);
  return path;
}

void TempDir::SetTime(const std::u16string& name, int64_t time) { SetWriteTime(PathOf(name), time); }

std::vector<std::u16string> TempDir::SearchOrder(const std::u16string& pattern) const {
  std::vector<std::u16string> names;
#ifdef _WIN32
  WIN32_FIND_DATAW data;
  HANDLE search = FindFirstFileW(Native(PathOf(pattern)).c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    // Names come as the system gives them, including "." and ".." when the pattern matches them.
    names.push_back(std::u16string(data.cFileName, data.cFileName + wcslen(data.cFileName)));
  } while (FindNextFileW(search, &data));
  FindClose(search);
#else
  // The native search returns its entries sorted by name.
  (void)pattern;
  for (const auto& entry : std::filesystem::directory_iterator(Native(path_))) {
    const std::string name = entry.path().filename().string();
    names.push_back(std::u16string(name.begin(), name.end()));
  }
  // directory_iterator promises no order, so sorting makes the result repeatable.
  std::sort(names.begin(), names.end());
#endif
  return names;
}

WorkingDirectory::WorkingDirectory(const std::u16string& directory)
    : previous_(std::filesystem::current_path()) {
  std::filesystem::current_path(std::filesystem::path(Native(directory)));
}

WorkingDirectory::~WorkingDirectory() {
  std::filesystem::current_path(previous_);
}

namespace {

using Factory = int32_t(QVN_CDECL*)(IXmlConfigParse**);

// The loaded module is never freed, because the returned pointer stays in use for the rest of the
// process.
Factory FindFactory() {
#ifdef _WIN32
  // The DLL's export when the DLL is there; the library linked into the test otherwise.
  if (HMODULE dll = LoadLibraryW(L"QVNFrame.dll"))
    if (FARPROC proc = GetProcAddress(dll, "CreateXmlConfigParse"))
      return reinterpret_cast<Factory>(reinterpret_cast<void*>(proc));
#endif
  return &CreateXmlConfigParse;
}

}  // namespace

Parser::Parser() {
  // Looked up once, so every Parser in the process uses the same factory.
  static const Factory factory = FindFactory();
  EXPECT_NE(factory(&parser_), 0);
  EXPECT_NE(parser_, nullptr);
}

Parser::~Parser() {
  if (parser_) parser_->Release();
}

int32_t Parser::Load(const std::u16string& path, bool allInDirectory) {
  return parser_->LoadConfig(H(path).c_str(), allInDirectory ? 1 : 0);
}

PRODUCT_INFO_T* Parser::Product(const std::u16string& name) {
  return parser_->GetProductInfo(H(name).c_str());
}

std::u16string Parser::ConfigFile(const std::u16string& name) {
  // A null answer stays distinct from an empty path, which U alone would merge.
  const QVN_WCHAR* path = parser_->GetProductConfigFile(H(name).c_str());
  return path ? U(path) : u"<null>";
}

std::u16string Parser::NameList() {
  // The buffer starts zeroed, so the result is empty if the call writes nothing; the text is read
  // up to its terminator, not by length.
  std::vector<QVN_WCHAR> buffer(4096);
  uint32_t length = 0;
  parser_->GetProductNameList(buffer.data(), static_cast<uint32_t>(buffer.size()), &length);
  return U(buffer.data());
}

// Only one capture of standard output can be active at a time, and it lasts until Take, which
// therefore belongs once to each object.
StdoutCapture::StdoutCapture() { testing::internal::CaptureStdout(); }

std::string StdoutCapture::Take() { return testing::internal::GetCapturedStdout(); }

// Both texts go in unescaped, so callers pass finished XML.
std::string ConfigXml(const std::string& products, const std::string& rest) {
  return "<Config>\n<ProductList>\n" + products + "</ProductList>\n" + rest + "</Config>\n";
}

std::string ProductXml(const std::string& name, const std::string& children,
                       const std::string& attributes) {
  return "<Product name=\"" + name + "\"" + (attributes.empty() ? "" : " " + attributes) + ">" +
         children + "</Product>\n";
}

}  // namespace cfgtest
