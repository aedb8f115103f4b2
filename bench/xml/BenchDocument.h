// What the XML benchmarks share: the generated configuration-like document, the byte-scan floor,
// timing and medians. Header-only, so a program built against another revision's parser sources
// takes the same document and the same floor.
#pragma once

#include <stdio.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace xmlbench {

// A configuration-like document: products with schemes of files, partitions and NV rules, nested
// five to six deep, with attributes, entity references, comments and CRLF/tab indentation.
inline std::string MakeDocument(size_t targetBytes) {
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

// The bytes as UTF-16 units, one unit per byte (Latin-1), as a widen from a single-byte code page
// gives for ASCII text.
inline std::u16string WidenBytes(const std::string& bytes) {
  std::u16string wide(bytes.size(), u'\0');
  for (size_t i = 0; i < bytes.size(); ++i) wide[i] = static_cast<unsigned char>(bytes[i]);
  return wide;
}

// The floor of any parse of the text: one pass that reads every unit (and counts the "<", so the
// pass cannot be left out). A fixed reference: it does not depend on the parser being measured.
inline size_t ScanFloor(const std::u16string& text) {
  size_t opens = 0;
  for (char16_t unit : text) opens += unit == u'<';
  return opens;
}

inline double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace xmlbench
