/*
 * Builds the list of product names with their defining files and answers lookups about them. Load
 * makes the parser, loads the main file with its directory, collects names, then adds those of the
 * special file. A parser lists only the names of the file it loaded last, so the siblings are
 * loaded again, one by one, into a second parser. The first parser holds the product records and
 * lives until the destructor. Load must succeed before ShowProjects or ShowPreloads, which use
 * that parser without a null test; before Load, Find and FileOf simply find nothing.
 */
#include "Catalogue.h"

#include <windows.h>

#include <algorithm>

#include "ConfigFiles.h"
#include "Console.h"
#include "ListFiles.h"

namespace host {
namespace {

// A single-file load puts this before each product name; a directory load registers the names
// without it.
const wchar_t kSpecialPrefix[] = L"FWB_";

// The other XML files of the main file's directory: those the parser reads as product files.
std::vector<std::wstring> SiblingFiles(const std::wstring& config) {
  std::vector<std::wstring> files;
  for (const ConfigEntry& entry : FilesInReadOrder(config)) {
    if (!entry.directory && entry.path != config) files.push_back(entry.path);
  }
  // The read order follows write times; sorting by path keeps the order of the products
  // independent of them.
  std::sort(files.begin(), files.end());
  return files;
}

// Names each file of the load that does not load, and why. The directory load stops at the first
// that fails in its order, but the user has to mend every one of them.
void ExplainFailedLoad(const std::vector<ConfigEntry>& files, CreateXmlConfigParseFn create) {
  bool named = false;
  for (const ConfigEntry& entry : files) {
    const std::wstring why = WhyFileFails(entry, create);
    if (why.empty()) continue;
    Fail(L"  %s does not load: %s", entry.path.c_str(), why.c_str());
    named = true;
  }
  if (!named) Fail(L"  every file reads on its own; the load fails only as a whole");
}

}  // namespace

Catalogue::~Catalogue() {
  if (parser_) parser_->Release();
}

std::vector<std::wstring> Catalogue::NamesOfLastFile(IXmlConfigParse* parser) const {
  std::vector<wchar_t> buffer(4096);
  uint32_t length = 0;
  for (;;) {
    parser->GetProductNameList(buffer.data(), static_cast<uint32_t>(buffer.size()), &length);
    // The list counts as complete only with a unit to spare after its closing zero: in 4096 units
    // a length of 4094 passes, while 4095 asks again with 16384.
    if (length + 1 < buffer.size()) break;
    buffer.assign(buffer.size() * 4, L'\0');
  }
  std::vector<std::wstring> names;
  std::wstring all(buffer.data());
  size_t at = 0;
  // A name is taken only when a semicolon closes it: "A;B;" gives A and B, "A;B" gives A alone.
  for (size_t semicolon; (semicolon = all.find(L';', at)) != std::wstring::npos; at = semicolon + 1) {
    names.push_back(all.substr(at, semicolon - at));
  }
  return names;
}

// The first entry of a name stays, so Load may offer a name twice. The file is asked of the main
// parser even for names found through the scratch one; null becomes empty.
void Catalogue::AddProduct(const std::wstring& name) {
  for (const ProductEntry& entry : products_) {
    if (entry.name == name) return;
  }
  const wchar_t* file = parser_->GetProductConfigFile(name.c_str());
  products_.push_back({name, file ? file : L""});
}

bool Catalogue::Load(const std::wstring& config, const std::wstring& special) {
  if (!create_(&parser_) || parser_ == nullptr) {
    Fail(L"CreateXmlConfigParse failed");
    return false;
  }
  if (!parser_->LoadConfig(config.c_str(), TRUE)) {
    Fail(L"the configuration %s does not load", config.c_str());
    ExplainFailedLoad(FilesInReadOrder(config), create_);
    return false;
  }
  // A directory load reads the main file last, so these are the main file's names.
  for (const std::wstring& name : NamesOfLastFile(parser_)) AddProduct(name);

  // Products of the sibling files, as far as the directory load registered them.
  IXmlConfigParse* scratch = nullptr;
  if (create_(&scratch) && scratch) {
    for (const std::wstring& file : SiblingFiles(config)) {
      if (!scratch->LoadConfig(file.c_str(), FALSE)) continue;
      for (const std::wstring& prefixed : NamesOfLastFile(scratch)) {
        // "FWB_Alpha" becomes "Alpha", the key of the directory load; names the main parser does
        // not know are left out.
        std::wstring name = prefixed.substr(wcslen(kSpecialPrefix));
        if (parser_->GetProductInfo(name.c_str())) AddProduct(name);
      }
    }
    scratch->Release();
  }

  if (!special.empty()) {
    if (!parser_->LoadConfig(special.c_str(), FALSE)) {
      Fail(L"the special configuration %s does not load", special.c_str());
      ExplainFailedLoad({{special, false}}, create_);
      return false;
    }
    // These names keep their prefix, so a special product can stand beside a main one written with
    // the same name.
    for (const std::wstring& name : NamesOfLastFile(parser_)) AddProduct(name);
  }
  return true;
}

const _PRODUCT_INFO_T* Catalogue::Find(const std::wstring& name) const {
  return parser_ ? parser_->GetProductInfo(name.c_str()) : nullptr;
}

// Searches the collected list, not the parser, so a name that Find knows but Load did not collect
// gives empty.
std::wstring Catalogue::FileOf(const std::wstring& name) const {
  for (const ProductEntry& entry : products_) {
    if (entry.name == name) return entry.file;
  }
  return std::wstring();
}

// A row number is not a FileList index: flags 0, 2, 1 give entries 0 and 2. The pointers lead into
// the product's own array and last no longer than it.
std::vector<const FILE_INFO*> Catalogue::PathRows(const _PRODUCT_INFO_T& product) {
  std::vector<const FILE_INFO*> rows;
  for (int32_t i = 0; i < product.FileCount; ++i) {
    if (product.FileList[i].Flag != 2) rows.push_back(&product.FileList[i]);
  }
  return rows;
}

bool Catalogue::ShowProjects(const std::wstring& path) {
  std::vector<PROJECT_INFO> entries(256);
  int32_t count = 0;
  if (!parser_->LoadProjectList(path.c_str(), entries.data(), static_cast<int32_t>(entries.size()),
                                &count)) {
    Fail(L"the project list %s does not load", path.c_str());
    return false;
  }
  Say(L"project list %s: %d project(s)", path.c_str(), count);
  for (int32_t i = 0; i < count; ++i) {
    const PROJECT_INFO& e = entries[i];
    Say(L"  project %-20s base %-12s file %-12s %s", e.Project, e.Base, e.FileID, e.DisplayText);
  }
  return true;
}

bool Catalogue::ShowPreloads(const std::wstring& path) {
  std::vector<PRELOAD_INFO> entries(256);
  int32_t count = 0;
  if (!parser_->LoadPreloadList(path.c_str(), entries.data(), static_cast<int32_t>(entries.size()),
                                &count)) {
    Fail(L"the preload list %s does not load", path.c_str());
    return false;
  }
  Say(L"preload list %s: %d countr%s", path.c_str(), count, count == 1 ? L"y" : L"ies");
  for (int32_t i = 0; i < count; ++i) {
    const PRELOAD_INFO& e = entries[i];
    Say(L"  country %-4s base %-12s file %-12s %s", e.CountryID, e.Base, e.FileID, e.CountryName);
  }
  return true;
}

}  // namespace host
