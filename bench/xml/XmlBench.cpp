// Parses two inputs with ParseElement and with two peer parsers in the same run and prints our
// throughput as a ratio to each (medians of several runs, interleaved): a generated
// configuration-like document of about 10 MB, and a corpus of real XML files found on this machine
// at run time. The headline is the parse together with freeing its result; the parse alone is
// printed beside it, and so is the byte-scan floor of the same text (BenchDocument.h). Not a test:
// the figures depend on the machine and its load.
//
// Usage: xml_bench [megabytes=10] [blocks=5] [only|memory|-] [corpus directories...]
//   "only" parses the generated document with ParseElement alone (for profiling); "memory" prints
//   only the memory each parser's tree of the generated document holds; "-" in its place keeps
//   everything. The corpus is every *.xml file below the directories (default /usr and
//   /etc) of at most 4 MB, up to 3,000 files, that all three parsers accept and in which
//   ParseElement and pugixml count the same elements (so that both parse all of it).
#include <malloc.h>
#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <pugixml.hpp>
#include <tinyxml2.h>

#include "BenchDocument.h"
#include "XmlParser.h"
#include "XmlPool.h"

using namespace xmlbench;

namespace {

// The texts of one input: each file's bytes (what the peers parse) and its UTF-16 units (what
// ParseElement parses, as the configuration reader widens each file first).
struct Input {
  const char* name;
  std::vector<std::string> bytes;
  std::vector<std::u16string> wide;
  size_t totalBytes = 0;

  explicit Input(const char* title) : name(title) {}

  void Add(std::string text) {
    totalBytes += text.size();
    wide.push_back(WidenBytes(text));
    bytes.push_back(std::move(text));
  }
};

bool ParseTiny(const std::string& text) {
  tinyxml2::XMLDocument doc;
  return doc.Parse(text.data(), text.size()) == tinyxml2::XML_SUCCESS;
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

// True when ParseElement and pugixml both accept the text and find the same number of elements in
// it, so that both do the same work on it; `print` shows the counts.
bool SameElementCount(const std::string& bytes, const std::u16string& wide, bool print) {
  _tagXMLParseContext context = MakeDefaultXMLParseContext();
  _tagXMLNode root;
  pugi::xml_document doc;
  if (!root.ParseElement(wide.c_str(), &context) || !doc.load_buffer(bytes.data(), bytes.size())) return false;
  const size_t ours = CountElements(root), theirs = CountElements(doc);
  if (print) printf("elements: %zu (ParseElement), %zu (pugixml)\n", ours, theirs);
  return ours == theirs;
}

// Real XML files below `roots`, kept when every parser accepts them.
Input FindCorpus(const std::vector<std::string>& roots) {
  Input corpus("corpus of real XML files");
  namespace fs = std::filesystem;
  for (const std::string& root : roots) {
    std::error_code error;
    for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error), end;
         it != end && corpus.bytes.size() < 3000; it.increment(error)) {
      if (error) break;
      const fs::path& path = it->path();
      if (path.extension() != ".xml" || !it->is_regular_file(error)) continue;
      const auto size = it->file_size(error);
      if (error || size == 0 || size > (4u << 20)) continue;
      std::ifstream in(path, std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      std::string bytes = text.str();
      if (bytes.size() != size || bytes.find('\0') != std::string::npos) continue;
      if (!ParseTiny(bytes) || !SameElementCount(bytes, WidenBytes(bytes), false)) continue;
      corpus.Add(std::move(bytes));
    }
  }
  return corpus;
}

// Each parser runs in blocks: one warm-up pass over the input, then timed passes, each freeing
// every result before the next parse, so that it works on memory its own previous parse left
// behind (the allocator's state after another parser's trees would otherwise decide much of the
// figure). Blocks of the parsers alternate, so that the machine's changing load falls on all.
constexpr int kTimedPerBlock = 3;

struct Times {
  std::vector<double> parse;  // the parse alone
  std::vector<double> cycle;  // the parse and the freeing of its result
};

// One pass: `parse(i, parseSeconds)` parses text i, adds the time of the parse alone and frees.
template <typename Parse>
bool TimeBlock(Times& times, size_t count, Parse parse) {
  for (int pass = 0; pass <= kTimedPerBlock; ++pass) {
    double parseSeconds = 0;
    auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < count; ++i) {
      if (!parse(i, parseSeconds)) return false;
    }
    double cycleSeconds = Seconds(start);
    if (pass) {
      times.parse.push_back(parseSeconds);
      times.cycle.push_back(cycleSeconds);
    }
  }
  return true;
}

// Times the parse alone inside `parse`, the freeing after it outside.
template <typename Doc, typename Load>
bool TimedParse(double& seconds, Load load) {
  std::unique_ptr<Doc> doc(new Doc);
  auto start = std::chrono::steady_clock::now();
  bool ok = load(*doc);
  seconds += Seconds(start);
  return ok;
}

int Run(const Input& input, int blocks, bool only) {
  const size_t count = input.bytes.size();
  size_t units = 0;
  for (const std::u16string& text : input.wide) units += text.size();
  printf("\n%s: %zu files, %zu bytes, %zu UTF-16 units; %d blocks of %d timed passes each\n", input.name, count,
         input.totalBytes, units, blocks, kTimedPerBlock);
  if (count == 0) return 0;

  Times ours, pugi, tiny, floor;
  _tagXMLParseContext context = MakeDefaultXMLParseContext();
  auto parseOurs = [&](size_t i, double& seconds) {
    return TimedParse<_tagXMLNode>(seconds, [&](_tagXMLNode& root) {
      return root.ParseElement(input.wide[i].c_str(), &context) != nullptr;
    });
  };
  auto parsePugi = [&](size_t i, double& seconds) {
    return TimedParse<pugi::xml_document>(seconds, [&](pugi::xml_document& doc) {
      return bool(doc.load_buffer(input.bytes[i].data(), input.bytes[i].size()));
    });
  };
  auto parseTiny = [&](size_t i, double& seconds) {
    return TimedParse<tinyxml2::XMLDocument>(seconds, [&](tinyxml2::XMLDocument& doc) {
      return doc.Parse(input.bytes[i].data(), input.bytes[i].size()) == tinyxml2::XML_SUCCESS;
    });
  };
  volatile size_t opens = 0;
  auto scan = [&](size_t i, double& seconds) {
    auto start = std::chrono::steady_clock::now();
    opens = opens + ScanFloor(input.wide[i]);
    seconds += Seconds(start);
    return true;
  };
  for (int block = 0; block < blocks; ++block) {
    if (!TimeBlock(ours, count, parseOurs)) {
      fprintf(stderr, "ParseElement failed\n");
      return 1;
    }
    if (only) continue;
    if (!TimeBlock(pugi, count, parsePugi) || !TimeBlock(tiny, count, parseTiny)) {
      fprintf(stderr, "a peer parser failed\n");
      return 1;
    }
    TimeBlock(floor, count, scan);
  }
  if (only) {
    printf("ParseElement: median %.2f ms\n", Median(ours.parse) * 1e3);
    return 0;
  }
  const double mb = input.totalBytes / 1e6;
  const double f = Median(floor.parse);
  printf("byte-scan floor: %.2f ms (median)\n", f * 1e3);
  const char* kinds[] = {"parse and free (headline)", "parse alone"};
  for (int kind = 0; kind < 2; ++kind) {
    auto pick = [kind](const Times& t) { return Median(kind ? t.parse : t.cycle); };
    const double o = pick(ours), p = pick(pugi), t = pick(tiny);
    printf("%s:\n", kinds[kind]);
    printf("  ParseElement: %8.1f MB/s (median %8.2f ms, %5.1fx the floor)\n", mb / o, o * 1e3, o / f);
    printf("  pugixml:      %8.1f MB/s (median %8.2f ms, %5.1fx the floor)\n", mb / p, p * 1e3, p / f);
    printf("  tinyxml2:     %8.1f MB/s (median %8.2f ms, %5.1fx the floor)\n", mb / t, t * 1e3, t / f);
    printf("  throughput ratio ParseElement/pugixml:  %.2f\n", p / o);
    printf("  throughput ratio ParseElement/tinyxml2: %.2f\n", t / o);
  }
  return 0;
}

// Bytes of the heap in use, mapped blocks included.
size_t HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// The heap that one parse's result holds while it is alive: in use with the result, less in use
// before the parse (the input text is made before and is not counted).
template <typename Doc, typename Load>
double TreeMegabytes(Load load, bool& ok) {
  ReleaseKeptXmlRecordBlocks();  // blocks kept from earlier parses would hide part of the tree
  const size_t before = HeapInUse();
  std::unique_ptr<Doc> doc(new Doc);
  ok = load(*doc);
  const size_t after = HeapInUse();
  return (static_cast<double>(after) - static_cast<double>(before)) / 1e6;
}

// The memory each parser's tree of the input's first text holds, side by side, and ours as a
// multiple of each.
int PrintTreeMemory(const Input& input) {
  const std::string& bytes = input.bytes[0];
  const std::u16string& wide = input.wide[0];
  bool okOurs = false, okPugi = false, okTiny = false;
  _tagXMLParseContext context = MakeDefaultXMLParseContext();
  const double ours = TreeMegabytes<_tagXMLNode>(
      [&](_tagXMLNode& root) { return root.ParseElement(wide.c_str(), &context) != nullptr; }, okOurs);
  const double pugi = TreeMegabytes<pugi::xml_document>(
      [&](pugi::xml_document& doc) { return bool(doc.load_buffer(bytes.data(), bytes.size())); }, okPugi);
  const double tiny = TreeMegabytes<tinyxml2::XMLDocument>(
      [&](tinyxml2::XMLDocument& doc) { return doc.Parse(bytes.data(), bytes.size()) == tinyxml2::XML_SUCCESS; },
      okTiny);
  if (!okOurs || !okPugi || !okTiny) {
    fprintf(stderr, "a parser failed\n");
    return 1;
  }
  printf("\ntree memory of the %s (%zu bytes), heap held while the tree lives:\n", input.name, bytes.size());
  printf("  ParseElement: %8.1f MB\n", ours);
  printf("  pugixml:      %8.1f MB\n", pugi);
  printf("  tinyxml2:     %8.1f MB\n", tiny);
  printf("  memory ratio ParseElement/pugixml:  %.2f\n", ours / pugi);
  printf("  memory ratio ParseElement/tinyxml2: %.2f\n", ours / tiny);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const size_t megabytes = argc > 1 ? static_cast<size_t>(atoi(argv[1])) : 10;
  const int blocks = argc > 2 ? atoi(argv[2]) : 5;
  const bool only = argc > 3 && std::string(argv[3]) == "only";
  const bool memory = argc > 3 && std::string(argv[3]) == "memory";
  std::vector<std::string> roots;
  for (int i = 4; i < argc; ++i) roots.push_back(argv[i]);
  if (roots.empty()) roots = {"/usr", "/etc"};
  // Freed memory stays with the process and large blocks come from the heap, so that the timed
  // parses measure parsing rather than the kernel's first touch of fresh pages.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);  // the largest value glibc accepts
  mallopt(M_TRIM_THRESHOLD, 1 << 30);

  Input generated("generated document");
  generated.Add(MakeDocument(megabytes * 1000 * 1000));
  if (!only && !SameElementCount(generated.bytes[0], generated.wide[0], true)) return 1;
  if (memory) return PrintTreeMemory(generated);
  int status = Run(generated, blocks, only);
  if (status == 0 && !only) status = PrintTreeMemory(generated);
  if (status != 0 || only) return status;
  return Run(FindCorpus(roots), blocks, false);
}
