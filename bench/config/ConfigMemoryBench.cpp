// The memory of a configuration load: the process's own counters (working set, its peak, private
// bytes, and the committed private memory of its address space) once loaded and after Release, over several loads in one process, each through a parser
// made by CreateXmlConfigParse as a host makes it. Also the time of each load. The configuration
// is generated as the configuration load benchmark generates it, by a run of its own, so that
// the measuring process holds nothing but the loads; its figures are kept in fixed arrays and
// printed only after the last load. bench/memory.sh runs it for other revisions side by side.
//
// Usage: config_memory_bench generate [products=2000] [files=20] [schemeFiles=21]
//        config_memory_bench single|directory [loads=5]
// Figures are MB over the counters before the first load: one column per load.
//        config_memory_bench remove
// The files go to a directory of the system's temporary directory: "single" holds all products
// in one file, "directory" the same products in files + 1 files. At 2,000 products with 21 scheme
// files each, the one file is 14.5 MB.
#include "ConfigBenchData.h"
#include "IXmlConfigParse.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#ifdef _WIN32
#define PSAPI_VERSION 2  // GetProcessMemoryInfo from kernel32
#include <windows.h>
#include <psapi.h>
#endif

namespace {

// Counters in bytes.
struct Sample {
  double workingSet = 0, peakWorkingSet = 0, privateBytes = 0, peakPrivateBytes = 0, committed = 0;
};

#ifdef _WIN32
// The committed private memory of the address space, region by region (Wine leaves the private
// bytes of GetProcessMemoryInfo at 0).
double CommittedPrivate() {
  double bytes = 0;
  MEMORY_BASIC_INFORMATION region;
  const char* at = nullptr;
  while (VirtualQuery(at, &region, sizeof region) == sizeof region) {
    if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) bytes += static_cast<double>(region.RegionSize);
    const char* next = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
    if (next <= at) break;
    at = next;
  }
  return bytes;
}
#endif

Sample Measure() {
  Sample sample;
#ifdef _WIN32
  PROCESS_MEMORY_COUNTERS_EX counters;
  std::memset(&counters, 0, sizeof counters);
  counters.cb = sizeof counters;
  if (GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                           sizeof counters)) {
    sample.workingSet = static_cast<double>(counters.WorkingSetSize);
    sample.peakWorkingSet = static_cast<double>(counters.PeakWorkingSetSize);
    sample.privateBytes = static_cast<double>(counters.PrivateUsage);
    sample.peakPrivateBytes = static_cast<double>(counters.PeakPagefileUsage);
  }
  sample.committed = CommittedPrivate();
#else
  // The kernel's figures: resident set, its high-water mark, and the anonymous (private) part.
  if (FILE* status = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
      double kb = 0;
      if (std::sscanf(line, "VmRSS: %lf", &kb) == 1) sample.workingSet = kb * 1024;
      else if (std::sscanf(line, "VmHWM: %lf", &kb) == 1) sample.peakWorkingSet = kb * 1024;
      else if (std::sscanf(line, "RssAnon: %lf", &kb) == 1) sample.privateBytes = sample.committed = kb * 1024;
    }
    std::fclose(status);
  }
#endif
  return sample;
}

std::string DataDirectory() { return TempDirectory() + "qvn_config_memory_bench"; }

int WriteConfiguration(int products, int files, int schemeFiles) {
  const std::string dir = DataDirectory();
  std::vector<std::u16string> all;
  std::vector<std::string> narrow;
  double megabytes = 0;
  Generate(dir + "/single", Shape{products, 0, schemeFiles}, all, narrow);
  megabytes = static_cast<double>(std::filesystem::file_size(narrow.back())) / (1024.0 * 1024.0);
  Generate(dir + "/directory", Shape{products, files, schemeFiles}, all, narrow);
  std::printf("generated %d products: %.2f MB in one file; %zu files in directory mode\n", products,
              megabytes, narrow.size());
  return 0;
}

constexpr int kMaxLoads = 100;
constexpr double kMB = 1024.0 * 1024.0;

Sample g_loaded[kMaxLoads];
Sample g_released[kMaxLoads];
double g_milliseconds[kMaxLoads];
int32_t g_results[kMaxLoads];
int32_t g_products[kMaxLoads];

int Load(bool directory, int loads) {
  const std::string main = DataDirectory() + (directory ? "/directory" : "/single") + "/QVNConfig.xml";
  if (!std::filesystem::exists(main)) {
    std::printf("no generated configuration: run generate first\n");
    return 1;
  }
  // The parser's form of the path, made before the first figure.
  std::basic_string<QVN_WCHAR> path;
  for (char c : main) path += static_cast<QVN_WCHAR>(c == '/' ? '\\' : c);
  const double megabytes = static_cast<double>(std::filesystem::file_size(main)) / kMB;

  const Sample before = Measure();
  for (int i = 0; i < loads; ++i) {
    IXmlConfigParse* parser = nullptr;
    if (!CreateXmlConfigParse(&parser) || !parser) return 1;
    const auto start = std::chrono::steady_clock::now();
    g_results[i] = parser->LoadConfig(path.c_str(), directory ? 1 : 0);
    const auto end = std::chrono::steady_clock::now();
    g_loaded[i] = Measure();
    g_milliseconds[i] = std::chrono::duration<double, std::milli>(end - start).count();
    g_products[i] = parser->GetProductCount();
    parser->Release();
    g_released[i] = Measure();
  }
  const Sample last = Measure();

  // Figures in MB over the counters before the first load.
  std::printf("%s mode: %d loads, main file %.2f MB, products of the last file read %d\n",
              directory ? "directory" : "single-file", loads, megabytes, g_products[0]);
  const auto row = [&](const char* name, const Sample* samples, double Sample::*field) {
    std::printf("%-22s", name);
    for (int i = 0; i < loads; ++i) std::printf(" %8.2f", (samples[i].*field - before.*field) / kMB);
    std::printf("\n");
  };
  row("ws-loaded", g_loaded, &Sample::workingSet);
  row("ws-released", g_released, &Sample::workingSet);
  row("private-loaded", g_loaded, &Sample::privateBytes);
  row("private-released", g_released, &Sample::privateBytes);
  row("committed-loaded", g_loaded, &Sample::committed);
  row("committed-released", g_released, &Sample::committed);
  std::printf("%-22s %8.2f\n", "ws-peak", (last.peakWorkingSet - before.workingSet) / kMB);
  std::printf("%-22s %8.2f\n", "private-peak", (last.peakPrivateBytes - before.privateBytes) / kMB);
  std::printf("%-22s", "load-ms");
  for (int i = 0; i < loads; ++i) std::printf(" %8.1f", g_milliseconds[i]);
  std::printf("\n");
  for (int i = 0; i < loads; ++i) {
    if (g_results[i] != 1) {
      std::printf("load %d failed\n", i + 1);
      return 1;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  const auto number = [&](int index, int fallback) { return argc > index ? std::atoi(argv[index]) : fallback; };
  if (mode == "generate") return WriteConfiguration(number(2, 2000), number(3, 20), number(4, 21));
  if (mode == "single" || mode == "directory") {
    const int loads = number(2, 5);
    if (loads < 1 || loads > kMaxLoads) return 2;
    return Load(mode == "directory", loads);
  }
  if (mode == "remove") {
    std::filesystem::remove_all(DataDirectory());
    return 0;
  }
  std::printf("usage: config_memory_bench generate [products] [files] [schemeFiles] | single|directory [loads] | remove\n");
  return 2;
}
