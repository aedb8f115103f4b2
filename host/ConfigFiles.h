// The configuration files as a directory load reads them, and what the host tells its user about
// one that does not load or that switches a product off. The host reads the files with the same
// XML parser as the DLL, because the DLL keeps a parse error to itself.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "Catalogue.h"

namespace host {

struct ConfigEntry {
  std::wstring path;
  bool directory;  // a sub-directory whose name ends in ".xml": it fails a directory load
};

// The sibling entries of the main file's directory in the order a directory load reads them
// (newest first), then the main file itself.
std::vector<ConfigEntry> FilesInReadOrder(const std::wstring& config);

// Why one configuration file does not load, in the user's words (the XML error with its line and
// column, an open error, a missing ProductList...); empty when it loads. `create` makes the
// parser that tries the file's products once its XML reads.
std::wstring WhyFileFails(const ConfigEntry& entry, CreateXmlConfigParseFn create);

// The file whose first "Product" of this name, in read order, has "enable" 0 and so keeps the
// product out; empty when no file does.
std::wstring SwitchedOffIn(const std::wstring& config, const std::wstring& name);

// Why a product that the load registered has no configured files, in the user's words: the
// scheme its "SchemeName" names and which configuration file defines it, if any. `file` is the
// file that defines the product, `special` the special file (or empty); `config` the main file.
std::wstring WhyNoFiles(const std::wstring& name, const std::wstring& file, const std::wstring& config,
                        const std::wstring& special);

// The system's text for an error code ("The system cannot find the file specified."), without
// its line break, with `insert` in place of a "%1" the text leaves to its caller (a path);
// "error <n>" when the system has none.
std::wstring SystemErrorText(DWORD code, const std::wstring& insert = std::wstring());

}  // namespace host
