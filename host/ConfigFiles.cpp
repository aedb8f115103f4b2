#include "ConfigFiles.h"

#include <algorithm>
#include <cwchar>

#include "Console.h"
#include "FileSystem.h"
#include "XmlParser.h"

namespace host {
namespace {

bool EqualsNoCase(const std::wstring& a, const wchar_t* b) { return _wcsicmp(a.c_str(), b) == 0; }

// Names a directory load reads as siblings: ending in ".xml", and none of the three it skips.
bool IsSibling(const std::wstring& name, const std::wstring& mainName) {
  if (EqualsNoCase(name, L"QVNConfigSchema.xml") || EqualsNoCase(name, mainName.c_str()) ||
      EqualsNoCase(name, L"ErrorCodeInfo.XML"))
    return false;
  const std::wstring tail = name.size() <= 4 ? name : name.substr(name.size() - 4);
  return EqualsNoCase(tail, L".xml");
}

std::u16string ToU16(const std::wstring& text) { return std::u16string(text.begin(), text.end()); }
std::wstring FromU16(const std::u16string& text) { return std::wstring(text.begin(), text.end()); }

// The file's text as the DLL reads it, through the configuration reader's own read and widening.
// False with the system's error code when it cannot be read.
bool ReadText(const std::wstring& path, std::u16string& text, DWORD& error) {
  if (!qvn::config::os::ReadAnsiText(ToU16(path), text)) {
    error = GetLastError();
    return false;
  }
  return true;
}

// True when the file starts as UTF-16 text does: a byte-order mark, or a first character whose
// other byte is zero. The reader widens every byte from the ANSI code page, so such a file reads
// as no XML at all.
bool LooksUtf16(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  unsigned char start[2] = {};
  DWORD got = 0;
  const BOOL read = ReadFile(file, start, sizeof(start), &got, nullptr);
  CloseHandle(file);
  if (!read || got < 2) return false;
  return (start[0] == 0xFF && start[1] == 0xFE) || (start[0] == 0xFE && start[1] == 0xFF) ||
         ((start[0] == 0) != (start[1] == 0));
}

// Line and column (from 1) of a position in the text.
std::wstring Where(const std::u16string& text, const char16_t* position) {
  size_t line = 1, column = 1;
  for (const char16_t* p = text.c_str(); p < position && *p; ++p) {
    if (*p == u'\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return Format(L"line %u, column %u", static_cast<unsigned>(line), static_cast<unsigned>(column));
}

// Why the XML of the text does not give a configuration; empty when it does.
std::wstring WhyXmlFails(const std::u16string& text, _tagXMLNode& root) {
  _tagXMLParseContext context = MakeDefaultXMLParseContext();
  const char16_t* end = root.ParseElement(text.c_str(), &context);
  if (context.ErrorFlag) {
    return Format(L"XML error %d at %s: %s", context.ErrorCode, Where(text, context.ErrorPosition).c_str(),
                  FromU16(context.ErrorMessage).c_str());
  }
  if (!end) return L"it holds no XML element";
  if (!*end) return L"it ends right after the root element's end tag: a final line break is needed";
  if (!root.FindChild(u"ProductList")) return L"its root element has no ProductList";
  return std::wstring();
}

// The parsed tree of a configuration file as the DLL reads it; false when it does not read.
bool ReadTree(const std::wstring& path, _tagXMLNode& root) {
  std::u16string text;
  DWORD error = 0;
  return ReadText(path, text, error) && WhyXmlFails(text, root).empty();
}

// The product node that the load registered under `name`: in a directory load the first of the
// name in its file, in a single-file load (the special file) the last one, whose name is the key
// less "FWB_" and its leading blanks.
const _tagXMLNode* ProductNode(const _tagXMLNode& root, const std::wstring& name, bool singleFile) {
  const _tagXMLNode* found = nullptr;
  for (const _tagXMLNode* product : root.FindChild(u"ProductList")->ChildrenNamed(u"Product")) {
    std::u16string written = product->AttributeValue(u"name") ? product->AttributeValue(u"name") : u"";
    if (singleFile) {
      written.erase(0, written.find_first_not_of(u" \t\r\n\v\f"));
      written.insert(0, u"FWB_");
    }
    if (written != ToU16(name)) continue;
    found = product;
    if (!singleFile) break;
  }
  return found;
}

// The first scheme of the name in the file's SchemeList, as the reader takes it; or null.
const _tagXMLNode* SchemeNode(const _tagXMLNode& root, const std::u16string& scheme) {
  const _tagXMLNode* list = root.FindChild(u"SchemeList");
  if (!list) return nullptr;
  for (const _tagXMLNode* node : list->ChildrenNamed(u"Scheme")) {
    const char16_t* written = node->AttributeValue(u"name");
    if (written && scheme == written) return node;
  }
  return nullptr;
}

// Read order of the siblings: newest first; of equal times, the one found later first.
struct Sibling {
  ConfigEntry entry;
  ULONGLONG time;
  size_t order;
};

}  // namespace

std::vector<ConfigEntry> FilesInReadOrder(const std::wstring& config) {
  const size_t slash = config.find_last_of(L"\\/");
  const std::wstring directory = slash == std::wstring::npos ? std::wstring() : config.substr(0, slash);
  const std::wstring mainName = slash == std::wstring::npos ? config : config.substr(slash + 1);
  std::vector<Sibling> siblings;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((directory + L"\\*.xml").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L".." || !IsSibling(name, mainName)) continue;
      const ULONGLONG time = (static_cast<ULONGLONG>(found.ftLastWriteTime.dwHighDateTime) << 32) |
                             found.ftLastWriteTime.dwLowDateTime;
      // The DLL compares whole seconds.
      siblings.push_back({{directory + L"\\" + name, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0},
                          time / 10000000u, siblings.size()});
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  std::sort(siblings.begin(), siblings.end(), [](const Sibling& a, const Sibling& b) {
    return a.time != b.time ? a.time > b.time : a.order > b.order;
  });
  std::vector<ConfigEntry> files;
  for (const Sibling& sibling : siblings) files.push_back(sibling.entry);
  files.push_back({config, false});
  return files;
}

std::wstring WhyFileFails(const ConfigEntry& entry, CreateXmlConfigParseFn create) {
  if (entry.directory) return L"it is a directory, and a directory load reads every *.xml entry beside the main file";
  std::u16string text;
  DWORD error = 0;
  if (!ReadText(entry.path, text, error)) return L"it cannot be opened: " + SystemErrorText(error, entry.path);
  if (LooksUtf16(entry.path))
    return L"it is UTF-16 text, which is not supported: configuration files are read in the system's ANSI code page";
  _tagXMLNode root;
  const std::wstring xml = WhyXmlFails(text, root);
  if (!xml.empty()) return xml;
  // The XML reads: the products themselves end the load (an extension table that does not read).
  IXmlConfigParse* parser = nullptr;
  if (!create(&parser) || !parser) return std::wstring();
  const bool loads = parser->LoadConfig(entry.path.c_str(), FALSE) != 0;
  parser->Release();
  return loads ? std::wstring() : L"its XML reads, but a product in it ends the load (see its ExtTable)";
}

std::wstring WhyNoFiles(const std::wstring& name, const std::wstring& file, const std::wstring& config,
                        const std::wstring& special) {
  _tagXMLNode root;
  const bool singleFile = !special.empty() && file == special;
  const _tagXMLNode* product = ReadTree(file, root) ? ProductNode(root, name, singleFile) : nullptr;
  if (!product) return L"its definition in " + file + L" cannot be read again";
  const char16_t* written = product->ChildValue(u"SchemeName");
  const std::u16string scheme = written ? written : u"";
  if (scheme.empty()) return L"it names no scheme (its SchemeName in " + file + L" is missing or empty)";
  const std::wstring quoted = L"\"" + FromU16(scheme) + L"\"";
  // The reader looks the scheme up in the product's own file only.
  if (const _tagXMLNode* own = SchemeNode(root, scheme)) {
    if (own->ChildrenNamed(u"File").empty()) return L"its scheme " + quoted + L" in " + file + L" lists no File";
    const _tagXMLNode* table = product->FindChild(u"ExtTable");
    if (table && table->ChildCount() <= 0)
      return L"its empty ExtTable in " + file + L" ends the file's load before its scheme " + quoted + L" is read";
    return L"its scheme " + quoted + L" in " + file + L" was not read";
  }
  std::vector<ConfigEntry> others = FilesInReadOrder(config);
  if (!special.empty()) others.push_back({special, false});
  for (const ConfigEntry& entry : others) {
    _tagXMLNode other;
    if (entry.directory || entry.path == file || !ReadTree(entry.path, other) || !SchemeNode(other, scheme)) continue;
    return L"its scheme " + quoted + L" is defined in " + entry.path + L", but a product's scheme is read from "
           L"the product's own file, " + file;
  }
  return L"no configuration file defines its scheme " + quoted + L" (the SchemeName of the product in " + file + L")";
}

std::wstring SwitchedOffIn(const std::wstring& config, const std::wstring& name) {
  const std::u16string wanted = ToU16(name);
  for (const ConfigEntry& entry : FilesInReadOrder(config)) {
    _tagXMLNode root;
    if (entry.directory || !ReadTree(entry.path, root)) continue;
    for (const _tagXMLNode* product : root.FindChild(u"ProductList")->ChildrenNamed(u"Product")) {
      const char16_t* productName = product->AttributeValue(u"name");
      if (!productName || wanted != productName) continue;
      // The first "Product" of the name decides; "enable" reads as a number that starts at 1.
      const char16_t* enable = product->AttributeValue(u"enable");
      int value = 1;
      if (enable) swscanf(FromU16(enable).c_str(), L"%d", &value);
      return value == 0 ? entry.path : std::wstring();
    }
  }
  return std::wstring();
}

std::wstring SystemErrorText(DWORD code, const std::wstring& insert) {
  wchar_t* buffer = nullptr;
  const DWORD units = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
      reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = units && buffer ? std::wstring(buffer, units) : Format(L"error %lu", code);
  if (buffer) LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
  const std::wstring mark = L"%1";
  for (size_t at = 0; !insert.empty() && (at = text.find(mark, at)) != std::wstring::npos; at += insert.size())
    text.replace(at, mark.size(), insert);
  return text;
}

}  // namespace host
