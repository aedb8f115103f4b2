/*
 * Builds what a file set test runs in: a scratch directory, a framework wired to a recording log
 * and a scripted observer, and helpers that write configurations and images. A test usually calls
 * UseConfig, then Startup, and looks at the outcome through Prepared, Work or the log. Paths made
 * by the writing helpers are noted in files_ and dirs_, which TearDown empties from disk once the
 * framework is released. The free functions turn test data into the text, checksums and bytes that
 * expectations are compared with.
 */
#include "FileSetFixture.h"

#include <algorithm>

namespace fileset_test {

// Keeps the low byte of each unit, so only characters up to 0xFF survive the conversion.
std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out.push_back(static_cast<char>(c));
  return out;
}

std::wstring Hex(uint64_t value) {
  wchar_t buffer[32];
  // Upper-case digits without padding: 4094 becomes 0xFFE. A 64-bit value needs at most 18
  // characters, so it fits the buffer.
  _snwprintf(buffer, 32, L"0x%I64X", static_cast<unsigned long long>(value));
  buffer[31] = 0;
  return buffer;
}

// The product at index p and its scheme share the generated name S followed by p, which ties the
// two lists together. Texts go in unescaped, so they must hold no XML markup characters.
std::string ConfigXml(const std::vector<ConfProduct>& products) {
  std::wstring xml = L"<?xml version=\"1.0\"?>\n<QVNConfig>\n  <ProductList>\n";
  for (size_t p = 0; p < products.size(); ++p) {
    const ConfProduct& product = products[p];
    xml += L"    <Product name=\"" + product.name + L"\">\n      <SchemeName>S" + std::to_wstring(p) +
           L"</SchemeName>\n";
    if (product.chipsEnable || product.chips) {
      xml += L"      <Chips enable=\"" + std::to_wstring(product.chipsEnable) + L"\">\n";
      for (int c = 0; c < product.chips; ++c)
        xml += L"        <ChipItem id=\"0x" + std::to_wstring(c + 1) + L"\" name=\"chip" + std::to_wstring(c) + L"\"/>\n";
      xml += L"      </Chips>\n";
    }
    xml += L"    </Product>\n";
  }
  xml += L"  </ProductList>\n  <SchemeList>\n";
  for (size_t p = 0; p < products.size(); ++p) {
    xml += L"    <Scheme name=\"S" + std::to_wstring(p) + L"\">\n";
    for (const ConfFile& f : products[p].files) {
      xml += L"      <File><ID>" + f.id + L"</ID><Type>" + f.type + L"</Type><Flag>" + std::to_wstring(f.flag) +
             L"</Flag><GroupPath>" + std::to_wstring(f.group) + L"</GroupPath><Block id=\"" + f.partition +
             L"\"><Base>" + Hex(f.base) + L"</Base><Size>" + Hex(f.size) + L"</Size></Block></File>\n";
    }
    xml += L"    </Scheme>\n";
  }
  xml += L"  </SchemeList>\n</QVNConfig>\n";
  return Narrow(xml);
}

// Bit-by-bit reflected CRC-32, inverted at the start and the end; zero bytes of input give 0.
uint32_t Crc32(const void* data, size_t size) {
  const unsigned char* p = static_cast<const unsigned char*>(data);
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= p[i];
    // Subtracting the low bit from 0 gives a mask of all ones or all zeros, so the polynomial is
    // applied only when the bit shifted out is 1.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xFFFFFFFFu;
}

// A xorshift generator: the same seed gives the same bytes on each run, so a test can rebuild an
// expected image instead of storing it.
std::vector<unsigned char> Pattern(size_t size, unsigned seed) {
  std::vector<unsigned char> bytes(size);
  uint32_t x = 2463534242u ^ seed;
  for (size_t i = 0; i < size; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    bytes[i] = static_cast<unsigned char>(x);
  }
  return bytes;
}

std::wstring FieldText(const QVN_WCHAR* field, size_t width) {
  size_t n = 0;
  while (n < width && field[n]) ++n;
  return std::wstring(field, n);
}

LogLine FindLine(const std::vector<LogLine>& lines, const std::wstring& prefix) {
  for (const LogLine& line : lines)
    if (line.text.compare(0, prefix.size(), prefix) == 0) return line;
  return LogLine{0, false, L"", ""};
}

bool HasLine(const std::vector<LogLine>& lines, const LogLine& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Shares reading and writing itself, so a sharing violation comes from the other handle's share
// mode. OPEN_EXISTING keeps the probe from creating a missing file.
DWORD WriteOpenError(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError();
  CloseHandle(file);
  return ERROR_SUCCESS;
}

void FileSetTest::SetUp() {
  // Shared by the tests of one process, so each new fixture tries a name not yet used in this run.
  static int counter = 0;
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  // Wine hands out the same process ids run after run: a directory that an earlier failed run
  // left behind is passed over, never reused.
  for (int tries = 0; tries < 1000; ++tries) {
    dir = std::wstring(temp) + L"fileset_" + std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(++counter);
    if (CreateDirectoryW(dir.c_str(), nullptr)) break;
    ASSERT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), GetLastError()) << "cannot make the scratch directory";
    // An empty dir after the loop is how the check below knows that all 1000 names were taken.
    dir.clear();
  }
  ASSERT_FALSE(dir.empty()) << "no free name for the scratch directory";
  dirs_.push_back(dir);
  param.Size = sizeof(param);
  param.Log = &log;
  ASSERT_NE(0, CreateQVNFramework(&fw, &param));
  ASSERT_EQ(0, fw->QVNF_SubscribeObserver(&observer));
}

// The framework goes first because images it holds open could not be deleted. Directories are
// removed in reverse order of creation, children before parents. Results are ignored, since a test
// may have removed or rewritten a path itself.
void FileSetTest::TearDown() {
  if (fw) fw->QVNF_Release();
  fw = nullptr;
  for (auto it = files_.rbegin(); it != files_.rend(); ++it) DeleteFileW(it->c_str());
  for (auto it = dirs_.rbegin(); it != dirs_.rend(); ++it) RemoveDirectoryW(it->c_str());
}

std::wstring FileSetTest::MakeDir(const std::wstring& name) {
  std::wstring path = dir;
  size_t start = 0;
  while (start < name.size()) {
    size_t end = name.find(L'\\', start);
    if (end == std::wstring::npos) end = name.size();
    path += L"\\" + name.substr(start, end - start);
    // Only a directory created here is noted for removal; one that exists already is walked
    // through.
    if (CreateDirectoryW(path.c_str(), nullptr)) dirs_.push_back(path);
    start = end + 1;
  }
  return path;
}

std::wstring FileSetTest::Write(const std::wstring& name, const std::vector<unsigned char>& bytes) {
  const size_t cut = name.rfind(L'\\');
  if (cut != std::wstring::npos) MakeDir(name.substr(0, cut));
  const std::wstring path = dir + L"\\" + name;
  EXPECT_TRUE(sparse_images::WriteWholeFile(path, bytes.data(), bytes.size())) << Narrow(path);
  files_.push_back(path);
  return path;
}

std::wstring FileSetTest::WriteText(const std::wstring& name, const std::string& text) {
  return Write(name, std::vector<unsigned char>(text.begin(), text.end()));
}

// Makes no sub-directories, unlike Write, so the parent of the name must exist.
std::wstring FileSetTest::WriteHuge(const std::wstring& name, uint64_t size) {
  const std::wstring path = dir + L"\\" + name;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(file, INVALID_HANDLE_VALUE);
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(size);
  EXPECT_TRUE(SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file));
  CloseHandle(file);
  files_.push_back(path);
  return path;
}

// The main file has a fixed name, so a later call in the same test overwrites the earlier
// configuration.
void FileSetTest::UseConfig(const std::vector<ConfProduct>& products, const std::vector<ConfProduct>& special) {
  std::wstring main = WriteText(L"config\\QVNConfig.xml", ConfigXml(products));
  ASSERT_EQ(0, fw->QVNF_SetProperty(QVNF_QVN_CONFIG, const_cast<wchar_t*>(main.c_str())));
  if (!special.empty()) {
    std::wstring path = WriteText(L"special\\Special.xml", ConfigXml(special));
    ASSERT_EQ(0, fw->QVNF_SetProperty(QVNF_SPECIAL_CONFIG_FILE, const_cast<wchar_t*>(path.c_str())));
  }
}

int FileSetTest::Startup(const std::wstring& product, const std::vector<std::wstring>& paths) {
  std::vector<const wchar_t*> texts;
  for (const std::wstring& p : paths) texts.push_back(p.c_str());
  // No paths are passed as a null array with count 0, which tests use to start again with the file
  // set already paired.
  return fw->QVNF_Startup(product.c_str(), texts.empty() ? nullptr : texts.data(), static_cast<uint32_t>(texts.size()));
}

BOOTMODEOBJ_T* FileSetTest::Record() {
  PBOOTMODEOBJ_T record = nullptr;
  fw->QVNF_GetBootModeObjInfo(&record);
  return record;
}

std::vector<QVFileInfo> FileSetTest::Prepared() {
  BOOTMODEOBJ_T* record = Record();
  if (!record || !record->FileInfoArray) return {};
  return std::vector<QVFileInfo>(record->FileInfoArray, record->FileInfoArray + record->FileInfoCount);
}

std::vector<QVFileInfo> FileSetTest::Work() {
  // Counting before and after proves that this call produced exactly one work, so the last
  // recorded call is the right one.
  const size_t before = platform.Count(QVP_START_WORK);
  EXPECT_EQ(0, fw->QVNF_StartOneWork(0, 0, 0));
  std::vector<QVP_CALL> works = platform.CallsOf(QVP_START_WORK);
  if (works.size() != before + 1) {
    ADD_FAILURE() << "no work reached the platform";
    return {};
  }
  return platform.WorkRecords(works.back());
}

// A failed ASSERT leaves only this helper; the calling test carries on.
void FileSetTest::SetInt(uint32_t id, int32_t value) { ASSERT_EQ(0, fw->QVNF_SetProperty(id, &value)); }

}  // namespace fileset_test
