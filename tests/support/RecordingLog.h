// A host log that keeps every line with its level, its slot (narrow or wide) and its tag.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "IKtLog.h"

namespace qvn_test {

struct LogLine {
  int level;
  bool wide;            // LogTextW (slot 6) rather than LogTextA (slot 5)
  std::wstring text;    // a narrow line is widened byte by byte
  std::string tag;
  bool operator==(const LogLine& o) const {
    return level == o.level && wide == o.wide && text == o.text && tag == o.tag;
  }
};

// Prints a line as GoogleTest shows it beside what a test expected.
std::ostream& operator<<(std::ostream& os, const LogLine& line);

// Shorthands for expected lines with the framework's tag.
LogLine InfoA(const std::wstring& text);
LogLine InfoW(const std::wstring& text);
LogLine ErrorA(const std::wstring& text);
LogLine ErrorW(const std::wstring& text);

class RecordingLog : public IKtLog {
 public:
  int Reserved0() override { return Other(0); }
  int Reserved1() override { return Other(1); }
  int OpenLog(void*) override { return Other(2); }
  int EnableLog(int) override { return Other(3); }
  int Reserved4() override { return Other(4); }
  int LogTextA(int level, const char* text, const char* tag) override;
  int LogTextW(int level, const wchar_t* text, const char* tag) override;
  int Reserved7() override { return Other(7); }
  int Reserved8() override { return Other(8); }
  int Reserved9() override { return Other(9); }
  int Reserved10() override { return Other(10); }
  int LogData(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, const char*) override { return Other(11); }
  int Reserved12() override { return Other(12); }
  int GetLogProperty(int, int, uint32_t*) override { return Other(13); }

  std::vector<LogLine> Lines() const;
  // The lines written since the last Take (or since construction), then forgets them.
  std::vector<LogLine> Take();
  // Texts only, in order.
  std::vector<std::wstring> Texts() const;
  void Clear();
  // Calls of slots other than 5 and 6.
  int OtherCalls() const;
  // What LogTextA / LogTextW return.
  int result = 0;
  // Called with each line once it is kept, on the writing thread and outside the log's lock, so
  // a test can act at the moment a line is written. Set it while no line is being written.
  std::function<void(const LogLine&)> onLine;

 private:
  int Keep(const LogLine& line);
  int Other(int slot);
  mutable std::mutex mutex_;
  std::vector<LogLine> lines_;
  int otherCalls_ = 0;
};

}  // namespace qvn_test
