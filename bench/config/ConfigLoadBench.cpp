// Loads a generated configuration directory in directory mode and prints the time per MB of the
// whole load beside two figures measured in the same run on the same files: a fixed reference that
// reads and widens the bytes with the bare system calls (not the reader's own code), and the
// reader's own read, widen and parse of each file into the document tree. The load runs at each
// of the product counts given: a time per MB that stays flat as the input doubles shows that no
// step grows faster than the input. bench/compare.sh runs it for two revisions side by side.
//
// Usage: config_load_bench [products=2000,4000] [files=20] [schemeFiles=30] [runs=5]
#include "ConfigBenchData.h"
#include "Text.h"
#include "XmlConfigParse.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

template <class Step>
double MedianSeconds(int runs, Step step) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    step();
    times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// The reference: each file read whole with the bare system calls and widened from the ANSI code
// page in one call (natively: read(2) and a Latin-1 widen). Returns the units produced.
size_t ReadAndWidenReference(const std::string& path) {
#ifdef _WIN32
  std::wstring wide(path.begin(), path.end());
  HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  LARGE_INTEGER size;
  std::string bytes;
  DWORD done = 0;
  if (GetFileSizeEx(file, &size)) {
    bytes.resize(static_cast<size_t>(size.QuadPart));
    if (!ReadFile(file, &bytes[0], static_cast<DWORD>(bytes.size()), &done, nullptr)) done = 0;
  }
  CloseHandle(file);
  if (done == 0) return 0;
  std::wstring text(done, L'\0');
  return static_cast<size_t>(MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(done), &text[0],
                                                 static_cast<int>(done)));
#else
  int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return 0;
  std::string bytes(static_cast<size_t>(std::filesystem::file_size(path)), '\0');
  const ssize_t got = read(fd, &bytes[0], bytes.size());
  close(fd);
  if (got <= 0) return 0;
  std::u16string text(static_cast<size_t>(got), u'\0');
  for (ssize_t i = 0; i < got; ++i) text[i] = static_cast<unsigned char>(bytes[i]);
  return text.size();
#endif
}

std::string TempBase() {
#ifdef _WIN32
  return TempDirectory() + "qvn_config_bench_" + std::to_string(GetCurrentProcessId());
#else
  return TempDirectory() + "qvn_config_bench_" + std::to_string(getpid());
#endif
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> counts;
  for (const char* p = argc > 1 ? argv[1] : "2000,4000"; *p;) {
    counts.push_back(std::atoi(p));
    while (*p && *p != ',') ++p;
    if (*p == ',') ++p;
  }
  const int files = argc > 2 ? std::atoi(argv[2]) : 20;
  const int schemeFiles = argc > 3 ? std::atoi(argv[3]) : 30;
  const int runs = argc > 4 ? std::max(1, std::atoi(argv[4])) : 5;
  const std::string dir = TempBase();
  std::printf("directory load: %d sibling files + main, %d scheme files per product, median of %d runs\n",
              files, schemeFiles, runs);
  std::printf("%9s %8s %14s %14s %14s %10s %10s\n", "products", "MB", "reference", "read+parse",
              "whole load", "load/ref", "load/parse");
  int status = 0;
  for (int products : counts) {
    const Shape shape{products, files, schemeFiles};
    std::vector<std::u16string> all;
    std::vector<std::string> narrow;
    const std::u16string mainPath = Generate(dir, shape, all, narrow);
    double megabytes = 0;
    for (const std::string& path : narrow)
      megabytes += static_cast<double>(std::filesystem::file_size(path)) / (1024.0 * 1024.0);
    size_t units = 0;
    const double base = MedianSeconds(runs, [&] {
      for (const std::string& path : narrow) units += ReadAndWidenReference(path);
    });
    const double parse = MedianSeconds(runs, [&] {
      CXmlConfigParse parser;
      for (const std::u16string& path : all) parser.OpenXmlFile(path);
    });
    int32_t loaded = 0;
    const double load = MedianSeconds(runs, [&] {
      CXmlConfigParse parser;
      loaded = parser.LoadConfig(qvn::config::ToHost(mainPath).c_str(), 1);
    });
    if (!loaded || units == 0) {
      std::printf("load failed\n");
      status = 1;
    }
    std::printf("%9d %8.2f %11.1f ms %11.1f ms %11.1f ms %10.2f %10.2f\n", shape.products, megabytes,
                1000 * base / megabytes, 1000 * parse / megabytes, 1000 * load / megabytes,
                load / base, load / parse);
  }
  std::printf("(times are per MB of configuration text)\n");
  std::filesystem::remove_all(dir);
  return status;
}
