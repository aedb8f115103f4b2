// Support of the configuration tests: real files in a fresh temporary directory with chosen
// last-write times, the parser made through CreateXmlConfigParse (in the Windows build the one
// exported by QVNFrame.dll when it is there), and text conversions for the interface.
#pragma once

#include "IXmlConfigParse.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace cfgtest {

using HostString = std::basic_string<QVN_WCHAR>;

HostString H(const std::u16string& text);
std::u16string U(const QVN_WCHAR* text);  // empty for null
std::u16string U(const QVN_WCHAR* text, size_t units);
std::string Utf8(const std::u16string& text);

// A directory of its own for one test, removed with everything in it at the end. Paths are in the
// parser's form: '\' separates directories (natively too).
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::u16string& Path() const { return path_; }
  std::u16string PathOf(const std::u16string& name) const { return path_ + u"\\" + name; }
  // Writes the bytes as the file name and returns its path. A time of 0 keeps the system's.
  std::u16string Write(const std::u16string& name, const std::string& bytes, int64_t time = 0);
  std::u16string MakeDir(const std::u16string& name, int64_t time = 0);
  // Sets the last-write time, in seconds since 1970.
  void SetTime(const std::u16string& name, int64_t time);
  // The names the system's directory search returns for pattern, in its order.
  std::vector<std::u16string> SearchOrder(const std::u16string& pattern) const;

private:
  std::u16string path_;
};

// Makes a directory (in the parser's form) the working directory until the end of the scope.
class WorkingDirectory {
public:
  explicit WorkingDirectory(const std::u16string& directory);
  ~WorkingDirectory();
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

private:
  std::filesystem::path previous_;
};

// The parser behind the exported factory, released at the end of the scope.
class Parser {
public:
  Parser();
  ~Parser();
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;
  IXmlConfigParse* operator->() const { return parser_; }
  IXmlConfigParse* get() const { return parser_; }

  int32_t Load(const std::u16string& path, bool allInDirectory);
  // The product registered under name, or null.
  PRODUCT_INFO_T* Product(const std::u16string& name);
  // GetProductConfigFile as text; "<null>" for a null answer.
  std::u16string ConfigFile(const std::u16string& name);
  // GetProductNameList into a buffer of 4096 units.
  std::u16string NameList();

private:
  IXmlConfigParse* parser_ = nullptr;
};

// What a call wrote to standard output.
class StdoutCapture {
public:
  StdoutCapture();
  std::string Take();
};

// A configuration file: a root holding the product list and what follows it (schemes and
// signatures), ending with a line break.
std::string ConfigXml(const std::string& products, const std::string& rest = "");
// A "Product" element with a name attribute and the given attributes and children.
std::string ProductXml(const std::string& name, const std::string& children = "",
                       const std::string& attributes = "");

}  // namespace cfgtest
