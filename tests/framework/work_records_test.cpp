// A work over prepared records: the framework's fields are set from inside (as the file set
// would leave them), then the work runs through the interface against the stand-in platform.
#include <gtest/gtest.h>
#include <windows.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "Platform.h"
#include "QVNFImp.h"
#include "RecordingLog.h"
#include "ScriptedObserver.h"

namespace qvn_test {
namespace {

using Lines = std::vector<LogLine>;

// Clears the whole field, then copies at most width - 1 characters, so a zero always ends the
// text. In a field of 38 the 37 letters used below just fit; a longer text is cut.
void SetText(QVN_WCHAR* field, size_t width, const std::wstring& text) {
  memset(field, 0, width * sizeof(QVN_WCHAR));
  for (size_t i = 0; i < text.size() && i + 1 < width; ++i) field[i] = text[i];
}

// A file left by an earlier run is overwritten. The handle is closed before the path is returned,
// because an open one would make a later OpenExclusive fail. The caller deletes the file.
std::wstring TempFile(const wchar_t* name, const std::string& content) {
  wchar_t dir[MAX_PATH];
  GetTempPathW(MAX_PATH, dir);
  std::wstring path = std::wstring(dir) + name;
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  WriteFile(h, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
  CloseHandle(h);
  return path;
}

// With no sharing allowed, the open fails while another handle to the file is open for reading or
// writing. The tests use this to find out whether a handle has been closed. A handle that is
// returned belongs to the caller.
HANDLE OpenExclusive(const std::wstring& path) {
  return CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Holds the concrete class instead of the interface, so that tests can set its fields. SetUp
// leaves a started framework and an empty log. TearDown releases it while the platform, log and
// observer, members of the fixture, still exist.
class WorkRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    param.Log = &log;
    imp = new CQVNFImp(&param);
    ASSERT_EQ(0, imp->QVNF_SubscribeObserver(&observer));
    ASSERT_EQ(0, imp->QVNF_Startup(L"P", nullptr, 0));
    log.Take();
  }
  void TearDown() override {
    if (imp) imp->QVNF_Release();
  }
  // Attaches `count` zeroed records as the loaded array, the framework owning none of them.
  QVFileInfo* Attach(uint32_t count) {
    QVFileInfo* array = static_cast<QVFileInfo*>(calloc(count, sizeof(QVFileInfo)));
    imp->BootModeObj->FileInfoArray = array;
    imp->BootModeObj->FileInfoCount = count;
    imp->BootModeObj->Ready = 1;
    // Both counts must agree with the array: a RecordCount without an array makes the work fail
    // with QVNF_E_INIT_FILES.
    imp->RecordCount = count;
    // One flag for each record, by index: 1 lets the clear-up close the record's file handle, 0
    // leaves it to the test.
    imp->FileInfoOwned.assign(count, 0);
    return array;
  }

  Platform platform;
  RecordingLog log;
  ScriptedObserver observer;
  BootModeCreateParam param{};
  CQVNFImp* imp = nullptr;
};

// The three records cover an image in memory, an image in a file, and one with neither. Their
// bytes are compared as the platform received them, and the checksums show what was read through
// them.
TEST_F(WorkRecords, PlatformGetsAByteCopyAndTheDeviceReadsBufferAndFile) {
  std::wstring path = TempFile(L"qvn_work_image.bin", "123456789");
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  static char image[] = "hello";
  QVFileInfo* array = Attach(3);
  array[0].Buffer = image;
  array[0].BufferSize = 5;
  array[0].CodeSize = 5;
  SetText(array[0].FileID, 260, L"BOOT");
  SetText(array[0].PartitionID, 38, std::wstring(37, L'p'));
  array[1].FileHandle = file;
  array[1].CodeSize = 9;
  SetText(array[1].FileID, 260, L"SYSTEM");
  SetText(array[1].FileName, 260, path);
  array[2].BlockSize = 0x1000;
  array[2].Reserved1 = 0xA5A5A5A5;  // words the framework does not know travel unchanged
  SetText(array[2].FileID, 260, L"EMPTY");

  ASSERT_EQ(0, imp->QVNF_StartOneWork(1, 2, 3));
  std::vector<QVP_CALL> works = platform.CallsOf(QVP_START_WORK);
  ASSERT_EQ(1u, works.size());
  EXPECT_EQ(3u, works[0].Count);
  EXPECT_NE(reinterpret_cast<uintptr_t>(array), works[0].Value);  // a copy, not the array
  std::vector<QVFileInfo> seen = platform.WorkRecords(works[0]);
  ASSERT_EQ(3u, seen.size());
  // Comparing raw bytes also covers the pointer, the handle, unknown words and any padding, so a
  // copy made field by field could fail here.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(0, memcmp(&array[i], &seen[i], sizeof(QVFileInfo))) << "record " << i;

  // CBF43926 is the well-known CRC-32 check value of "123456789", and a CRC-32 over no bytes is 0.
  // The image lines carry the platform's tag and must lie between the work's own two lines.
  EXPECT_EQ((Lines{InfoW(L"[ ENTER ] -> QVNF_StartOneWork( )"),
                   {TRACE_INFO, true, L"image BOOT: size 5, crc32 0x3610A686", "QVPlatform"},
                   {TRACE_INFO, true, L"image SYSTEM: size 9, crc32 0xCBF43926", "QVPlatform"},
                   {TRACE_INFO, true, L"image EMPTY: size 0, crc32 0x00000000", "QVPlatform"},
                   InfoW(L"[ LEAVE ] <- QVNF_StartOneWork( )")}),
            log.Take());
  // The array stays as it was; the next work gets the same records again.
  EXPECT_EQ(static_cast<void*>(image), array[0].Buffer);
  // A second work shows that the first one did not use up the records or the array.
  ASSERT_EQ(0, imp->QVNF_StartOneWork(1, 2, 3));
  EXPECT_EQ(2u, platform.Count(QVP_START_WORK));

  ASSERT_EQ(0, imp->QVNF_Clearup());
  // Not the framework's: the handle stays open (an exclusive open is still refused).
  HANDLE again = OpenExclusive(path);
  EXPECT_EQ(INVALID_HANDLE_VALUE, again);
  CloseHandle(file);
  DeleteFileW(path.c_str());
}

TEST_F(WorkRecords, ClearupClosesOnlyTheHandlesTheFrameworkOwns) {
  std::wstring owned = TempFile(L"qvn_owned.bin", "a");
  std::wstring borrowed = TempFile(L"qvn_borrowed.bin", "b");
  QVFileInfo* array = Attach(2);
  array[0].FileHandle = OpenExclusive(owned);
  array[1].FileHandle = OpenExclusive(borrowed);
  // Kept outside the array, so that no record has to be read once the clear-up has run.
  HANDLE borrowedHandle = array[1].FileHandle;
  ASSERT_NE(INVALID_HANDLE_VALUE, array[0].FileHandle);
  ASSERT_NE(INVALID_HANDLE_VALUE, borrowedHandle);
  // Record 0 is the framework's and record 1 the test's. Both handles are opened the same way, so
  // this flag alone makes the difference.
  imp->FileInfoOwned = {1, 0};

  ASSERT_EQ(0, imp->QVNF_Clearup());
  HANDLE h = OpenExclusive(owned);
  EXPECT_NE(INVALID_HANDLE_VALUE, h) << "owned handle still open";
  CloseHandle(h);
  h = OpenExclusive(borrowed);
  EXPECT_EQ(INVALID_HANDLE_VALUE, h) << "borrowed handle was closed";
  // Error 32 is the sharing violation. It shows that the open was refused because the handle is
  // still in use, and not because the file is missing.
  EXPECT_EQ(32u, GetLastError());
  CloseHandle(borrowedHandle);
  DeleteFileW(owned.c_str());
  DeleteFileW(borrowed.c_str());
}

TEST_F(WorkRecords, PreparedRecordsWithoutAnArrayAreNotWorkedOn) {
  imp->RecordCount = 2;  // as after a start-up whose loading failed
  // Forgets the calls made by the start-up, so that the count of zero below speaks for the refused
  // work alone.
  platform.Forget();
  EXPECT_EQ(QVNF_E_INIT_FILES, imp->QVNF_StartOneWork(0, 0, 0));
  EXPECT_EQ((Lines{InfoW(L"[ ENTER ] -> QVNF_StartOneWork( )"),
                   ErrorA(L"QVNF_StartOneWork: the file records are not loaded."),
                   InfoW(L"[ LEAVE ] <- QVNF_StartOneWork( )")}),
            log.Take());
  EXPECT_EQ(0u, platform.Calls().size());
  // Puts the count back in step with the missing array before TearDown releases the framework.
  imp->RecordCount = 0;
}

TEST_F(WorkRecords, CopyTooLargeForMemoryIsRefusedBeforeTheWork) {
  // One size whose byte count does not fit in 32 bits, one that fits but cannot be allocated.
  const uint32_t counts[] = {0x03000000u, 1500000u};
  for (uint32_t count : counts) {
    SCOPED_TRACE(count);
    platform.Forget();
    // Not null, so the work gets past the check for a missing array and as far as the allocation.
    // The refusal must come before anything is copied from this address.
    imp->BootModeObj->FileInfoArray = reinterpret_cast<QVFileInfo*>(16);  // never read
    imp->BootModeObj->FileInfoCount = count;
    imp->RecordCount = count;
    // Saved to show that a refused work leaves the stop flag as it found it.
    uint32_t stop = imp->BootModeObj->StopFlag;
    EXPECT_EQ(QVNF_E_OUT_OF_MEMORY, imp->QVNF_StartOneWork(0, 0, 0));
    EXPECT_EQ((Lines{InfoW(L"[ ENTER ] -> QVNF_StartOneWork( )"), ErrorA(L"Memory Overflow."),
                     InfoW(L"[ LEAVE ] <- QVNF_StartOneWork( )")}),
              log.Take());
    EXPECT_EQ(0u, platform.Count(QVP_START_WORK));
    EXPECT_EQ(stop, imp->BootModeObj->StopFlag);
    // Takes the made-up address away before the next round and before TearDown, so that the
    // release never meets it. The checks above do not end the test when they fail, so this step is
    // still reached.
    imp->BootModeObj->FileInfoArray = nullptr;
    imp->BootModeObj->FileInfoCount = 0;
    imp->RecordCount = 0;
  }
}

}  // namespace
}  // namespace qvn_test
