// POSIX side of the operating-system boundary, for the native build. Paths use '\' as on Windows
// and are turned into POSIX paths here; file names are UTF-8 on disk. The ANSI code page is
// CodePagePosix.cpp's.
// The directory search matches a "*.ext" pattern without regard to case and, like Windows' short
// names, also matches names whose extension merely begins with "ext"; entries come sorted by name.
#include "FileSystem.h"

#include "XmlText.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace qvn::config::os {
namespace {

std::string Utf8(std::u16string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t code = text[i];
    if (code >= 0xD800 && code < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000)
      code = 0x10000 + ((code - 0xD800) << 10) + (text[++i] - 0xDC00);
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return out;
}

std::u16string FromUtf8(std::string_view bytes) {
  std::u16string out;
  for (size_t i = 0; i < bytes.size();) {
    unsigned char lead = static_cast<unsigned char>(bytes[i]);
    int extra = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    if (extra < 0 || (extra > 0 && i + static_cast<size_t>(extra) >= bytes.size())) {
      out += u'\uFFFD';
      ++i;
      continue;
    }
    uint32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) code = (code << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
    i += static_cast<size_t>(extra) + 1;
    if (code >= 0x10000) {
      code -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (code >> 10));
      out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    } else {
      out += static_cast<char16_t>(code);
    }
  }
  return out;
}

std::string PosixPath(std::u16string_view path) {
  std::string out = Utf8(path);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

// A relative directory is taken against the working directory; the result ends with '\'.
std::u16string AbsoluteDirectory(std::u16string directory) {
  if (directory.empty() || directory[0] != u'\\') {
    char buffer[4096];
    if (getcwd(buffer, sizeof buffer)) {
      std::u16string cwd = FromUtf8(buffer);
      std::replace(cwd.begin(), cwd.end(), u'/', u'\\');
      if (cwd.empty() || cwd.back() != u'\\') cwd += u'\\';
      directory = cwd + directory;
    }
  }
  if (directory.empty() || directory.back() != u'\\') directory += u'\\';
  return directory;
}

// "*" followed by ".ext": the long name ends with ".ext", or its last extension begins with "ext".
bool MatchesPattern(const std::u16string& name, const std::u16string& pattern) {
  if (pattern == u"*" || pattern == u"*.*") return true;
  if (pattern.size() < 2 || pattern[0] != u'*' || pattern[1] != u'.') return name == pattern;
  std::u16string ext = pattern.substr(2);
  size_t dot = name.find_last_of(u'.');
  if (dot == std::u16string::npos) return false;
  std::u16string own = name.substr(dot + 1);
  return own.size() >= ext.size() && CompareNoCaseN(own.c_str(), ext.c_str(), ext.size()) == 0;
}

}  // namespace

bool ReadFileBytes(const std::u16string& path, std::string& bytes) {
  int fd = open(PosixPath(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::unique_ptr<int, void (*)(int*)> guard(&fd, [](int* f) { close(*f); });
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  // Read into a buffer of the file's size, growing it only if the file grew meanwhile.
  bytes.resize(static_cast<size_t>(info.st_size) + 1);
  size_t at = 0;
  for (;;) {
    if (at == bytes.size()) bytes.resize(bytes.size() * 2);
    ssize_t got = read(fd, &bytes[at], bytes.size() - at);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    at += static_cast<size_t>(got);
  }
  bytes.resize(at);
  return true;
}

std::vector<DirectoryEntry> FindEntries(const std::u16string& given) {
  std::vector<DirectoryEntry> entries;
  // '/' separates directories as '\' does, as the Windows search takes it.
  std::u16string pattern = given;
  std::replace(pattern.begin(), pattern.end(), u'/', u'\\');
  size_t slash = pattern.find_last_of(u'\\');
  std::u16string directory = slash == std::u16string::npos ? u"" : pattern.substr(0, slash + 1);
  std::u16string filter = slash == std::u16string::npos ? pattern : pattern.substr(slash + 1);
  std::u16string root = AbsoluteDirectory(directory);
  std::string posixRoot = PosixPath(root);
  DIR* dir = opendir(posixRoot.c_str());
  if (!dir) return entries;
  std::unique_ptr<DIR, int (*)(DIR*)> guard(dir, closedir);
  while (dirent* item = readdir(dir)) {
    std::u16string name = FromUtf8(item->d_name);
    if (name == u"." || name == u".." || !MatchesPattern(name, filter)) continue;
    struct stat info;
    int64_t time = 0;
    if (stat((posixRoot + item->d_name).c_str(), &info) == 0 && info.st_mtime > 0) time = info.st_mtime;
    entries.push_back({name, root + name, time});
  }
  std::sort(entries.begin(), entries.end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.Name < b.Name; });
  return entries;
}

}  // namespace qvn::config::os
