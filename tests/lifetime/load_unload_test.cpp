// QVNFrame.dll loaded and unloaded again and again in one process, as a download tool does per job
// or per port. Each cycle loads the DLL, reads a configuration and a project list, downloads five
// images through the stand-in platform, clears up, releases and unloads it; every 5th cycle a host
// thread also reads the configuration through the DLL and ends only after the unload. Over the
// cycles after a short warm-up the process may lose no TLS index, no handle and no heap byte.
#include <windows.h>

#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "IKtLog.h"
#include "IQVNFramework.h"
#include "IQVOprObserver.h"
#include "IXmlConfigParse.h"
#include "ListFiles.h"

namespace {

// ---- What the process holds, counted without taking anything from a heap.

// Free TLS indexes: every one is taken, then all are given back.
int FreeTlsIndexes() {
  static DWORD taken[4096];
  int count = 0;
  while (count < 4096) {
    const DWORD index = TlsAlloc();
    if (index == TLS_OUT_OF_INDEXES) break;
    taken[count++] = index;
  }
  for (int i = 0; i < count; ++i) TlsFree(taken[i]);
  return count;
}

// Open handles of this process, found by asking for the flags of each handle value in turn.
// GetProcessHandleCount answers 0 under Wine, and the system-wide handle list crashes Wine's server
// when processes start and end meanwhile. Handle values are multiples of 4 and the system hands out
// the lowest free one, so the scan ends after a long run of values that name no handle.
long OpenHandles() {
  constexpr ULONG_PTR kStep = 4;
  constexpr ULONG_PTR kEmptyRunToEnd = 1024;
  long count = 0;
  ULONG_PTR emptyRun = 0;
  for (ULONG_PTR value = kStep; emptyRun < kEmptyRunToEnd; value += kStep) {
    DWORD flags = 0;
    if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) {
      ++count;
      emptyRun = 0;
    } else {
      ++emptyRun;
    }
  }
  return count;
}

// Bytes of every busy block of every heap of the process.
long long HeapBytesInUse() {
  HANDLE heaps[256];
  const DWORD count = GetProcessHeaps(256, heaps);
  if (count == 0 || count > 256) return -1;
  long long bytes = 0;
  for (DWORD i = 0; i < count; ++i) {
    HeapLock(heaps[i]);
    PROCESS_HEAP_ENTRY entry;
    entry.lpData = nullptr;
    while (HeapWalk(heaps[i], &entry))
      if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) bytes += entry.cbData;
    HeapUnlock(heaps[i]);
  }
  return bytes;
}

struct Holdings {
  int freeTls;
  long handles;
  long long heapBytes;
};

Holdings Now() {
  Holdings now;
  now.freeTls = FreeTlsIndexes();
  now.handles = OpenHandles();
  now.heapBytes = HeapBytesInUse();
  return now;
}

// What the cycles since `before` lost: TLS indexes, handles and heap bytes taken and not given back.
struct Losses {
  int tls;
  long handles;
  long long heapBytes;
};

Losses Since(const Holdings& before, const Holdings& after) {
  return {before.freeTls - after.freeTls, after.handles - before.handles, after.heapBytes - before.heapBytes};
}

void Report(const char* what, int cycles, const Losses& lost) {
  printf("%s after %d cycles: %d TLS indexes, %ld handles, %ld heap bytes lost (per cycle %.2f, %.2f, %.0f)\n",
         what, cycles, lost.tls, lost.handles, static_cast<long>(lost.heapBytes), lost.tls / double(cycles),
         lost.handles / double(cycles), static_cast<double>(lost.heapBytes) / cycles);
  fflush(stdout);
}

// ---- The host's side: a log that counts the platform's image lines, an observer that leaves
// every row to the framework. Neither allocates.

class CountingLog : public IKtLog {
 public:
  int Reserved0() override { return 0; }
  int Reserved1() override { return 0; }
  int OpenLog(void*) override { return 0; }
  int EnableLog(int) override { return 0; }
  int Reserved4() override { return 0; }
  int LogTextA(int level, const char*, const char*) override { return Line(level); }
  int LogTextW(int level, const wchar_t* text, const char* tag) override {
    if (tag && strcmp(tag, "QVPlatform") == 0 && wcsncmp(text, L"image ", 6) == 0) ++images;
    return Line(level);
  }
  int Reserved7() override { return 0; }
  int Reserved8() override { return 0; }
  int Reserved9() override { return 0; }
  int Reserved10() override { return 0; }
  int LogData(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, const char*) override { return 0; }
  int Reserved12() override { return 0; }
  int GetLogProperty(int, int, uint32_t*) override { return 0; }

  int images = 0;  // "image <id>: size ..., crc32 ..." lines of the stand-in's simulated device
  int errors = 0;  // lines of level 1

 private:
  int Line(int level) {
    if (level == TRACE_ERROR) ++errors;
    return 0;
  }
};

class PassiveObserver : public IQVOprObserver {
 public:
  int Reserved0() override { return 0; }
  int Reserved1() override { return 0; }
  int Reserved2() override { return 0; }
  int Reserved3() override { return 0; }
  int Reserved4() override { return 0; }
  int Reserved5() override { return 0; }
  int OnFilePrepare(const wchar_t*, const wchar_t*, FILE_INFO*, QVFileInfo*, uint32_t*, int32_t*) override {
    return 0;
  }
};

using CreateFrameworkFn = int(QVN_CDECL*)(IQVNFramework**, BootModeCreateParam*);
using CreateParserFn = int32_t(QVN_CDECL*)(IXmlConfigParse**);

// ---- Files on disk: a configuration with one product of five images, a project list, the images.

const char kConfig[] =
    "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n"
    "<QVNConfig>\n"
    "  <ProductList>\n"
    "    <Product name=\"LIFE\">\n"
    "      <SchemeName>LIFE_EMMC</SchemeName>\n"
    "      <FlashTypeID>2</FlashTypeID>\n"
    "      <ProductComment>loaded and unloaded</ProductComment>\n"
    "      <Compare><Version>V1</Version></Compare>\n"
    "      <Partitions unit=\"2\"><Partition id=\"boot\" size=\"32\" gap=\"0\"/></Partitions>\n"
    "    </Product>\n"
    "  </ProductList>\n"
    "  <SchemeList>\n"
    "    <Scheme name=\"LIFE_EMMC\">\n"
    "      <File><ID>FDL</ID><Type>FDL</Type><Block id=\"\"><Base>0x5500</Base><Size>0x0</Size></Block>"
    "<Flag>1</Flag><CheckFlag>1</CheckFlag></File>\n"
    "      <File><ID>FDL2</ID><Type>FDL2</Type><Block id=\"\"><Base>0x9efffe00</Base><Size>0x0</Size></Block>"
    "<Flag>1</Flag><CheckFlag>1</CheckFlag></File>\n"
    "      <File><ID>NV_W</ID><Type>NV_COMM</Type><Block id=\"l_fixnv1\"><Base>0x0</Base><Size>0x10000</Size>"
    "</Block><Flag>1</Flag><CheckFlag>1</CheckFlag></File>\n"
    "      <File><ID>BOOT</ID><Type>CODE</Type><Block id=\"boot\"><Base>0x0</Base><Size>0x0</Size></Block>"
    "<Flag>1</Flag><CheckFlag>1</CheckFlag></File>\n"
    "      <File><ID>System</ID><Type>CODE</Type><Block id=\"system\"><Base>0x0</Base><Size>0x0</Size></Block>"
    "<Flag>1</Flag><CheckFlag>1</CheckFlag></File>\n"
    "    </Scheme>\n"
    "  </SchemeList>\n"
    "</QVNConfig>\n";

const char kProjects[] =
    "<ProjectList>\n"
    "  <program project=\"LIFE_OPEN\" displaytext=\"open market\"/>\n"
    "  <program project=\"LIFE_LAB\"/>\n"
    "</ProjectList>\n";

// A configuration whose product element is never closed.
const char kBroken[] =
    "<QVNConfig>\n<ProductList>\n<Product name=\"LIFE\">\n</ProductList>\n</QVNConfig>\n";

const wchar_t* const kImages[] = {L"fdl1.bin", L"fdl2.bin", L"nvitem.bin", L"boot.img", L"system.img"};
constexpr uint32_t kImageCount = 5;

bool WriteWholeFile(const std::wstring& path, const void* data, DWORD size) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(file, data, size, &written, nullptr) && written == size;
  CloseHandle(file);
  return ok;
}

// A host thread that reads the configuration through the DLL, says so, and then waits until the
// DLL is unloaded before it ends.
struct HostThread {
  CreateParserFn create = nullptr;
  const wchar_t* config = nullptr;
  HANDLE parsed = nullptr;
  HANDLE unloaded = nullptr;
  int32_t loaded = -1;

  static DWORD WINAPI Main(void* self) {
    HostThread& thread = *static_cast<HostThread*>(self);
    IXmlConfigParse* parser = nullptr;
    thread.loaded = thread.create(&parser) && parser ? parser->LoadConfig(thread.config, 1) : -2;
    if (parser) parser->Release();
    SetEvent(thread.parsed);
    WaitForSingleObject(thread.unloaded, INFINITE);
    return 0;
  }
};

class LoadUnloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    ASSERT_NE(0u, GetTempPathW(MAX_PATH, temp));
    root_ = std::wstring(temp) + L"qvn_load_unload\\";
    for (const wchar_t* dir : {L"", L"config", L"lists", L"images", L"broken"}) CreateDirectoryW((root_ + dir).c_str(), nullptr);
    config_ = root_ + L"config\\QVNConfig.xml";
    projects_ = root_ + L"lists\\ProjectList.xml";
    ASSERT_TRUE(WriteWholeFile(config_, kConfig, sizeof kConfig - 1));
    ASSERT_TRUE(WriteWholeFile(projects_, kProjects, sizeof kProjects - 1));
    std::vector<unsigned char> bytes(48 * 1024);
    for (uint32_t i = 0; i < kImageCount; ++i) {
      for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<unsigned char>(k * 7 + i);
      images_.push_back(root_ + L"images\\" + kImages[i]);
      ASSERT_TRUE(WriteWholeFile(images_.back(), bytes.data(), static_cast<DWORD>(bytes.size() - i * 1024)));
    }
    for (const std::wstring& image : images_) paths_.push_back(image.c_str());
    broken_ = root_ + L"broken\\QVNConfig.xml";
    ASSERT_TRUE(WriteWholeFile(broken_, kBroken, sizeof kBroken - 1));
    thread_.config = config_.c_str();
    thread_.parsed = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    thread_.unloaded = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_TRUE(thread_.parsed && thread_.unloaded);
  }

  void TearDown() override {
    if (thread_.parsed) CloseHandle(thread_.parsed);
    if (thread_.unloaded) CloseHandle(thread_.unloaded);
  }

  // One cycle; null when every step did what it should, else the step that did not.
  const char* Cycle(int number) {
    HMODULE dll = LoadLibraryW(L"QVNFrame.dll");
    if (!dll) return "LoadLibraryW(QVNFrame.dll)";
    const char* failed = Work(dll, number % 5 == 0);
    if (!FreeLibrary(dll)) return "FreeLibrary";
    if (hostThread_) {
      // The host's thread ends after the unload.
      SetEvent(thread_.unloaded);
      WaitForSingleObject(hostThread_, INFINITE);
      CloseHandle(hostThread_);
      hostThread_ = nullptr;
    }
    return failed;
  }

  const char* Work(HMODULE dll, bool withHostThread) {
    const auto createParser = reinterpret_cast<CreateParserFn>(
        reinterpret_cast<void*>(GetProcAddress(dll, "CreateXmlConfigParse")));
    const auto createFramework = reinterpret_cast<CreateFrameworkFn>(
        reinterpret_cast<void*>(GetProcAddress(dll, "CreateQVNFramework")));
    if (!createParser || !createFramework) return "GetProcAddress";

    if (withHostThread) {
      thread_.create = createParser;
      thread_.loaded = -1;
      ResetEvent(thread_.parsed);
      ResetEvent(thread_.unloaded);
      hostThread_ = CreateThread(nullptr, 0, HostThread::Main, &thread_, 0, nullptr);
      if (!hostThread_) return "CreateThread";
    }
    const char* failed = Download(createParser, createFramework);
    // The DLL goes only once the host's thread has left it.
    if (hostThread_) {
      WaitForSingleObject(thread_.parsed, INFINITE);
      if (!failed && thread_.loaded != 1) failed = "LoadConfig on the host's thread";
    }
    return failed;
  }

  // This thread's part of a cycle: the configuration, the project list and the download.
  const char* Download(CreateParserFn createParser, CreateFrameworkFn createFramework) {
    IXmlConfigParse* parser = nullptr;
    if (!createParser(&parser) || !parser) return "CreateXmlConfigParse";
    const char* failed = nullptr;
    PROJECT_INFO projects[8] = {};
    int32_t projectCount = 0;
    if (parser->LoadConfig(config_.c_str(), 1) != 1) {
      failed = "LoadConfig";
    } else if (!parser->GetProductInfo(L"LIFE") || parser->GetProductInfo(L"LIFE")->FileCount != 5) {
      failed = "GetProductInfo(LIFE)";
    } else if (parser->LoadProjectList(projects_.c_str(), projects, 8, &projectCount) != 1 || projectCount != 2) {
      failed = "LoadProjectList";
    }
    parser->Release();
    if (failed) return failed;

    CountingLog log;
    PassiveObserver observer;
    BootModeCreateParam param{};
    param.Size = sizeof param;
    param.Log = &log;
    IQVNFramework* fw = nullptr;
    if (!createFramework(&fw, &param) || !fw) return "CreateQVNFramework";
    if (fw->QVNF_SubscribeObserver(&observer) != 0) {
      failed = "QVNF_SubscribeObserver";
    } else if (fw->QVNF_SetProperty(QVNF_QVN_CONFIG, const_cast<wchar_t*>(config_.c_str())) != 0) {
      failed = "QVNF_SetProperty(QVNF_QVN_CONFIG)";
    } else if (fw->QVNF_Startup(L"LIFE", paths_.data(), kImageCount) != 0) {
      failed = "QVNF_Startup";
    } else if (fw->QVNF_StartOneWork(0, 0, 0) != 0) {
      failed = "QVNF_StartOneWork";
    } else if (log.images != static_cast<int>(kImageCount) || log.errors != 0) {
      failed = "the platform's work: five images read, no error line";
    } else if (fw->QVNF_Clearup() != 0) {
      failed = "QVNF_Clearup";
    }
    fw->QVNF_Release();
    return failed;
  }

  // The calls of a host that go wrong, each with the answer it must get; null when every one got
  // it, else the first that did not. None of them may throw inside the DLL: with the win32 thread
  // model a thrown exception takes a TLS index (the runtime's emulated thread-locals) at each load.
  const char* ErrorPaths(HMODULE dll) {
    const auto createParser = reinterpret_cast<CreateParserFn>(
        reinterpret_cast<void*>(GetProcAddress(dll, "CreateXmlConfigParse")));
    const auto createFramework = reinterpret_cast<CreateFrameworkFn>(
        reinterpret_cast<void*>(GetProcAddress(dll, "CreateQVNFramework")));
    if (!createParser || !createFramework) return "GetProcAddress";
    IXmlConfigParse* parser = nullptr;
    if (!createParser(&parser) || !parser) return "CreateXmlConfigParse";
    const std::wstring missing = root_ + L"config\\NoSuch.xml";
    PROJECT_INFO projects[8] = {};
    PRELOAD_INFO preloads[8] = {};
    int32_t count = 0;
    struct Case {
      const char* name;
      bool answered;
    };
    const Case parserCases[] = {
        {"LoadConfig(NULL)", parser->LoadConfig(nullptr, 1) == 0},
        {"LoadConfig(missing file)", parser->LoadConfig(missing.c_str(), 0) == 0},
        {"LoadConfig(unclosed element), directory mode", parser->LoadConfig(broken_.c_str(), 1) == 0},
        {"LoadConfig(unclosed element), single file", parser->LoadConfig(broken_.c_str(), 0) == 0},
        {"GetProductInfo(NULL)", parser->GetProductInfo(nullptr) == nullptr},
        {"GetProductInfo(unknown)", parser->GetProductInfo(L"NOPE") == nullptr},
        {"GetProductConfigFile(NULL)", parser->GetProductConfigFile(nullptr) == nullptr},
        {"LoadConfig, then GetProductConfigFile(LIFE)",
         parser->LoadConfig(config_.c_str(), 1) == 1 && parser->GetProductConfigFile(L"LIFE") != nullptr},
        {"LoadProjectList(NULL)", parser->LoadProjectList(nullptr, projects, 8, &count) == 0},
        {"LoadProjectList(more entries than room)", parser->LoadProjectList(projects_.c_str(), projects, 1, &count) == 0},
        {"LoadProjectList(unclosed element)", parser->LoadProjectList(broken_.c_str(), projects, 8, &count) == 0},
        {"LoadPreloadList(missing file)", parser->LoadPreloadList(missing.c_str(), preloads, 8, &count) == 0},
        {"LoadPreloadList(a project list)", parser->LoadPreloadList(projects_.c_str(), preloads, 8, &count) == 1 &&
                                                count == 0},
    };
    parser->Release();
    for (const Case& c : parserCases)
      if (!c.answered) return c.name;

    CountingLog log;
    PassiveObserver observer;
    BootModeCreateParam param{};
    param.Log = &log;
    IQVNFramework* fw = nullptr;
    if (createFramework(nullptr, &param) != 0) return "CreateQVNFramework(NULL, param)";
    if (createFramework(&fw, nullptr) != 0 || fw) return "CreateQVNFramework(out, NULL)";
    if (!createFramework(&fw, &param) || !fw) return "CreateQVNFramework";
    void* out = nullptr;
    PBOOTMODEOBJ_T record = nullptr;
    const Case frameworkCases[] = {
        {"QVNF_StartOneWork before a start-up", fw->QVNF_StartOneWork(0, 0, 0) == QVNF_E_REG_BOOTMODE_OBJ},
        {"QVNF_Startup without an observer", fw->QVNF_Startup(L"LIFE", paths_.data(), kImageCount) == QVNF_E_REG_OBSERVER},
        {"QVNF_SubscribeObserver(NULL)", fw->QVNF_SubscribeObserver(nullptr) == 1},
        {"QVNF_SetProperty(text, NULL)", fw->QVNF_SetProperty(QVNF_SPECIAL_CONFIG_FILE, nullptr) == 0},
        {"QVNF_SetProperty(unknown id)", fw->QVNF_SetProperty(99, nullptr) == 1},
        {"QVNF_GetProperty(unknown id)", fw->QVNF_GetProperty(99, &out) == 1},
        {"QVNF_SubscribeObserver", fw->QVNF_SubscribeObserver(&observer) == 0},
        {"QVNF_SetProperty(the unclosed configuration)",
         fw->QVNF_SetProperty(QVNF_QVN_CONFIG, const_cast<wchar_t*>(broken_.c_str())) == 0},
        {"QVNF_Startup on a configuration that does not load",
         fw->QVNF_Startup(L"LIFE", paths_.data(), kImageCount) == QVNF_E_INIT_FILES},
        {"QVNF_Clearup", fw->QVNF_Clearup() == 0},
        {"QVNF_SetProperty(the configuration)",
         fw->QVNF_SetProperty(QVNF_QVN_CONFIG, const_cast<wchar_t*>(config_.c_str())) == 0},
        {"QVNF_Startup(unknown product)", fw->QVNF_Startup(L"NOPE", paths_.data(), kImageCount) == QVNF_E_INIT_FILES},
        {"QVNF_Clearup", fw->QVNF_Clearup() == 0},
        {"QVNF_Startup(NULL product)", fw->QVNF_Startup(nullptr, paths_.data(), kImageCount) == QVNF_E_INIT_FILES},
        {"QVNF_Clearup", fw->QVNF_Clearup() == 0},
        {"QVNF_Startup(one path too few)", fw->QVNF_Startup(L"LIFE", paths_.data(), kImageCount - 1) == QVNF_E_INIT_FILES},
        {"QVNF_Clearup", fw->QVNF_Clearup() == 0},
        {"QVNF_GetBootModeObjInfo after clear-up", fw->QVNF_GetBootModeObjInfo(&record) == 1},
    };
    fw->QVNF_Release();
    for (const Case& c : frameworkCases)
      if (!c.answered) return c.name;
    return nullptr;
  }

  std::wstring root_, config_, projects_, broken_;
  std::vector<std::wstring> images_;
  std::vector<const wchar_t*> paths_;
  HostThread thread_;
  HANDLE hostThread_ = nullptr;
};

TEST(HoldingsCount, SeesAnIndexAHandleAndABlockTakenAndGivenBack) {
  const Holdings before = Now();
  const DWORD index = TlsAlloc();
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  void* block = HeapAlloc(GetProcessHeap(), 0, 4096);
  const Holdings holding = Now();
  TlsFree(index);
  CloseHandle(event);
  HeapFree(GetProcessHeap(), 0, block);
  const Holdings after = Now();

  ASSERT_NE(TLS_OUT_OF_INDEXES, index);
  ASSERT_NE(nullptr, event);
  ASSERT_NE(nullptr, block);
  ASSERT_GT(before.freeTls, 0);
  ASSERT_GT(before.handles, 0);
  ASSERT_GT(before.heapBytes, 0);
  EXPECT_EQ(before.freeTls - 1, holding.freeTls);
  EXPECT_EQ(before.handles + 1, holding.handles);
  EXPECT_EQ(before.heapBytes + 4096, holding.heapBytes);
  EXPECT_EQ(before.freeTls, after.freeTls);
  EXPECT_EQ(before.handles, after.handles);
  EXPECT_EQ(before.heapBytes, after.heapBytes);
}

TEST_F(LoadUnloadTest, TwoThousandCyclesWithHostThreadsLoseNothing) {
  constexpr int kWarmUp = 10;
  constexpr int kCycles = 2000;
  constexpr int kReportEvery = 250;
  const Holdings start = Now();
  for (int i = 1; i <= kWarmUp; ++i) {
    const char* failed = Cycle(i);
    ASSERT_EQ(nullptr, failed) << "warm-up cycle " << i << ": " << failed;
  }
  Report("warm-up", kWarmUp, Since(start, Now()));

  const DWORD startTime = GetTickCount();
  const Holdings before = Now();
  for (int i = 1; i <= kCycles; ++i) {
    const char* failed = Cycle(kWarmUp + i);
    ASSERT_EQ(nullptr, failed) << "cycle " << i << ": " << failed;
    if (i % kReportEvery == 0 && i < kCycles) Report("so far", i, Since(before, Now()));
  }
  const Losses lost = Since(before, Now());
  Report("in all", kCycles, lost);
  printf("%d cycles in %lu ms\n", kCycles, static_cast<unsigned long>(GetTickCount() - startTime));

  EXPECT_EQ(0, lost.tls);
  EXPECT_EQ(0, lost.handles);
  EXPECT_EQ(0, lost.heapBytes);
}

TEST_F(LoadUnloadTest, CallsThatGoWrongThrowNothingAndLoseNothing) {
  constexpr int kWarmUp = 3;
  constexpr int kCycles = 50;
  auto cycle = [this]() -> const char* {
    HMODULE dll = LoadLibraryW(L"QVNFrame.dll");
    if (!dll) return "LoadLibraryW(QVNFrame.dll)";
    const char* failed = ErrorPaths(dll);
    if (!FreeLibrary(dll)) return "FreeLibrary";
    return failed;
  };
  for (int i = 1; i <= kWarmUp; ++i) {
    const char* failed = cycle();
    ASSERT_EQ(nullptr, failed) << "warm-up cycle " << i << ": " << failed;
  }
  printf("\n");
  const Holdings before = Now();
  for (int i = 1; i <= kCycles; ++i) {
    const char* failed = cycle();
    ASSERT_EQ(nullptr, failed) << "cycle " << i << ": " << failed;
  }
  printf("\n");
  const Losses lost = Since(before, Now());
  Report("calls that go wrong", kCycles, lost);

  EXPECT_EQ(0, lost.tls);
  EXPECT_EQ(0, lost.handles);
  EXPECT_EQ(0, lost.heapBytes);
}

}  // namespace
