// Pairing the product's configured files with the host's paths, through CreateQVNFramework:
// the configuration files, the count check, "OMIT", borrowing by group, the observer's records
// and the default records.
#include <cstring>

#include "FileSetFixture.h"

namespace fileset_test {
namespace {

// A one-file product started with this path still returns 0, because pairing a row needs a path,
// not a file that opens.
const std::wstring kMissing = L"C:\\no such dir\\image.bin";

// The order of the records is kept, so comparing the result with an expected list checks the order
// of the rows as well as which rows are there.
std::vector<std::wstring> FileIDs(const std::vector<QVFileInfo>& records) {
  std::vector<std::wstring> ids;
  for (const QVFileInfo& r : records) ids.push_back(FieldText(r.FileID, 260));
  return ids;
}

std::vector<std::wstring> FileNames(const std::vector<QVFileInfo>& records) {
  std::vector<std::wstring> names;
  for (const QVFileInfo& r : records) names.push_back(FieldText(r.FileName, 260));
  return names;
}

// Only the id is given, so the other members of each ConfFile keep their defaults. A test that
// depends on a flag or a group sets it afterwards or builds the ConfFile itself.
ConfProduct Product(const std::wstring& name, const std::vector<std::wstring>& ids) {
  ConfProduct product{name, {}};
  for (const std::wstring& id : ids) product.files.push_back(ConfFile{id});
  return product;
}

const LogLine kInitFailed = ErrorW(L"InitQVFiles Failed");

// The directory of the main file is read too, so Sib is found through Sibling.xml, while the
// special file counts alone and Beside.xml next to it adds nothing. A product from the special
// file answers only to its name with FWB_ in front: Extra is found as FWB_Extra and not as Extra,
// and Main does not answer to FWB_Main.
TEST_F(FileSetTest, ProductsComeFromTheDirectoryAndTheSpecialFile) {
  const std::wstring main = WriteText(L"config\\QVNConfig.xml", ConfigXml({Product(L"Main", {L"M1"})}));
  WriteText(L"config\\Sibling.xml", ConfigXml({Product(L"Sib", {L"S1"})}));
  const std::wstring special = WriteText(L"special\\Special.xml", ConfigXml({Product(L"Extra", {L"X1"})}));
  WriteText(L"special\\Beside.xml", ConfigXml({Product(L"Beside", {L"B1"})}));
  ASSERT_EQ(0, fw->QVNF_SetProperty(QVNF_SPECIAL_CONFIG_FILE, const_cast<wchar_t*>(special.c_str())));
  struct Case {
    bool mainSet;  // false: only the special file is set, and no main configuration is loaded
    const wchar_t* product;
    const wchar_t* fileID;  // NULL: the product is not found
  } cases[] = {
      {false, L"FWB_Extra", L"X1"}, {false, L"Extra", nullptr}, {false, L"Beside", nullptr},
      {false, L"FWB_Beside", nullptr},
      {true, L"Main", L"M1"}, {true, L"Sib", L"S1"}, {true, L"FWB_Extra", L"X1"}, {true, L"Extra", nullptr},
      {true, L"FWB_Main", nullptr}, {true, L"Beside", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mainSet ? "" : "no main configuration: ") + Narrow(c.product));
    // No step of the loop takes this property back, so the cases without a main configuration
    // stand first in the table. Placed after a case that sets it, they could run with the main
    // file still configured.
    if (c.mainSet) {
      ASSERT_EQ(0, fw->QVNF_SetProperty(QVNF_QVN_CONFIG, const_cast<wchar_t*>(main.c_str())));
    }
    log.Clear();
    const int result = Startup(c.product, {kMissing});
    const std::vector<LogLine> lines = log.Lines();
    // A main configuration that was not set is no read failure. The lookup goes on to the special
    // file, and a product missing there is reported as DL3039 instead.
    EXPECT_FALSE(HasLine(lines, ErrorA(L"[DL3037]Read \"QVNConfig.xml\" File Failed.")));
    if (c.fileID) {
      EXPECT_EQ(0, result);
      EXPECT_EQ(std::vector<std::wstring>{c.fileID}, FileIDs(Prepared()));
    } else {
      EXPECT_EQ(QVNF_E_INIT_FILES, result);
      EXPECT_TRUE(HasLine(lines, ErrorA(L"[DL3039]Not Found Product Configure.")));
      EXPECT_TRUE(HasLine(lines, kInitFailed));
    }
    fw->QVNF_Clearup();
  }
}

// Either broken file fails the whole start-up, even when the other one is good and defines the
// product. A special file that does not exist is passed over, and P is then found in the main
// file.
TEST_F(FileSetTest, AConfigurationFileThatDoesNotLoadFailsAndAMissingOneIsSkipped) {
  const std::string good = ConfigXml({Product(L"P", {L"A"})});
  // A file whose last byte ends the root element does not load.
  const std::string broken = good.substr(0, good.size() - 1);
  struct Case {
    const char* what;
    const std::string* main;
    const std::string* special;  // NULL: the property names a file that does not exist
    bool loads;
  } cases[] = {
      {"main file broken", &broken, &good, false},
      {"special file broken", &good, &broken, false},
      {"special file missing", &good, nullptr, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets directories of its own, c1 and c1s for the first. The files beside the main
    // file are read as well, so a shared directory would let the broken file of one case spoil the
    // next.
    const std::wstring sub = L"c" + std::to_wstring(++n);
    std::wstring main = WriteText(sub + L"\\QVNConfig.xml", *c.main);
    std::wstring special = c.special ? WriteText(sub + L"s\\Special.xml", *c.special) : dir + L"\\none.xml";
    fw->QVNF_SetProperty(QVNF_QVN_CONFIG, const_cast<wchar_t*>(main.c_str()));
    fw->QVNF_SetProperty(QVNF_SPECIAL_CONFIG_FILE, const_cast<wchar_t*>(special.c_str()));
    log.Clear();
    const int result = Startup(L"P", {kMissing});
    const LogLine dl3037 = ErrorA(L"[DL3037]Read \"QVNConfig.xml\" File Failed.");
    EXPECT_EQ(c.loads ? 0 : QVNF_E_INIT_FILES, result);
    // The message must appear exactly when loading fails, so a stray DL3037 in the case of the
    // missing special file fails the test too.
    EXPECT_EQ(!c.loads, HasLine(log.Lines(), dl3037));
    fw->QVNF_Clearup();
  }
}

// The file with flag 2 takes no path and makes no record. Of five files, C is flagged, so four
// paths are needed and they go to A, B, D and E; d.img lands on D and not on C.
TEST_F(FileSetTest, OnePathPerFileExceptFlagTwoAndARetryPairsFromTheStart) {
  ConfProduct product = Product(L"P", {L"A", L"B", L"C", L"D", L"E"});
  product.files[2].flag = 2;
  UseConfig({product});
  const std::vector<std::wstring> four = {L"a.img", L"b.img", L"d.img", L"e.img"};

  // Five paths would match the files if the flagged one were counted, and three are one short of
  // the four needed. Both must be refused.
  for (const std::vector<std::wstring>& wrong : {std::vector<std::wstring>{L"1", L"2", L"3", L"4", L"5"},
                                                  std::vector<std::wstring>{L"1", L"2", L"3"}}) {
    log.Clear();
    EXPECT_EQ(QVNF_E_INIT_FILES, Startup(L"P", wrong));
    EXPECT_TRUE(HasLine(log.Lines(), ErrorA(L"[DL3040]The number of input files not match the number of files in "
                                            L"xml config minusing the omitting files.")));
    // The count is checked before any row is handed out, so the observer gets neither a row nor
    // the final call.
    EXPECT_TRUE(observer.calls.empty());
  }
  // No clear-up between: the copies of the failed start-ups do not shift the rows.
  ASSERT_EQ(0, Startup(L"P", four));
  const std::vector<QVFileInfo> records = Prepared();
  EXPECT_EQ((std::vector<std::wstring>{L"A", L"B", L"D", L"E"}), FileIDs(records));
  EXPECT_EQ(four, FileNames(records));
}

TEST_F(FileSetTest, OmitDropsARowAndEmptyPathsBorrowWithinTheirGroup) {
  struct Case {
    const char* what;
    std::vector<int> groups;
    std::vector<std::wstring> paths;
    std::vector<std::wstring> ids;    // records made, in order
    std::vector<std::wstring> names;  // their FileName
  } cases[] = {
      {"a later row lends", {3, 3, 3}, {L"a.img", L"", L"c.img"}, {L"F0", L"F1", L"F2"}, {L"a.img", L"c.img", L"c.img"}},
      {"a borrowed path lends again", {3, 3, 3}, {L"a.img", L"", L""}, {L"F0", L"F1", L"F2"},
       {L"a.img", L"a.img", L"a.img"}},
      {"OMIT is borrowed as a path", {3, 3}, {L"OMIT", L""}, {L"F1"}, {L"OMIT"}},
      {"group 0 keeps the empty path", {0, 0}, {L"a.img", L""}, {L"F0", L"F1"}, {L"a.img", L""}},
      {"omit in any case; OMIT.img is a path", {1, 2}, {L"omit", L"OMIT.img"}, {L"F1"}, {L"OMIT.img"}},
      {"other groups do not lend", {1, 2}, {L"a.img", L""}, {L"F0", L"F1"}, {L"a.img", L""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ConfProduct product{L"P", {}};
    // The ids follow the row index, F0, F1 and so on, so the expected ids show which rows were
    // dropped and not just how many remain.
    for (size_t i = 0; i < c.groups.size(); ++i) product.files.push_back(ConfFile{L"F" + std::to_wstring(i), L"bin", 1, c.groups[i]});
    UseConfig({product});
    observer.calls.clear();
    ASSERT_EQ(0, Startup(L"P", c.paths));
    const std::vector<QVFileInfo> records = Prepared();
    EXPECT_EQ(c.ids, FileIDs(records));
    EXPECT_EQ(c.names, FileNames(records));
    // The observer sees the path after borrowing, never an omitted row, then the final call.
    std::vector<std::wstring> seen;
    for (const qvn_test::PrepareCall& call : observer.calls) seen.push_back(call.hasPath ? call.path : L"(final)");
    // An omitted row has no entry in names, so this list also proves that the observer was not
    // called for it.
    std::vector<std::wstring> expected = c.names;
    expected.push_back(L"(final)");
    EXPECT_EQ(expected, seen);
    fw->QVNF_Clearup();
  }
}

// Each number is derived from the seed, so records with different seeds differ and a mixed-up
// field shows. Seed 2 gives CodeSize 0x102, Base 0x8002 and BlockSize 0x80.
QVFileInfo ObserverRecord(const std::wstring& id, const std::wstring& type, uint32_t seed) {
  QVFileInfo r;
  // Clearing the whole structure also zeroes the padding and the unused ends of the strings, which
  // the memcmp checks rely on. It also leaves the last unit of each text field at zero, since
  // wcsncpy adds no terminator when the source fills its limit.
  memset(&r, 0, sizeof(r));
  wcsncpy(r.FileID, id.c_str(), 259);
  wcsncpy(r.FileType, type.c_str(), 259);
  wcsncpy(r.PartitionID, L"part", 37);
  r.CodeSize = 0x100 + seed;
  r.Base = 0x8000 + seed;
  r.BlockSize = 0x40 * seed;
  r.Reserved1 = 0x11110000 + seed;
  r.Reserved2 = 0x22220000 + seed;
  r.Reserved3 = 0x33330000 + seed;
  return r;
}

// One start-up covers the four things an observer can do: A is removed, B is replaced by three
// records, C is edited and built by default, and the final call appends one record. The result is
// therefore R0, R1, R2, C_changed, FIN.
TEST_F(FileSetTest, TheObserverRemovesReplacesAndEditsRowsAndItsRecordsTravelUnchanged) {
  UseConfig({Product(L"P", {L"A", L"B", L"C"})});
  static unsigned char hostImage[64] = {1, 2, 3};
  std::vector<QVFileInfo> supplied;
  for (uint32_t k = 0; k < 3; ++k) {
    supplied.push_back(ObserverRecord(L"R" + std::to_wstring(k), L"T" + std::to_wstring(k), k + 1));
    supplied.back().Buffer = hostImage;  // the host's own memory copy: never released by the framework
    supplied.back().BufferSize = sizeof(hostImage);
  }
  const QVFileInfo final = ObserverRecord(L"FIN", L"TF", 9);
  bool zeroOnEntry = true;
  observer.handler = [&](const wchar_t* product, const wchar_t* path, FILE_INFO* info, QVFileInfo* records,
                         uint32_t* count, int32_t* handled) {
    static const QVFileInfo zero = {};
    // The result is collected with &= over all calls, so one dirty record in any call keeps the
    // flag false. The call for C follows the one that filled three records for B, which is where
    // leftovers would show.
    for (int k = 0; k < QVNF_OBSERVER_RECORDS; ++k) zeroOnEntry &= memcmp(&records[k], &zero, sizeof(zero)) == 0;
    zeroOnEntry &= *count == 0 && *handled == 0 && std::wstring(product) == L"P";
    // A null path marks the final call. It has to be tested first, because info is null in that
    // call and the branches below read info->ID.
    if (!path) {
      records[0] = final;
      *count = 1;
      *handled = 1;
    } else if (FieldText(info->ID, 260) == L"A") {
      *handled = 1;  // with no records: the row is removed
    } else if (FieldText(info->ID, 260) == L"B") {
      for (int k = 0; k < 3; ++k) records[k] = supplied[k];
      *count = 3;
      *handled = 1;
    } else {
      wcscpy(info->ID, L"C_changed");  // the default record is built from the edited copy
    }
    return 0;
  };
  ASSERT_EQ(0, Startup(L"P", {L"a.img", L"b.img", L"c.img"}));
  EXPECT_TRUE(zeroOnEntry) << "every call starts with zeroed records, count and flag";
  // Three calls for the rows and one final call, although A made no record and B made three.
  ASSERT_EQ(4u, observer.calls.size());
  EXPECT_EQ(nullptr, observer.calls[3].info);

  const std::vector<QVFileInfo> work = Work();
  ASSERT_EQ((std::vector<std::wstring>{L"R0", L"R1", L"R2", L"C_changed", L"FIN"}), FileIDs(work));
  // Since A left nothing, the records for B start at index 0, C_changed is at 3 and FIN at 4. The
  // bytes are compared whole, so the framework may not fill in or normalise any field, Buffer
  // included.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(0, memcmp(&supplied[k], &work[k], sizeof(QVFileInfo))) << "record " << k;
  EXPECT_EQ(0, memcmp(&final, &work[4], sizeof(QVFileInfo)));
  const std::vector<LogLine> lines = log.Lines();
  // Records from the observer are logged as QVFileInfoAdd and records built from the configuration
  // as QVFileInfoDefault, so the log tells where each one came from.
  EXPECT_TRUE(HasLine(lines, InfoW(L"QVFileInfoAdd( FileID: R1; FileType: T1  )")));
  EXPECT_TRUE(HasLine(lines, InfoW(L"QVFileInfoDefault( FileID: C_changed; FileType: bin  )")));
  EXPECT_TRUE(HasLine(lines, InfoW(L"QVFileInfoAdd( FileID: FIN; FileType: TF  )")));

  // The framework never releases what the host lent it.
  fw->QVNF_Clearup();
  EXPECT_EQ(1, hostImage[0]);
}

// The flag decides, not the count. For a row, the filled records are dropped and the default
// record is built as usual; in the final call they are dropped and nothing takes their place.
TEST_F(FileSetTest, RecordsFilledWithoutTheHandledFlagAreNotAdded) {
  UseConfig({Product(L"P", {L"A"})});
  for (bool inFinalCall : {true, false}) {
    SCOPED_TRACE(inFinalCall ? "the final call" : "a row");
    observer.handler = [&](const wchar_t*, const wchar_t* path, FILE_INFO*, QVFileInfo* records, uint32_t* count,
                           int32_t*) {
      // The two sides differ when this is not the kind of call under test, so the handler acts
      // only in the final call or only for the row.
      if ((path == nullptr) != inFinalCall) return 0;
      records[0] = ObserverRecord(L"R0", L"t", 1);
      records[1] = ObserverRecord(L"R1", L"t", 2);
      *count = 2;  // the flag stays 0
      return 0;
    };
    ASSERT_EQ(0, Startup(L"P", {L"a"}));
    EXPECT_EQ(std::vector<std::wstring>{L"A"}, FileIDs(Prepared()));  // the row's default record only
    fw->QVNF_Clearup();
  }
}

// A record counts as a dump log only if both FileID and FileType match, without regard to case.
// When it comes from a row, it is kept itself, but the records after it and the remaining rows are
// not taken.
TEST_F(FileSetTest, ADumpLogRecordEndsThePairingButNotTheFinalCall) {
  struct Case {
    const wchar_t* id;
    const wchar_t* type;
    bool stops;
  } cases[] = {
      {L"_7EDumpUbootLog_x", L"dumpubootlog", true},
      {L"_7edumpubootlog_", L"DUMPUBOOTLOGFILE", true},
      {L"_7EDumpUbootLog", L"DumpUbootLog", false},   // FileID one unit short
      {L"_7EDumpUbootLog_x", L"DumpUboot", false},    // FileType too short
  };
  UseConfig({Product(L"P", {L"A", L"B", L"C"})});
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.id) + " / " + Narrow(c.type));
    observer.calls.clear();
    observer.handler = [&](const wchar_t*, const wchar_t* path, FILE_INFO* info, QVFileInfo* records,
                           uint32_t* count, int32_t* handled) {
      if (!path) {
        // The final call is not cut short by a dump-log record.
        records[0] = ObserverRecord(c.id, c.type, 4);
        records[1] = ObserverRecord(L"FIN", L"x", 1);
        *count = 2;
        *handled = 1;
      } else if (FieldText(info->ID, 260) == L"A") {
        records[0] = ObserverRecord(c.id, c.type, 2);
        records[1] = ObserverRecord(L"AFTER", L"x", 3);
        *count = 2;
        *handled = 1;
      }
      return 0;
    };
    ASSERT_EQ(0, Startup(L"P", {L"a", L"b", L"c"}));
    // For a stopping case the list is the id, the id again from the final call, then FIN.
    // Otherwise it is the id, AFTER, B, C, the id and FIN.
    std::vector<std::wstring> expected = {c.id};
    if (!c.stops) expected.insert(expected.end(), {L"AFTER", L"B", L"C"});
    expected.insert(expected.end(), {c.id, L"FIN"});
    EXPECT_EQ(expected, FileIDs(Prepared()));
    // Stopping at A leaves two calls, A and the final one. Without a stop, A, B, C and the final
    // call make four.
    EXPECT_EQ(c.stops ? 2u : 4u, observer.calls.size());
    fw->QVNF_Clearup();
  }
}

// Both 0x80001234, negative as an int, and 7 are failures, so a nonzero result of either sign ends
// the start-up. A count of 51 fails even though the call itself returned 0.
TEST_F(FileSetTest, AnObserverFailureOrTooManyRecordsEmptyTheFileSet) {
  struct Case {
    const char* what;
    bool inFinalCall;
    int result;
    uint32_t count;
    LogLine line;
  } cases[] = {
      {"a row fails", false, static_cast<int>(0x80001234), 0, ErrorW(L"[DL3041][0x80001234]OnFilePrepare: Failed")},
      {"the final call fails", true, 7, 0, ErrorW(L"[DL3041][0x00000007]OnFilePrepare: Failed")},
      {"51 records for a row", false, 0, 51, ErrorW(L"[DL3041]OnFilePrepare: 51 records reported, at most 50 fit")},
      {"51 records at the end", true, 0, 51, ErrorW(L"[DL3041]OnFilePrepare: 51 records reported, at most 50 fit")},
  };
  UseConfig({Product(L"P", {L"A", L"B"})});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    observer.handler = [&](const wchar_t*, const wchar_t* path, FILE_INFO*, QVFileInfo*, uint32_t* count,
                           int32_t* handled) {
      // In the cases for the final call, A and B have already been paired when the failure comes,
      // so there are records that must be removed again.
      if ((path == nullptr) != c.inFinalCall) return 0;
      *count = c.count;
      *handled = c.count ? 1 : 0;
      return c.result;
    };
    log.Clear();
    EXPECT_EQ(QVNF_E_INIT_FILES, Startup(L"P", {L"a", L"b"}));
    const std::vector<LogLine> lines = log.Lines();
    EXPECT_TRUE(HasLine(lines, c.line));
    EXPECT_TRUE(HasLine(lines, InfoW(L"ClearQVFiles( )")));
    EXPECT_TRUE(HasLine(lines, kInitFailed));
    // Nothing of the file set remains: the next start-up pairs it afresh.
    observer.handler = nullptr;
    // There is deliberately no clear-up before this start-up: the failed one has to have emptied
    // the file set by itself, or old rows would stand in front of x and y.
    ASSERT_EQ(0, Startup(L"P", {L"x", L"y"}));
    EXPECT_EQ((std::vector<std::wstring>{L"x", L"y"}), FileNames(Prepared()));
    fw->QVNF_Clearup();
  }
}

// This is the upper edge of the limit: 50 records pass, while 51 are refused in the test before.
TEST_F(FileSetTest, FiftyRecordsFromOneCallAreAllTaken) {
  UseConfig({Product(L"P", {L"A"})});
  observer.handler = [&](const wchar_t*, const wchar_t* path, FILE_INFO*, QVFileInfo* records, uint32_t* count,
                         int32_t* handled) {
    if (!path) return 0;
    for (int k = 0; k < QVNF_OBSERVER_RECORDS; ++k) records[k] = ObserverRecord(L"R" + std::to_wstring(k), L"t", k);
    *count = QVNF_OBSERVER_RECORDS;
    *handled = 1;
    return 0;
  };
  ASSERT_EQ(0, Startup(L"P", {L"a"}));
  const std::vector<std::wstring> ids = FileIDs(Prepared());
  // The row was handled, so its default record is not added; otherwise there would be 51. The
  // literal also pins QVNF_OBSERVER_RECORDS to 50.
  ASSERT_EQ(50u, ids.size());
  EXPECT_EQ(L"R49", ids.back());
}

// The limit belongs to the default record, which must copy the path into FileName. An observer
// that supplies its own record for the same 300-unit path is not affected, and the start-up
// succeeds.
TEST_F(FileSetTest, APathTooLongForFileNameFailsItsDefaultRecord) {
  UseConfig({Product(L"P", {L"A"})});
  // A file whose path has 259 units: what a longer path would be cut to.
  const std::wstring whole = Write(std::wstring(259 - dir.size() - 1, L'n'), Pattern(7));
  // The name is sized to fill what the directory and one separator leave: with 40 units in dir it
  // gets 218, and 40 + 1 + 218 is 259. The check stops the test if the directory leaves the path
  // at another length.
  ASSERT_EQ(259u, whole.size());
  struct Case {
    const char* what;
    std::wstring path;
    bool observerTakesIt;
    int result;
  } cases[] = {
      {"259 units fit", whole, false, 0},
      {"260 units", whole + L"x", false, QVNF_E_INIT_FILES},
      {"300 units", whole + std::wstring(41, L'x'), false, QVNF_E_INIT_FILES},
      {"300 units, the observer's own record", whole + std::wstring(41, L'x'), true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    observer.calls.clear();
    observer.handler = [&](const wchar_t*, const wchar_t* path, FILE_INFO*, QVFileInfo* records, uint32_t* count,
                           int32_t* handled) {
      if (!path || !c.observerTakesIt) return 0;
      records[0] = ObserverRecord(L"OWN", L"t", 1);
      *count = 1;
      *handled = 1;
      return 0;
    };
    log.Clear();
    // Cutting whole plus one x to 259 units would give the name of a file that exists, so a silent
    // cut would load it and return 0. Expecting the failure tells a refusal from a cut.
    EXPECT_EQ(c.result, Startup(L"P", {c.path}));
    ASSERT_FALSE(observer.calls.empty());
    EXPECT_EQ(c.path, observer.calls[0].path) << "the observer sees the whole path";
    const std::vector<LogLine> lines = log.Lines();
    const LogLine refused = ErrorW(L"QVFileInfoDefault( FileID: A ): the path has " + std::to_wstring(c.path.size()) +
                                   L" units, FileName holds at most 259");
    EXPECT_EQ(c.result != 0, HasLine(lines, refused));
    EXPECT_EQ(c.result != 0, HasLine(lines, kInitFailed));
    const std::vector<QVFileInfo> records = Prepared();
    if (c.result != 0) {
      // Nothing was loaded or handed to the platform.
      EXPECT_TRUE(records.empty());
      EXPECT_EQ(L"", FindLine(lines, L"LoadQVFileInfo(").text);
    } else if (!c.observerTakesIt) {
      ASSERT_EQ(1u, records.size());
      const QVFileInfo& r = records[0];
      EXPECT_EQ(whole, FieldText(r.FileName, 260));
      // With 259 units of text, index 259 is the last place in the field and must hold the
      // terminator.
      EXPECT_EQ(0, r.FileName[259]);
      EXPECT_EQ(0u, r.Reserved1);
      EXPECT_EQ(0u, r.Reserved2);
      // Seven is the length of the file written above, so the record was filled from that file.
      EXPECT_EQ(7u, r.CodeSize);
    } else {
      ASSERT_EQ(1u, records.size());
      EXPECT_EQ(L"OWN", FieldText(records[0].FileID, 260));
    }
    fw->QVNF_Clearup();
  }
}

}  // namespace
}  // namespace fileset_test

namespace fileset_test {
namespace {

// How a default record ends up once loaded.
enum Outcome { kOpen, kMemory, kNotLoaded, kNoFile };

// Each row is run with the chip list off and on. FDL, G5 and SLK3 change from an open handle to a
// memory copy when it is on, while SLK and slk2 stay open. NV_W and nvitem are in memory either
// way, and SoftSIM_1 and NV_ERASE load nothing in either state.
TEST_F(FileSetTest, DefaultRecordsFollowTheConfigurationAndTheChipList) {
  struct Row {
    ConfFile file;
    Outcome chipsOff;
    Outcome chipsOn;
  } rows[] = {
      {{L"FDL", L"FDL_T", 1, 0, 0x5000, 0x1234, L"splloader"}, kOpen, kMemory},
      {{L"NV_W", L"nv", 1, 0, 0x6000, 0x100, L"nvpart"}, kMemory, kMemory},
      {{L"nvitem", L"nv", 1, 0, 0x6100, 0x100, L"nv2"}, kMemory, kMemory},
      {{L"SoftSIM_1", L"sim", 1, 0, 0x6200, 0x777, L"sim"}, kNotLoaded, kNotLoaded},
      {{L"NV_ERASE", L"erase", 0, 0, 0x7000, 0x4000, L"e"}, kNoFile, kNoFile},
      {{L"G5", L"g", 0, 5, 0x8000, 0x999, L"g"}, kOpen, kMemory},
      {{L"SLK", L"slk", 1, 0, 0x9000, 0x10, L"s1"}, kOpen, kOpen},
      {{L"slk2", L"slk", 1, 0, 0x9100, 0x10, L"s2"}, kOpen, kOpen},
      {{L"SLK3", L"slk", 1, 0, 0x9200, 0x10, L"s3"}, kOpen, kMemory},
  };
  // The list is on only when it is enabled and has at least one chip, so enabled with no chips and
  // two chips without the enabling value both count as off.
  struct Chips {
    int enable;
    int count;
    bool on;
  } chipCases[] = {{0, 0, false}, {1, 2, true}, {1, 0, false}, {0, 2, false}};

  std::vector<std::wstring> paths;
  ConfProduct product{L"P", {}};
  for (size_t i = 0; i < sizeof(rows) / sizeof(rows[0]); ++i) {
    product.files.push_back(rows[i].file);
    // The length grows with the row index, from 10 bytes for row 0 to 18 for row 8, so a size
    // taken from the wrong file is noticed.
    paths.push_back(Write(L"row" + std::to_wstring(i) + L".bin", Pattern(10 + i, static_cast<unsigned>(i))));
  }
  for (const Chips& chips : chipCases) {
    SCOPED_TRACE("chips enable " + std::to_string(chips.enable) + ", count " + std::to_string(chips.count));
    product.chipsEnable = chips.enable;
    product.chips = chips.count;
    UseConfig({product});
    log.Clear();
    ASSERT_EQ(0, Startup(L"P", paths));
    const std::vector<QVFileInfo> records = Prepared();
    ASSERT_EQ(paths.size(), records.size());
    const std::vector<LogLine> lines = log.Lines();
    for (size_t i = 0; i < records.size(); ++i) {
      const ConfFile& f = rows[i].file;
      const QVFileInfo& r = records[i];
      SCOPED_TRACE(Narrow(f.id));
      const Outcome outcome = chips.on ? rows[i].chipsOn : rows[i].chipsOff;
      EXPECT_EQ(f.id, FieldText(r.FileID, 260));
      EXPECT_EQ(f.type, FieldText(r.FileType, 260));
      EXPECT_EQ(paths[i], FieldText(r.FileName, 260));
      EXPECT_EQ(f.partition, FieldText(r.PartitionID, 38));
      EXPECT_EQ(f.base, r.Base);
      EXPECT_EQ(0u, r.LoadFromFile);
      // LoadToMemory is set for SoftSIM_1 as well, although it has no buffer. The flag alone
      // therefore does not show that the data is present.
      EXPECT_EQ(outcome == kMemory || outcome == kNotLoaded ? 1u : 0u, r.LoadToMemory);
      EXPECT_EQ(outcome == kOpen, r.FileHandle != nullptr);
      EXPECT_EQ(outcome == kMemory, r.Buffer != nullptr);
      EXPECT_EQ(outcome == kMemory ? 10 + i : 0u, r.BufferSize);
      // The configured size reaches BlockSize only for the row without a file: NV_ERASE has
      // BlockSize 0x4000 and CodeSize 0.
      EXPECT_EQ(outcome == kNoFile ? f.size : 0u, r.BlockSize);
      // A loaded or opened file reports its real length, so G5 in row 5 has 15 and not the
      // configured 0x999. SoftSIM_1 is not loaded and keeps the configured 0x777.
      const uint64_t codeSize = outcome == kNoFile ? 0 : outcome == kNotLoaded ? f.size : 10 + i;
      EXPECT_EQ(codeSize, r.CodeSize);
      EXPECT_EQ(0u, r.Reserved1 | r.Reserved2 | r.Reserved3);
      EXPECT_TRUE(HasLine(lines, InfoW(L"QVFileInfoDefault( FileID: " + f.id + L"; FileType: " + f.type + L"  )")));
    }
    fw->QVNF_Clearup();
  }
}

}  // namespace
}  // namespace fileset_test
