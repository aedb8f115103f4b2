// Properties, observer, boot-mode record pointer, channel pointers and release, through the
// interface only, with the exact lines each call writes.
#include <string>
#include <vector>

#include "Fixture.h"

namespace qvn_test {
namespace {

using Lines = std::vector<LogLine>;

TEST_F(FrameworkTest, CreationWritesNothingAndCallsNoPlatform) {
  EXPECT_EQ(Lines{}, log.Lines());
  EXPECT_EQ(0u, platform.Calls().size());
}

struct IntRead {
  uint32_t id;
  // The value expected behind the address that QVNF_GetProperty hands out.
  int32_t value;
  const wchar_t* line;
};

TEST_F(FrameworkTest, FreshObjectReadsDefaultsWithTheirLines) {
  // These four ids, with the text property 2 below, are the readable ones. The repartition flag
  // starts at 1 and the packet length at 4096; the other two numbers start at 0.
  const IntRead reads[] = {
      {0, 0, L"QVNF_GetProperty( QVNF_TIME_WAIT_FOR_NEXT_CHIP: 0 )"},
      {1, 1, L"QVNF_GetProperty( QVNF_NAND_REPARTION_FLAG: 1 )"},
      {4, 0, L"QVNF_GetProperty( QVNF_READ_FLASH_BEFORE_REPARTITION: 0 )"},
      {6, 4096, L"QVNF_GetProperty( QVNF_SPEC_PACKET_LENGTH: 4096 )"},
  };
  for (const IntRead& r : reads) {
    SCOPED_TRACE(r.id);
    void* out = nullptr;
    // QVNF_GetProperty gives out the address of the framework's own field, not a copy, so the
    // value is read through it.
    ASSERT_EQ(0, fw->QVNF_GetProperty(r.id, &out));
    ASSERT_NE(nullptr, out);
    EXPECT_EQ(r.value, *static_cast<int32_t*>(out));
    EXPECT_EQ(Lines{InfoW(r.line)}, log.Take());
  }
  void* out = nullptr;
  ASSERT_EQ(0, fw->QVNF_GetProperty(2, &out));
  // A text that was never set reads as an empty string and not as null, so a host can use the
  // pointer without a check. The log line then has two spaces where the text would stand.
  EXPECT_EQ(std::wstring(), static_cast<const wchar_t*>(out));
  EXPECT_EQ(Lines{InfoW(L"QVNF_GetProperty( QVNF_SPECIAL_CONFIG_FILE:  )")}, log.Take());
}

TEST_F(FrameworkTest, UnreadableIdsAreRefusedAndLeaveTheOutputAlone) {
  // Ids 3, 5 and 7 to 13 can be set but not read. The rest, from 14 up, are no properties at all,
  // and both groups get the same answer.
  const uint32_t ids[] = {3, 5, 7, 8, 9, 10, 11, 12, 13, 14, 0x7FFFFFFF, 0xFFFFFFFF};
  for (uint32_t id : ids) {
    SCOPED_TRACE(id);
    int sentinel = 0;
    // Starts at a known address, so that a refused read which cleared or replaced the pointer
    // would be noticed.
    void* out = &sentinel;
    EXPECT_EQ(1, fw->QVNF_GetProperty(id, &out));
    EXPECT_EQ(&sentinel, out);
    std::wstring expected = L"QVNF_GetProperty( Invalid Paramster PropertyID: " +
                            std::to_wstring(static_cast<int32_t>(id)) + L" )";
    EXPECT_EQ(Lines{InfoW(expected)}, log.Take());
  }
}

TEST_F(FrameworkTest, UnsettableIdsAreRefusedAndChangeNothing) {
  const struct {
    uint32_t id;
    const wchar_t* shown;
  } cases[] = {{6, L"6"}, {14, L"14"}, {0xFFFFFFFF, L"-1"}, {0x80000000, L"-2147483648"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    int32_t value = 77;
    EXPECT_EQ(1, fw->QVNF_SetProperty(c.id, &value));
    EXPECT_EQ(Lines{InfoW(std::wstring(L"QVNF_SetProperty( Invalid Paramster PropertyID: ") + c.shown + L" )")},
              log.Take());
  }
  // The refused set offered 77, so the default of 4096 shows that nothing was stored.
  EXPECT_EQ(4096, ReadInt(6));
}

struct IntSet {
  uint32_t id;
  const wchar_t* name;
  // Whether QVNF_GetProperty accepts the id; where it does not, the log line is the only check of
  // the value.
  bool readable;
};

TEST_F(FrameworkTest, IntPropertiesCopyTheValueAndWriteANarrowLine) {
  const IntSet sets[] = {
      {0, L"QVNF_TIME_WAIT_FOR_NEXT_CHIP", true},        {1, L"QVNF_NAND_REPARTION_FLAG", true},
      {4, L"QVNF_READ_FLASH_BEFORE_REPARTITION", true},  {7, L"QVNF_ENABLE_PORT_SECOND_ENUM", false},
      {8, L"QVNF_POWER_OFF_DEVICE", false},              {9, L"QVNF_UART_MODE_DOWNLOAD", false},
      {12, L"QVNF_CHECK_SPARSE_TO_RAW", false},
  };
  for (const IntSet& s : sets) {
    // A negative number, zero and the largest int are all stored as given: the setter accepts any
    // value and does not clamp it.
    for (int32_t value : {-5, 0, 2147483647}) {
      SCOPED_TRACE(testing::Message() << s.id << " = " << value);
      int32_t v = value;
      ASSERT_EQ(0, fw->QVNF_SetProperty(s.id, &v));
      v = 99;  // copied: the host's variable is not kept
      // Number properties write a narrow line, InfoA, where text properties and refused ids write
      // a wide one. The comparison includes that difference, so changing the kind of call fails
      // the test even with the same text.
      EXPECT_EQ(Lines{InfoA(std::wstring(L"QVNF_SetProperty( ") + s.name + L" : " + std::to_wstring(value) + L" )")},
                log.Take());
      if (s.readable) {
        EXPECT_EQ(value, ReadInt(s.id));
      }
    }
  }
}

TEST_F(FrameworkTest, ReadAddressShowsLaterChanges) {
  void* out = nullptr;
  // The address is taken before the set and not fetched again, so 1500 can appear only if the set
  // writes into the same field.
  ASSERT_EQ(0, fw->QVNF_GetProperty(0, &out));
  int32_t v = 1500;
  ASSERT_EQ(0, fw->QVNF_SetProperty(0, &v));
  EXPECT_EQ(1500, *static_cast<int32_t*>(out));
}

TEST_F(FrameworkTest, TextPropertiesCopyTheTextAndWriteAWideLine) {
  const struct {
    uint32_t id;
    const wchar_t* name;
  } props[] = {{2, L"QVNF_SPECIAL_CONFIG_FILE"}, {3, L"QVNF_QVN_CONFIG"}, {5, L"QVNF_SPEC_FILE_TYPE"}};
  // A text holding format directives is written as it is; one of several kilobytes is written whole.
  const std::wstring texts[] = {L"C:\\cfg\\QVNConfig.xml", L"Z:\\a%sb%d%n\\\x00e9\x4e2d.xml",
                                std::wstring(5000, L'x') + L"\\end.xml"};
  for (const auto& p : props) {
    for (const std::wstring& text : texts) {
      SCOPED_TRACE(p.id);
      std::vector<wchar_t> host(text.begin(), text.end());
      // Copying from begin to end leaves out the terminating zero, which the setter needs to find
      // the end of the text.
      host.push_back(0);
      ASSERT_EQ(0, fw->QVNF_SetProperty(p.id, host.data()));
      host[0] = L'#';  // copied
      EXPECT_EQ(Lines{InfoW(std::wstring(L"QVNF_SetProperty( ") + p.name + L" : " + text + L" )")}, log.Take());
    }
    // Null is accepted and stores an empty text, so a property can be cleared. The line then shows
    // two spaces before the bracket.
    ASSERT_EQ(0, fw->QVNF_SetProperty(p.id, nullptr));
    EXPECT_EQ(Lines{InfoW(std::wstring(L"QVNF_SetProperty( ") + p.name + L" :  )")}, log.Take());
  }
}

TEST_F(FrameworkTest, SpecialConfigFileReadsBackTheStoredText) {
  wchar_t path[] = L"D:\\special\\FWB.xml";
  ASSERT_EQ(0, fw->QVNF_SetProperty(2, path));
  log.Take();
  void* out = nullptr;
  ASSERT_EQ(0, fw->QVNF_GetProperty(2, &out));
  // The address differs from the host's array, so the text read back is the framework's own copy.
  EXPECT_NE(static_cast<void*>(path), out);
  EXPECT_EQ(std::wstring(path), static_cast<const wchar_t*>(out));
  EXPECT_EQ(Lines{InfoW(L"QVNF_GetProperty( QVNF_SPECIAL_CONFIG_FILE: D:\\special\\FWB.xml )")}, log.Take());
  ASSERT_EQ(0, fw->QVNF_SetProperty(2, nullptr));
  // The pointer is fetched again after the set rather than reused, so the check assumes nothing
  // about where the text is kept.
  ASSERT_EQ(0, fw->QVNF_GetProperty(2, &out));
  EXPECT_EQ(std::wstring(), static_cast<const wchar_t*>(out));
}

TEST_F(FrameworkTest, KeyAddressesAreWrittenInUpperCaseHexAndNeverRead) {
  // Addresses nothing may read: the framework keeps them only.
  void* aes = reinterpret_cast<void*>(0xABCDEF12u);
  // Written without leading zeros: 0x00C0FFEE becomes 0xC0FFEE, and null becomes 0x0.
  void* rsa = reinterpret_cast<void*>(0x00C0FFEEu);
  ASSERT_EQ(0, fw->QVNF_SetProperty(10, aes));
  ASSERT_EQ(0, fw->QVNF_SetProperty(11, rsa));
  // Setting null and then the address again shows that a key can be taken away and put back, with
  // a line for each step.
  ASSERT_EQ(0, fw->QVNF_SetProperty(10, nullptr));
  ASSERT_EQ(0, fw->QVNF_SetProperty(10, aes));
  EXPECT_EQ((Lines{InfoA(L"QVNF_SetProperty( QVNF_AES_KEY : 0xABCDEF12 )"),
                   InfoA(L"QVNF_SetProperty( QVNF_RSA2048_PRIVATE_KEY : 0xC0FFEE )"),
                   InfoA(L"QVNF_SetProperty( QVNF_AES_KEY : 0x0 )"),
                   InfoA(L"QVNF_SetProperty( QVNF_AES_KEY : 0xABCDEF12 )")}),
            log.Take());

  StartUp();
  ASSERT_EQ(0, fw->QVNF_StartOneWork(0, 0, 0));
  std::vector<QVP_CALL> props = platform.CallsOf(QVP_SET_PROPERTY);
  // With no compare list set, a work pushes six properties. The two keys are the last of them, at
  // 4 and 5, and their values are the bare addresses the host gave.
  ASSERT_EQ(6u, props.size());
  EXPECT_EQ(std::wstring(L"AesKey"), props[4].Text);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(aes), props[4].Value);
  EXPECT_EQ(std::wstring(L"RsaKey"), props[5].Text);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(rsa), props[5].Value);
}

COMPARE_ITEM Item(const std::wstring& name, const std::wstring& value) {
  COMPARE_ITEM item{};
  // Stops at 31 characters. The item starts out zeroed, so the last of the 32 places stays zero
  // and ends the text even for a longer input, which is cut.
  for (size_t i = 0; i < name.size() && i < 31; ++i) item.Name[i] = name[i];
  for (size_t i = 0; i < value.size() && i < 31; ++i) item.Value[i] = value[i];
  return item;
}

std::vector<std::wstring> Names(const std::vector<COMPARE_ITEM>& items) {
  std::vector<std::wstring> out;
  // Reads at most the 32 places of the field, then c_str ends the text at its first zero. A name
  // that filled the field without a terminator would still not be read past its end.
  for (const COMPARE_ITEM& i : items) out.push_back(std::wstring(i.Name, 32).c_str());
  return out;
}

TEST_F(FrameworkTest, CompareListAppendsAcrossCallsAndSurvivesClearup) {
  std::vector<COMPARE_ITEM> first{Item(L"a", L"1"), Item(L"b", L"2")};
  std::vector<COMPARE_ITEM> second{Item(L"c", L"3"), Item(std::wstring(31, L'n'), std::wstring(31, L'v')),
                                   Item(L"e", L"5")};
  // The lists point into the vectors, so the vectors must not grow or go away before the sets are
  // done.
  COMPARE_LIST list1{first.data(), 2};
  COMPARE_LIST list2{second.data(), 3};
  COMPARE_LIST empty{second.data(), 0};
  // A negative count is accepted like an empty list: the call returns 0 and adds nothing.
  COMPARE_LIST negative{second.data(), -3};
  // The counts are 2, 0, 3 and -3, which makes five items in the order they were set. The empty
  // list between the two full ones shows that it does not clear what was there.
  for (COMPARE_LIST* l : {&list1, &empty, &list2, &negative}) {
    ASSERT_EQ(0, fw->QVNF_SetProperty(13, l));
    EXPECT_EQ(Lines{InfoW(L"QVNF_SetProperty( QVNF_COMPARE_SOFTWARE )")}, log.Take());
  }
  first[0].Name[0] = L'Z';  // copied when set

  const std::vector<std::wstring> expected{L"a", L"b", L"c", std::wstring(31, L'n'), L"e"};
  // The second round runs after a clear-up without setting the list again. It has to hand over the
  // same five items, neither none nor ten.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    platform.Forget();
    StartUp();
    ASSERT_EQ(0, fw->QVNF_StartOneWork(0, 0, 0));
    std::vector<QVP_CALL> props = platform.CallsOf(QVP_SET_PROPERTY);
    // The six usual properties and, because the list has items, CompareSoftware as the seventh.
    ASSERT_EQ(7u, props.size());
    EXPECT_EQ(std::wstring(L"CompareSoftware"), props[6].Text);
    EXPECT_EQ(5, props[6].ListCount);
    std::vector<COMPARE_ITEM> items = platform.CompareItems(props[6]);
    EXPECT_EQ(expected, Names(items));
    EXPECT_EQ(std::wstring(31, L'v'), std::wstring(items[3].Value));
    // The 31-character value fills its field up to the terminator, which has to survive the
    // copying.
    EXPECT_EQ(0, items[3].Name[31]);
    // The list handed over stays valid, with the same items, until the work has returned.
    std::vector<QVP_CALL> works = platform.CallsOf(QVP_START_WORK);
    ASSERT_EQ(1u, works.size());
    EXPECT_EQ(5, works[0].ListCount);
    EXPECT_EQ(expected, Names(platform.CompareItems(works[0])));
    ASSERT_EQ(0, fw->QVNF_Clearup());
  }
}

TEST_F(FrameworkTest, BootModeRecordBeforeStartupIsNull) {
  int sentinel;
  // A non-null address to begin with. Unlike a refused QVNF_GetProperty, this call overwrites the
  // pointer, so a host that ignores the result is left with null.
  PBOOTMODEOBJ_T out = reinterpret_cast<PBOOTMODEOBJ_T>(&sentinel);
  EXPECT_EQ(1, fw->QVNF_GetBootModeObjInfo(&out));
  EXPECT_EQ(nullptr, out);
  EXPECT_EQ((Lines{InfoA(L"QVNF_GetBootModeObjInfo( BootModeObj: 0x0 )"), InfoA(L"Invalid Pointer: PBOOTMODEOBJ_T ")}),
            log.Take());
  StartUp();
  EXPECT_EQ(0, fw->QVNF_GetBootModeObjInfo(&out));
  ASSERT_NE(nullptr, out);
  EXPECT_EQ(Lines{InfoA(L"QVNF_GetBootModeObjInfo( BootModeObj: " + Hex(out) + L" )")}, log.Take());
}

TEST_F(FrameworkTest, NullObserverIsRefusedAndTheEarlierOneStays) {
  ASSERT_EQ(0, fw->QVNF_SubscribeObserver(&observer));
  EXPECT_EQ(Lines{InfoW(L"QVNF_SubscribeObserver( QVOprObserver: " + Hex(&observer) + L" )")}, log.Take());
  EXPECT_EQ(1, fw->QVNF_SubscribeObserver(nullptr));
  EXPECT_EQ((Lines{InfoW(L"QVNF_SubscribeObserver( QVOprObserver: 0x0 )"), InfoW(L"Invalid Pointer: IQVOprObserver")}),
            log.Take());
  EXPECT_EQ(0u, platform.Calls().size());  // nothing reaches the platform here
  ASSERT_EQ(0, fw->QVNF_Startup(L"P", nullptr, 0));
  std::vector<QVP_CALL> subscribed = platform.CallsOf(QVP_SUBSCRIBE_OBSERVER);
  ASSERT_EQ(1u, subscribed.size());
  // The cast matters: the interface part of an object may lie at another address than the object
  // itself, and the platform receives the interface's address.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(static_cast<IQVOprObserver*>(&observer)), subscribed[0].Value);
}

TEST_F(FrameworkTest, ChannelPointersWithoutARecordAreRefused) {
  EXPECT_EQ(1, fw->QVNF_SetCommunicateChannelPtr(0x1234));
  // Without a record the failure is reported by a narrow line naming QVNF_GetBootModeObjInfo; a
  // record without an object has a different message.
  EXPECT_EQ((Lines{InfoW(L"QVNF_SetCommunicateChannelPtr( )"), ErrorA(L"QVNF_GetBootModeObjInfo Failed")}), log.Take());
  EXPECT_EQ(1, fw->QVNF_GetCommunicateChannelPtr(0x1234));
  EXPECT_EQ((Lines{InfoW(L"QVNF_GetCommunicateChannelPtr( )"), ErrorA(L"QVNF_GetBootModeObjInfo Failed")}), log.Take());
  EXPECT_EQ(0u, platform.Calls().size());
}

TEST_F(FrameworkTest, ChannelPointersPassThroughTheirValueAndResult) {
  StartUp();
  // Neither result is 0, yet both come back as they are and no error line is written: judging them
  // is left to the caller.
  platform.SetResult(QVP_SET_COMMUNICATE_CHANNEL_PTR, 77);
  platform.SetResult(QVP_GET_COMMUNICATE_CHANNEL_PTR, -3);
  EXPECT_EQ(77, fw->QVNF_SetCommunicateChannelPtr(0xDEADBEEF));
  EXPECT_EQ(Lines{InfoW(L"QVNF_SetCommunicateChannelPtr( )")}, log.Take());
  EXPECT_EQ(-3, fw->QVNF_GetCommunicateChannelPtr(0x10));
  EXPECT_EQ(Lines{InfoW(L"QVNF_GetCommunicateChannelPtr( )")}, log.Take());
  std::vector<QVP_CALL> set = platform.CallsOf(QVP_SET_COMMUNICATE_CHANNEL_PTR);
  std::vector<QVP_CALL> get = platform.CallsOf(QVP_GET_COMMUNICATE_CHANNEL_PTR);
  ASSERT_EQ(1u, set.size());
  ASSERT_EQ(1u, get.size());
  EXPECT_EQ(0xDEADBEEFu, set[0].Value);
  EXPECT_EQ(0x10u, get[0].Value);
}

TEST_F(FrameworkTest, ReleaseAfterClearupWritesOnlyTheClearupLines) {
  StartUp();
  ASSERT_EQ(0, fw->QVNF_Clearup());
  log.Take();
  // Clear-up has already released the platform object, so the release of the framework must leave
  // this count as it is.
  size_t callsBefore = platform.Calls().size();
  EXPECT_EQ(0, fw->QVNF_Release());
  fw = nullptr;
  Lines expected{InfoA(L"QVNF_Release")};
  // The release runs the whole clear-up again, even right after one, so its lines follow the
  // release's own line.
  for (const LogLine& l : Scope(L"QVNF_Clearup", {InfoW(L"UnregBootModeObj()"), InfoW(L"ClearQVFiles( )")}))
    expected.push_back(l);
  EXPECT_EQ(expected, log.Take());
  EXPECT_EQ(callsBefore, platform.Calls().size());
}

TEST_F(FrameworkTest, ReleaseOfAStartedFrameworkStopsAndReleasesThePlatformObject) {
  StartUp();
  EXPECT_EQ(1u, platform.LiveObjects());
  EXPECT_EQ(0, fw->QVNF_Release());
  fw = nullptr;
  std::vector<int32_t> ops = platform.Ops();
  // The host did not call QVNF_Clearup here: the stop and the release come from the framework's
  // own release, in that order.
  EXPECT_EQ((std::vector<int32_t>{QVP_CREATE, QVP_SUBSCRIBE_OBSERVER, QVP_STOP_WORK, QVP_RELEASE}), ops);
  EXPECT_EQ(0u, platform.LiveObjects());
  EXPECT_EQ(0u, platform.CallsAfterRelease());
}

// The same calls with and without a log interface give the same results and platform calls.
std::vector<int> RunEveryOperation(IQVNFramework* fw, IQVOprObserver* observer) {
  std::vector<int> results;
  int32_t v = 3;
  wchar_t text[] = L"X:\\t.xml";
  COMPARE_ITEM item{};
  item.Name[0] = L'n';
  COMPARE_LIST list{&item, 1};
  void* out = nullptr;
  PBOOTMODEOBJ_T record = nullptr;
  // Ids 0 to 14 take in readable, settable and unknown ones, so refusals are part of the compared
  // results as well.
  for (uint32_t id = 0; id <= 14; ++id) {
    // The pointer has to suit the id: a text for 2, 3 and 5, the list for 13, and the number for
    // the others. For ids 10 and 11 the address of v merely stands as the key's address.
    void* value = id == 2 || id == 3 || id == 5 ? static_cast<void*>(text) : id == 13 ? static_cast<void*>(&list) : &v;
    results.push_back(fw->QVNF_SetProperty(id, value));
    results.push_back(fw->QVNF_GetProperty(id, &out));
  }
  results.push_back(fw->QVNF_GetBootModeObjInfo(&record));
  // Called once here before any start-up, where it is refused, and again after it, where it
  // succeeds, so both ways through are compared.
  results.push_back(fw->QVNF_StartOneWork(1, 2, 3));
  results.push_back(fw->QVNF_StopOneWork());
  results.push_back(fw->QVNF_SetCommunicateChannelPtr(1));
  results.push_back(fw->QVNF_SubscribeObserver(nullptr));
  results.push_back(fw->QVNF_SubscribeObserver(observer));
  results.push_back(fw->QVNF_Startup(L"P", nullptr, 0));
  results.push_back(fw->QVNF_GetBootModeObjInfo(&record));
  results.push_back(fw->QVNF_StartOneWork(1, 2, 3));
  results.push_back(fw->QVNF_StopOneWork());
  results.push_back(fw->QVNF_GetCommunicateChannelPtr(1));
  results.push_back(fw->QVNF_Clearup());
  // The framework does not outlive this call, so the caller may not use its pointer afterwards.
  // The locals it was given addresses of are still in place at this point.
  results.push_back(fw->QVNF_Release());
  return results;
}

TEST(FrameworkWithoutLog, EveryOperationWorksAndWritesNoLine) {
  Platform platform;
  ScriptedObserver observer;
  RecordingLog log;
  BootModeCreateParam withLog{};
  withLog.Log = &log;
  IQVNFramework* fw = nullptr;
  // Creation reports success with 1 and failure with 0, the reverse of the interface's own
  // methods, where 0 is success.
  ASSERT_EQ(1, CreateQVNFramework(&fw, &withLog));
  std::vector<int> expected = RunEveryOperation(fw, &observer);
  // Shows that the first run did write lines, without which a comparison with a silent run would
  // prove nothing.
  ASSERT_FALSE(log.Lines().empty());
  // Copied before Forget empties the recorded calls for the second run.
  std::vector<int32_t> opsWithLog = platform.Ops();
  // Only the two line slots of the log, and no reserved slot of the platform or observer, are used.
  EXPECT_EQ(0, log.OtherCalls());
  EXPECT_EQ(0u, platform.Count(QVP_RESERVED_SLOT));
  EXPECT_EQ(0, observer.otherCalls);

  platform.Forget();
  // Zeroed, so Log is null. Every method then has to do its work without a log to write to.
  BootModeCreateParam noLog{};
  IQVNFramework* silent = nullptr;
  ASSERT_EQ(1, CreateQVNFramework(&silent, &noLog));
  ASSERT_NE(nullptr, silent);
  EXPECT_EQ(expected, RunEveryOperation(silent, &observer));
  EXPECT_EQ(opsWithLog, platform.Ops());
}

TEST(FrameworkCreation, AMissingArgumentCreatesNothing) {
  BootModeCreateParam param{};
  // A made-up non-null address that nothing follows, so that the null below must have been written
  // by the failed creation.
  IQVNFramework* fw = reinterpret_cast<IQVNFramework*>(0x1234);
  // Without the creation parameter: nothing is made, and the host's pointer says so.
  EXPECT_EQ(0, CreateQVNFramework(&fw, nullptr));
  EXPECT_EQ(nullptr, fw);
  // Without a place for the object.
  EXPECT_EQ(0, CreateQVNFramework(nullptr, &param));
  EXPECT_EQ(0, CreateQVNFramework(nullptr, nullptr));
}

}  // namespace
}  // namespace qvn_test
