/*
 * Finds the first DLL that cannot be located on disk by walking import tables depth first. Each
 * file is read whole into memory, its import names are taken through the PE headers, and each name
 * is looked up in one directory list built from the starting DLL's path. DLLs found in that
 * starting directory are searched in turn, with a set of visited paths to end cycles. A file that
 * cannot be read, or whose headers don't parse, counts as importing nothing.
 */
#include "Dependencies.h"

#include <windows.h>

#include <cstring>
#include <set>
#include <vector>

namespace host {
namespace {

bool ReadWholeFile(const std::wstring& path, std::vector<unsigned char>& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size;
  // Files of 64 MiB (67108864 bytes) or more are refused, which also keeps the size within the
  // DWORD that ReadFile takes.
  bool read = GetFileSizeEx(file, &size) && size.QuadPart < (64 << 20);
  if (read) {
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    read = bytes.empty() || (ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) &&
                             got == bytes.size());
  }
  CloseHandle(file);
  return read;
}

// A record of the file at `offset`, when it lies inside.
template <typename T>
bool ReadAt(const std::vector<unsigned char>& bytes, size_t offset, T& out) {
  // The first test rules out a negative difference, so the subtraction cannot wrap round, as
  // offset + sizeof could with a huge offset from a damaged header.
  if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return false;
  memcpy(&out, bytes.data() + offset, sizeof(T));
  return true;
}

// The names of the DLLs a PE file imports (its import directory; not the delay-loaded ones).
std::vector<std::wstring> ImportedDlls(const std::wstring& path) {
  std::vector<std::wstring> names;
  std::vector<unsigned char> bytes;
  IMAGE_DOS_HEADER dos;
  if (!ReadWholeFile(path, bytes) || !ReadAt(bytes, 0, dos) || dos.e_magic != IMAGE_DOS_SIGNATURE) return names;
  const size_t nt = static_cast<size_t>(dos.e_lfanew);
  DWORD signature = 0;
  IMAGE_FILE_HEADER header;
  WORD magic = 0;
  // The signature takes 4 bytes and the file header 20, so the optional header, which begins with
  // its magic, is at nt + 24.
  if (!ReadAt(bytes, nt, signature) || signature != IMAGE_NT_SIGNATURE || !ReadAt(bytes, nt + 4, header) ||
      !ReadAt(bytes, nt + 24, magic))
    return names;
  // The data directories follow the optional header's fixed part, whose size differs for PE32+.
  const size_t directories = nt + 24 + (magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC ? 112 : 96);
  // For a PE32+ file with nt 128 the directories start at 128 + 24 + 112 = 264, and the import
  // entry, index 1 of 8-byte entries, is at 272.
  IMAGE_DATA_DIRECTORY imports;
  if (!ReadAt(bytes, directories + IMAGE_DIRECTORY_ENTRY_IMPORT * sizeof(IMAGE_DATA_DIRECTORY), imports) ||
      imports.VirtualAddress == 0)
    return names;
  std::vector<IMAGE_SECTION_HEADER> sections(header.NumberOfSections);
  // The section table follows the optional header, whose full size the file header gives, because
  // the number of data directories can vary.
  const size_t first = nt + 24 + header.SizeOfOptionalHeader;
  for (size_t i = 0; i < sections.size(); ++i)
    if (!ReadAt(bytes, first + i * sizeof(IMAGE_SECTION_HEADER), sections[i])) return names;
  // The file offset of an address of the loaded image, or 0 outside every section.
  auto offsetOf = [&](DWORD rva) -> size_t {
    for (const IMAGE_SECTION_HEADER& s : sections) {
      const DWORD span = s.Misc.VirtualSize > s.SizeOfRawData ? s.Misc.VirtualSize : s.SizeOfRawData;
      // With VirtualAddress 0x2000 and PointerToRawData 0x600, rva 0x2010 maps to 0x610.
      if (rva >= s.VirtualAddress && rva - s.VirtualAddress < span) return s.PointerToRawData + (rva - s.VirtualAddress);
    }
    return 0;
  };
  const size_t table = offsetOf(imports.VirtualAddress);
  for (size_t at = table; table != 0; at += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
    IMAGE_IMPORT_DESCRIPTOR entry;
    // A descriptor without a name ends the table, and so does the end of the file.
    if (!ReadAt(bytes, at, entry) || entry.Name == 0) break;
    const size_t name = offsetOf(entry.Name);
    std::wstring text;
    for (size_t k = name; name != 0 && k < bytes.size() && bytes[k]; ++k) text += static_cast<wchar_t>(bytes[k]);
    if (!text.empty()) names.push_back(text);
  }
  return names;
}

std::wstring WithSlash(std::wstring directory) {
  if (!directory.empty() && directory.back() != L'\\' && directory.back() != L'/') directory += L'\\';
  return directory;
}

// Keeps the final slash, so a name can be appended directly; a bare file name gives an empty
// string.
std::wstring DirectoryOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

// The directories a load with the altered search path looks in, in its order.
std::vector<std::wstring> SearchedDirectories(const std::wstring& dllDirectory) {
  std::vector<std::wstring> directories{dllDirectory};
  wchar_t buffer[MAX_PATH];
  UINT units = GetSystemDirectoryW(buffer, MAX_PATH);
  // A result of MAX_PATH or more is the size needed, with no path in the buffer, so that directory
  // is left out.
  if (units > 0 && units < MAX_PATH) directories.push_back(WithSlash(buffer));
  units = GetWindowsDirectoryW(buffer, MAX_PATH);
  if (units > 0 && units < MAX_PATH) directories.push_back(WithSlash(buffer));
  DWORD current = GetCurrentDirectoryW(MAX_PATH, buffer);
  if (current > 0 && current < MAX_PATH) directories.push_back(WithSlash(buffer));
  const DWORD size = GetEnvironmentVariableW(L"PATH", nullptr, 0);
  if (size > 0) {
    std::wstring path(size, L'\0');
    path.resize(GetEnvironmentVariableW(L"PATH", &path[0], size));
    for (size_t at = 0; at <= path.size();) {
      size_t end = path.find(L';', at);
      if (end == std::wstring::npos) end = path.size();
      // Empty parts are skipped: C:\a;;D:\b adds two directories.
      if (end > at) directories.push_back(WithSlash(path.substr(at, end - at)));
      at = end + 1;
    }
  }
  return directories;
}

bool Search(const std::wstring& path, const std::vector<std::wstring>& directories, std::set<std::wstring>& seen,
            MissingDll& missing) {
  for (const std::wstring& name : ImportedDlls(path)) {
    std::wstring found;
    for (const std::wstring& directory : directories) {
      const DWORD attributes = GetFileAttributesW((directory + name).c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        found = directory + name;
        break;
      }
    }
    if (found.empty()) {
      missing = {name, path};
      return true;
    }
    // A DLL beside the first may itself miss one; the system's own are taken as whole.
    std::wstring key = found;
    CharUpperW(&key[0]);
    // Only DLLs found under directories[0] are followed. The key is upper case because Windows
    // file names ignore case, and each key is followed once, so two DLLs that import each other
    // don't recurse for ever.
    if (found.compare(0, directories[0].size(), directories[0]) == 0 && seen.insert(key).second &&
        Search(found, directories, seen, missing))
      return true;
  }
  return false;
}

}  // namespace

bool FindMissingDll(const std::wstring& path, MissingDll& missing) {
  std::set<std::wstring> seen;
  return Search(path, SearchedDirectories(DirectoryOf(path)), seen, missing);
}

}  // namespace host
