/*
 * Records the lines written to a host log so that tests can compare them. LogTextA widens its
 * text, LogTextW takes it as it is, and both go through Keep(), which stores the line, then calls
 * onLine and returns the preset result. The readers hand out copies made under the same mutex, so
 * a test may read while other threads write.
 */
#include "RecordingLog.h"

#include <cstdio>
#include <ostream>

namespace qvn_test {

namespace {
std::wstring Widen(const char* text) {
  std::wstring out;
  // The cast to unsigned char keeps byte 0xE9 as 0x00E9; a signed char would be sign-extended to
  // 0xFFE9. A null text gives an empty string.
  for (const char* p = text; p && *p; ++p) out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*p)));
  return out;
}

std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) {
    if (c >= 0x20 && c < 0x7F) {
      out.push_back(static_cast<char>(c));
    } else {
      char buf[12];
      snprintf(buf, sizeof(buf), "\\u%04X", static_cast<unsigned>(c));
      out += buf;
    }
  }
  return out;
}
}  // namespace

std::ostream& operator<<(std::ostream& os, const LogLine& line) {
  return os << "{level " << line.level << ", " << (line.wide ? "wide" : "narrow") << ", \""
            << Narrow(line.text) << "\", tag \"" << line.tag << "\"}";
}

LogLine InfoA(const std::wstring& text) { return {TRACE_INFO, false, text, "QVNFrame"}; }
LogLine InfoW(const std::wstring& text) { return {TRACE_INFO, true, text, "QVNFrame"}; }
LogLine ErrorA(const std::wstring& text) { return {TRACE_ERROR, false, text, "QVNFrame"}; }
LogLine ErrorW(const std::wstring& text) { return {TRACE_ERROR, true, text, "QVNFrame"}; }

int RecordingLog::LogTextA(int level, const char* text, const char* tag) {
  return Keep({level, false, Widen(text), tag ? tag : "(null)"});
}

int RecordingLog::LogTextW(int level, const wchar_t* text, const char* tag) {
  return Keep({level, true, text ? std::wstring(text) : L"(null)", tag ? tag : "(null)"});
}

int RecordingLog::Keep(const LogLine& line) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back(line);
  }
  // The lock is released by now, so onLine may call Texts() or write another line. std::mutex is
  // not recursive, and under the lock either would deadlock.
  if (onLine) onLine(line);
  return result;
}

int RecordingLog::Other(int) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++otherCalls_;
  return 0;
}

std::vector<LogLine> RecordingLog::Lines() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lines_;
}

std::vector<LogLine> RecordingLog::Take() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<LogLine> out;
  // Taking and emptying happen under one lock, so a line written meanwhile is kept for the next
  // Take().
  out.swap(lines_);
  return out;
}

std::vector<std::wstring> RecordingLog::Texts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::wstring> out;
  for (const LogLine& l : lines_) out.push_back(l.text);
  return out;
}

void RecordingLog::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  lines_.clear();
}

int RecordingLog::OtherCalls() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return otherCalls_;
}

}  // namespace qvn_test
