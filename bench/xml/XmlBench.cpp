// Parses one generated configuration-like document (about 10 MB) with ParseElement and with two
// peer parsers in the same run, and prints our throughput as a ratio to each (medians of several
// runs, interleaved). Not a test: the figures depend on the machine and its load.
//
// Usage: xml_bench [megabytes] [blocks] [only]   ("only" parses with ParseElement alone, for profiling)
#include <malloc.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>
#include <tinyxml2.h>

#include "XmlParser.h"

namespace {

// A configuration-like document: products with schemes of files, partitions and NV rules, nested
// five to six deep, with attributes, entity references, comments and CRLF/tab indentation.
std::string MakeDocument(size_t targetBytes) {
  std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<!-- generated product configuration -->\r\n";
  out += "<BMAConfig>\r\n";
  unsigned seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  char line[512];
  for (int product = 0; out.size() < targetBytes; ++product) {
    snprintf(line, sizeof line,
             "\t<ProductList>\r\n\t\t<Product name=\"PAC_%04d\" alias=\"Board &amp; Module %d\" enable=\"1\">\r\n",
             product, product);
    out += line;
    out += "\t\t\t<!-- schemes of this product: files are downloaded in this order -->\r\n";
    snprintf(line, sizeof line, "\t\t\t<Scheme name=\"Scheme_%d\" type=\"nand\">\r\n", product);
    out += line;
    int files = 8 + static_cast<int>(next() % 8);
    for (int f = 0; f < files; ++f) {
      snprintf(line, sizeof line,
               "\t\t\t\t<File>\r\n\t\t\t\t\t<ID>FILE_%02d</ID>\r\n\t\t\t\t\t<IDAlias>Image %d &lt;main&gt;</IDAlias>\r\n"
               "\t\t\t\t\t<Type>CODE</Type>\r\n\t\t\t\t\t<Block id=\"blk%d\" base=\"0x%08X\" size=\"0x%X\"/>\r\n"
               "\t\t\t\t\t<Flag>%u</Flag>\r\n\t\t\t\t\t<CheckFlag>1</CheckFlag>\r\n"
               "\t\t\t\t\t<Description>&quot;partition %d&quot; of product %d</Description>\r\n\t\t\t\t</File>\r\n",
               f, f, f, next() * 4096u, next() * 512u, next() % 3, f, product);
      out += line;
    }
    out += "\t\t\t</Scheme>\r\n\t\t\t<Partitions>\r\n";
    for (int p = 0; p < 6; ++p) {
      snprintf(line, sizeof line, "\t\t\t\t<Partition id=\"part%d\" size=\"%u\" gap=\"0\"/>\r\n", p, next());
      out += line;
    }
    out += "\t\t\t</Partitions>\r\n\t\t\t<NVBackup backup=\"1\">\r\n";
    for (int n = 0; n < 3; ++n) {
      snprintf(line, sizeof line,
               "\t\t\t\t<NVItem name=\"Calibration %d\" backup=\"1\">\r\n\t\t\t\t\t<ID>0x%X</ID>\r\n"
               "\t\t\t\t\t<BackupFlag use=\"1\">\r\n\t\t\t\t\t\t<NVFlag name=\"Continue\" check=\"0\"/>\r\n"
               "\t\t\t\t\t</BackupFlag>\r\n\t\t\t\t</NVItem>\r\n",
               n, next());
      out += line;
    }
    out += "\t\t\t</NVBackup>\r\n\t\t</Product>\r\n\t</ProductList>\r\n";
  }
  out += "</BMAConfig>\r\n";
  return out;
}

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

size_t CountElements(const _tagXMLNode& node) {
  size_t n = node.Type == XML_NODE_ELEMENT ? 1 : 0;
  for (const _tagXMLNode* child : node.Children) n += CountElements(*child);
  return n;
}

size_t CountElements(const pugi::xml_node& node) {
  size_t n = node.type() == pugi::node_element ? 1 : 0;
  for (pugi::xml_node child : node.children()) n += CountElements(child);
  return n;
}

}  // namespace

// Each parser runs in blocks: one warm-up parse, then timed parses, each freeing its result before
// the next, so that it works on memory its own previous parse left behind (the allocator's state
// after another parser's tree would otherwise decide much of the figure). Blocks of the three
// parsers alternate, so that the machine's changing load falls on all of them.
constexpr int kTimedPerBlock = 3;

struct Times {
  std::vector<double> parse;  // the parse alone
  std::vector<double> cycle;  // the parse and the freeing of its result
};

template <typename Parse>
bool TimeBlock(Times& times, Parse parse) {
  for (int i = 0; i <= kTimedPerBlock; ++i) {
    double parseSeconds = 0;
    auto start = std::chrono::steady_clock::now();
    if (!parse(parseSeconds)) return false;
    double cycleSeconds = Seconds(start);
    if (i) {
      times.parse.push_back(parseSeconds);
      times.cycle.push_back(cycleSeconds);
    }
  }
  return true;
}

int main(int argc, char** argv) {
  const size_t megabytes = argc > 1 ? static_cast<size_t>(atoi(argv[1])) : 10;
  const int blocks = argc > 2 ? atoi(argv[2]) : 5;
  const bool only = argc > 3 && std::string(argv[3]) == "only";
  // Freed memory stays with the process and large blocks come from the heap, so that the timed
  // parses measure parsing rather than the kernel's first touch of fresh pages.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);  // the largest value glibc accepts
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  const std::string document = MakeDocument(megabytes * 1000 * 1000);
  // The configuration reader widens each file to UTF-16 before it parses it; so does this run.
  const std::u16string wide(document.begin(), document.end());
  printf("document: %zu bytes, %zu UTF-16 units, %d blocks of %d timed parses each\n", document.size(),
         wide.size(), blocks, kTimedPerBlock);

  Times ours, pugi, tiny;
  size_t oursElements = 0, pugiElements = 0;
  auto parseOurs = [&](double& seconds) {
    _tagXMLParseContext context = MakeDefaultXMLParseContext();
    std::unique_ptr<_tagXMLNode> root(new _tagXMLNode);
    auto start = std::chrono::steady_clock::now();
    const char16_t* end = root->ParseElement(wide.c_str(), &context);
    seconds = Seconds(start);
    if (!end) fprintf(stderr, "ParseElement failed\n");
    if (!oursElements) oursElements = CountElements(*root);
    return end != nullptr;
  };
  auto parsePugi = [&](double& seconds) {
    pugi::xml_document doc;
    auto start = std::chrono::steady_clock::now();
    pugi::xml_parse_result result = doc.load_buffer(document.data(), document.size());
    seconds = Seconds(start);
    if (!result) fprintf(stderr, "pugixml failed: %s\n", result.description());
    if (!pugiElements) pugiElements = CountElements(doc);
    return bool(result);
  };
  auto parseTiny = [&](double& seconds) {
    tinyxml2::XMLDocument doc;
    auto start = std::chrono::steady_clock::now();
    tinyxml2::XMLError result = doc.Parse(document.data(), document.size());
    seconds = Seconds(start);
    if (result != tinyxml2::XML_SUCCESS) fprintf(stderr, "tinyxml2 failed: %d\n", static_cast<int>(result));
    return result == tinyxml2::XML_SUCCESS;
  };
  for (int block = 0; block < blocks; ++block) {
    if (!TimeBlock(ours, parseOurs)) return 1;
    if (only) continue;
    if (!TimeBlock(pugi, parsePugi) || !TimeBlock(tiny, parseTiny)) return 1;
  }
  if (only) {
    printf("ParseElement: median %.1f ms\n", Median(ours.parse) * 1e3);
    return 0;
  }
  if (oursElements != pugiElements) {
    fprintf(stderr, "element counts differ: %zu (ParseElement) vs %zu (pugixml)\n", oursElements, pugiElements);
    return 1;
  }
  const double mb = document.size() / 1e6;
  printf("elements: %zu\n", oursElements);
  const char* kinds[] = {"parse", "parse and free"};
  for (int kind = 0; kind < 2; ++kind) {
    auto pick = [kind](const Times& t) { return Median(kind ? t.cycle : t.parse); };
    const double o = pick(ours), p = pick(pugi), t = pick(tiny);
    printf("%s:\n", kinds[kind]);
    printf("  ParseElement: %8.1f MB/s (median %.1f ms)\n", mb / o, o * 1e3);
    printf("  pugixml:      %8.1f MB/s (median %.1f ms)\n", mb / p, p * 1e3);
    printf("  tinyxml2:     %8.1f MB/s (median %.1f ms)\n", mb / t, t * 1e3);
    printf("  throughput ratio ParseElement/pugixml:  %.2f\n", p / o);
    printf("  throughput ratio ParseElement/tinyxml2: %.2f\n", t / o);
  }
  return 0;
}
