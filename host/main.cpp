// The sample host: what a firmware download tool does with QVNFrame.dll, from loading it to
// releasing the framework after one download.
#include <windows.h>

#include <string>
#include <vector>

#include "Catalogue.h"
#include "ConfigFiles.h"
#include "Console.h"
#include "Dependencies.h"
#include "HostLog.h"
#include "HostObserver.h"
#include "QVNFrame.h"
#include "Options.h"
#include "ProductDetails.h"
#include "WorkControl.h"

using namespace host;

namespace {

typedef int(QVN_CDECL* CreateQVNFrameworkFn)(IQVNFramework** out, BootModeCreateParam* param);

// Where the download stands, shared with the Ctrl+C handler and the --stop-after timer. It lives
// until the process ends: the timer's thread may still stop while the process exits.
WorkControl& Work() {
  static WorkControl* work = new WorkControl;
  return *work;
}

BOOL WINAPI OnConsoleControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  Work().RequestStop(event == CTRL_C_EVENT ? L"Ctrl+C" : L"Ctrl+Break");
  return TRUE;
}

// --stop-after: after the delay, the stop that Ctrl+C asks for, on a thread of its own.
DWORD WINAPI StopTimer(LPVOID milliseconds) {
  const DWORD delay = static_cast<DWORD>(reinterpret_cast<uintptr_t>(milliseconds));
  Sleep(delay);
  Work().RequestStop(Format(L"--stop-after %lu ms", delay).c_str());
  return 0;
}

std::wstring FullPath(const std::wstring& path) {
  if (path.empty()) return path;
  DWORD units = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (units == 0) return path;
  std::wstring full(units, L'\0');
  units = GetFullPathNameW(path.c_str(), units, &full[0], nullptr);
  full.resize(units);
  return full;
}

bool IsFile(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsDirectory(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Refuses a configuration path that names no file; `what` is "configuration" or "special
// configuration", `option` the option that gave it.
bool CheckConfigurationFile(const std::wstring& path, const wchar_t* what, const wchar_t* option) {
  if (IsFile(path)) return true;
  if (IsDirectory(path))
    Fail(L"%s %s is a directory, not a file: give the configuration file itself", option, path.c_str());
  else
    Fail(L"%s file not found: %s", what, path.c_str());
  return false;
}

std::wstring ModuleDirectory() {
  wchar_t path[MAX_PATH] = {};
  DWORD units = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring text(path, units);
  size_t slash = text.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : text.substr(0, slash + 1);
}

// How the framework's failure lines read to a user: a part of the line, and what it means.
struct FailureWords {
  const wchar_t* part;
  const wchar_t* words;
};
const FailureWords kFailureWords[] = {
    {L" bytes read, ErrorCode=", L"its file holds fewer bytes than are to be read into memory, where an image is "
                                 L"read whole and a sparse one at its expanded size"},
    {L"too many to read into memory", L"it is 4 GiB or more and marked to be read into memory"},
    {L"the file cannot be opened", L"it cannot be opened"},
    {L"the file's size cannot be read", L"its size cannot be read"},
    {L"FileName holds at most 259", L"its path is too long for the framework"},
    {L"sparse file size is zero", L"its sparse header gives no size"},
    {L"SetFilePointer failed", L"the offset of the image in its file cannot be reached"},
    {L"ReadFile failed", L"its first bytes cannot be read"},
    {L"memory is not enough", L"there is not enough memory to read it"},
};

// The text between `before` and `after` in the line, or empty.
std::wstring Between(const std::wstring& line, const wchar_t* before, const wchar_t* after) {
  const size_t start = line.find(before);
  if (start == std::wstring::npos) return std::wstring();
  const size_t from = start + wcslen(before);
  const size_t end = line.find(after, from);
  return end == std::wstring::npos ? std::wstring() : line.substr(from, end - from);
}

// Names the image whose preparation failed and why, from the framework's failure lines.
void ExplainFailedStartup(const std::vector<std::wstring>& errors, const std::vector<const FILE_INFO*>& rows,
                          const std::vector<std::wstring>& paths) {
  std::wstring id, path, reason;
  for (const std::wstring& line : errors) {
    // "[DL3042]Load QVFile[<id>] failed", "LoadQVFileInfo( FileID: <id>; Path: ..." or
    // "QVFileInfoDefault( FileID: <id> ): ...".
    if (id.empty()) id = Between(line, L"[DL3042]Load QVFile[", L"] failed");
    if (id.empty()) id = Between(line, L"FileID: ", L"; Path: ");
    if (id.empty()) id = Between(line, L"FileID: ", L" ): ");
    if (path.empty()) path = Between(line, L"; Path: ", L" ): ");
    if (reason.empty() && line.compare(0, 8, L"[DL3042]") != 0 && line != L"InitBootFileInfo Failed" &&
        line != L"InitQVFiles Failed")
      reason = line;
  }
  if (id.empty()) {
    if (!reason.empty()) Fail(L"  the framework reports: %s", reason.c_str());
    return;
  }
  for (size_t i = 0; path.empty() && i < rows.size(); ++i) {
    if (id == rows[i]->ID) path = paths[i];
  }
  std::wstring words = reason;
  for (const FailureWords& known : kFailureWords) {
    if (reason.find(known.part) == std::wstring::npos) continue;
    words = known.words;
    const std::wstring code = Between(reason + L"\n", L"ErrorCode=0x", L"\n");
    if (!code.empty() && reason.find(L" bytes read") == std::wstring::npos)
      words += L": " + SystemErrorText(wcstoul(code.c_str(), nullptr, 16), path);
    const size_t cut = reason.find(L" ): ");
    words += L" (" + (cut == std::wstring::npos ? reason : reason.substr(cut + 4)) + L")";
    break;
  }
  Fail(L"  image %s (%s): %s", id.c_str(), path.empty() ? L"no path" : path.c_str(), words.c_str());
}

void ListProducts(const Catalogue& catalogue, bool withFiles) {
  Say(L"%u product(s) configured", static_cast<unsigned>(catalogue.Products().size()));
  for (const ProductEntry& entry : catalogue.Products()) {
    const _PRODUCT_INFO_T* product = catalogue.Find(entry.name);
    if (product == nullptr) continue;
    std::vector<const FILE_INFO*> rows = Catalogue::PathRows(*product);
    Say(L"  %-20s %2u image path(s)  %s  [%s]", entry.name.c_str(), static_cast<unsigned>(rows.size()),
        product->ProductComment, entry.file.c_str());
    if (!withFiles) continue;
    ShowProductDetails(*product);
    for (size_t i = 0; i < rows.size(); ++i) {
      const FILE_INFO& file = *rows[i];
      Say(L"      %2u %-14s %-12s flag %d group %d  %s", static_cast<unsigned>(i + 1), file.ID,
          file.Type, file.Flag, file.GroupPath, file.Description);
    }
  }
}

// Checks the number of image paths against the product's files before the framework sees them.
bool CheckImageCount(const std::wstring& name, const std::vector<const FILE_INFO*>& rows,
                     const std::vector<std::wstring>& images) {
  if (rows.size() == images.size()) return true;
  Fail(L"product %s takes %u image path(s), one per file whose flag is not 2, and %u were given:", name.c_str(),
       static_cast<unsigned>(rows.size()), static_cast<unsigned>(images.size()));
  for (size_t i = 0; i < rows.size(); ++i) {
    Fail(L"  %2u %-14s %s", static_cast<unsigned>(i + 1), rows[i]->ID, rows[i]->Description);
  }
  return false;
}

bool IsOmit(const std::wstring& image) { return _wcsicmp(image.c_str(), L"OMIT") == 0; }
bool LeftOut(const std::wstring& image) { return image == L"-" || IsOmit(image); }

// The path the framework pairs each row with, from the paths as given: its own, or for "-" (the
// empty path) in a group the path of the group's last row whose path is not empty at that moment,
// rows borrowed before included; OMIT counts as a path there, as the framework borrows it. "-"
// where nothing is borrowed.
std::vector<std::wstring> PairedPaths(const std::vector<const FILE_INFO*>& rows, const std::vector<std::wstring>& given) {
  std::vector<std::wstring> paths = given;
  auto empty = [&paths](size_t i) { return paths[i].empty() || paths[i] == L"-"; };
  for (size_t i = 0; i < rows.size(); ++i) {
    if (!empty(i) || rows[i]->GroupPath == 0) continue;
    for (size_t j = 0; j < rows.size(); ++j) {
      if (rows[j]->GroupPath == rows[i]->GroupPath && !empty(j)) paths[i] = paths[j];
    }
  }
  return paths;
}

// Whether the framework reads the row's image from its paired path: a file with flag 0 outside a
// group is kept on the device, and a SoftSIM file's record keeps its configured size unread.
bool ReadsImage(const FILE_INFO& row, const std::wstring& paired) {
  if (LeftOut(paired)) return false;
  if (row.Flag == 0 && row.GroupPath == 0) return false;
  return _wcsnicmp(row.ID, L"SoftSIM", 7) != 0;
}

// Why no image of the product would reach the platform when every row has its path: which of the
// given paths leave everything out.
std::wstring WhyNothingSent(const std::wstring& name, const std::vector<std::wstring>& given) {
  size_t omit = 0, dash = 0;
  for (const std::wstring& image : given) {
    if (IsOmit(image)) ++omit;
    if (image == L"-") ++dash;
  }
  if (omit == given.size()) return L"every image path of " + name + L" is OMIT";
  if (dash == given.size()) return L"every image path of " + name + L" is -";
  if (omit + dash == given.size()) return L"every image path of " + name + L" is OMIT or -";
  return L"the files of " + name + L" given a path take no image (a file with flag 0 outside a group is kept "
         L"on the device, and a SoftSIM file's record is not read from its file)";
}

// Units of QVFileInfo::FileName without its terminating zero: a longer path cannot be downloaded.
const size_t kMaxImagePathUnits = 259;

// Why an image path cannot be downloaded, or empty when it can: the file must exist, and its
// absolute path must fit the framework's records.
std::wstring WhyImageRefused(const std::wstring& given, const std::wstring& full) {
  if (given.empty()) return L"the path is empty (give - to leave the file out)";
  if (full.size() > kMaxImagePathUnits)
    return Format(L"the absolute path has %u units, more than the %u the framework takes",
                  static_cast<unsigned>(full.size()), static_cast<unsigned>(kMaxImagePathUnits));
  const DWORD attributes = GetFileAttributesW(full.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return L"no such file (" + SystemErrorText(GetLastError(), full) + L")";
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return L"it is a directory, not a file";
  return std::wstring();
}

void ShowPrepared(IQVNFramework* framework) {
  PBOOTMODEOBJ_T record = nullptr;
  if (framework->QVNF_GetBootModeObjInfo(&record) != 0 || record == nullptr) return;
  Say(L"%u image record(s) ready for the platform", record->FileInfoCount);
  for (uint32_t i = 0; i < record->FileInfoCount; ++i) {
    const QVFileInfo& info = record->FileInfoArray[i];
    const wchar_t* how = info.Buffer ? L"in memory" : info.FileHandle ? L"open file" : L"no file";
    Say(L"  %-14s %-10s %10I64u bytes  %-9s  %s", info.FileID, info.PartitionID,
        info.CodeSize ? info.CodeSize : info.BlockSize, how, info.FileName);
  }
}

class Host {
 public:
  explicit Host(const Options& options) : o_(options) {}
  ~Host();
  int Run();

 private:
  bool LoadLibraryAndExports();
  void ExplainUnknownProduct();
  bool CheckImagePaths(const std::vector<std::wstring>& paired);
  bool ExplainNoFiles(const _PRODUCT_INFO_T& product);
  int Download();

  const Options& o_;
  HMODULE dll_ = nullptr;
  CreateQVNFrameworkFn createFramework_ = nullptr;
  CreateXmlConfigParseFn createParser_ = nullptr;
  Catalogue* catalogue_ = nullptr;
  ConsoleLog log_;
  ReportingObserver observer_;
  BootModeCreateParam param_ = {};
  IQVNFramework* framework_ = nullptr;
  std::wstring config_, special_;
  std::vector<const FILE_INFO*> rows_;  // the product's files that take an image path
  std::vector<std::wstring> images_;    // their paths as handed to the framework
};

Host::~Host() {
  if (framework_) {
    Work().ShareFramework(nullptr);
    framework_->QVNF_Release();
    Say(L"framework released");
  }
  delete catalogue_;
  if (dll_) FreeLibrary(dll_);
}

bool Host::LoadLibraryAndExports() {
  std::wstring path = o_.dll.empty() ? ModuleDirectory() + L"QVNFrame.dll" : FullPath(o_.dll);
  // The DLL's own directory is searched for its dependencies (QVPlatform.dll).
  dll_ = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (dll_ == nullptr) {
    const DWORD error = GetLastError();
    Fail(L"cannot load %s (error %lu): %s", path.c_str(), error, SystemErrorText(error, path).c_str());
    MissingDll missing;
    if (error == ERROR_MOD_NOT_FOUND && IsFile(path) && FindMissingDll(path, missing))
      Fail(L"  %s needs %s, which is neither beside it nor in a directory the system searches for DLLs",
           missing.neededBy.c_str(), missing.name.c_str());
    return false;
  }
  createFramework_ = reinterpret_cast<CreateQVNFrameworkFn>(
      reinterpret_cast<void*>(GetProcAddress(dll_, "CreateQVNFramework")));
  createParser_ = reinterpret_cast<CreateXmlConfigParseFn>(
      reinterpret_cast<void*>(GetProcAddress(dll_, "CreateXmlConfigParse")));
  if (createFramework_ == nullptr || createParser_ == nullptr) {
    Fail(L"%s does not export CreateQVNFramework and CreateXmlConfigParse", path.c_str());
    return false;
  }
  Say(L"loaded %s", path.c_str());
  return true;
}

int Host::Run() {
  config_ = FullPath(o_.config);
  special_ = FullPath(o_.special);
  if (!CheckConfigurationFile(config_, L"configuration", L"--config")) return kExitConfig;
  if (!special_.empty() && !CheckConfigurationFile(special_, L"special configuration", L"--special"))
    return kExitConfig;
  if (!LoadLibraryAndExports()) return kExitLibrary;

  catalogue_ = new Catalogue(createParser_);
  if (!catalogue_->Load(config_, special_)) return kExitConfig;
  ListProducts(*catalogue_, o_.list);
  if (!o_.projects.empty() && !catalogue_->ShowProjects(FullPath(o_.projects))) return kExitConfig;
  if (!o_.preloads.empty() && !catalogue_->ShowPreloads(FullPath(o_.preloads))) return kExitConfig;
  // --list ends after the listing, whatever else the command line names.
  if (o_.list || o_.product.empty()) return kExitOk;

  const _PRODUCT_INFO_T* product = catalogue_->Find(o_.product);
  if (product == nullptr) {
    ExplainUnknownProduct();
    return kExitProduct;
  }
  rows_ = Catalogue::PathRows(*product);
  if (!ExplainNoFiles(*product)) return kExitNothingToSend;
  if (!CheckImageCount(o_.product, rows_, o_.images)) return kExitImageCount;
  const std::vector<std::wstring> paired = PairedPaths(rows_, o_.images);
  if (!CheckImagePaths(paired)) return kExitImagePath;
  // Nothing is started that would send nothing.
  bool sends = false;
  for (size_t i = 0; i < rows_.size(); ++i) sends = sends || ReadsImage(*rows_[i], paired[i]);
  if (!sends) {
    Fail(L"nothing to send: %s, so no image would reach the platform", WhyNothingSent(o_.product, o_.images).c_str());
    return kExitNothingToSend;
  }
  return Download();
}

void Host::ExplainUnknownProduct() {
  const std::wstring& name = o_.product;
  const std::wstring off = SwitchedOffIn(config_, name);
  if (!off.empty()) {
    Fail(L"product %s is switched off (enable=\"0\") in %s", name.c_str(), off.c_str());
    return;
  }
  const std::wstring prefix = L"FWB_";
  if (name.compare(0, prefix.size(), prefix) == 0 && special_.empty()) {
    Fail(L"product %s is not configured: products named FWB_<name> come from the special configuration "
         L"file, so add --special <file>", name.c_str());
    return;
  }
  if (catalogue_->Find(prefix + name)) {
    Fail(L"product %s is not configured: the special file's product of that name is %s%s", name.c_str(),
         prefix.c_str(), name.c_str());
    return;
  }
  Fail(L"product %s is not configured (see the list above; products of the special file "
       L"are named FWB_<name>)", name.c_str());
}

// A product without a file that takes an image path would send nothing: false, with the reason
// (for a product without files, its scheme and where it is defined).
bool Host::ExplainNoFiles(const _PRODUCT_INFO_T& product) {
  if (!rows_.empty()) return true;
  if (product.FileCount > 0)
    Fail(L"nothing to send: product %s has no file that takes an image path: each of its %d file(s) has flag 2",
         o_.product.c_str(), product.FileCount);
  else
    Fail(L"nothing to send: product %s has no configured files: %s", o_.product.c_str(),
         WhyNoFiles(o_.product, catalogue_->FileOf(o_.product), config_, special_).c_str());
  return false;
}

// Every path must name a file the framework can open before anything is sent; "-" and OMIT
// leave a file out, and the summary says so. `paired` is PairedPaths of the rows and the paths.
bool Host::CheckImagePaths(const std::vector<std::wstring>& paired) {
  images_.clear();
  bool refused = false;
  Say(L"image paths of %s:", o_.product.c_str());
  for (size_t i = 0; i < rows_.size(); ++i) {
    const std::wstring& given = o_.images[i];
    const FILE_INFO& row = *rows_[i];
    const unsigned number = static_cast<unsigned>(i + 1);
    if (LeftOut(given)) {
      // The framework takes the empty path for "-"; OMIT as it stands.
      images_.push_back(given == L"-" ? std::wstring() : given);
      if (given != L"-")
        Say(L"  %2u %-14s left out (OMIT)", number, row.ID);
      else if (row.GroupPath != 0 && !LeftOut(paired[i]))
        Say(L"  %2u %-14s - : takes the path of another file of group %d", number, row.ID, row.GroupPath);
      else if (row.GroupPath != 0)
        Say(L"  %2u %-14s left out (-): no file of group %d has a path", number, row.ID, row.GroupPath);
      else
        Say(L"  %2u %-14s left out (-)", number, row.ID);
      continue;
    }
    // The framework would resolve a relative path against its own directory, not the user's.
    images_.push_back(FullPath(given));
    const std::wstring why = WhyImageRefused(given, images_.back());
    if (why.empty()) {
      Say(L"  %2u %-14s %s", number, row.ID, images_.back().c_str());
    } else {
      Fail(L"image path %u (%s) refused: \"%s\": %s", number, row.ID,
           given.empty() ? L"" : images_.back().c_str(), why.c_str());
      refused = true;
    }
  }
  return !refused;
}

int Host::Download() {
  param_.Size = sizeof(param_);
  param_.Log = &log_;
  log_.WatchWork(&Work());  // the framework's entry into the work passes a held stop on
  if (!createFramework_(&framework_, &param_) || framework_ == nullptr) {
    framework_ = nullptr;
    Fail(L"CreateQVNFramework failed");
    return kExitLibrary;
  }
  Say(L"framework created");
  Work().ShareFramework(framework_);
  framework_->QVNF_SubscribeObserver(&observer_);

  framework_->QVNF_SetProperty(QVNF_QVN_CONFIG, const_cast<wchar_t*>(config_.c_str()));
  if (!special_.empty()) {
    framework_->QVNF_SetProperty(QVNF_SPECIAL_CONFIG_FILE, const_cast<wchar_t*>(special_.c_str()));
  }
  for (const IntProperty& property : o_.ints) {
    int32_t value = property.value;
    framework_->QVNF_SetProperty(property.id, &value);
  }
  if (o_.hasSpecFileType) {
    framework_->QVNF_SetProperty(QVNF_SPEC_FILE_TYPE, const_cast<wchar_t*>(o_.specFileType.c_str()));
  }
  if (!o_.compare.empty()) {
    std::vector<COMPARE_ITEM> items(o_.compare.size());
    for (size_t i = 0; i < items.size(); ++i) {
      lstrcpynW(items[i].Name, o_.compare[i].first.c_str(), 32);
      lstrcpynW(items[i].Value, o_.compare[i].second.c_str(), 32);
    }
    COMPARE_LIST list = {items.data(), static_cast<int32_t>(items.size())};
    framework_->QVNF_SetProperty(QVNF_COMPARE_SOFTWARE, &list);
  }

  std::vector<const wchar_t*> paths;
  for (const std::wstring& image : images_) paths.push_back(image.c_str());

  Say(L"start-up for %s with %u image path(s)", o_.product.c_str(), static_cast<unsigned>(paths.size()));
  log_.TakeErrors();
  int result = framework_->QVNF_Startup(o_.product.c_str(), paths.empty() ? nullptr : paths.data(),
                                        static_cast<uint32_t>(paths.size()));
  if (result != 0) {
    Fail(L"start-up failed: 0x%08X (%s)", static_cast<unsigned>(result), ResultName(result));
    ExplainFailedStartup(log_.TakeErrors(), rows_, images_);
    framework_->QVNF_Clearup();
    return kExitStartup;
  }
  ShowPrepared(framework_);

  if (o_.stopAfterMs >= 0) {
    HANDLE timer = CreateThread(nullptr, 0, StopTimer,
                                reinterpret_cast<LPVOID>(static_cast<uintptr_t>(o_.stopAfterMs)), 0, nullptr);
    if (timer) CloseHandle(timer);
  }

  const int exitCode = Work().RunWork(framework_, o_.work);

  framework_->QVNF_Clearup();
  Say(L"cleared up");
  return exitCode;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  Work();  // made before any thread can stop
  Options options;
  std::wstring error;
  if (argc < 2) {
    WriteLine(UsageText());
    return kExitUsage;
  }
  if (!ParseOptions(argc, argv, options, error)) {
    Fail(L"%s", error.c_str());
    WriteLine(UsageText(), true);
    return kExitUsage;
  }
  if (options.help) {
    WriteLine(UsageText());
    return kExitOk;
  }
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
  int code;
  {
    Host host(options);
    code = host.Run();
  }
  SetConsoleCtrlHandler(OnConsoleControl, FALSE);
  Say(L"exit code %d", code);
  return code;
}
