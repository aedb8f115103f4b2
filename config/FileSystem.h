// The operating-system boundary of the configuration reader: reading a file, searching a
// directory, file times and the ANSI code page. FileSystemWin32.cpp serves the DLL;
// FileSystemPosix.cpp serves the native build, where '\' separates directories as on Windows
// and the ANSI code page is taken to be 1252.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qvn::config::os {

// Reads the whole file, letting others read but not write it meanwhile. False when it cannot be
// opened or read (a directory cannot be opened).
bool ReadFileBytes(const std::u16string& path, std::string& bytes);

// Bytes of the system's ANSI code page as UTF-16, cut at the first zero unit.
std::u16string WidenAnsi(std::string_view bytes);

// The file's text: ReadFileBytes, then WidenAnsi of the bytes. The bytes and any buffer of the
// widening are freed before it returns, so the text is the only copy of the file left. False (text
// empty) when the file cannot be read.
bool ReadAnsiText(const std::u16string& path, std::u16string& text);

// UTF-16 as bytes of the calling thread's ANSI code page.
std::string NarrowAnsi(std::u16string_view text);

struct DirectoryEntry {
  std::u16string Name;   // the entry's name
  std::u16string Path;   // the pattern's directory made absolute, then the name
  int64_t WriteTime;     // last write, whole seconds since 1970; 0 when the system gives none
};

// The entries (files and sub-directories) that match a search pattern such as "dir\*.xml", in the
// order the file system returns them. The name filter follows the system's own matching, which
// may include names that match only through their short form.
std::vector<DirectoryEntry> FindEntries(const std::u16string& pattern);

}  // namespace qvn::config::os
