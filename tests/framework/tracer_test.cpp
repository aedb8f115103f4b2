// The tracer on its own: tag, formatting by the Microsoft C runtime's rules, silence without a
// log, scope lines, results handed back.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <io.h>
#include <stdio.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "Platform.h"
#include "QVNFImp.h"
#include "RecordingLog.h"
#include "ScriptedObserver.h"
#include "Tr.h"

namespace qvn_test {
namespace {

using Lines = std::vector<LogLine>;

// Builds an expected line to compare whole with a recorded one. The default tag is the one the
// other tests give to Init, so only the tag test passes its own.
LogLine Line(int level, bool wide, const std::wstring& text, const std::string& tag = "QVNFrame") {
  return {level, wide, text, tag};
}

// Runs `write` with standard output sent to a file; returns what it printed.
template <typename F>
std::string CaptureStdout(F write) {
  // The redirection works on descriptor 1, not on the stream, so it catches whatever the tracer
  // prints through the C runtime. The path is used twice: to write the file, then to read it back.
  char path[L_tmpnam];
  tmpnam(path);
  // Text buffered before the switch has to leave now, or it would land in the file and be returned
  // as output of `write`.
  fflush(stdout);
  int saved = _dup(1);
  FILE* file = fopen(path, "wb");
  _dup2(_fileno(file), 1);
  write();
  // The same in the other direction: what `write` left in the buffer must reach the file before
  // descriptor 1 points back to the old output.
  fflush(stdout);
  _dup2(saved, 1);
  _close(saved);
  fclose(file);
  std::string out;
  // Binary mode keeps each carriage return, which the echo test compares.
  if (FILE* in = fopen(path, "rb")) {
    char buf[256];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), in)) > 0) out.append(buf, n);
    fclose(in);
  }
  remove(path);
  return out;
}

// Eleven characters is the edge: "ABCDEFGHIJK" is kept whole and one more letter, L, is dropped. A
// null tag becomes "UNKNOWN", while an empty one stays empty.
TEST(Tracer, InitKeepsAtMostElevenTagCharacters) {
  const struct {
    const char* tag;
    const char* kept;
  } cases[] = {{nullptr, "UNKNOWN"}, {"QVNFrame", "QVNFrame"}, {"ABCDEFGHIJK", "ABCDEFGHIJK"},
               {"ABCDEFGHIJKL", "ABCDEFGHIJK"}, {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJK"}, {"", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kept);
    RecordingLog log;
    CTr tr;
    tr.Init(&log, c.tag, 0);
    EXPECT_EQ(std::string(c.kept), tr.GetModuleTag());
    // One narrow and one wide write show that the shortened tag is also what the log receives, not
    // just what GetModuleTag returns.
    tr.WriteA(TRACE_INFO, "x");
    tr.WriteW(TRACE_ERROR, L"y");
    EXPECT_EQ((Lines{Line(TRACE_INFO, false, L"x", c.kept), Line(TRACE_ERROR, true, L"y", c.kept)}), log.Lines());
  }
}

// Covers two ways to have no log: a tracer that was never initialised, and one whose Init was
// given null.
TEST(Tracer, WithoutALogEverythingIsSilentAndReturnsZero) {
  CTr never;  // constructed only
  EXPECT_EQ(0, never.PrintA(TRACE_INFO, "%d", 1));
  EXPECT_EQ(0, never.PrintW(TRACE_INFO, L"%d", 1));
  EXPECT_EQ(0, never.WriteA(TRACE_INFO, "x"));
  EXPECT_EQ(0, never.WriteW(TRACE_INFO, L"x"));
  EXPECT_EQ(0, never.LogData(1, 2, 3, 4, 5));
  EXPECT_EQ(0, never.Open());  // owns its log but has none

  CTr attached;
  attached.Init(nullptr, "QVNFrame", 1);  // echo on: still nothing, not even on the console
  // The checks run while standard output is redirected, so the message of a failed one ends up in
  // `printed` and makes the comparison with "" fail as well.
  std::string printed = CaptureStdout([&] {
    EXPECT_EQ(0, attached.PrintA(TRACE_INFO, "%s", "text"));
    EXPECT_EQ(0, attached.PrintW(TRACE_INFO, L"%s", L"text"));
    EXPECT_EQ(0, attached.WriteA(TRACE_INFO, "x"));
    EXPECT_EQ(0, attached.WriteW(TRACE_INFO, L"x"));
    { CTrFuncScope scope(&attached, L"F", nullptr); }
    { CTrFuncScope scope(&attached, L"G", L"%d", 1); }
  });
  EXPECT_EQ("", printed);
  // Open gives 1 here and 0 for the tracer that was only constructed. The result depends on Init
  // having been called, even with a null log.
  EXPECT_EQ(1, attached.Open());
}

TEST(Tracer, AttachedTracerNeverOpensOrEnablesTheHostsLog) {
  RecordingLog log;
  CTr tr;
  tr.Init(&log, "QVNFrame", 0);
  EXPECT_EQ(1, tr.Open());
  tr.EnableLog(1);
  tr.EnableLog(0);
  EXPECT_EQ(0, log.OtherCalls());
  EXPECT_EQ(0, tr.LogData(1, 2, 3, 4, 5));  // LogData is passed on whatever the ownership
  // The one call counted is LogData's. It also shows that the counter moves, which gives the zero
  // after Open and EnableLog its meaning.
  EXPECT_EQ(1, log.OtherCalls());
  EXPECT_EQ(Lines{}, log.Lines());
}

TEST(Tracer, ResultOfTheLogIsHandedBack) {
  RecordingLog log;
  // Any value other than 0 and 1 would do: a tracer that returned a fixed success or failure code
  // could not match it.
  log.result = 7;
  CTr tr;
  tr.Init(&log, "QVNFrame", 0);
  EXPECT_EQ(7, tr.PrintA(TRACE_INFO, "a%d", 1));
  EXPECT_EQ(7, tr.PrintW(TRACE_INFO, L"a%d", 1));
  EXPECT_EQ(7, tr.WriteA(TRACE_INFO, "a"));
  EXPECT_EQ(7, tr.WriteW(TRACE_INFO, L"a"));
}

TEST(Tracer, EmptyOrMissingFormatsWriteNothing) {
  RecordingLog log;
  // With a log that answers 7, a returned 0 means that the log was not called at all.
  log.result = 7;
  CTr tr;
  tr.Init(&log, "QVNFrame", 0);
  EXPECT_EQ(0, tr.PrintA(TRACE_INFO, nullptr));
  EXPECT_EQ(0, tr.PrintW(TRACE_INFO, nullptr));
  EXPECT_EQ(0, tr.PrintA(TRACE_INFO, ""));
  EXPECT_EQ(0, tr.PrintW(TRACE_INFO, L""));
  // Here the format is not empty but its result is, so the decision has to be made after
  // formatting.
  EXPECT_EQ(0, tr.PrintA(TRACE_INFO, "%s", ""));
  EXPECT_EQ(0, tr.PrintW(TRACE_INFO, L"%s", L""));
  EXPECT_EQ(Lines{}, log.Lines());
}

// In a wide format %s takes wide text and %S narrow text. Passing the other kind would make the
// runtime read the argument with the wrong character size.
TEST(Tracer, WideFormatsFollowTheMicrosoftRuntime) {
  RecordingLog log;
  CTr tr;
  tr.Init(&log, "QVNFrame", 0);
  tr.PrintW(TRACE_INFO, L"[%s]", L"wide");
  tr.PrintW(TRACE_INFO, L"[%S]", "narrow");
  // The minus sign pads on the right: BOOT is followed by 16 blanks to fill 20 places.
  tr.PrintW(TRACE_INFO, L"[%-20s]", L"BOOT");
  // The width of ten counts digits only, without the 0x: ABCDEF gets four leading zeros, and
  // 123456789A fills the field exactly.
  tr.PrintW(TRACE_INFO, L"0x%010I64X 0x%010I64X", 0xABCDEFull, 0x123456789Aull);
  tr.PrintW(TRACE_INFO, L"[0x%08X] %d", 0x1234ABu, -7);
  tr.PrintW(TRACE_INFO, L"%s: %x", L"\x00e9\x4e2d", 255);
  EXPECT_EQ((std::vector<std::wstring>{L"[wide]", L"[narrow]", L"[BOOT                ]",
                                       L"0x0000ABCDEF 0x123456789A", L"[0x001234AB] -7", L"\x00e9\x4e2d: ff"}),
            log.Texts());
  for (const LogLine& l : log.Lines()) EXPECT_TRUE(l.wide);
}

TEST(Tracer, NarrowFormatsFollowTheMicrosoftRuntime) {
  RecordingLog log;
  CTr tr;
  tr.Init(&log, "QVNFrame", 0);
  tr.PrintA(TRACE_ERROR, "[%s]", "narrow");
  // The second value is the largest unsigned 64-bit number. Read as signed it would print as -1,
  // and cut to 32 bits as 4294967295.
  tr.PrintA(TRACE_ERROR, "%I64d %I64u", -5ll, 18446744073709551615ull);
  tr.PrintA(TRACE_ERROR, "0x%X", 0xABCDEF12u);
  EXPECT_EQ((Lines{Line(TRACE_ERROR, false, L"[narrow]"), Line(TRACE_ERROR, false, L"-5 18446744073709551615"),
                   Line(TRACE_ERROR, false, L"0xABCDEF12")}),
            log.Lines());
}

// Each line is 9002 characters with its brackets. Comparing the whole text shows a cut at any
// length, since the closing bracket would be lost first.
TEST(Tracer, LongLinesAreWrittenWhole) {
  RecordingLog log;
  CTr tr;
  tr.Init(&log, "QVNFrame", 0);
  std::wstring wide(9000, L'w');
  std::string narrow(9000, 'n');
  tr.PrintW(TRACE_INFO, L"<%s>", wide.c_str());
  tr.PrintA(TRACE_INFO, "<%s>", narrow.c_str());
  std::vector<std::wstring> texts = log.Texts();
  ASSERT_EQ(2u, texts.size());
  EXPECT_EQ(L"<" + wide + L">", texts[0]);
  EXPECT_EQ(L"<" + std::wstring(9000, L'n') + L">", texts[1]);
}

// Each block closes before the next opens, so the destructor's exit line has a fixed place in the
// list. Arguments appear on the entry line only: F enters with "( 5, x )" and leaves with "( )". G
// still writes its exit line, and a scope with a null tracer writes neither.
TEST(TracerScope, FramesTheBlockWithEntryAndExitLines) {
  RecordingLog log;
  CTr tr;
  tr.Init(&log, "QVNFrame", 0);
  {
    CTrFuncScope scope(&tr, L"QVNF_Startup", nullptr);
    tr.PrintW(TRACE_INFO, L"inside");
  }
  {
    CTrFuncScope scope(&tr, L"F", L"%d, %s", 5, L"x");
  }
  {
    CTrFuncScope scope(&tr, L"G", L"%s", L"");  // arguments format to nothing: no entry line
  }
  {
    CTrFuncScope silent(nullptr, L"H", nullptr);
  }
  EXPECT_EQ((std::vector<std::wstring>{L"[ ENTER ] -> QVNF_Startup( )", L"inside", L"[ LEAVE ] <- QVNF_Startup( )",
                                       L"[ ENTER ] -> F( 5, x )", L"[ LEAVE ] <- F( )", L"[ LEAVE ] <- G( )"}),
            log.Texts());
  // The texts were compared above, so rebuilding each line from its own text checks the rest:
  // level, wide flag and tag.
  for (const LogLine& l : log.Lines()) EXPECT_EQ(Line(TRACE_INFO, true, l.text), l);
}

TEST(TracerScope, ExitLineIsWrittenWhenAnExceptionLeavesTheBlock) {
  RecordingLog log;
  CTr tr;
  tr.Init(&log, "QVNFrame", 0);
  try {
    // Unwinding destroys the scope before the handler is entered, so the exit line is already in
    // the log when the catch block runs.
    CTrFuncScope scope(&tr, L"InitQVFiles", nullptr);
    throw std::runtime_error("out");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ((std::vector<std::wstring>{L"[ ENTER ] -> InitQVFiles( )", L"[ LEAVE ] <- InitQVFiles( )"}), log.Texts());
}

// A log that notes how many bytes standard output holds when each line reaches it.
class EchoWatchingLog : public RecordingLog {
 public:
  int LogTextA(int level, const char* text, const char* tag) override {
    // The file length counts only bytes that have left the stream's buffer, so echo text that was
    // printed but not flushed would be missing from it. It is taken before the line is recorded.
    printedAtCall.push_back(_filelength(_fileno(stdout)));
    return RecordingLog::LogTextA(level, text, tag);
  }
  int LogTextW(int level, const wchar_t* text, const char* tag) override {
    printedAtCall.push_back(_filelength(_fileno(stdout)));
    return RecordingLog::LogTextW(level, text, tag);
  }
  std::vector<long> printedAtCall;
};

TEST(Tracer, EchoPrintsEachLineWithCrLfBeforeTheLogGetsIt) {
  EchoWatchingLog log;
  CTr tr;
  tr.Init(&log, "QVNFrame", 1);
  std::string printed = CaptureStdout([&] {
    tr.PrintA(TRACE_INFO, "narrow %d", 1);
    tr.PrintW(TRACE_INFO, L"wide %s", L"two");
    tr.WriteW(TRACE_ERROR, L"caf\x00e9 \x4e2d");  // printed in the ANSI code page (1252 here)
  });
  // The accented letter has a code in page 1252, the byte E9. The Chinese character has none and
  // is printed as a question mark, while the log still gets it unchanged.
  EXPECT_EQ("narrow 1\r\nwide two\r\ncaf\xE9 ?\r\n", printed);
  // Each line was printed and flushed before the log interface was called with it.
  EXPECT_EQ((std::vector<long>{10, 20, 28}), log.printedAtCall);
  EXPECT_EQ((Lines{Line(TRACE_INFO, false, L"narrow 1"), Line(TRACE_INFO, true, L"wide two"),
                   Line(TRACE_ERROR, true, L"caf\x00e9 \x4e2d")}),
            log.Lines());

  CTr quiet;
  quiet.Init(&log, "QVNFrame", 0);
  EXPECT_EQ("", CaptureStdout([&] {
              quiet.PrintA(TRACE_INFO, "x");
              quiet.PrintW(TRACE_INFO, L"y");
            }));
}

// A log that keeps the arguments of LogData.
class DataLog : public RecordingLog {
 public:
  int LogData(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e, const char* tag) override {
    values = {a, b, c, d, e};
    // A std::string cannot be assigned a null pointer, so a missing tag is kept as text that a
    // comparison can show.
    this->tag = tag ? tag : "(null)";
    return 9;
  }
  std::vector<uint32_t> values;
  std::string tag;
};

TEST(Tracer, LogDataPassesItsValuesAndTheTagUnchanged) {
  DataLog log;
  CTr tr;
  tr.Init(&log, "QVNFrame", 1);
  // The two values with the top bit set would change if they passed through a narrower or a
  // sign-extended type. Echo is on in this tracer, yet LogData must print nothing.
  std::string printed = CaptureStdout([&] { EXPECT_EQ(9, tr.LogData(1, 0xFFFFFFFFu, 3, 0x80000000u, 5)); });
  EXPECT_EQ((std::vector<uint32_t>{1, 0xFFFFFFFFu, 3, 0x80000000u, 5}), log.values);
  EXPECT_EQ("QVNFrame", log.tag);
  EXPECT_EQ("", printed);  // no echo
  EXPECT_EQ(Lines{}, log.Lines());
}

// Deleting through the base pointer is defined only while CTr has a virtual destructor. Without it
// the clear-up lines would not be sure to appear.
TEST(Tracer, DeletingTheFrameworkThroughItsTracerRunsTheWholeDestructor) {
  Platform platform;
  RecordingLog log;
  ScriptedObserver observer;
  BootModeCreateParam param{};
  param.Log = &log;
  CQVNFImp* framework = new CQVNFImp(&param);
  ASSERT_EQ(0, framework->QVNF_SubscribeObserver(&observer));
  ASSERT_EQ(0, framework->QVNF_Startup(L"P", nullptr, 0));
  // Drops the start-up lines, so that what is compared below was written by the destructor alone.
  log.Take();
  CTr* tracer = framework;
  delete tracer;
  EXPECT_EQ((Lines{Line(TRACE_INFO, true, L"[ ENTER ] -> QVNF_Clearup( )"), Line(TRACE_INFO, true, L"UnregBootModeObj()"),
                   Line(TRACE_INFO, true, L"ClearQVFiles( )"), Line(TRACE_INFO, true, L"[ LEAVE ] <- QVNF_Clearup( )")}),
            log.Take());
  // The platform object made at start-up is gone too, so the clear-up did its work and did not
  // only write its lines.
  EXPECT_EQ(0u, platform.LiveObjects());
}

}  // namespace
}  // namespace qvn_test
