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

// Buffers for reading text files, kept by the caller across the files of one load so that each
// file reuses the storage of the one before.
struct TextBuffers {
  std::string Bytes;    // the file's bytes
  std::wstring Wide;    // the system's widening, before it becomes UTF-16 units (Win32 side)
  std::u16string Text;  // the file's text
};

// ReadFileBytes into buffers.Bytes, then WidenAnsi of them into buffers.Text, in one call of the
// system's widening into a buffer of the file's size. False (buffers.Text empty) when the file
// cannot be read.
bool ReadAnsiText(const std::u16string& path, TextBuffers& buffers);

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
