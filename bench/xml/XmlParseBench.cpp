// ParseElement alone on the generated configuration-like document (BenchDocument.h), with the
// byte-scan floor of the same text: the medians of several runs. Built natively and for Windows,
// where it runs under Wine on the heap the DLL uses; bench/compare.sh builds it against the parser
// sources of two revisions and runs both side by side. Not a test.
//
// Usage: xml_parse_bench [megabytes=10] [runs=9]
#include <stdio.h>
#include <stdlib.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <memory>
#include <string>
#include <vector>

#include "BenchDocument.h"
#include "XmlParser.h"

using namespace xmlbench;

int main(int argc, char** argv) {
  const size_t megabytes = argc > 1 ? static_cast<size_t>(atoi(argv[1])) : 10;
  const int runs = argc > 2 ? atoi(argv[2]) : 9;
#ifdef __GLIBC__
  // As in xml_bench: freed memory stays with the process, so that the runs measure parsing rather
  // than the kernel's first touch of fresh pages.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
  const std::string document = MakeDocument(megabytes * 1000 * 1000);
  const std::u16string wide = WidenBytes(document);
  _tagXMLParseContext context = MakeDefaultXMLParseContext();

  std::vector<double> parse, cycle, floor;
  volatile size_t opens = 0;
  // One warm-up run, then the timed ones; each run frees its tree before the next one parses.
  for (int run = 0; run <= runs; ++run) {
    auto start = std::chrono::steady_clock::now();
    opens = opens + ScanFloor(wide);
    const double scanSeconds = Seconds(start);

    start = std::chrono::steady_clock::now();
    std::unique_ptr<_tagXMLNode> root(new _tagXMLNode);
    const char16_t* end = root->ParseElement(wide.c_str(), &context);
    const double parseSeconds = Seconds(start);
    root.reset();
    const double cycleSeconds = Seconds(start);
    if (!end) {
      fprintf(stderr, "ParseElement failed\n");
      return 1;
    }
    if (run == 0) continue;
    floor.push_back(scanSeconds);
    parse.push_back(parseSeconds);
    cycle.push_back(cycleSeconds);
  }
  const double f = Median(floor), p = Median(parse), c = Median(cycle);
  printf("document: %lu bytes, median of %d runs\n", static_cast<unsigned long>(document.size()), runs);
  printf("byte-scan floor: %.2f ms\n", f * 1e3);
  printf("parse alone:     %.2f ms (%.1fx the floor)\n", p * 1e3, p / f);
  printf("parse and free:  %.2f ms (%.1fx the floor)\n", c * 1e3, c / f);
  return 0;
}
