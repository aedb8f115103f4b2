// A host as a host developer writes it from the install tree alone: QVNFrame.h, an import library
// and the two DLLs. It runs one whole download:
//   myhost <configuration path> <product> <image path>...     (absolute paths)
// It reads the product through a configuration parser, then creates the framework with a log that
// prints every line, subscribes an observer, starts up, runs one work, clears up and releases.
// Exit code: 0 when the download succeeded; 10-12 the parser, 20-24 the framework.
//
// It uses no C runtime, only kernel32, so the same file builds with MinGW (main) and for Microsoft's
// ABI without any runtime (entry point myhost_entry): the install-tree tests build it with each
// README line.
#include "QVNFrame.h"

extern "C" {
__declspec(dllimport) void* __stdcall GetStdHandle(unsigned long which);
__declspec(dllimport) int __stdcall WriteFile(void* file, const void* data, unsigned long size,
                                              unsigned long* written, void* overlapped);
__declspec(dllimport) wchar_t* __stdcall GetCommandLineW();
__declspec(dllimport) void __stdcall ExitProcess(unsigned code);
}

namespace {

void Write(const char* text, unsigned long size) {
  unsigned long written = 0;
  WriteFile(GetStdHandle(static_cast<unsigned long>(-11)), text, size, &written, nullptr);
}

void Print(const char* text) {
  unsigned long size = 0;
  while (text[size]) ++size;
  Write(text, size);
}

// Wide text as ASCII; other units print as '?'.
void Print(const wchar_t* text) {
  char chunk[128];
  unsigned long n = 0;
  for (; *text; ++text) {
    chunk[n++] = *text < 0x80 ? static_cast<char>(*text) : '?';
    if (n == sizeof(chunk)) {
      Write(chunk, n);
      n = 0;
    }
  }
  Write(chunk, n);
}

void PrintNumber(int value) {
  char digits[16];
  int n = 0;
  unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude);
  if (value < 0) Print("-");
  char out[16];
  for (int i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
  Write(out, static_cast<unsigned long>(n));
}

void PrintResult(const char* what, int result) {
  Print("kit host: ");
  Print(what);
  Print(": ");
  PrintNumber(result);
  Print("\n");
}

// Every line the framework and the platform write, as "INFO(3) QVNFrame: <text>".
class PrintingLog : public IKtLog {
 public:
  int Reserved0() override { return 0; }
  int Reserved1() override { return 0; }
  int OpenLog(void*) override { return 1; }
  int EnableLog(int) override { return 0; }
  int Reserved4() override { return 0; }
  int LogTextA(int level, const char* text, const char* tag) override {
    Prefix(level, tag);
    Print(text);
    Print("\n");
    return 1;
  }
  int LogTextW(int level, const QVN_WCHAR* text, const char* tag) override {
    Prefix(level, tag);
    Print(text);
    Print("\n");
    return 1;
  }
  int Reserved7() override { return 0; }
  int Reserved8() override { return 0; }
  int Reserved9() override { return 0; }
  int Reserved10() override { return 0; }
  int LogData(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, const char*) override { return 0; }
  int Reserved12() override { return 0; }
  int GetLogProperty(int, int, uint32_t* value) override {
    if (value) *value = 0;
    return 0;
  }

 private:
  static void Prefix(int level, const char* tag) {
    Print(level == TRACE_ERROR ? "ERROR(1) " : "INFO(3) ");
    Print(tag ? tag : "");
    Print(": ");
  }
};

// Leaves every row to the framework's default record.
class DefaultObserver : public IQVOprObserver {
 public:
  int Reserved0() override { return 0; }
  int Reserved1() override { return 0; }
  int Reserved2() override { return 0; }
  int Reserved3() override { return 0; }
  int Reserved4() override { return 0; }
  int Reserved5() override { return 0; }
  int OnFilePrepare(const QVN_WCHAR*, const QVN_WCHAR* path, FILE_INFO*, QVFileInfo*, uint32_t*,
                    int32_t*) override {
    Print("kit host: observer: ");
    Print(path ? path : L"(end of the file set)");
    Print("\n");
    return 0;
  }
};

// The command line, split at blanks; a double-quoted argument may hold blanks.
const unsigned kMaxArgs = 64;
wchar_t g_line[8192];
const wchar_t* g_args[kMaxArgs];

unsigned SplitCommandLine() {
  const wchar_t* from = GetCommandLineW();
  unsigned size = 0;
  while (from[size] && size + 1 < sizeof(g_line) / sizeof(g_line[0])) {
    g_line[size] = from[size];
    ++size;
  }
  g_line[size] = 0;
  unsigned count = 0;
  wchar_t* p = g_line;
  while (*p && count < kMaxArgs) {
    while (*p == L' ' || *p == L'\t') ++p;
    if (!*p) break;
    wchar_t end = L' ';
    if (*p == L'"') {
      end = L'"';
      ++p;
    }
    g_args[count++] = p;
    while (*p && *p != end && !(end == L' ' && *p == L'\t')) ++p;
    if (*p) *p++ = 0;
  }
  return count;
}

unsigned Run() {
  unsigned argc = SplitCommandLine();
  if (argc < 3) {
    Print("usage: myhost <configuration path> <product> <image path>...\n");
    return 1;
  }
  const wchar_t* config = g_args[1];
  const wchar_t* product = g_args[2];
  const wchar_t* const* images = g_args + 3;
  uint32_t imageCount = argc - 3;

  // The product as the configuration parser reads it (directory mode, like the framework).
  IXmlConfigParse* parser = nullptr;
  if (!CreateXmlConfigParse(&parser)) return 10;
  if (!parser->LoadConfig(config, 1)) {
    parser->Release();
    return 11;
  }
  PRODUCT_INFO_T* info = parser->GetProductInfo(product);
  if (!info) {
    parser->Release();
    return 12;
  }
  PrintResult("configured files", info->FileCount);
  parser->Release();

  PrintingLog log;
  DefaultObserver observer;
  BootModeCreateParam param = {};
  param.Size = sizeof(param);
  param.Log = &log;
  IQVNFramework* framework = nullptr;
  if (!CreateQVNFramework(&framework, &param)) return 20;
  if (framework->QVNF_SubscribeObserver(&observer) != 0) return 21;
  if (framework->QVNF_SetProperty(QVNF_QVN_CONFIG, const_cast<wchar_t*>(config)) != 0) return 22;
  int result = framework->QVNF_Startup(product, images, imageCount);
  PrintResult("start-up", result);
  unsigned code = 23;
  if (result == 0) {
    result = framework->QVNF_StartOneWork(0, 0, 0);
    PrintResult("work finished", result);
    code = result == 0 ? 0 : 24;
  }
  framework->QVNF_Clearup();
  framework->QVNF_Release();
  Print("kit host: released\n");
  return code;
}

}  // namespace

#if defined(_MSC_VER)
// Without a C runtime the program brings the two functions a compiler may call on its own.
extern "C" void* __cdecl memset(void* to, int value, size_t size) {
  // volatile: an optimiser must not turn the loop back into a call of memset.
  volatile unsigned char* p = static_cast<unsigned char*>(to);
  for (size_t i = 0; i < size; ++i) p[i] = static_cast<unsigned char>(value);
  return to;
}
// An abstract slot of an interface's own table: never called.
extern "C" int __cdecl _purecall() {
  ExitProcess(3);
  return 0;
}
extern "C" void __stdcall myhost_entry() { ExitProcess(Run()); }
#else
int main() { return static_cast<int>(Run()); }
#endif
