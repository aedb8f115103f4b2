// The simulated device of the stand-in platform, driven through CreateQVObject and its boot-mode
// object as the framework drives it: the CRC-32 it reports for every image, how fast it takes it,
// and where a stop ends a work.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "Platform.h"
#include "RecordingLog.h"

using namespace qvn_test;

namespace {

// CRC-32 a byte at a time through one table: the classic form, an oracle for the reports and the
// baseline of the speed test.
uint32_t BytewiseCrc32(const unsigned char* data, size_t size) {
  static uint32_t table[256];
  if (!table[1]) {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[i] = c;
    }
  }
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

std::vector<unsigned char> RandomBytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<unsigned char> bytes(size);
  for (unsigned char& b : bytes) b = static_cast<unsigned char>(random());
  return bytes;
}

std::wstring ReportLine(const std::wstring& id, unsigned long long size, uint32_t crc) {
  wchar_t text[128];
  _snwprintf(text, 127, L"image %s: size %I64u, crc32 0x%08X", id.c_str(), size, crc);
  text[127] = 0;
  return text;
}

QVFileInfo BufferRecord(const std::wstring& id, const unsigned char* data, uint32_t size) {
  QVFileInfo r;
  memset(&r, 0, sizeof(r));
  lstrcpynW(r.FileID, id.c_str(), 260);
  r.Buffer = const_cast<unsigned char*>(data);
  r.BufferSize = size;
  r.CodeSize = size;
  return r;
}

// A boot-mode object of the stand-in with a log of its own, released at the end.
class Device : public ::testing::Test {
 protected:
  void SetUp() override {
    param.Size = sizeof(param);
    param.Log = &log;
    ASSERT_NE(0, CreateQVObject(&object, &param));
    ASSERT_NE(nullptr, object);
  }
  void TearDown() override {
    if (object) ReleaseQVObject(object);
  }
  std::vector<std::wstring> Texts() { return log.Texts(); }

  Platform platform;  // the defaults: the simulated device, no scripted result
  RecordingLog log;
  BootModeCreateParam param{};
  IBootModeObject* object = nullptr;
};

// Every length up to a few steps of any multi-byte fold, at every alignment, from memory; and a
// file read in several chunks: each report gives the CRC-32 of exactly the image's bytes.
TEST_F(Device, ReportsTheCrc32OfEveryImageWhateverItsLengthAndAlignment) {
  EXPECT_EQ(0xCBF43926u, BytewiseCrc32(reinterpret_cast<const unsigned char*>("123456789"), 9));
  const std::vector<unsigned char> bytes = RandomBytes(80, 1);
  std::vector<QVFileInfo> records;
  std::vector<std::wstring> expected;
  for (uint32_t length = 0; length <= 40; ++length) {
    for (uint32_t offset = 0; offset < 8; ++offset) {
      const std::wstring id = L"L" + std::to_wstring(length) + L"_O" + std::to_wstring(offset);
      records.push_back(BufferRecord(id, bytes.data() + offset, length));
      expected.push_back(ReportLine(id, length, BytewiseCrc32(bytes.data() + offset, length)));
    }
  }

  // 200,003 bytes: three full 64 KiB reads and a short one.
  const std::vector<unsigned char> content = RandomBytes(200003, 2);
  wchar_t directory[MAX_PATH];
  GetTempPathW(MAX_PATH, directory);
  const std::wstring path = std::wstring(directory) + L"qvn_device_test_image.bin";
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr));
  QVFileInfo fromFile;
  memset(&fromFile, 0, sizeof(fromFile));
  lstrcpynW(fromFile.FileID, L"FILE", 260);
  fromFile.FileHandle = file;
  fromFile.CodeOffset = 3;
  fromFile.CodeSize = content.size() - 3;
  records.push_back(fromFile);
  expected.push_back(ReportLine(L"FILE", content.size() - 3, BytewiseCrc32(content.data() + 3, content.size() - 3)));

  EXPECT_EQ(0, object->StartWork(records.data(), static_cast<uint32_t>(records.size()), 0, 0, 0));
  CloseHandle(file);
  EXPECT_EQ(expected, Texts());
}

// The device's checksum against the classic byte-at-a-time form on the same 16 MiB in memory,
// alternating which runs first: the work is to take at most half the time (medians of 7 rounds).
TEST_F(Device, ChecksumsAnImageInAtMostHalfTheTimeOfAByteAtATime) {
  const std::vector<unsigned char> bytes = RandomBytes(16u << 20, 3);
  QVFileInfo record = BufferRecord(L"BIG", bytes.data(), static_cast<uint32_t>(bytes.size()));
  typedef std::chrono::steady_clock Clock;
  auto seconds = [](Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); };
  std::vector<double> work, bytewise;
  uint32_t crc = 0;
  for (int round = 0; round < 7; ++round) {
    for (int side = 0; side < 2; ++side) {
      const Clock::time_point start = Clock::now();
      if ((round + side) % 2 == 0) {
        ASSERT_EQ(0, object->StartWork(&record, 1, 0, 0, 0));
        work.push_back(seconds(start));
      } else {
        crc = BytewiseCrc32(bytes.data(), bytes.size());
        bytewise.push_back(seconds(start));
      }
    }
  }
  EXPECT_EQ(ReportLine(L"BIG", bytes.size(), crc), Texts().back());
  std::sort(work.begin(), work.end());
  std::sort(bytewise.begin(), bytewise.end());
  const double ratio = work[3] / bytewise[3];
  std::printf("16 MiB: the device's work %.1f ms, a byte at a time %.1f ms (medians of 7): %.2fx\n",
              work[3] * 1000, bytewise[3] * 1000, ratio);
  EXPECT_LE(ratio, 0.5);
}

// A stop ends the work before its next image, with the stopped result; one that came before the
// work is kept for it and ends it before the first. The handshake is the device's own report: the
// log asks for the stop while the device reports an image.
TEST_F(Device, AStopEndsTheWorkBeforeItsNextImage) {
  const unsigned char data[4] = {1, 2, 3, 4};
  const wchar_t* ids[] = {L"A", L"B", L"C", L"D"};
  std::vector<QVFileInfo> records;
  for (const wchar_t* id : ids) records.push_back(BufferRecord(id, data, sizeof(data)));
  const std::wstring stopped = L"work stopped by StopWork: ";
  struct Case {
    const char* when;
    const wchar_t* stopOn;  // the image whose report asks for the stop; null: before the work
    std::vector<std::wstring> lines;
  } cases[] = {
      {"before the work", nullptr, {stopped + L"0 of 4 image(s) read"}},
      {"while the second image is reported", L"B",
       {ReportLine(L"A", 4, BytewiseCrc32(data, 4)), ReportLine(L"B", 4, BytewiseCrc32(data, 4)),
        stopped + L"2 of 4 image(s) read"}},
  };
  class StoppingLog : public RecordingLog {
   public:
    int LogTextW(int level, const wchar_t* text, const char* tag) override {
      if (object && stopOn && std::wstring(text).rfind(L"image " + std::wstring(stopOn) + L":", 0) == 0)
        object->StopWork();
      return RecordingLog::LogTextW(level, text, tag);
    }
    IBootModeObject* object = nullptr;
    const wchar_t* stopOn = nullptr;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when);
    StoppingLog stopping;
    BootModeCreateParam stoppingParam{};
    stoppingParam.Size = sizeof(stoppingParam);
    stoppingParam.Log = &stopping;
    IBootModeObject* device = nullptr;
    ASSERT_NE(0, CreateQVObject(&device, &stoppingParam));
    stopping.stopOn = c.stopOn;
    stopping.object = device;
    if (!c.stopOn) device->StopWork();
    EXPECT_EQ(QVP_E_STOPPED, device->StartWork(records.data(), static_cast<uint32_t>(records.size()), 0, 0, 0));
    EXPECT_EQ(c.lines, stopping.Texts());
    // The stop belonged to that work: the next one reads every image.
    stopping.Clear();
    stopping.stopOn = nullptr;
    EXPECT_EQ(0, device->StartWork(records.data(), static_cast<uint32_t>(records.size()), 0, 0, 0));
    EXPECT_EQ(4u, stopping.Texts().size());
    ReleaseQVObject(device);
  }
}

}  // namespace
