// The generated configuration of the configuration benchmarks: products spread over sibling files
// and a main file, each product with a scheme of its own. Shared by ConfigLoadBench.cpp and
// ConfigMemoryBench.cpp, which bench/compare.sh and bench/memory.sh also build against the parser
// sources of another revision.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// The system's temporary directory, ending with its separator.
std::string TempDirectory() {
#ifdef _WIN32
  wchar_t base[MAX_PATH];
  GetTempPathW(MAX_PATH, base);
  std::string narrow;
  for (const wchar_t* p = base; *p; ++p) narrow += static_cast<char>(*p);
  return narrow;
#else
  return "/tmp/";
#endif
}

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
std::u16string Generate(const std::string& dir, const Shape& shape, std::vector<std::u16string>& all,
                        std::vector<std::string>& narrow) {
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const int per = shape.products / (shape.files + 1);
  int next = 0;
  std::u16string mainPath;
  all.clear();
  narrow.clear();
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
    narrow.push_back(path);
    if (isMain) mainPath = own;
  }
  return mainPath;
}

}  // namespace
