/*
 * Turns the command line into an Options record in one pass from left to right. Each argument is
 * matched against the named options, then against a table of integer options, and what is left
 * counts as an image path. The first bad argument stops the parse with a message, and fields
 * filled so far keep their values. Required options are checked once all arguments are read. No
 * file is opened here: paths are stored as given.
 */
#include "Options.h"

#include <cerrno>
#include <cstdint>
#include <cwchar>
#include <cwctype>

#include "IQVNFramework.h"

namespace host {
namespace {

// A row of this type is enough for ParseOptions to accept, range-check and store an option; the
// usage text is written separately.
struct IntOption {
  const wchar_t* name;
  uint32_t id;
  int64_t low, high;  // the values that mean something
};

// Integer properties settable from the command line: a time in milliseconds, switches, and the
// four sparse-check choices.
const IntOption kIntOptions[] = {
    {L"--wait-next-chip", QVNF_TIME_WAIT_FOR_NEXT_CHIP, 0, INT32_MAX},
    {L"--nand-repartition", QVNF_NAND_REPARTION_FLAG, 0, 1},
    {L"--read-flash-before-repartition", QVNF_READ_FLASH_BEFORE_REPARTITION, 0, 1},
    {L"--port-second-enum", QVNF_ENABLE_PORT_SECOND_ENUM, 0, 1},
    {L"--power-off", QVNF_POWER_OFF_DEVICE, 0, 1},
    {L"--uart", QVNF_UART_MODE_DOWNLOAD, 0, 1},
    {L"--sparse-check", QVNF_CHECK_SPARSE_TO_RAW, 0, 3},
};

// Reads a whole decimal or 0x-hexadecimal number into a 32-bit value.
bool ReadNumber(const std::wstring& text, int64_t low, int64_t high, int64_t& value) {
  // wcstoll skips leading white space, so it is refused beforehand; otherwise " 5" would pass.
  if (text.empty() || std::iswspace(text[0])) return false;
  wchar_t* end = nullptr;
  // wcstoll sets errno on overflow but doesn't clear it, so an old error would look like a new
  // one.
  errno = 0;
  long long number = std::wcstoll(text.c_str(), &end, 0);
  // Characters left over, as in 12ms, or no digits at all fail, and value then stays as it was.
  if (errno != 0 || *end != L'\0' || number < low || number > high) return false;
  value = number;
  return true;
}

}  // namespace

const wchar_t* UsageText() {
  // One literal with static lifetime, so the caller frees nothing. Its ranges and exit codes are
  // only text and must be kept in step with kIntOptions and ExitCode.
  return
      L"usage: qvnhost --config <QVNConfig.xml> [options] --product <name> [image ...]\n"
      L"       qvnhost --config <QVNConfig.xml> [--special <file>] --list\n"
      L"\n"
      L"Loads QVNFrame.dll, lists the configured products, starts the framework up for one\n"
      L"product and its image files, runs one work on the platform, clears up and releases.\n"
      L"Give one image path per configured file whose flag is not 2, in the configuration's\n"
      L"order (--list shows them): OMIT leaves a file out, - is an empty path (a file of a\n"
      L"group then takes the path of another file of its group, any other file is left out).\n"
      L"Every other path must name an existing file, in at most 259 units once made absolute.\n"
      L"\n"
      L"  --config <file>        main configuration file; its directory's XML files are read too\n"
      L"  --special <file>       special configuration file (its products: FWB_<name>)\n"
      L"  --product <name>       the product to download\n"
      L"  --list                 list the products with their records and files, then end\n"
      L"  --projects <file>      show the entries of a project list file\n"
      L"  --preloads <file>      show the entries of a preload list file\n"
      L"  --dll <file>           QVNFrame.dll to load (default: the one beside qvnhost.exe)\n"
      L"  --wait-next-chip <ms>  QVNF_TIME_WAIT_FOR_NEXT_CHIP (0 or more)\n"
      L"  --nand-repartition <n> QVNF_NAND_REPARTION_FLAG, 0 or 1 (default 1)\n"
      L"  --read-flash-before-repartition <n>  QVNF_READ_FLASH_BEFORE_REPARTITION, 0 or 1\n"
      L"  --port-second-enum <n> QVNF_ENABLE_PORT_SECOND_ENUM, 0 or 1\n"
      L"  --power-off <n>        QVNF_POWER_OFF_DEVICE, 0 or 1\n"
      L"  --uart <n>             QVNF_UART_MODE_DOWNLOAD, 0 or 1\n"
      L"  --sparse-check <n>     QVNF_CHECK_SPARSE_TO_RAW (0 system, 1 all, 2 super and system,\n"
      L"                         3 all but userdata)\n"
      L"  --file-type <t>        QVNF_SPEC_FILE_TYPE\n"
      L"  --compare <name=value> add an item to QVNF_COMPARE_SOFTWARE (repeatable)\n"
      L"  --work <a,b,c>         the three values of QVNF_StartOneWork (default 0,0,0)\n"
      L"  --stop-after <ms>      act as Ctrl+C after ms milliseconds\n"
      L"  --help, -h             print this text\n"
      L"\n"
      L"Ctrl+C during a work asks the platform to stop it.\n"
      L"Exit codes: 0 done, 1 usage, 2 configuration missing or unreadable, 3 unknown product,\n"
      L"4 wrong number of image paths, 5 QVNFrame.dll unusable, 6 start-up failed, 7 work\n"
      L"failed, 8 work stopped on request, 9 an image path refused (missing, a directory,\n"
      L"empty or too long), 10 nothing to send (no image would reach the platform).";
}

// error must come in empty, because some branches set their own message only if it still is. A
// repeated text option keeps its last value, while integer options, --compare items and image
// paths accumulate.
bool ParseOptions(int argc, wchar_t** argv, Options& o, std::wstring& error) {
  for (int i = 1; i < argc; ++i) {
    std::wstring arg = argv[i];
    // Takes the next argument whatever it looks like, even one starting with --, and moves i past
    // it. At the end of argv it sets error, so callers just return false.
    auto value = [&](std::wstring& out) {
      if (i + 1 >= argc) {
        error = arg + L" needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    std::wstring text;
    if (arg == L"--config") {
      if (!value(o.config)) return false;
    } else if (arg == L"--special") {
      if (!value(o.special)) return false;
    } else if (arg == L"--product") {
      if (!value(o.product)) return false;
    } else if (arg == L"--dll") {
      if (!value(o.dll)) return false;
    } else if (arg == L"--projects") {
      if (!value(o.projects)) return false;
    } else if (arg == L"--preloads") {
      if (!value(o.preloads)) return false;
    } else if (arg == L"--list") {
      o.list = true;
    } else if (arg == L"--help" || arg == L"-h") {
      // Returns before the checks for required options, so --help works alone; a bad argument
      // before it still fails first.
      o.help = true;
      return true;
    } else if (arg == L"--file-type") {
      if (!value(o.specFileType)) return false;
      o.hasSpecFileType = true;
    } else if (arg == L"--compare") {
      if (!value(text)) return false;
      // Splits at the first equals sign: a=b=c gives a and b=c. The value may be empty, the name
      // may not.
      size_t equals = text.find(L'=');
      if (equals == std::wstring::npos || equals == 0) {
        error = L"--compare takes name=value, not " + text;
        return false;
      }
      o.compare.emplace_back(text.substr(0, equals), text.substr(equals + 1));
    } else if (arg == L"--work") {
      if (!value(text)) return false;
      size_t at = 0;
      for (int k = 0; k < 3; ++k) {
        size_t comma = text.find(L',', at);
        // The first two numbers must be followed by a comma and the third must not: 1,2 fails at k
        // = 1 and 1,2,3,4 at k = 2.
        if ((k < 2) != (comma != std::wstring::npos)) {
          error = L"--work takes three numbers a,b,c";
          return false;
        }
        int64_t number = 0;
        // For the third number comma is npos, and substr cuts the huge length to the end of the
        // text. The upper limit is the largest uint32_t.
        if (!ReadNumber(text.substr(at, comma - at), 0, 0xFFFFFFFFLL, number)) {
          error = L"--work takes three numbers a,b,c";
          return false;
        }
        o.work[k] = static_cast<uint32_t>(number);
        at = comma + 1;
      }
    } else if (arg == L"--stop-after") {
      int64_t number = 0;
      // The limit is one hour. A missing value has already set its own message, which is kept.
      if (!value(text) || !ReadNumber(text, 0, 3600000, number)) {
        if (error.empty()) error = L"--stop-after takes milliseconds";
        return false;
      }
      o.stopAfterMs = static_cast<int>(number);
    } else if (arg.size() > 2 && arg.compare(0, 2, L"--") == 0) {
      // A bare -- or a single-dash word such as -x doesn't get here; it is taken as an image path.
      const IntOption* found = nullptr;
      for (const IntOption& option : kIntOptions) {
        if (arg == option.name) found = &option;
      }
      if (found == nullptr) {
        error = L"unknown option " + arg;
        return false;
      }
      int64_t number = 0;
      // Read in the full int32_t range first, so a number outside the option's own range gets the
      // message that names the range: --sparse-check 5 gives "takes 0 to 3, not 5".
      if (!value(text) || !ReadNumber(text, INT32_MIN, INT32_MAX, number)) {
        if (error.empty()) error = arg + L" takes a number";
        return false;
      }
      if (number < found->low || number > found->high) {
        error = arg + L" takes " + std::to_wstring(found->low) +
                (found->high == 1 ? L" or " : L" to ") + std::to_wstring(found->high) + L", not " + text;
        return false;
      }
      o.ints.push_back({found->id, static_cast<int32_t>(number)});
    } else {
      // An image path, "-" (the empty path) or OMIT, as given.
      o.images.push_back(arg);
    }
  }
  if (o.config.empty()) {
    error = L"--config is required";
    return false;
  }
  // --list, --projects or --preloads makes the product optional, though --config is still needed.
  if (!o.list && o.product.empty() && o.projects.empty() && o.preloads.empty()) {
    error = L"--product (or --list) is required";
    return false;
  }
  return true;
}

}  // namespace host
