// Reading a file and searching a directory, from the fuzzer's directory in memory.
#include "MemoryFileSystem.h"

#include "FileSystem.h"

namespace qvn_fuzz {

MemoryDirectory& Files() {
  static MemoryDirectory directory;
  return directory;
}

}  // namespace qvn_fuzz

namespace qvn::config::os {

bool ReadFileBytes(const std::u16string& path, std::string& bytes) {
  qvn_fuzz::MemoryDirectory& files = qvn_fuzz::Files();
  files.Reads.push_back(path);
  for (const qvn_fuzz::MemoryEntry& entry : files.Entries) {
    if (files.Path + u"\\" + entry.Name != path) continue;
    if (entry.Directory) return false;
    bytes = entry.Bytes;
    return true;
  }
  return false;
}

// Every entry matches, as Windows' short-name matching lets "x.xmlx" match "*.xml".
std::vector<DirectoryEntry> FindEntries(const std::u16string& pattern) {
  qvn_fuzz::MemoryDirectory& files = qvn_fuzz::Files();
  files.Searches.push_back(pattern);
  std::vector<DirectoryEntry> entries;
  if (pattern != files.Path + u"\\*.xml") return entries;
  for (const qvn_fuzz::MemoryEntry& entry : files.Entries)
    entries.push_back({entry.Name, files.Path + u"\\" + entry.Name, entry.WriteTime});
  return entries;
}

}  // namespace qvn::config::os
