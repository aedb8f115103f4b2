// The parser object: creation and release, the two load modes, the directory search, reading one
// file into the document root, and the queries.
#include "XmlConfigParse.h"

#include "FileSystem.h"
#include "Records.h"
#include "Text.h"
#include "XmlParser.h"
#include "XmlPool.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <new>

using namespace qvn::config;

namespace {

// The two messages of the parser go to standard output, without a line break.
void PrintMessage(const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

// Both separate directories, as they do for Windows itself.
constexpr char16_t kSeparators[] = u"\\/";

// Name of a path: what follows its last separator, or all of it.
std::u16string_view NameOf(std::u16string_view path) {
  size_t slash = path.find_last_of(kSeparators);
  return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  return true;
}

// Sibling files that directory mode reads: not the schema, the main file or the error-code file,
// and only names ending in ".xml" (the search also finds names that match by their short form).
bool IsSiblingFile(std::u16string_view name, std::u16string_view mainName) {
  if (EqualsNoCase(name, u"QVNConfigSchema.xml") || EqualsNoCase(name, mainName) ||
      EqualsNoCase(name, u"ErrorCodeInfo.XML"))
    return false;
  std::u16string_view tail = name.size() <= 4 ? name : name.substr(name.size() - 4);
  return EqualsNoCase(tail, u".xml");
}

// A search pattern longer than this finds nothing.
constexpr size_t kMaxPatternUnits = 259;

// The text returned by GetProductConfigFile, shared by every parser of the process. Made when the
// library is loaded: a function-local static would take a lock of the C++ runtime that the
// runtime never gives back, a handle at each load of the DLL.
HostString g_sharedConfigFile;

template <class T>
T* ArrayResult(std::vector<T>& array, int32_t* count) {
  if (count) *count = static_cast<int32_t>(array.size());
  return array.empty() ? nullptr : array.data();
}

// Parsers alive in the process.
std::atomic<long> g_liveParsers{0};

}  // namespace

CXmlConfigParse::LiveParser::LiveParser() { g_liveParsers.fetch_add(1, std::memory_order_relaxed); }

CXmlConfigParse::LiveParser::~LiveParser() {
  if (g_liveParsers.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    // The thread takes a new block with its next record; a record still alive in this one keeps it.
    ReleaseXmlRecordThread();
    ReleaseKeptXmlRecordBlocks();
  }
}

EndOfLoad::~EndOfLoad() { ReleaseKeptXmlRecordBlocks(); }

CXmlConfigParse::CXmlConfigParse() = default;

CXmlConfigParse::CXmlConfigParse(const QVN_WCHAR* path) { LoadConfig(path, 1); }

CXmlConfigParse::~CXmlConfigParse() { ClearProducts(); }

int32_t CXmlConfigParse::LoadConfig(const QVN_WCHAR* path, int32_t allInDirectory) {
  if (!path) {
    PrintMessage("The file name must not be empty!");
    return 0;
  }
  EndOfLoad endOfLoad;
  try {
    ConfigPath = FromHost(path);
    if (!allInDirectory) {
      LoadResult = LoadConfigFile(ConfigPath, true);
    } else {
      ClearProducts();
      size_t slash = ConfigPath.find_last_of(kSeparators);
      LoadResult = LoadConfigDirectory(slash == std::u16string::npos ? std::u16string()
                                                                     : ConfigPath.substr(0, slash));
    }
  } catch (...) {
    // Out of memory: what was registered before stays, and the load fails.
    LoadResult = 0;
  }
  return LoadResult;
}

int32_t CXmlConfigParse::LoadConfigDirectory(const std::u16string& directory) {
  const std::u16string pattern = directory + u"\\*.xml";
  const std::u16string_view mainName = NameOf(ConfigPath);

  struct Sibling {
    std::u16string Path;
    int64_t Time;
    size_t Order;  // position in the search
  };
  std::vector<Sibling> files;
  if (pattern.size() <= kMaxPatternUnits) {
    for (os::DirectoryEntry& entry : os::FindEntries(pattern))
      if (IsSiblingFile(entry.Name, mainName))
        files.push_back({std::move(entry.Path), entry.WriteTime, files.size()});
  }
  // Newest first; among equal times the entry found later comes first.
  std::sort(files.begin(), files.end(), [](const Sibling& a, const Sibling& b) {
    return a.Time != b.Time ? a.Time > b.Time : a.Order > b.Order;
  });
  files.push_back({ConfigPath, 0, 0});  // the main file is always read, and read last

  for (const Sibling& file : files)
    if (!LoadConfigFile(file.Path, false)) return 0;
  return 1;
}

bool CXmlConfigParse::OpenXmlFile(const std::u16string& path) {
  // The text lives only through the parse: the tree holds copies of what it needs.
  std::u16string text;
  if (!os::ReadAnsiText(path, text)) {
    PrintMessage("Unable to open xml config file");
    return false;
  }
  schemeIndex_.clear();
  schemeIndexRoot_ = nullptr;
  const char16_t* end = Root.ParseElement(text.c_str(), &DefaultXMLParseContext);
  return end && *end;
}

void CXmlConfigParse::ClearProducts() {
  LoadResult = 0;
  LastProduct = nullptr;
  for (auto& entry : ProductMap) {
    FreeProductInfo(*entry.second);
    DeleteRecord(entry.second);
  }
  ProductMap.clear();
  EnableMap.clear();
  ProductNames.clear();
  ConfigFileMap.clear();
}

void CXmlConfigParse::ClearDom() {
  schemeIndex_.clear();
  schemeIndexRoot_ = nullptr;
  Root.Clear();
}

void CXmlConfigParse::Release() {
  // The destructor clears the products.
  DeletingDestructor(1);
}

void* CXmlConfigParse::DeletingDestructor(uint32_t flags) {
  this->~CXmlConfigParse();
  if (flags & 1) ::operator delete(this);
  return this;
}

int32_t CXmlConfigParse::GetProductCount() { return static_cast<int32_t>(ProductNames.size()); }

void CXmlConfigParse::GetProductNameList(QVN_WCHAR* buffer, uint32_t size, uint32_t* length) {
  if (!length) return;
  *length = 0;
  if (!buffer) size = 0;
  std::fill(buffer, buffer + size, QVN_WCHAR(0));
  for (const std::u16string& name : ProductNames) {
    const uint32_t start = *length;
    *length += static_cast<uint32_t>(name.size());
    if (*length >= size) break;
    // The name ends before the buffer's last unit, so its ';' fits too.
    for (size_t i = 0; i < name.size(); ++i) buffer[start + i] = static_cast<QVN_WCHAR>(name[i]);
    buffer[(*length)++] = u';';
  }
  if (*length < size) buffer[*length] = 0;
  else if (size > 0) buffer[size - 1] = 0;
}

PRODUCT_INFO_T* CXmlConfigParse::GetProductInfo(const QVN_WCHAR* name) {
  LastProduct = nullptr;
  if (!name) return nullptr;
  try {
    auto found = ProductMap.find(FromHost(name));
    if (found != ProductMap.end()) LastProduct = found->second;
  } catch (...) {
  }
  return LastProduct;
}

const QVN_WCHAR* CXmlConfigParse::GetProductConfigFile(const QVN_WCHAR* name) {
  try {
    if (!name) return nullptr;
    auto found = ConfigFileMap.find(FromHost(name));
    if (found == ConfigFileMap.end()) return nullptr;
    // Assigned in place: the storage is kept whenever the new path fits in it.
    const std::u16string& path = found->second;
    g_sharedConfigFile.resize(path.size());
    for (size_t i = 0; i < path.size(); ++i)
      g_sharedConfigFile[i] = static_cast<QVN_WCHAR>(path[i]);
    return g_sharedConfigFile.c_str();
  } catch (...) {
    return nullptr;
  }
}

COMPARE_ITEM* CXmlConfigParse::GetCompareList(int32_t* count) { return ArrayResult(CompareList, count); }

uint8_t* CXmlConfigParse::GetEmmcSignature(int32_t* length) { return ArrayResult(EmmcSignature, length); }

uint8_t* CXmlConfigParse::GetUfsSignature(int32_t* length) { return ArrayResult(UfsSignature, length); }

uint8_t* CXmlConfigParse::GetBuildTime(int32_t* length) { return ArrayResult(BuildTime, length); }

extern "C" int32_t QVN_CDECL CreateXmlConfigParse(IXmlConfigParse** out) {
  // Without a place for the parser nothing is made: one made here would be lost.
  if (!out) return 0;
  CXmlConfigParse* parser = nullptr;
  try {
    parser = new (std::nothrow) CXmlConfigParse();
  } catch (...) {
    parser = nullptr;
  }
  *out = parser;
  return parser ? 1 : 0;
}
