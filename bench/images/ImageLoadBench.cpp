// Loads images marked for memory through QVNF_Startup and compares it with a bare
// CreateFileW + ReadFile of the same files in the same run: the median time of several runs and
// their ratio, and the peak memory of each way (measured in a child process of its own) against
// the images' total size.
//
// Usage: bench_image_loading.exe [total MiB, default 1024] [images, default 4] [runs, default 5]
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "IQVNFramework.h"

namespace {

// A do-nothing observer for Framework to subscribe: its callbacks return 0 and touch none of their
// arguments, so they add next to nothing to the measured time.
struct Observer : IQVOprObserver {
  int Reserved0() override { return 0; }
  int Reserved1() override { return 0; }
  int Reserved2() override { return 0; }
  int Reserved3() override { return 0; }
  int Reserved4() override { return 0; }
  int Reserved5() override { return 0; }
  int OnFilePrepare(const QVN_WCHAR*, const QVN_WCHAR*, FILE_INFO*, QVFileInfo*, uint32_t*, int32_t*) override {
    return 0;
  }
};

// Paths and size of one benchmark set. The images stand in the order in which ConfigText writes
// its File entries. The total is the requested size; the files may sum to a few bytes less when it
// does not divide evenly.
struct Setup {
  std::wstring dir;
  std::wstring config;
  std::vector<std::wstring> images;
  uint64_t total = 0;
};

// Seconds on the performance counter, meaningful only as a difference of two calls. The counter's
// frequency is fixed while the system runs, so it is queried once, on the first call.
double Now() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Takes a copy, so sorting leaves the caller's order alone. An even count gives the mean of the
// two middle values: 1, 2, 4, 9 gives 3. The list must not be empty; wmain ensures this by
// refusing a run count below 1.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// GetTempPathW ends its result with a backslash, so the name is appended directly. The name holds
// no process id: the child processes of PeakOf must arrive at the same directory as the parent.
std::wstring ScratchDir() {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  return std::wstring(temp) + L"bench_images";
}

std::wstring ImagePath(const std::wstring& dir, int i) { return dir + L"\\image" + std::to_wstring(i) + L".bin"; }

bool WriteImage(const std::wstring& path, uint64_t size, unsigned seed) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  std::vector<uint32_t> chunk(1 << 20);  // 4 MiB of a pattern that differs from word to word
  // A xorshift generator stays at zero once its state is zero. The seeds passed here are small
  // image numbers from 1 up, so the start value is nonzero, and it differs between images.
  uint32_t x = 2463534242u ^ seed;
  for (uint32_t& w : chunk) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    w = x;
  }
  bool ok = true;
  for (uint64_t done = 0; ok && done < size;) {
    // The same chunk is written repeatedly and the last write is cut to what remains: 10 MiB goes
    // out as 4, 4 and 2 MiB. A short write counts as failure and ends the loop.
    const DWORD want = static_cast<DWORD>(std::min<uint64_t>(size - done, chunk.size() * 4));
    DWORD put = 0;
    ok = WriteFile(file, chunk.data(), want, &put, nullptr) && put == want;
    done += put;
  }
  CloseHandle(file);
  return ok;
}

// The configuration: one product whose files are all NV images, so each is read into memory.
std::string ConfigText(int count, uint64_t each) {
  // The product name must match the one Framework::Startup passes, and the product's SchemeName
  // must match the scheme that lists the files.
  std::string xml = "<QVNConfig>\n<ProductList><Product name=\"BENCH\"><SchemeName>S</SchemeName></Product></ProductList>\n"
                    "<SchemeList><Scheme name=\"S\">\n";
  std::string size;
  // Builds the hexadecimal size from the lowest digit up, putting each new digit in front. The
  // default of 1024 MiB over 4 images gives 268435456 bytes, written as 0x10000000. Zero yields no
  // digits, hence the fallback below.
  for (uint64_t v = each; v; v >>= 4) size.insert(size.begin(), "0123456789ABCDEF"[v & 15]);
  size = "0x" + (size.empty() ? std::string("0") : size);
  for (int i = 0; i < count; ++i)
    xml += "<File><ID>NV_IMAGE" + std::to_string(i) + "</ID><Type>bin</Type><Flag>1</Flag><Block id=\"nv\"><Base>0x0</Base><Size>" +
           size + "</Size></Block></File>\n";
  xml += "</Scheme></SchemeList>\n</QVNConfig>\n";
  return xml;
}

// Computes names without touching the disk, so a child process can rebuild the parent's setup from
// the count and total on its command line.
Setup Describe(int count, uint64_t total) {
  Setup s;
  s.dir = ScratchDir();
  s.config = s.dir + L"\\QVNConfig.xml";
  for (int i = 0; i < count; ++i) s.images.push_back(ImagePath(s.dir, i));
  s.total = total;
  return s;
}

bool Create(const Setup& s, int count) {
  CreateDirectoryW(s.dir.c_str(), nullptr);
  // Integer division drops the remainder: 1 MiB over 3 images gives 349525 bytes apiece, 1048575
  // in all. A failure further down leaves the files written so far, which the caller clears with
  // Remove.
  const uint64_t each = s.total / count;
  for (int i = 0; i < count; ++i)
    if (!WriteImage(s.images[i], each, i + 1)) return false;
  const std::string xml = ConfigText(count, each);
  HANDLE file = CreateFileW(s.config.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD put = 0;
  const bool ok = WriteFile(file, xml.data(), static_cast<DWORD>(xml.size()), &put, nullptr) && put == xml.size();
  CloseHandle(file);
  return ok;
}

// RemoveDirectoryW takes only an empty directory, so the files go first. Results are ignored,
// which lets this run after a Create that stopped halfway.
void Remove(const Setup& s) {
  for (const std::wstring& image : s.images) DeleteFileW(image.c_str());
  DeleteFileW(s.config.c_str());
  RemoveDirectoryW(s.dir.c_str());
}

// The bare way: open, size, one block, one read per image; everything held until the end.
bool LoadBare(const Setup& s) {
  std::vector<void*> blocks;
  bool ok = true;
  for (const std::wstring& path : s.images) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_READONLY,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      ok = false;
      break;
    }
    LARGE_INTEGER size;
    void* block = nullptr;
    DWORD read = 0;
    // The order matters: the size is used only after GetFileSizeEx succeeds, and the read needs
    // the block. The casts to DWORD hold because wmain keeps an image under 4 GiB.
    ok = GetFileSizeEx(file, &size) && (block = malloc(static_cast<size_t>(size.QuadPart))) != nullptr &&
         ReadFile(file, block, static_cast<DWORD>(size.QuadPart), &read, nullptr) &&
         read == static_cast<DWORD>(size.QuadPart);
    CloseHandle(file);
    // Stored before the check so that a block whose read failed is still freed; a null entry is
    // harmless to free. Freeing waits until after the loop, so the peak covers all images
    // together.
    blocks.push_back(block);
    if (!ok) break;
  }
  for (void* block : blocks) free(block);
  return ok;
}

// The framework's way: one start-up that pairs and loads the images, then a clear-up.
struct Framework {
  BootModeCreateParam param{};
  Observer observer;
  IQVNFramework* fw = nullptr;
  explicit Framework(const Setup& s) {
    param.Size = sizeof(param);
    CreateQVNFramework(&fw, &param);
    // On failure the pointer stays null and the object still exists; callers test fw before
    // calling Startup, which does not check it.
    if (!fw) return;
    fw->QVNF_SetProperty(QVNF_QVN_CONFIG, const_cast<wchar_t*>(s.config.c_str()));
    fw->QVNF_SubscribeObserver(&observer);
  }
  ~Framework() {
    // Runs before the members are destroyed, so the subscribed observer outlives the framework's
    // use of it.
    if (fw) fw->QVNF_Release();
  }
  // Start-up time in seconds, or a negative value on failure; `paths` may name missing files.
  double Startup(const std::vector<std::wstring>& paths) {
    std::vector<const wchar_t*> texts;
    for (const std::wstring& p : paths) texts.push_back(p.c_str());
    const double start = Now();
    const int result = fw->QVNF_Startup(L"BENCH", texts.data(), static_cast<uint32_t>(texts.size()));
    // The clock stops before the clear-up, which is therefore not part of the figure. The clear-up
    // follows a failed start too, so the next call on this object begins after one.
    const double took = Now() - start;
    fw->QVNF_Clearup();
    return result == 0 ? took : -1;
  }
};

double PeakOf(const wchar_t* mode, int count, uint64_t total, double& pagefile) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring command = L"\"" + std::wstring(self) + L"\" --peak " + mode + L" " + std::to_wstring(total) + L" " +
                         std::to_wstring(count);
  HANDLE read = nullptr, write = nullptr;
  SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
  CreatePipe(&read, &write, &inherit, 0);
  // The child should inherit the write end alone, so inheritance is taken back from the read end.
  SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = write;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) return -1;
  // The parent must drop its own write end, or the loop below would wait forever for the end of
  // the output. Reading before waiting for the process also keeps the child from blocking on a
  // full pipe.
  CloseHandle(write);
  std::string out;
  char buffer[256];
  DWORD got = 0;
  while (ReadFile(read, buffer, sizeof(buffer), &got, nullptr) && got) out.append(buffer, got);
  WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  CloseHandle(read);
  // These values remain if the child prints nothing readable, so the caller sees a negative figure
  // as a failure.
  double working = -1;
  pagefile = -1;
  sscanf(out.c_str(), "%lf %lf", &working, &pagefile);
  return working;
}

// Child process: loads once by `mode` and prints its peak working set and pagefile use in bytes.
int PeakChild(const std::wstring& mode, uint64_t total, int count) {
  const Setup s = Describe(count, total);
  bool ok;
  if (mode == L"bare") {
    ok = LoadBare(s);
  } else {
    Framework f(s);
    ok = f.fw && f.Startup(s.images) >= 0;
  }
  // Peaks are high-water marks of the whole process, so they still show the load although its
  // memory has been released by now. This is also why each way gets a process of its own.
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof(counters);
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
  printf("%.0f %.0f\n", ok ? static_cast<double>(counters.PeakWorkingSetSize) : -1.0,
         ok ? static_cast<double>(counters.PeakPagefileUsage) : -1.0);
  return ok ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc >= 5 && std::wstring(argv[1]) == L"--peak")
    return PeakChild(argv[2], _wcstoui64(argv[3], nullptr, 10), _wtoi(argv[4]));

  const uint64_t mib = argc > 1 ? _wcstoui64(argv[1], nullptr, 10) : 1024;
  const int count = argc > 2 ? _wtoi(argv[2]) : 4;
  const int runs = argc > 3 ? _wtoi(argv[3]) : 5;
  // The count is tested before it divides. 16384 MiB in 4 images is refused at 4096 MiB apiece,
  // while 5 images give 3276 and pass.
  if (mib == 0 || count <= 0 || runs <= 0 || mib / count >= 4096) {
    fprintf(stderr, "usage: bench_image_loading.exe [total MiB] [images] [runs] (each image under 4 GiB)\n");
    return 2;
  }
  const Setup s = Describe(count, mib << 20);
  printf("images: %d of %.1f MiB, %.1f MiB in all, marked for memory; %d runs after one warm-up\n", count,
         static_cast<double>(s.total / count) / (1 << 20), static_cast<double>(s.total) / (1 << 20), runs);
  if (!Create(s, count)) {
    fprintf(stderr, "cannot write the images in %ls\n", s.dir.c_str());
    Remove(s);
    return 1;
  }

  int status = 0;
  {
    Framework f(s);
    std::vector<std::wstring> missing;
    // Create makes no files of these names, so a start-up with them costs the configuration and
    // pairing without the image reads.
    for (int i = 0; i < count; ++i) missing.push_back(s.dir + L"\\missing" + std::to_wstring(i) + L".bin");
    std::vector<double> bare, loaded, pairing;
    // Run 0 is the warm-up, so 5 runs mean 6 rounds. A failure in the warm-up ends the benchmark
    // as well.
    for (int run = 0; run <= runs && status == 0; ++run) {
      // Both ways in each run so that both see the same machine; which goes first alternates from
      // run to run, so neither always finds the file cache as the other left it.
      const bool bareFirst = run % 2 == 0;
      double tLoad = -1, tPair = -1;
      if (!bareFirst && f.fw) tLoad = f.Startup(s.images);
      double t0 = Now();
      const bool bareOk = LoadBare(s);
      const double tBare = Now() - t0;
      if (bareFirst && f.fw) tLoad = f.Startup(s.images);
      if (f.fw) tPair = f.Startup(missing);
      if (!bareOk || tLoad < 0 || tPair < 0) {
        fprintf(stderr, "a load failed (bare %d, start-up %.3f, pairing only %.3f)\n", bareOk, tLoad, tPair);
        status = 1;
        break;
      }
      if (run == 0) continue;  // warm-up: the files come into the cache
      bare.push_back(tBare);
      loaded.push_back(tLoad);
      pairing.push_back(tPair);
    }
    if (status == 0) {
      const double mBare = Median(bare), mLoad = Median(loaded), mPair = Median(pairing);
      printf("bare CreateFileW+ReadFile:       median %8.1f ms\n", mBare * 1e3);
      printf("QVNF_Startup with loading:       median %8.1f ms   ratio to bare %.3f\n", mLoad * 1e3, mLoad / mBare);
      printf("QVNF_Startup pairing only:       median %8.1f ms   (configuration and pairing, images missing)\n",
             mPair * 1e3);
      // Subtracting the pairing median leaves the loading share: 620 ms with loading and 20 ms for
      // pairing give 600 ms, a ratio of 1.2 to a bare 500 ms.
      printf("loading alone (difference):      median %8.1f ms   ratio to bare %.3f\n", (mLoad - mPair) * 1e3,
             (mLoad - mPair) / mBare);
    }
  }

  if (status == 0) {
    const double total = static_cast<double>(s.total);
    double pageBare = 0, pageLoad = 0;
    // The children read the files from disk again, so this must come before Remove. The parent's
    // framework is already released here, at the end of its block.
    const double workBare = PeakOf(L"bare", count, s.total, pageBare);
    const double workLoad = PeakOf(L"framework", count, s.total, pageLoad);
    if (workBare < 0 || workLoad < 0) {
      fprintf(stderr, "a peak-memory child failed\n");
      status = 1;
    } else {
      printf("peak working set:  bare %.1f MiB (%.3f x total), framework %.1f MiB (%.3f x total)\n", workBare / (1 << 20),
             workBare / total, workLoad / (1 << 20), workLoad / total);
      printf("peak pagefile use: bare %.1f MiB (%.3f x total), framework %.1f MiB (%.3f x total)\n", pageBare / (1 << 20),
             pageBare / total, pageLoad / (1 << 20), pageLoad / total);
    }
  }
  Remove(s);
  return status;
}
