// The fuzzer's files: one directory held in memory, served to the configuration reader in place of
// the file system's side of its operating-system boundary (the code page stays the real one).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qvn_fuzz {

struct MemoryEntry {
  std::u16string Name;
  std::string Bytes;
  bool Directory = false;  // a sub-directory whose name matches the search: it cannot be read
  int64_t WriteTime = 0;
};

struct MemoryDirectory {
  std::u16string Path;               // "\dir", without a closing backslash
  std::vector<MemoryEntry> Entries;  // in the order the search returns them
  std::vector<std::u16string> Reads; // every path asked for, in order
  std::vector<std::u16string> Searches;  // every search pattern, in order
};

// The one directory; tests fill it before each load and read what the load asked for.
MemoryDirectory& Files();

}  // namespace qvn_fuzz
