// Feeds arbitrary bytes as a configuration file to every reader: a single-file load twice (the
// second replaces every product), the queries over what it registered, and both list readers.
#include "Text.h"
#include "XmlConfigParse.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// One input file per process, removed when the process ends.
struct InputFile {
  std::string path = "/tmp/qvn_config_fuzz_" + std::to_string(getpid()) + ".xml";
  ~InputFile() { unlink(path.c_str()); }
};

const std::string& InputPath() {
  static const InputFile file;
  return file.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = InputPath();
  if (FILE* file = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, file);
    std::fclose(file);
  } else {
    return 0;
  }
  const std::u16string own(path.begin(), path.end());
  const qvn::config::HostString host = qvn::config::ToHost(own);

  CXmlConfigParse parser;
  for (int round = 0; round < 2; ++round) parser.LoadConfig(host.c_str(), 0);
  std::vector<QVN_WCHAR> names(512);
  uint32_t length = 0;
  parser.GetProductNameList(names.data(), static_cast<uint32_t>(names.size()), &length);
  for (const std::u16string& name : parser.ProductNames) {
    const qvn::config::HostString key = qvn::config::ToHost(name);
    if (PRODUCT_INFO_T* product = parser.GetProductInfo(key.c_str())) {
      volatile int32_t sink = product->FileCount;
      for (int32_t i = 0; i < product->FileCount; ++i) sink = product->FileList[i].BlockCount;
      (void)sink;
    }
    parser.GetProductConfigFile(key.c_str());
  }
  int32_t count = 0;
  parser.GetCompareList(&count);
  parser.GetEmmcSignature(&count);
  parser.GetBuildTime(&count);

  PROJECT_INFO projects[4];
  PRELOAD_INFO preloads[4];
  parser.LoadProjectList(host.c_str(), projects, 4, &count);
  parser.LoadPreloadList(host.c_str(), preloads, 4, &count);
  return 0;
}
