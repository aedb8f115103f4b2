// The sample host's command line.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace host {

struct IntProperty {
  uint32_t id;
  int32_t value;
};

struct Options {
  std::wstring dll;              // QVNFrame.dll to load; empty: the one beside the host
  std::wstring config;           // main configuration file (QVNConfig.xml)
  std::wstring special;          // special configuration file, or empty
  std::wstring product;
  std::vector<std::wstring> images;  // as given: one per configured file whose flag is not 2
  bool list = false;             // list the products and their files, then stop
  bool help = false;             // --help or -h: print the usage and end
  std::wstring projects;         // project list file to show, or empty
  std::wstring preloads;         // preload list file to show, or empty
  std::vector<IntProperty> ints; // integer properties, in command-line order
  std::wstring specFileType;     // QVNF_SPEC_FILE_TYPE, when given
  bool hasSpecFileType = false;
  std::vector<std::pair<std::wstring, std::wstring>> compare;  // QVNF_COMPARE_SOFTWARE items
  uint32_t work[3] = {0, 0, 0};  // the three values of QVNF_StartOneWork
  int stopAfterMs = -1;          // ask the work to stop after this many milliseconds (-1: never)
};

// Exit codes of the sample host.
enum ExitCode {
  kExitOk = 0,
  kExitUsage = 1,
  kExitConfig = 2,        // a configuration file is missing or does not load
  kExitProduct = 3,       // the product is not configured
  kExitImageCount = 4,    // the number of image paths does not match the product's files
  kExitLibrary = 5,       // QVNFrame.dll or one of its exports cannot be had
  kExitStartup = 6,       // QVNF_Startup failed
  kExitWork = 7,          // the work failed
  kExitStopped = 8,       // the work was stopped on request (Ctrl+C or --stop-after)
  kExitImagePath = 9,     // an image path names no file, a directory, nothing, or is too long
  kExitNothingToSend = 10,  // no image would be sent: every path OMIT or -, or the product has no files
};

// Parses argv; on failure returns false and sets error. --help or -h ends the parse with help set.
bool ParseOptions(int argc, wchar_t** argv, Options& options, std::wstring& error);

// The usage text.
const wchar_t* UsageText();

}  // namespace host
