// Loads a generated configuration directory in directory mode and prints the time per MB of the
// whole load beside two baselines measured in the same run on the same files: reading and widening
// the bytes alone, and that plus parsing each file into the document tree. The load runs at a
// quarter, half and all of the products: a time per MB that stays flat as the input grows shows
// that no step grows faster than the input.
//
// Usage: config_load_bench [products=2000] [files=20] [schemeFiles=30] [runs=7]
#include "FileSystem.h"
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
#include <unistd.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

struct Shape {
  int products, files, schemeFiles;
};

std::string ProductXml(int index) {
  const std::string n = std::to_string(index);
  std::string xml = "  <Product name=\"Product_" + n + "\" enable=\"1\">\n"
                    "    <SchemeName>Scheme_" + n + "</SchemeName>\n"
                    "    <FlashTypeID>2</FlashTypeID><Mode>1</Mode>\n"
                    "    <ProductComment>Generated product number " + n + "</ProductComment>\n"
                    "    <NvBaseAddrChangeFlag>1</NvBaseAddrChangeFlag><RebootByAT>1</RebootByAT>\n"
                    "    <BuildTime>2026-12-27 11:00:00</BuildTime>\n"
                    "    <NVBackup backup=\"1\">\n";
  for (int i = 0; i < 3; ++i)
    xml += "      <NVItem name=\"Calibration" + std::to_string(i) + "\" backup=\"1\"><ID>0x" +
           std::to_string(i + 1) + "FF</ID><BackupFlag use=\"1\"><NVFlag name=\"Replace\" check=\"1\"/>"
           "</BackupFlag></NVItem>\n";
  xml += "    </NVBackup>\n    <Partitions unit=\"2\">\n";
  for (int i = 0; i < 5; ++i)
    xml += "      <Partition id=\"part" + std::to_string(i) + "\" size=\"" + std::to_string(64 << i) +
           "\"/>\n";
  xml += "    </Partitions>\n"
         "    <Compare><Version>1.0." + n + "</Version><Board>B1</Board></Compare>\n"
         "  </Product>\n";
  return xml;
}

std::string SchemeXml(int index, int schemeFiles) {
  std::string xml = "  <Scheme name=\"Scheme_" + std::to_string(index) + "\">\n";
  for (int f = 0; f < schemeFiles; ++f) {
    const std::string id = "Image" + std::to_string(f);
    xml += "    <File backup=\"1\" selbyflash=\"0\" CheckCali=\"GSM,LTE\">\n"
           "      <ID>" + id + "</ID><IDAlias>" + id + "_alias</IDAlias><Type>CODE</Type>\n"
           "      <Flag>1</Flag><CheckFlag>1</CheckFlag><Description>Image file " + id +
           "</Description>\n"
           "      <Block id=\"" + id + "\"><Base>0x" + std::to_string(80000000 + f) +
           "</Base><Size>0x100000</Size></Block>\n"
           "    </File>\n";
  }
  return xml + "  </Scheme>\n";
}

// Writes the sibling files and the main file, each product with a scheme of its own; products are
// spread evenly and the main file takes the remainder. Returns the main file's path in the
// parser's form and fills the list of all files.
std::u16string Generate(const std::string& dir, const Shape& shape, std::vector<std::u16string>& all) {
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const int per = shape.products / (shape.files + 1);
  int next = 0;
  std::u16string mainPath;
  all.clear();
  for (int file = 0; file <= shape.files; ++file) {
    const bool isMain = file == shape.files;
    const int count = isMain ? shape.products - next : per;
    std::string xml = "<?xml version=\"1.0\"?>\n<Config>\n<ProductList>\n";
    std::string schemes = "<SchemeList>\n";
    for (int i = 0; i < count; ++i, ++next) {
      xml += ProductXml(next);
      schemes += SchemeXml(next, shape.schemeFiles);
    }
    xml += "</ProductList>\n" + schemes + "</SchemeList>\n"
           "<signature_emmc><part>EMMC</part></signature_emmc>\n</Config>\n";
    const std::string name = isMain ? "QVNConfig.xml" : "part" + std::to_string(file) + ".xml";
    const std::string path = dir + "/" + name;
    std::ofstream(path, std::ios::binary).write(xml.data(), static_cast<std::streamsize>(xml.size()));
    std::u16string own(path.begin(), path.end());
    std::replace(own.begin(), own.end(), u'/', u'\\');
    all.push_back(own);
    if (isMain) mainPath = own;
  }
  return mainPath;
}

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

std::string TempBase() {
#ifdef _WIN32
  wchar_t base[MAX_PATH];
  GetTempPathW(MAX_PATH, base);
  std::string narrow;
  for (const wchar_t* p = base; *p; ++p) narrow += static_cast<char>(*p);
  return narrow + "qvn_config_bench_" + std::to_string(GetCurrentProcessId());
#else
  return "/tmp/qvn_config_bench_" + std::to_string(getpid());
#endif
}

}  // namespace

int main(int argc, char** argv) {
  const int products = argc > 1 ? std::atoi(argv[1]) : 2000;
  const int files = argc > 2 ? std::atoi(argv[2]) : 20;
  const int schemeFiles = argc > 3 ? std::atoi(argv[3]) : 30;
  const int runs = argc > 4 ? std::max(1, std::atoi(argv[4])) : 7;
  const std::string dir = TempBase();
  std::printf("directory load: %d sibling files + main, %d scheme files per product, median of %d runs\n",
              files, schemeFiles, runs);
  std::printf("%9s %8s %14s %14s %14s %10s %10s\n", "products", "MB", "read+widen", "+parse",
              "whole load", "load/base", "load/parse");
  for (int quarter : {1, 2, 4}) {
    const Shape shape{products * quarter / 4, files, schemeFiles};
    std::vector<std::u16string> all;
    const std::u16string mainPath = Generate(dir, shape, all);
    double megabytes = 0;
    for (const std::u16string& path : all) {
      std::string bytes;
      qvn::config::os::ReadFileBytes(path, bytes);
      megabytes += static_cast<double>(bytes.size()) / (1024.0 * 1024.0);
    }
    size_t units = 0;
    const double base = MedianSeconds(runs, [&] {
      for (const std::u16string& path : all) {
        std::string bytes;
        qvn::config::os::ReadFileBytes(path, bytes);
        units += qvn::config::os::WidenAnsi(bytes).size();
      }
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
    if (!loaded || units == 0) std::printf("load failed\n");
    std::printf("%9d %8.2f %11.1f ms %11.1f ms %11.1f ms %10.2f %10.2f\n", shape.products, megabytes,
                1000 * base / megabytes, 1000 * parse / megabytes, 1000 * load / megabytes,
                load / base, load / parse);
  }
  std::printf("(times are per MB of configuration text)\n");
  std::filesystem::remove_all(dir);
  return 0;
}
