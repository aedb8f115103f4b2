// Start-up, works, stop and clear-up against the stand-in platform, through the interface only.
#include <windows.h>

#include <atomic>
#include <thread>
#include <utility>

#include "Fixture.h"

namespace qvn_test {
namespace {

using Lines = std::vector<LogLine>;
using Ops = std::vector<int32_t>;

// QVNF_StartOneWork(0, 0, 0) on a thread of its own, joined at the latest when this ends.
class WorkThread {
 public:
  // The thread captures this and fw by value, so the WorkThread has to stay where it was built
  // until the thread ends. Its work blocks inside QVNF_StartOneWork, which is why the tests call
  // it from here and keep their own thread free to stop it.
  WorkThread(IQVNFramework* fw, Platform& platform) : platform_(platform), thread_([this, fw] {
    // The result is stored before returned_ is set. Join reads it after the thread has ended, so
    // the plain int needs no lock of its own.
    result_ = fw->QVNF_StartOneWork(0, 0, 0);
    returned_ = true;
  }) {}
  // An ASSERT that fails leaves the test body early. Joining here keeps std::thread's destructor
  // from finding a joinable thread, which would terminate the whole test program.
  ~WorkThread() { Join(); }
  // True once the platform's work runs; false at once when the call returned without it running,
  // and after 10 s.
  bool Started() {
    // At most 1000 waits of 10 ms each, which gives the 10 s limit. The short steps let a call
    // that was refused end the loop soon after it returns.
    for (int i = 0; i < 1000; ++i) {
      if (platform_.WaitForWork(10)) return true;
      // Looked at after the wait, so work that has been seen running counts as started even when
      // the call returns right behind it.
      if (returned_) return false;
    }
    return false;
  }
  // The call's result.
  int Join() {
    // The joinable check lets Join be called more than once: a test joins to read the result, and
    // the destructor then finds nothing left to do.
    if (thread_.joinable()) thread_.join();
    return result_;
  }

 private:
  Platform& platform_;
  std::atomic<bool> returned_{false};
  // Stays -1 until the call has returned. The results expected from a started work in these tests
  // are 0, so a leftover -1 stands out.
  int result_ = -1;
  std::thread thread_;  // last: it starts once the members it uses are made
};

TEST_F(FrameworkTest, StartupWithoutPathsCreatesTheRecordAndSubscribes) {
  // Configuration files that would fail to load if they were read: without paths none is.
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring broken = std::wstring(temp) + L"qvn_fw_not_xml.xml";
  HANDLE h = CreateFileW(broken.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  DWORD written = 0;
  WriteFile(h, "not xml", 7, &written, nullptr);
  CloseHandle(h);
  // Both configuration properties point at the broken file, so reading either of them during
  // start-up could not go unnoticed. The const_cast is needed because the setter takes a non-const
  // pointer.
  ASSERT_EQ(0, fw->QVNF_SetProperty(QVNF_QVN_CONFIG, const_cast<wchar_t*>(broken.c_str())));
  ASSERT_EQ(0, fw->QVNF_SetProperty(QVNF_SPECIAL_CONFIG_FILE, const_cast<wchar_t*>(broken.c_str())));
  ASSERT_EQ(0, fw->QVNF_SubscribeObserver(&observer));
  // Drops the lines written by the property and observer calls, so that the comparison below
  // covers the start-up alone.
  log.Take();
  EXPECT_EQ(0, fw->QVNF_Startup(L"P1", nullptr, 0));
  // Deleted before the checks; the path is not needed any more and a failing ASSERT below would
  // otherwise leave the file behind.
  DeleteFileW(broken.c_str());
  EXPECT_EQ(Scope(L"QVNF_Startup", {InfoW(L"RegBootModeObj( )"), InfoW(L"RegQVPObserver( )"),
                                     InfoW(L"[ ENTER ] -> InitQVFiles( )"), InfoW(L"[ LEAVE ] <- InitQVFiles( )")}),
            log.Take());
  EXPECT_EQ(0u, observer.calls.size());  // no row and no final call
  std::vector<QVP_CALL> calls = platform.Calls();
  ASSERT_EQ(2u, calls.size());
  EXPECT_EQ(QVP_CREATE, calls[0].Op);
  // The platform's create call receives the address of the fixture's creation parameter itself.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(&param), calls[0].Value);
  EXPECT_EQ(QVP_SUBSCRIBE_OBSERVER, calls[1].Op);
  EXPECT_EQ(calls[0].Object, calls[1].Object);

  BOOTMODEOBJ_T* record = Record();
  ASSERT_NE(nullptr, record);
  // Reads the record as raw 32-bit words to pin its layout, not just its field values. StopFlag
  // has to sit at word 5, byte offset 20, and the object pointer has to fit in word 0. Moving or
  // widening a field breaks this test even if the named fields still work.
  const uint32_t* words = reinterpret_cast<const uint32_t*>(record);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(calls[0].Object), words[0]);
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(0u, words[i]) << "reserved word " << i;
  EXPECT_EQ(0u, words[5]);  // StopFlag
  // Created is 1 because this start-up made the object. A start-up that finds one already there
  // sets it to 0.
  EXPECT_EQ(1u, words[6]);  // Created
  EXPECT_EQ(0u, words[7]);  // FileInfoArray
  EXPECT_EQ(0u, words[8]);  // FileInfoCount
  EXPECT_EQ(0u, words[9]);  // Ready
}

TEST_F(FrameworkTest, RepeatedStartupReusesTheRecordAndKeepsTheFirstProduct) {
  StartUp(L"First");
  BOOTMODEOBJ_T* record = Record();
  // The second start-up brings a path, yet the expected lines hold no InitQVFiles pair: on an
  // existing record the new paths are not taken up, just as the new product name is not.
  const wchar_t* other[] = {L"C:\\x.bin"};
  EXPECT_EQ(0, fw->QVNF_Startup(L"Second", other, 1));
  EXPECT_EQ(Scope(L"QVNF_Startup", {InfoW(L"RegBootModeObj( )"), InfoW(L"RegQVPObserver( )")}), log.Take());
  EXPECT_EQ(record, Record());
  // A repeated start-up leaves StopFlag at 1, where the first one leaves it at 0. The next work
  // sets it back to 0.
  EXPECT_EQ(1u, record->StopFlag);
  EXPECT_EQ(0u, record->Created);
  EXPECT_EQ(1u, platform.Count(QVP_CREATE));
  // The object is made once, but the observer is subscribed again at each of the two start-ups.
  EXPECT_EQ(2u, platform.Count(QVP_SUBSCRIBE_OBSERVER));

  // Until the next work has returned, a stop passes nothing on.
  EXPECT_EQ(0, fw->QVNF_StopOneWork());
  EXPECT_EQ(0u, platform.Count(QVP_STOP_WORK));
  ASSERT_EQ(0, fw->QVNF_StartOneWork(0, 0, 0));
  EXPECT_EQ(0u, record->StopFlag);
  std::vector<QVP_CALL> props = platform.CallsOf(QVP_SET_PROPERTY);
  ASSERT_FALSE(props.empty());
  // PRODUCT is the first property a work pushes, so props[0] tells which product name the
  // framework kept: "First", not "Second".
  EXPECT_EQ(std::wstring(L"PRODUCT"), props[0].Text);
  EXPECT_EQ(std::wstring(L"First"), props[0].ValueText);
  // A stop between works shows in the record and reaches nothing a later work could take.
  EXPECT_EQ(0, fw->QVNF_StopOneWork());
  EXPECT_EQ(0u, platform.Count(QVP_STOP_WORK));
  EXPECT_EQ(1u, record->StopFlag);
}

TEST_F(FrameworkTest, StartupWithoutObserverRegistersAndFailsThenGoesOnOnceSubscribed) {
  // The object is created before the observer is looked for, so this failure leaves a usable
  // record behind. The next start-up can then pick up at the subscription.
  EXPECT_EQ(QVNF_E_REG_OBSERVER, fw->QVNF_Startup(L"P", nullptr, 0));
  EXPECT_EQ(Scope(L"QVNF_Startup", {InfoW(L"RegBootModeObj( )"), InfoW(L"RegQVPObserver( )"),
                                     ErrorW(L"Invalid Pointer: IQVOprObserver."), ErrorW(L"RegQVPObserver Failed")}),
            log.Take());
  EXPECT_EQ((Ops{QVP_CREATE}), platform.Ops());
  BOOTMODEOBJ_T* record = Record();
  ASSERT_NE(nullptr, record);
  EXPECT_EQ(1u, record->Created);

  ASSERT_EQ(0, fw->QVNF_SubscribeObserver(&observer));
  EXPECT_EQ(0, fw->QVNF_Startup(L"P", nullptr, 0));
  // Created drops to 0 because this start-up found the object from the failed one. The list of
  // operations confirms it: one create in all, followed by one subscription.
  EXPECT_EQ(0u, record->Created);
  EXPECT_EQ((Ops{QVP_CREATE, QVP_SUBSCRIBE_OBSERVER}), platform.Ops());
}

TEST_F(FrameworkTest, RefusedSubscriptionFailsTheStartupWithTheObjectsResult) {
  // A non-zero result from the object counts as a refusal. The value appears only in the log line,
  // padded to eight digits, so 0x1234ABC is written as 0x01234ABC; the caller gets
  // QVNF_E_REG_OBSERVER instead.
  platform.SetResult(QVP_SUBSCRIBE_OBSERVER, 0x1234ABC);
  ASSERT_EQ(0, fw->QVNF_SubscribeObserver(&observer));
  log.Take();
  EXPECT_EQ(QVNF_E_REG_OBSERVER, fw->QVNF_Startup(L"P", nullptr, 0));
  EXPECT_EQ(Scope(L"QVNF_Startup", {InfoW(L"RegBootModeObj( )"), InfoW(L"RegQVPObserver( )"),
                                     ErrorW(L"[DL3045][0x01234ABC]Subscribe operation observer failed."),
                                     ErrorW(L"RegQVPObserver Failed")}),
            log.Take());
}

TEST_F(FrameworkTest, WorkPushesSettingsInOrderAndHandsOverItsArguments) {
  const struct {
    uint32_t id;
    // The values differ wherever the checks need to tell settings apart: ids 7, 8 and 9 get 2, 3
    // and 4, so a swap between them shows in calls 5 to 7.
    int32_t value;
  } ints[] = {{0, 250}, {1, 0}, {4, 1}, {7, 2}, {8, 3}, {9, 4}};
  for (const auto& i : ints) {
    int32_t v = i.value;
    ASSERT_EQ(0, fw->QVNF_SetProperty(i.id, &v));
  }
  StartUp(L"Prod");
  EXPECT_EQ(0, fw->QVNF_StartOneWork(7, 0xFFFFFFFF, 9));
  EXPECT_EQ(Scope(L"QVNF_StartOneWork", {}), log.Take());

  std::vector<QVP_CALL> calls = platform.Calls();
  // The position in this list is the index used into calls below: the two flags are at 2 and 3,
  // the six properties at 4 to 9, the start of the work at 10 and the wait time at 11. A new
  // platform call in between shifts all the later indexes.
  const Ops expected{QVP_CREATE,       QVP_SUBSCRIBE_OBSERVER, QVP_SET_NAND_REPARTITION_FLAG,
                     QVP_SET_READ_FLASH_BEFORE_REPARTITION,   QVP_SET_PROPERTY, QVP_SET_PROPERTY,
                     QVP_SET_PROPERTY, QVP_SET_PROPERTY,      QVP_SET_PROPERTY, QVP_SET_PROPERTY,
                     QVP_START_WORK,   QVP_SET_WAIT_TIME_FOR_NEXT_CHIP};
  ASSERT_EQ(expected, platform.Ops());
  // Property 1 was set to 0 and property 4 to 1, which ties each of the two flag calls to its own
  // setting.
  EXPECT_EQ(0, calls[2].Int);
  EXPECT_EQ(1, calls[3].Int);
  EXPECT_EQ((std::vector<std::wstring>{L"PRODUCT", L"EnablePortSecondEnum", L"PowerOff", L"UartDownload", L"AesKey",
                                       L"RsaKey"}),
            platform.PropertyKeys());
  for (int i = 4; i < 10; ++i) EXPECT_EQ(0, calls[i].Int) << "first argument of SetProperty " << i;
  EXPECT_EQ(std::wstring(L"Prod"), calls[4].ValueText);
  EXPECT_EQ(2, calls[5].ValueInt);
  EXPECT_EQ(3, calls[6].ValueInt);
  EXPECT_EQ(4, calls[7].ValueInt);
  EXPECT_EQ(0u, calls[8].Value);  // keys never set
  EXPECT_EQ(0u, calls[9].Value);
  // The values are the addresses of the framework's own fields: they stay valid and show later sets.
  for (const auto& later : {std::make_pair(7u, 70), std::make_pair(8u, 80), std::make_pair(9u, 90)}) {
    // Set after the work has returned. Reading 70, 80 and 90 through the addresses recorded during
    // the work shows that these are the live fields and not copies made for the call.
    int32_t v = later.second;
    ASSERT_EQ(0, fw->QVNF_SetProperty(later.first, &v));
  }
  EXPECT_EQ(70, *reinterpret_cast<const int32_t*>(calls[5].Value));
  EXPECT_EQ(80, *reinterpret_cast<const int32_t*>(calls[6].Value));
  EXPECT_EQ(90, *reinterpret_cast<const int32_t*>(calls[7].Value));
  EXPECT_EQ(std::wstring(L"Prod"), reinterpret_cast<const wchar_t*>(calls[4].Value));
  log.Take();
  const QVP_CALL& work = calls[10];
  EXPECT_NE(0u, work.Value);  // an empty block, not NULL
  EXPECT_EQ(0u, work.Count);
  EXPECT_EQ(7u, work.Work[0]);
  // The largest 32-bit value has to arrive unchanged, so the arguments may be neither
  // range-checked nor treated as signed on the way.
  EXPECT_EQ(0xFFFFFFFFu, work.Work[1]);
  EXPECT_EQ(9u, work.Work[2]);
  // The wait time set through property 0 is passed on last, after the work has returned 0.
  EXPECT_EQ(250, calls[11].Int);
  // No file type is set in this test, so the packet length keeps its default of 4096 and the
  // platform is not asked for one.
  EXPECT_EQ(4096, ReadInt(6));
}

TEST_F(FrameworkTest, WorkReturnsThePlatformsResultAndPassesTheWaitTimeOnlyAfterZero) {
  StartUp();
  const struct {
    int32_t result;
    size_t waitCalls;
  } cases[] = {{0, 1}, {5, 0}, {-1, 0}, {static_cast<int32_t>(0x80048003), 0}};
  // A positive result, 5, holds the wait time back just like the two negative ones: the test is
  // for exactly zero, not for "not negative".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    // Empties the recorded calls, so the counts below belong to this case alone.
    platform.Forget();
    platform.SetResult(QVP_START_WORK, c.result);
    EXPECT_EQ(c.result, fw->QVNF_StartOneWork(0, 0, 0));
    EXPECT_EQ(c.waitCalls, platform.Count(QVP_SET_WAIT_TIME_FOR_NEXT_CHIP));
    // The flag is back at 0 whatever the platform's result was, so a failed work does not hinder a
    // stop during the next one.
    EXPECT_EQ(0u, Record()->StopFlag);
  }
}

TEST_F(FrameworkTest, PacketLengthComesFromThePlatformOnlyForASetFileType) {
  StartUp();
  void* length = nullptr;
  // Takes the address of the length field once. Both later reads go through it, so the field has
  // to be updated in place by each work.
  ASSERT_EQ(0, fw->QVNF_GetProperty(6, &length));
  wchar_t type[] = L"EMMC";
  ASSERT_EQ(0, fw->QVNF_SetProperty(5, type));
  platform.SetResult(QVP_GET_PACKET_LENGTH, 0x20000);
  ASSERT_EQ(0, fw->QVNF_StartOneWork(0, 0, 0));
  std::vector<QVP_CALL> asked = platform.CallsOf(QVP_GET_PACKET_LENGTH);
  ASSERT_EQ(1u, asked.size());
  EXPECT_EQ(std::wstring(L"EMMC"), asked[0].Text);
  EXPECT_EQ(0x20000, *static_cast<int32_t*>(length));
  EXPECT_EQ(0x20000, ReadInt(6));

  // Null clears the file type. The next work then does not ask the platform, so the count stays at
  // 1, and it puts the length back to 4096 instead of keeping 0x20000 from the work before.
  ASSERT_EQ(0, fw->QVNF_SetProperty(5, nullptr));
  ASSERT_EQ(0, fw->QVNF_StartOneWork(0, 0, 0));
  EXPECT_EQ(1u, platform.Count(QVP_GET_PACKET_LENGTH));
  EXPECT_EQ(4096, *static_cast<int32_t*>(length));
}

TEST_F(FrameworkTest, WorkAndStopBeforeStartupAreRefused) {
  // Without a record the two calls fail differently: the work returns its own error code and
  // writes a narrow line, while the stop returns a plain 1 and writes a wide one.
  EXPECT_EQ(QVNF_E_REG_BOOTMODE_OBJ, fw->QVNF_StartOneWork(1, 2, 3));
  EXPECT_EQ(Scope(L"QVNF_StartOneWork", {ErrorA(L"Invalid Boot Mode Object.")}), log.Take());
  EXPECT_EQ(1, fw->QVNF_StopOneWork());
  EXPECT_EQ(Scope(L"QVNF_StopOneWork", {ErrorW(L"Invalid Pointer: BOOTMODEOBJ_T")}), log.Take());
  EXPECT_EQ(0u, platform.Calls().size());
}

TEST_F(FrameworkTest, ClearupStopsThenReleasesAndLeavesNoRecord) {
  StartUp();
  // Saved now because the record is gone after clear-up. The pointer is compared later but not
  // used to call the object.
  IBootModeObject* object = Record()->BootModeObject;
  platform.Forget();
  EXPECT_EQ(0, fw->QVNF_Clearup());
  EXPECT_EQ(Scope(L"QVNF_Clearup", {InfoW(L"UnregBootModeObj()"), InfoW(L"ClearQVFiles( )")}), log.Take());
  std::vector<QVP_CALL> calls = platform.Calls();
  // The stop has to come before the release, since the object may not be called once it has been
  // released.
  ASSERT_EQ((Ops{QVP_STOP_WORK, QVP_RELEASE}), platform.Ops());
  EXPECT_EQ(object, calls[0].Object);
  EXPECT_EQ(object, calls[1].Object);
  // A non-null start value, so the null seen below must have been written by the call.
  PBOOTMODEOBJ_T record = reinterpret_cast<PBOOTMODEOBJ_T>(1);
  EXPECT_EQ(1, fw->QVNF_GetBootModeObjInfo(&record));
  EXPECT_EQ(nullptr, record);

  log.Take();
  // A second clear-up succeeds and writes the same lines, but with no record left it adds no
  // platform call: the count stays at 2.
  EXPECT_EQ(0, fw->QVNF_Clearup());
  EXPECT_EQ(Scope(L"QVNF_Clearup", {InfoW(L"UnregBootModeObj()"), InfoW(L"ClearQVFiles( )")}), log.Take());
  EXPECT_EQ(2u, platform.Calls().size());

  // A start-up after clear-up makes a new record and object.
  StartUp();
  EXPECT_EQ(1u, Record()->Created);
  EXPECT_EQ(1u, platform.Count(QVP_CREATE));
}

TEST_F(FrameworkTest, StopFromAnotherThreadEndsTheWorkAndTheNextWorksStopIsPassedOn) {
  StartUp();
  BOOTMODEOBJ_T* record = Record();
  platform.BlockWork();
  // The second pass shows that a stop leaves nothing behind that would swallow the request for the
  // next work.
  for (int work = 1; work <= 2; ++work) {
    SCOPED_TRACE(work);
    WorkThread worker(fw, platform);
    ASSERT_TRUE(worker.Started()) << "the work did not start; QVNF_StartOneWork returned " << worker.Join();
    EXPECT_EQ(0, fw->QVNF_StopOneWork());  // ends the work: StartWork waits for StopWork
    // Joined before the record and the calls are checked, because StopFlag goes back to 0 as the
    // work returns.
    EXPECT_EQ(0, worker.Join());
    // The calls are not forgotten between the passes, so the total has to be 1 after the first and
    // 2 after the second.
    EXPECT_EQ(static_cast<size_t>(work), platform.Count(QVP_STOP_WORK));
    EXPECT_EQ(0u, record->StopFlag);
    std::vector<QVP_CALL> calls = platform.Calls();
    // The stop reached the platform while its work ran, on the stopping thread.
    size_t start = 0, stop = 0;
    for (size_t i = 0; i < calls.size(); ++i) {
      // Later matches overwrite earlier ones, so on the second pass start and stop refer to the
      // second work and not to the first.
      if (calls[i].Op == QVP_START_WORK) start = i;
      if (calls[i].Op == QVP_STOP_WORK) stop = i;
    }
    EXPECT_LT(start, stop);
    EXPECT_NE(calls[start].ThreadId, calls[stop].ThreadId);
  }
}

TEST_F(FrameworkTest, ConcurrentStopsDuringOneWorkPassOneRequestOn) {
  StartUp();
  BOOTMODEOBJ_T* record = Record();
  // The work ends only when the test lets it, so every stop lands inside the same work.
  platform.BlockWork(10000, true);
  for (int w = 0; w < 20; ++w) {
    SCOPED_TRACE(w);
    size_t before = platform.Count(QVP_STOP_WORK);
    WorkThread worker(fw, platform);
    ASSERT_TRUE(worker.Started()) << "the work did not start; QVNF_StartOneWork returned " << worker.Join();
    std::vector<std::thread> stops;
    // Sized before the threads start, and each thread writes its own element, so no lock is
    // needed. A result left at -1 would mean a stop that did not finish.
    std::vector<int> results(4, -1);
    // The index i is captured by value because the loop changes it while the threads run; the rest
    // can be shared by reference, as all the threads are joined before those variables go away.
    for (int i = 0; i < 4; ++i) stops.emplace_back([&, i] { results[i] = fw->QVNF_StopOneWork(); });
    for (std::thread& t : stops) t.join();
    EXPECT_EQ(before + 1, platform.Count(QVP_STOP_WORK));
    EXPECT_EQ(std::vector<int>(4, 0), results);
    // Checked before the work is released, because its return sets the flag back to 0. Of the four
    // stops the first to raise the flag is passed on; the others find it raised and still return
    // 0.
    EXPECT_EQ(1u, record->StopFlag);
    platform.ReleaseWork();
    worker.Join();
    EXPECT_EQ(0u, record->StopFlag);
  }
}

// A product with one configured image whose path names a directory: pairing succeeds, loading fails.
TEST_F(FrameworkTest, WorkAfterAFailedLoadingReadsNoArrayAndReportsIt) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring dir = std::wstring(temp) + L"qvn_fw_unloaded\\";
  const std::wstring config = dir + L"QVNConfig.xml";
  const std::wstring image = dir + L"image.bin";  // a directory: it cannot be read
  // The results are not checked: after an interrupted run the directories may already exist, which
  // does no harm. The file creation below fails if the directory is really missing.
  CreateDirectoryW(dir.c_str(), nullptr);
  CreateDirectoryW(image.c_str(), nullptr);
  // Product P leads to scheme S, which holds one file entry with one block. The single path given
  // at start-up can therefore be paired with it, and the failure comes from reading the image.
  const char xml[] =
      "<?xml version=\"1.0\"?>\n<QVNConfig>\n  <ProductList>\n    <Product name=\"P\">\n"
      "      <SchemeName>S</SchemeName>\n    </Product>\n  </ProductList>\n  <SchemeList>\n"
      "    <Scheme name=\"S\">\n      <File><ID>X</ID><Type>bin</Type><Flag>1</Flag><GroupPath>0</GroupPath>"
      "<Block id=\"p\"><Base>0x0</Base><Size>0x10</Size></Block></File>\n    </Scheme>\n  </SchemeList>\n"
      "</QVNConfig>\n";
  HANDLE h = CreateFileW(config.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  DWORD written = 0;
  // sizeof counts the terminating zero of the literal, which does not belong in the file.
  WriteFile(h, xml, sizeof(xml) - 1, &written, nullptr);
  CloseHandle(h);

  ASSERT_EQ(0, fw->QVNF_SetProperty(QVNF_QVN_CONFIG, const_cast<wchar_t*>(config.c_str())));
  ASSERT_EQ(0, fw->QVNF_SubscribeObserver(&observer));
  const wchar_t* paths[] = {image.c_str()};
  ASSERT_EQ(QVNF_E_INIT_FILES, fw->QVNF_Startup(L"P", paths, 1));
  BOOTMODEOBJ_T* record = Record();
  ASSERT_NE(nullptr, record);
  // A failed loading leaves the record in place but without an array, and this is the state the
  // work has to recognise.
  ASSERT_EQ(nullptr, record->FileInfoArray);
  platform.Forget();
  log.Take();

  EXPECT_EQ(QVNF_E_INIT_FILES, fw->QVNF_StartOneWork(0, 0, 0));
  EXPECT_EQ(Scope(L"QVNF_StartOneWork", {ErrorA(L"QVNF_StartOneWork: the file records are not loaded.")}), log.Take());
  EXPECT_EQ(0u, platform.Calls().size());

  // A stop while such a work writes its first line is that work's, and reaches no platform either:
  // a platform keeps a request for its next work.
  log.onLine = [this](const LogLine& line) {
    if (line.text == L"[ ENTER ] -> QVNF_StartOneWork( )") {
      EXPECT_EQ(0, fw->QVNF_StopOneWork());
    }
  };
  EXPECT_EQ(QVNF_E_INIT_FILES, fw->QVNF_StartOneWork(0, 0, 0));
  log.onLine = nullptr;
  EXPECT_EQ(Scope(L"QVNF_StartOneWork", {InfoW(L"[ ENTER ] -> QVNF_StopOneWork( )"), InfoW(L"[ LEAVE ] <- QVNF_StopOneWork( )"),
                                          ErrorA(L"QVNF_StartOneWork: the file records are not loaded.")}),
            log.Take());
  EXPECT_EQ(0u, platform.Calls().size());
  // The refused work leaves the flag at 1, unlike a work that reached the platform, which sets it
  // back to 0 on returning.
  EXPECT_EQ(1u, record->StopFlag);

  ASSERT_EQ(0, fw->QVNF_Clearup());
  // RemoveDirectoryW removes empty directories only, so the image directory and the configuration
  // file have to go before the directory that holds them.
  RemoveDirectoryW(image.c_str());
  DeleteFileW(config.c_str());
  RemoveDirectoryW(dir.c_str());
}

// How CreateQVObject fails.
enum CreateAnswer {
  kResultZero,           // result 0, no object
  kNoObject,             // result 1, no object
  kResultZeroWithObject  // result 0, yet an object handed out
};

// After a failed creation nothing calls into the missing object; each operation reports it. An
// object handed out by a creation that failed is given back at once, and nothing else calls it.
class CreationFailure : public FrameworkTest, public ::testing::WithParamInterface<CreateAnswer> {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    // The platform's count may include objects made before the test, so LiveObjects subtracts this
    // starting value.
    liveBefore_ = platform.LiveObjects();
  }
  // Platform objects made during the test and not released.
  uint32_t LiveObjects() const { return platform.LiveObjects() - liveBefore_; }
  // Makes the next count creations fail in the way the parameter says; creations after those
  // succeed again.
  void FailCreate(uint32_t count) {
    if (GetParam() == kResultZeroWithObject)
      platform.script()->FailCreateHandingOut(count);
    else
      platform.FailCreate(count, GetParam() == kNoObject);
  }
  // The platform calls of one failed creation.
  Ops Failed() const {
    return GetParam() == kResultZeroWithObject ? Ops{QVP_CREATE, QVP_RELEASE} : Ops{QVP_CREATE};
  }
  // Takes first by value and extends that copy, so the sequences can be nested to describe several
  // start-ups in a row.
  static Ops Then(Ops first, const Ops& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
  }

 private:
  uint32_t liveBefore_ = 0;
};

TEST_P(CreationFailure, NothingCallsTheMissingObjectAndTheNextStartupRetries) {
  ASSERT_EQ(0, fw->QVNF_SubscribeObserver(&observer));
  log.Take();
  // Two failures are set up for the first two start-ups, which leaves the third to succeed.
  FailCreate(2);
  EXPECT_EQ(QVNF_E_REG_BOOTMODE_OBJ, fw->QVNF_Startup(L"P", nullptr, 0));
  EXPECT_EQ(Scope(L"QVNF_Startup", {InfoW(L"RegBootModeObj( )"), ErrorW(L"[DL3044]Create QVObject failed."),
                                     ErrorW(L"RegBootModeObj Failed")}),
            log.Take());
  BOOTMODEOBJ_T* record = Record();
  ASSERT_NE(nullptr, record);
  EXPECT_EQ(nullptr, record->BootModeObject);
  EXPECT_EQ(0u, record->Created);
  EXPECT_EQ(Failed(), platform.Ops());
  EXPECT_EQ(0u, LiveObjects());
  std::vector<QVP_CALL> calls = platform.Calls();
  // In the case that hands out an object, this shows that the release went to the very object the
  // create call gave. In the other two cases there is one call, compared with itself.
  for (const QVP_CALL& call : calls) EXPECT_EQ(calls[0].Object, call.Object) << OpName(call.Op);

  // Here a record exists but holds no object, so the messages name IBootModeObject and differ from
  // those written when there is no record at all.
  EXPECT_EQ(QVNF_E_REG_BOOTMODE_OBJ, fw->QVNF_StartOneWork(0, 0, 0));
  EXPECT_EQ(Scope(L"QVNF_StartOneWork", {ErrorW(L"QVNF_StartOneWork: Invalid Pointer: IBootModeObject")}), log.Take());
  EXPECT_EQ(1, fw->QVNF_StopOneWork());
  EXPECT_EQ(Scope(L"QVNF_StopOneWork", {ErrorW(L"QVNF_StopOneWork: Invalid Pointer: IBootModeObject")}), log.Take());
  EXPECT_EQ(1, fw->QVNF_SetCommunicateChannelPtr(5));
  EXPECT_EQ((Lines{InfoW(L"QVNF_SetCommunicateChannelPtr( )"),
                   ErrorW(L"QVNF_SetCommunicateChannelPtr: Invalid Pointer: IBootModeObject")}),
            log.Take());
  EXPECT_EQ(1, fw->QVNF_GetCommunicateChannelPtr(5));
  EXPECT_EQ((Lines{InfoW(L"QVNF_GetCommunicateChannelPtr( )"),
                   ErrorW(L"QVNF_GetCommunicateChannelPtr: Invalid Pointer: IBootModeObject")}),
            log.Take());

  // The second start-up tries the creation again, fails again, and subscribes nothing.
  EXPECT_EQ(QVNF_E_REG_BOOTMODE_OBJ, fw->QVNF_Startup(L"P", nullptr, 0));
  // For an object handed out by a failed creation this is create, release, create, release; for
  // the other answers it is two creates.
  EXPECT_EQ(Then(Failed(), Failed()), platform.Ops());
  EXPECT_EQ(record, Record());
  EXPECT_EQ(0u, LiveObjects());

  // The third succeeds on the same record.
  EXPECT_EQ(0, fw->QVNF_Startup(L"P", nullptr, 0));
  EXPECT_EQ(Then(Then(Failed(), Failed()), Ops{QVP_CREATE, QVP_SUBSCRIBE_OBSERVER}), platform.Ops());
  EXPECT_EQ(record, Record());
  EXPECT_NE(nullptr, record->BootModeObject);
  EXPECT_EQ(1u, record->Created);
  EXPECT_EQ(0u, record->StopFlag);
}

TEST_P(CreationFailure, ClearupAndReleaseDeleteTheRecordWithoutCallingThePlatform) {
  FailCreate(1);
  ASSERT_EQ(QVNF_E_REG_BOOTMODE_OBJ, fw->QVNF_Startup(L"P", nullptr, 0));
  EXPECT_EQ(0, fw->QVNF_Clearup());
  EXPECT_EQ(nullptr, Record());
  // No observer was subscribed in this test, so QVNF_E_REG_OBSERVER means that the creation before
  // it succeeded.
  ASSERT_EQ(QVNF_E_REG_OBSERVER, fw->QVNF_Startup(L"P", nullptr, 0));  // creation works again
  platform.Forget();
  // Set up before the clear-up, yet it affects the next creation alone: the good object from the
  // last start-up is still stopped and released.
  FailCreate(1);
  ASSERT_EQ(0, fw->QVNF_Clearup());
  ASSERT_EQ((Ops{QVP_STOP_WORK, QVP_RELEASE}), platform.Ops());
  ASSERT_EQ(QVNF_E_REG_BOOTMODE_OBJ, fw->QVNF_Startup(L"P", nullptr, 0));
  EXPECT_EQ(0, fw->QVNF_Release());
  // The framework is gone after its release, so the fixture's pointer may not keep its address.
  fw = nullptr;
  EXPECT_EQ(Then(Ops{QVP_STOP_WORK, QVP_RELEASE}, Failed()), platform.Ops());
  EXPECT_EQ(0u, LiveObjects());
}

std::string AnswerName(const ::testing::TestParamInfo<CreateAnswer>& info) {
  // Indexed by the enumerator's value, so the order must match CreateAnswer. The names may hold
  // only letters and digits, because they become part of the test names.
  const char* const names[] = {"ResultZero", "NoObject", "ResultZeroWithObject"};
  return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Answers, CreationFailure, ::testing::Values(kResultZero, kNoObject, kResultZeroWithObject),
                         AnswerName);

}  // namespace
}  // namespace qvn_test
