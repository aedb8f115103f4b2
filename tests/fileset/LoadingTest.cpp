// Loading the prepared images through CreateQVNFramework on real files: memory copies and open
// handles, sparse images, huge files, offsets, relative paths, failures and their clean-up.
#include <cstring>

#include "FileSetFixture.h"

namespace fileset_test {
namespace {

using sparse_images::ImagePath;
using sparse_images::Manifest;
using sparse_images::ReadWholeFile;

// The first size that no longer fits in 32 bits.
const uint64_t k4GiB = 0x100000000ull;
// The closing error of a failed start-up, after the line for the image and the DL3042 line.
const LogLine kLoadFailed = ErrorW(L"InitBootFileInfo Failed");

LogLine Dl3042(const std::wstring& id) { return ErrorW(L"[DL3042]Load QVFile[" + id + L"] failed"); }

// The line that names a failed (or, at level 3, a skipped) image, its path and what happened.
std::wstring LoadText(const std::wstring& id, const std::wstring& path, const std::wstring& what) {
  // One wording serves both levels: the tests wrap it as an error for a failed image and as
  // information for a skipped one.
  return L"LoadQVFileInfo( FileID: " + id + L"; Path: " + path + L" ): " + what;
}
LogLine LoadFailure(const std::wstring& id, const std::wstring& path, const std::wstring& what) {
  return ErrorW(LoadText(id, path, what));
}
const std::wstring kCannotOpen = L"the file cannot be opened, ErrorCode=";

// Keeps the log's order, so comparing the result with a full list also catches an extra, missing
// or misplaced error.
std::vector<LogLine> Errors(const std::vector<LogLine>& lines) {
  std::vector<LogLine> out;
  for (const LogLine& l : lines)
    if (l.level == TRACE_ERROR) out.push_back(l);
  return out;
}

// Reads the size from the directory entry without opening the file, so a share lock does not get
// in the way. A failure gives all ones, which no test file has as its size.
uint64_t FileSize(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return ~0ull;
  return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// The size the image unfolds to, taken from the manifest and not from the framework's own reading
// of the header.
uint64_t Expanded(const std::string& set, const std::string& name) {
  for (const sparse_images::Image& image : Manifest(set))
    if (image.name == name) return image.expanded;
  ADD_FAILURE() << "no image " << name << " in the manifest";
  return 0;
}

// The line the platform logs after reading an image. Matching size and CRC show that the right
// bytes arrived whole, whether they came through a handle or a buffer.
LogLine PlatformImageLine(const std::wstring& id, uint64_t size, uint32_t crc) {
  wchar_t text[512];
  _snwprintf(text, 511, L"image %s: size %I64u, crc32 0x%08X", id.c_str(), static_cast<unsigned long long>(size), crc);
  // _snwprintf writes no terminator when the text fills its limit.
  text[511] = 0;
  return LogLine{TRACE_INFO, true, text, "QVPlatform"};
}

size_t CountOf(const std::vector<LogLine>& lines, const LogLine& line) {
  size_t n = 0;
  for (const LogLine& l : lines) n += l == line;
  return n;
}

// One file of a product, paired with the path `path`.
ConfProduct OneFile(const std::wstring& id, const std::wstring& partition = L"p", const std::wstring& type = L"bin") {
  // The size 0x777 differs from that of the images used here, so finding it in CodeSize means the
  // configured value was kept and no file was measured.
  return ConfProduct{L"P", {ConfFile{id, type, 1, 0, 0x1000, 0x777, partition}}};
}

// An observer that supplies `record` (with LoadFromFile set) for the first row.
void Supply(qvn_test::ScriptedObserver& observer, const QVFileInfo& record) {
  // The lambda holds its own copy of the record, so a test that changes the record must call
  // Supply again.
  observer.handler = [record](const wchar_t*, const wchar_t* path, FILE_INFO*, QVFileInfo* records, uint32_t* count,
                              int32_t* handled) {
    // A call without a path is left unhandled.
    if (!path) return 0;
    // The configured row is replaced entirely: later log lines carry the ID and path of this
    // record, not those of the configuration or the Startup call.
    records[0] = record;
    *count = 1;
    *handled = 1;
    return 0;
  };
}

QVFileInfo FileRecord(const std::wstring& id, const std::wstring& path, uint64_t offset, uint64_t size, bool memory) {
  QVFileInfo r;
  // Zeroing the whole structure, padding included, makes a later memcmp of two records meaningful.
  // It also leaves a terminator behind a text that wcsncpy cuts at 259 units.
  memset(&r, 0, sizeof(r));
  wcsncpy(r.FileID, id.c_str(), 259);
  wcsncpy(r.FileType, L"bin", 259);
  wcsncpy(r.FileName, path.c_str(), 259);
  r.CodeOffset = offset;
  r.CodeSize = size;
  r.LoadFromFile = 1;
  r.LoadToMemory = memory ? 1 : 0;
  return r;
}

// One image of each kind: FDL stays open as a handle, NV_W is copied into memory. Both must then
// serve two works in a row.
TEST_F(FileSetTest, ImagesAreReadIntoMemoryOrKeptOpenAndReachEveryWork) {
  const std::vector<unsigned char> fdlBytes = Pattern(1000, 1), nvBytes = Pattern(3000, 2);
  const std::wstring fdl = Write(L"img\\fdl.bin", fdlBytes), nv = Write(L"img\\nv.bin", nvBytes);
  UseConfig({ConfProduct{L"P", {ConfFile{L"FDL"}, ConfFile{L"NV_W"}}}});
  ASSERT_EQ(0, Startup(L"P", {fdl, nv}));

  const std::vector<QVFileInfo> array = Prepared();
  ASSERT_EQ(2u, array.size());
  // A kept-open record has a handle and no buffer, a memory record the reverse. CodeSize is the
  // real file size, here 1000, since the configuration left it at 0.
  EXPECT_NE(nullptr, array[0].FileHandle);
  EXPECT_EQ(nullptr, array[0].Buffer);
  EXPECT_EQ(0u, array[0].BufferSize);
  EXPECT_EQ(1000u, array[0].CodeSize);
  EXPECT_EQ(nullptr, array[1].FileHandle);
  ASSERT_NE(nullptr, array[1].Buffer);
  ASSERT_EQ(3000u, array[1].BufferSize);
  EXPECT_EQ(0, memcmp(nvBytes.data(), array[1].Buffer, nvBytes.size()));
  // LoadFromFile is a request that loading clears, so the platform sees finished records.
  EXPECT_EQ(0u, array[0].LoadFromFile);
  EXPECT_EQ(0u, array[1].LoadFromFile);
  // The size is padded to ten hex digits in this line: 1000 is 0x3E8 and appears as 0x00000003E8.
  EXPECT_TRUE(HasLine(log.Lines(), InfoW(L"LoadQVFileInfo( FileID: FDL                 ; CodeSize: 0x00000003E8; "
                                         L"CodeOffset: 0x0000000000; FileName: " + fdl + L" )")));

  // The kept-open image is locked against writers; the one read into memory is closed.
  EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), WriteOpenError(fdl));
  EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), WriteOpenError(nv));

  // Each work gets the prepared records, and the platform reads both images whole through them.
  for (int work = 0; work < 2; ++work) {
    const std::vector<QVFileInfo> records = Work();
    ASSERT_EQ(2u, records.size());
    // The same handle and buffer come back for both works, so nothing is loaded again in between.
    EXPECT_EQ(array[0].FileHandle, records[0].FileHandle);
    EXPECT_EQ(array[1].Buffer, records[1].Buffer);
  }
  const std::vector<LogLine> lines = log.Lines();
  // One line per work. The second only matches if the first read left the shared handle usable
  // from the image's start.
  EXPECT_EQ(2u, CountOf(lines, PlatformImageLine(L"FDL", 1000, Crc32(fdlBytes.data(), fdlBytes.size()))));
  EXPECT_EQ(2u, CountOf(lines, PlatformImageLine(L"NV_W", 3000, Crc32(nvBytes.data(), nvBytes.size()))));

  fw->QVNF_Clearup();
  EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), WriteOpenError(fdl)) << "clear-up closes the image";
}

// A missing file is no error: the record keeps its configured size and gets neither handle nor
// buffer. Once a start-up has succeeded, the next one keeps the loaded set.
TEST_F(FileSetTest, AMissingImageKeepsItsSizeAndARepeatedStartupLoadsNothing) {
  const std::wstring b = Write(L"b.bin", Pattern(10));
  UseConfig({ConfProduct{L"P", {ConfFile{L"A", L"bin", 1, 0, 0, 0x777}, ConfFile{L"B"}}}});
  ASSERT_EQ(0, Startup(L"P", {dir + L"\\missing.bin", b}));
  // Skipped, and said so with the system's error code.
  EXPECT_TRUE(HasLine(log.Lines(), InfoW(LoadText(L"A", dir + L"\\missing.bin",
                                                  L"no such file or directory, skipped, ErrorCode=0x2"))));
  EXPECT_EQ(std::vector<LogLine>{}, Errors(log.Lines()));
  const std::vector<QVFileInfo> first = Prepared();
  ASSERT_EQ(2u, first.size());
  EXPECT_EQ(0x777u, first[0].CodeSize);
  EXPECT_EQ(nullptr, first[0].FileHandle);
  EXPECT_EQ(nullptr, first[0].Buffer);
  EXPECT_EQ(0u, first[0].LoadFromFile);

  // Clears the lines of the first start-up, so that a LoadQVFileInfo line found below could only
  // come from the second.
  log.Clear();
  // Product and path are both wrong on purpose: success shows that neither is looked at while the
  // set is loaded.
  ASSERT_EQ(0, Startup(L"Other", {L"x"}));
  const std::vector<LogLine> lines = log.Lines();
  EXPECT_TRUE(HasLine(lines, InfoW(L"InitBootFileInfo( )")));
  EXPECT_EQ(L"", FindLine(lines, L"LoadQVFileInfo(").text);
  const std::vector<QVFileInfo> again = Prepared();
  ASSERT_EQ(2u, again.size());
  // An equal handle shows the file was not closed and opened again.
  EXPECT_EQ(first[1].FileHandle, again[1].FileHandle);
}

// CodeSize tells whether the partition was tested: the expanded size if the image was recognised
// as sparse, the stored size if it was taken as a plain file.
TEST_F(FileSetTest, TheSparseSettingChoosesWhichPartitionsAreTested) {
  const std::wstring image = ImagePath("mixed.simg");
  const uint64_t expanded = Expanded("small", "mixed.simg"), stored = FileSize(image);
  // Equal sizes would make both outcomes look the same.
  ASSERT_NE(expanded, stored);
  struct Case {
    int32_t setting;
    const wchar_t* partition;
    bool tested;
  } cases[] = {
      {0, L"system", true},  {0, L"System", false}, {0, L"vendor", false},  {2, L"super", true},
      {2, L"system", true},  {2, L"vendor", false}, {3, L"userdata", false}, {3, L"cache", true},
      {1, L"vendor", true},  {1, L"userdata", true}, {7, L"system", true},   {7, L"super", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.setting) + " " + Narrow(c.partition));
    UseConfig({OneFile(L"SYS", c.partition)});
    SetInt(QVNF_CHECK_SPARSE_TO_RAW, c.setting);
    ASSERT_EQ(0, Startup(L"P", {image}));
    const std::vector<QVFileInfo> array = Prepared();
    ASSERT_EQ(1u, array.size());
    EXPECT_EQ(c.tested ? expanded : stored, array[0].CodeSize);
    // Without clear-up the next case would find the set loaded and keep this case's sizes.
    fw->QVNF_Clearup();
  }
}

// The partition is one that gets tested, so the content alone decides. The cases are a magic with
// one bit flipped, a file of 3 bytes that is too short to hold the magic, and an empty file.
TEST_F(FileSetTest, AnImageWithoutTheMagicIsSizedAsAPlainFile) {
  const std::vector<unsigned char> simg = ReadWholeFile(ImagePath("mixed.simg"));
  ASSERT_GE(simg.size(), 4u);
  std::vector<unsigned char> otherMagic = simg;
  otherMagic[3] ^= 0x01;
  const std::vector<unsigned char> cases[] = {otherMagic, {simg.begin(), simg.begin() + 3}, {}};
  for (const std::vector<unsigned char>& bytes : cases) {
    SCOPED_TRACE(bytes.size());
    UseConfig({OneFile(L"SYS", L"system")});
    // The same name is rewritten for each case, which works because the clear-up below has closed
    // the previous image.
    ASSERT_EQ(0, Startup(L"P", {Write(L"plain.bin", bytes)}));
    const std::vector<QVFileInfo> array = Prepared();
    ASSERT_EQ(1u, array.size());
    EXPECT_EQ(bytes.size(), array[0].CodeSize);
    fw->QVNF_Clearup();
  }
}

// A good magic with a bad header must fail, not fall back to the stored size as a plain file does.
TEST_F(FileSetTest, ACorruptSparseHeaderFailsTheStartupAndClosesTheFile) {
  std::vector<unsigned char> bytes = ReadWholeFile(ImagePath("mixed.simg"));
  // The sparse header is 28 bytes long, so a smaller file could not hold the field changed below.
  ASSERT_GE(bytes.size(), 28u);
  // The block size is little-endian at offset 12: bytes FE 0F read as 0x0FFE.
  bytes[12] = 0xFE;  // block size 4094: not a multiple of 4
  bytes[13] = 0x0F;
  const std::wstring path = Write(L"corrupt.simg", bytes);
  UseConfig({OneFile(L"SYS", L"system")});
  EXPECT_EQ(QVNF_E_INIT_FILES, Startup(L"P", {path}));
  // The complete list of errors in order: the cause, the image's ID, then the start-up as a whole.
  EXPECT_EQ((std::vector<LogLine>{ErrorW(L"LoadQVFileInfo: sparse file size is zero."), Dl3042(L"SYS"), kLoadFailed}),
            Errors(log.Lines()));
  // A failed start-up leaves a record that is not ready and has no array attached.
  EXPECT_EQ(0u, Record()->Ready);
  EXPECT_EQ(nullptr, Record()->FileInfoArray);
  EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), WriteOpenError(path));
}

// The size comes from the sparse header while the bytes are read from the file as stored, without
// unfolding. It therefore works only if the file holds at least as many bytes as it expands to.
TEST_F(FileSetTest, ASparseImageForMemoryReadsItsExpandedSizeFromTheStoredBytes) {
  // block64k.simg stores a little more than it expands to, zeros.simg far less.
  const std::wstring fits = ImagePath("block64k.simg"), shortOne = ImagePath("zeros.simg");
  const uint64_t expanded = Expanded("small", "block64k.simg");
  ASSERT_GE(FileSize(fits), expanded);
  UseConfig({OneFile(L"NV_SYS", L"system")});
  ASSERT_EQ(0, Startup(L"P", {fits}));
  std::vector<QVFileInfo> array = Prepared();
  ASSERT_EQ(1u, array.size());
  EXPECT_EQ(expanded, array[0].CodeSize);
  ASSERT_EQ(expanded, array[0].BufferSize);
  const std::vector<unsigned char> stored = ReadWholeFile(fits);
  // Compares with the start of the stored file, header included, and not with expanded content.
  EXPECT_EQ(0, memcmp(stored.data(), array[0].Buffer, static_cast<size_t>(expanded)));
  fw->QVNF_Clearup();

  log.Clear();
  EXPECT_EQ(QVNF_E_INIT_FILES, Startup(L"P", {shortOne}));
  // 0x26 is ERROR_HANDLE_EOF: the file ended before the expanded size was reached.
  const std::wstring shortRead = Hex(FileSize(shortOne)) + L" of " + Hex(Expanded("small", "zeros.simg")) +
                                 L" bytes read, ErrorCode=0x26";
  EXPECT_EQ((std::vector<LogLine>{LoadFailure(L"NV_SYS", shortOne, shortRead), Dl3042(L"NV_SYS"), kLoadFailed}),
            Errors(log.Lines()));
}

// From 4 GiB on, a kept-open image gets _64 added to its type, and an image meant for memory is
// refused. The limit itself counts as too big, hence the file of exactly 4 GiB.
TEST_F(FileSetTest, ImagesOf4GiBOrMoreStayOpenAsType64AndAreNeverReadIntoMemory) {
  const std::wstring huge = WriteHuge(L"huge.bin", 5 * (1ull << 30));
  const std::wstring exact = WriteHuge(L"exact4g.bin", k4GiB);
  const std::wstring bigSparse = ImagePath("big.simg");
  struct Case {
    const char* what;
    ConfProduct product;
    std::wstring path;
    uint64_t size;
    std::wstring type;  // after loading
  } cases[] = {
      {"5 GiB file", OneFile(L"BIG"), huge, 5 * (1ull << 30), L"bin_64"},
      {"exactly 4 GiB", OneFile(L"BIG"), exact, k4GiB, L"bin_64"},
      {"type already marked", OneFile(L"BIG", L"p", L"bin_64_x"), huge, 5 * (1ull << 30), L"bin_64_x"},
      {"type of 258 units is cut", OneFile(L"BIG", L"p", std::wstring(258, L'T')), huge, 5 * (1ull << 30),
       std::wstring(256, L'T') + L"_64"},
      {"sparse image expanding past 4 GiB", OneFile(L"BIG", L"system"), bigSparse, Expanded("big", "big.simg"),
       L"bin_64"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Guards the table: the sparse image's size comes from the manifest and has to be past the
    // limit for the case to mean anything.
    ASSERT_GE(c.size, k4GiB);
    UseConfig({c.product});
    ASSERT_EQ(0, Startup(L"P", {c.path}));
    const std::vector<QVFileInfo> array = Prepared();
    ASSERT_EQ(1u, array.size());
    EXPECT_EQ(c.size, array[0].CodeSize);
    EXPECT_EQ(c.type, FieldText(array[0].FileType, 260));
    EXPECT_NE(nullptr, array[0].FileHandle);
    fw->QVNF_Clearup();
  }

  // The NV_BIG image is wanted in memory, where BIG above was kept open.
  UseConfig({OneFile(L"NV_BIG")});
  for (const std::wstring& path : {huge, exact}) {
    SCOPED_TRACE(Narrow(path));
    log.Clear();
    EXPECT_EQ(QVNF_E_INIT_FILES, Startup(L"P", {path}));
    // The message pads to ten digits, which Hex does not. For 5 GiB the nine digits 140000000 get
    // one zero in front, giving 0x0140000000.
    const std::wstring size = Hex(FileSize(path)).substr(2);
    const std::wstring tooBig = L"0x" + std::wstring(10 - size.size(), L'0') + size +
                                L" bytes are 4 GiB or more, too many to read into memory";
    EXPECT_EQ((std::vector<LogLine>{LoadFailure(L"NV_BIG", path, tooBig), Dl3042(L"NV_BIG"), kLoadFailed}),
              Errors(log.Lines()));
    // The refusal comes after the file was opened for sizing, so its handle has to be released
    // too.
    EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), WriteOpenError(path));
    // A failed start-up keeps its paired path, so clear-up is needed before the next path is
    // tried.
    fw->QVNF_Clearup();
  }

  // Just under 4 GiB is taken into memory if it can be: a 32-bit process has no room for it.
  const std::wstring almost = WriteHuge(L"almost4g.bin", k4GiB - 0x100);
  log.Clear();
  EXPECT_EQ(QVNF_E_INIT_FILES, Startup(L"P", {almost}));
  EXPECT_EQ((std::vector<LogLine>{ErrorW(L"LoadQVFileInfo: memory is not enough."), Dl3042(L"NV_BIG"), kLoadFailed}),
            Errors(log.Lines()));
  EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), WriteOpenError(almost));
}

// An empty file is a valid image: zero bytes is neither a short read nor a missing file, and the
// handle is closed as for other memory images.
TEST_F(FileSetTest, AnEmptyImageForMemoryLoadsWithNoBytes) {
  UseConfig({OneFile(L"NV_E")});
  ASSERT_EQ(0, Startup(L"P", {Write(L"empty.bin", {})}));
  const std::vector<QVFileInfo> array = Prepared();
  ASSERT_EQ(1u, array.size());
  EXPECT_EQ(0u, array[0].CodeSize);
  EXPECT_EQ(0u, array[0].BufferSize);
  EXPECT_EQ(nullptr, array[0].FileHandle);
}

// The observer supplies each record, which lets a test set the offset, size and memory flag
// directly. The path x only provides a row for it to answer.
TEST_F(FileSetTest, UnreadableImagesFailTheStartupWithALineThatSaysWhy) {
  const std::wstring directory = MakeDir(L"a directory");
  const std::wstring locked = Write(L"locked.bin", Pattern(100));
  const std::wstring small = Write(L"small.bin", Pattern(0x100));
  // This handle shares everything but deletion, yet its write access conflicts with the
  // framework's open, which does not allow other writers.
  HANDLE writer = CreateFileW(locked.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, writer);
  struct Case {
    const char* what;
    QVFileInfo record;
    std::wstring line;  // what failed, with the system's error code
  } cases[] = {
      {"a directory", FileRecord(L"D", directory, 0, 0, false), LoadText(L"D", directory, kCannotOpen + Hex(5))},
      {"a file open for writing elsewhere", FileRecord(L"D", locked, 0, 0, false),
       LoadText(L"D", locked, kCannotOpen + Hex(ERROR_SHARING_VIOLATION))},
      {"a short read", FileRecord(L"D", small, 0x10, 0x1000, true),
       LoadText(L"D", small, L"0xF0 of 0x1000 bytes read, ErrorCode=0x26")},
  };
  UseConfig({OneFile(L"X")});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Supply(observer, c.record);
    log.Clear();
    EXPECT_EQ(QVNF_E_INIT_FILES, Startup(L"P", {L"x"}));
    EXPECT_EQ((std::vector<LogLine>{ErrorW(c.line), Dl3042(L"D"), kLoadFailed}), Errors(log.Lines()));
    // Lets the next record be asked for afresh instead of keeping the one that just failed.
    fw->QVNF_Clearup();
  }
  // Has to be closed before TearDown, because a file opened without delete sharing cannot be
  // deleted.
  CloseHandle(writer);
  // The short read failed after the open, so this shows that its handle was closed.
  EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), WriteOpenError(small));
}

// The same conflict as with a writer in this process, but across a process boundary, followed by
// recovery once the writer ends.
TEST_F(FileSetTest, AnImageAnotherProcessWritesFailsTheStartup) {
  const std::wstring path = Write(L"written.bin", Pattern(100));
  wchar_t self[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  // The helper is expected in the same directory as the test program.
  const std::wstring exe = std::wstring(self, n).substr(0, std::wstring(self, n).find_last_of(L'\\') + 1) +
                           L"fileset_hold_open.exe";
  // The helper opens these events by name, so the name and its _ready form must match what
  // HoldOpen.cpp builds. The process id keeps parallel runs apart.
  const std::wstring event = L"fileset_hold_" + std::to_wstring(GetCurrentProcessId());
  // Manual-reset events stay signalled, so it does not matter whether the helper signals before or
  // after the wait begins.
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, event.c_str());
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, (event + L"_ready").c_str());
  // The quotes keep paths with spaces as one argument. CreateProcessW may write into the command
  // line, so it gets a modifiable buffer.
  std::wstring command = L"\"" + exe + L"\" \"" + path + L"\" " + event;
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  ASSERT_TRUE(CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
      << Narrow(command);
  // A helper that ends before it is ready (it could not open the file) fails the test at once.
  const HANDLE readyOrEnded[] = {ready, process.hProcess};
  // WAIT_OBJECT_0 stands for the first handle, ready. The end of the helper would return the next
  // value and fail the check.
  ASSERT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(2, readyOrEnded, FALSE, 20000)) << "the helper did not open the file";

  UseConfig({OneFile(L"W")});
  // Must run within the helper's 30 seconds, after which it lets go of the file by itself.
  EXPECT_EQ(QVNF_E_INIT_FILES, Startup(L"P", {path}));
  EXPECT_EQ((std::vector<LogLine>{LoadFailure(L"W", path, kCannotOpen + Hex(ERROR_SHARING_VIOLATION)), Dl3042(L"W"),
                                  kLoadFailed}),
            Errors(log.Lines()));

  SetEvent(release);
  // Waiting for the process to end, not just signalling it, guarantees that its file handle is
  // closed before the next start-up.
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process.hProcess, 20000));
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  CloseHandle(ready);
  CloseHandle(release);
  // Once the writer is gone, the next start-up loads the image.
  EXPECT_EQ(0, Startup(L"P", {}));
  // Using at() turns an empty array into an exception instead of an invalid access.
  EXPECT_EQ(100u, Prepared().at(0).CodeSize);
}

// Checks that CodeOffset is applied with all 64 bits, both for a handle that stays open and for a
// copy in memory.
TEST_F(FileSetTest, ObserverOffsetsSelectPartOfAFileAndAnyValidPositionIsReached) {
  const std::vector<unsigned char> bytes = Pattern(0x400, 3);
  const std::wstring file = Write(L"part.bin", bytes);
  // An 8 GiB file with 16 known bytes at 0x1FFFFFFFF, a position whose low half is all ones.
  const std::wstring huge = WriteHuge(L"huge8.bin", 8 * (1ull << 30));
  const std::vector<unsigned char> tail = Pattern(16, 4);
  {
    // Opened without sharing, so it must be closed before the framework can open the file.
    HANDLE h = CreateFileW(huge.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    LARGE_INTEGER at;
    at.QuadPart = 0x1FFFFFFFFll;
    DWORD put = 0;
    // The 16 bytes start one byte before the 8 GiB end and run past it, so the write extends the
    // file by 15 bytes.
    ASSERT_TRUE(SetFilePointerEx(h, at, nullptr, FILE_BEGIN) && WriteFile(h, tail.data(), 16, &put, nullptr));
    CloseHandle(h);
  }
  struct Case {
    const char* what;
    QVFileInfo record;
    const unsigned char* expected;  // the memory copy, NULL when kept open
  } cases[] = {
      {"part kept open", FileRecord(L"R", file, 0x100, 0x80, false), nullptr},
      {"part in memory", FileRecord(L"R", file, 0x100, 0x80, true), bytes.data() + 0x100},
      {"low half all ones, kept open", FileRecord(L"R", huge, 0x1FFFFFFFFull, 16, false), nullptr},
      {"low half all ones, in memory", FileRecord(L"R", huge, 0x1FFFFFFFFull, 16, true), tail.data()},
  };
  UseConfig({OneFile(L"X")});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Supply(observer, c.record);
    log.Clear();
    ASSERT_EQ(0, Startup(L"P", {L"x"}));
    const std::vector<QVFileInfo> array = Prepared();
    ASSERT_EQ(1u, array.size());
    EXPECT_EQ(c.record.CodeSize, array[0].CodeSize);
    if (c.expected) {
      ASSERT_EQ(c.record.CodeSize, array[0].BufferSize);
      EXPECT_EQ(0, memcmp(c.expected, array[0].Buffer, array[0].BufferSize));
    } else {
      EXPECT_NE(nullptr, array[0].FileHandle);
    }
    // A position wrongly taken for a failure would show up here as an error line.
    EXPECT_EQ(std::vector<LogLine>{}, Errors(log.Lines()));
    fw->QVNF_Clearup();
  }

  // A position the system refuses is reported with its error code.
  Supply(observer, FileRecord(L"R", file, 0x8000000000000000ull, 16, false));
  log.Clear();
  EXPECT_EQ(QVNF_E_INIT_FILES, Startup(L"P", {L"x"}));
  EXPECT_EQ((std::vector<LogLine>{ErrorW(L"SetFilePointer failed in LoadQVFileInfo, ErrorCode=0x83"), Dl3042(L"R"),
                                  kLoadFailed}),
            Errors(log.Lines()));
}

// The directory of QVNFrame.dll, with its trailing backslash.
std::wstring LibraryDir() {
  // The library has to be loaded already: a null module handle would name the test program
  // instead.
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(GetModuleHandleW(L"QVNFrame.dll"), path, MAX_PATH);
  std::wstring dll(path, n);
  // If no path was obtained, npos + 1 wraps to 0 and the result is empty, which the caller checks
  // for.
  return dll.substr(0, dll.find_last_of(L'\\') + 1);
}

// Writes `size` pattern bytes at dir\sub\name, making dir\sub; returns the file's path.
std::wstring PlaceFile(const std::wstring& dir, const std::wstring& sub, const std::wstring& name, size_t size) {
  // The result is ignored because the second file placed in the same sub-directory finds it
  // already made. The directory passed in must end with a backslash.
  CreateDirectoryW((dir + sub).c_str(), nullptr);
  const std::wstring path = dir + sub + L"\\" + name;
  EXPECT_TRUE(sparse_images::WriteWholeFile(path, Pattern(size).data(), size)) << Narrow(path);
  return path;
}

// These files lie outside the scratch directory, so TearDown does not know them and the test
// removes them itself.
TEST_F(FileSetTest, ARelativePathIsTestedAndOpenedBesideTheLibrary) {
  // The same relative name under the current directory (C:\, 5 bytes) and beside the library
  // (77 bytes): the size loaded shows which file was opened. b.bin is only under the current
  // directory, d.bin only beside the library.
  const std::wstring sub = L"fileset_rel_" + std::to_wstring(GetCurrentProcessId());
  const std::wstring libDir = LibraryDir(), cwd = L"C:\\";
  ASSERT_FALSE(libDir.empty());
  const std::wstring besideLib = PlaceFile(libDir, sub, L"a.bin", 77);
  const std::wstring inCwd = PlaceFile(cwd, sub, L"a.bin", 5);
  const std::wstring onlyInCwd = PlaceFile(cwd, sub, L"b.bin", 5);
  const std::wstring onlyBesideLib = PlaceFile(libDir, sub, L"d.bin", 33);
  wchar_t previous[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, previous);
  // The current directory belongs to the whole process, so the old one is saved first and put back
  // at the end.
  ASSERT_TRUE(SetCurrentDirectoryW(cwd.c_str()));

  struct Case {
    const char* what;
    std::wstring path;
    uint64_t size;        // CodeSize after loading; 0x777 is the configured size of a skipped image
    std::wstring missing; // the resolved path of a skipped image
    DWORD error;          // and the system's error code for it
  } cases[] = {
      {"relative", sub + L"\\a.bin", 77, L"", 0},
      {"one leading backslash dropped", L"\\" + sub + L"\\a.bin", 77, L"", 0},
      {"drive-relative kept", L"C:" + sub + L"\\a.bin", 5, L"", 0},
      {"two leading backslashes kept", L"\\\\?\\" + besideLib, 77, L"", 0},
      {"beside the library only", sub + L"\\d.bin", 33, L"", 0},
      {"under the current directory only", sub + L"\\b.bin", 0x777, libDir + sub + L"\\b.bin", ERROR_FILE_NOT_FOUND},
      {"nowhere", L"nowhere\\c.bin", 0x777, libDir + L"nowhere\\c.bin", ERROR_PATH_NOT_FOUND},
      {"one leading slash dropped", L"/nofile.bin", 0x777, libDir + L"nofile.bin", ERROR_FILE_NOT_FOUND},
  };
  UseConfig({OneFile(L"R")});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log.Clear();
    EXPECT_EQ(0, Startup(L"P", {c.path}));
    const std::vector<QVFileInfo> array = Prepared();
    ASSERT_EQ(1u, array.size());
    EXPECT_EQ(c.size, array[0].CodeSize);
    const LogLine skipped =
        InfoW(LoadText(L"R", c.missing, L"no such file or directory, skipped, ErrorCode=" + Hex(c.error)));
    // The skipped line must appear exactly when the case names a missing path, and that path must
    // be the resolved one.
    EXPECT_EQ(!c.missing.empty(), HasLine(log.Lines(), skipped));
    fw->QVNF_Clearup();
  }
  SetCurrentDirectoryW(previous);
  for (const std::wstring& path : {besideLib, inCwd, onlyInCwd, onlyBesideLib}) DeleteFileW(path.c_str());
  RemoveDirectoryW((libDir + sub).c_str());
  RemoveDirectoryW((cwd + sub).c_str());
}

// Five images with the third unreadable: the first holds a handle and the second a buffer at that
// moment, and the last two are still waiting.
TEST_F(FileSetTest, AFailureReleasesWhatEarlierImagesHeldAndALaterStartupLoadsAgain) {
  const std::wstring a = Write(L"a.bin", Pattern(10, 1)), b = Write(L"b.bin", Pattern(20, 2));
  // A directory with a file's name exists, so it is not skipped as missing, but it cannot be
  // opened.
  const std::wstring third = MakeDir(L"third.bin");
  const std::wstring d = Write(L"d.bin", Pattern(30, 3)), e = Write(L"e.bin", Pattern(40, 4));
  UseConfig({ConfProduct{L"P", {ConfFile{L"A"}, ConfFile{L"NV_B"}, ConfFile{L"C"}, ConfFile{L"D"}, ConfFile{L"E"}}}});
  EXPECT_EQ(QVNF_E_INIT_FILES, Startup(L"P", {a, b, third, d, e}));
  const std::vector<LogLine> lines = log.Lines();
  EXPECT_EQ((std::vector<LogLine>{LoadFailure(L"C", third, kCannotOpen + Hex(5)), Dl3042(L"C"), kLoadFailed}),
            Errors(lines));
  // The prefix matches the line logged for a loaded D, so an empty text means loading stopped at
  // C.
  EXPECT_EQ(L"", FindLine(lines, L"LoadQVFileInfo( FileID: D").text) << "records after the failure are not loaded";
  EXPECT_EQ(0u, Record()->Ready);
  EXPECT_EQ(nullptr, Record()->FileInfoArray);
  EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), WriteOpenError(a)) << "the first image's handle is released";

  // The file set stays paired; once the third image is a file, the next start-up loads them all.
  ASSERT_TRUE(RemoveDirectoryW(third.c_str()));
  Write(L"third.bin", Pattern(50, 5));
  // No paths are given, so the five from the failed attempt are used again.
  ASSERT_EQ(0, Startup(L"P", {}));
  const std::vector<QVFileInfo> array = Prepared();
  ASSERT_EQ(5u, array.size());
  // The size 50 belongs to the file that replaced the directory, so C was read afresh.
  EXPECT_EQ(50u, array[2].CodeSize);
  EXPECT_EQ(1u, Record()->Ready);
}

// Covers both ways such a record goes: passed on untouched, and named in the error lines when
// loading fails.
TEST_F(FileSetTest, ObserverTextsThatFillTheirWholeFieldsAreReadNoFurther) {
  // Every text of the record fills its field without a zero unit, and the words after the
  // fields read as text too: a read past FileID would show BufferSize as "AB".
  const std::wstring directory = MakeDir(L"not a file");
  QVFileInfo record = FileRecord(L"", directory, 0, 0, false);
  for (QVN_WCHAR& c : record.FileID) c = L'I';
  for (QVN_WCHAR& c : record.FileType) c = L'T';
  for (QVN_WCHAR& c : record.PartitionID) c = L'P';
  // In memory the two 16-bit units are 0x0041 and 0x0042, the letters A and B, with no zero unit
  // in front to stop a read that runs on.
  record.BufferSize = 0x00420041;
  struct Case {
    const char* what;
    uint32_t loadFromFile;
  } cases[] = {{"kept as it is", 0}, {"loading fails", 1}};
  UseConfig({OneFile(L"X")});
  // The log shows 259 units of a field even when the last unit is not zero.
  const std::wstring id(259, L'I');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Must be set before Supply, which copies the record.
    record.LoadFromFile = c.loadFromFile;
    Supply(observer, record);
    log.Clear();
    const int result = Startup(L"P", {L"x"});
    const std::vector<LogLine> lines = log.Lines();
    EXPECT_TRUE(HasLine(lines, InfoW(L"QVFileInfoAdd( FileID: " + id + L"; FileType: " + std::wstring(259, L'T') + L"  )")));
    if (c.loadFromFile) {
      EXPECT_EQ(QVNF_E_INIT_FILES, result);
      EXPECT_EQ((std::vector<LogLine>{LoadFailure(id, directory, kCannotOpen + Hex(5)), Dl3042(id), kLoadFailed}),
                Errors(lines));
    } else {
      ASSERT_EQ(0, result);
      const std::vector<QVFileInfo> work = Work();
      ASSERT_EQ(1u, work.size());
      // Comparing the whole structure also covers the fields filled to the end and the BufferSize
      // that has no buffer behind it.
      EXPECT_EQ(0, memcmp(&record, &work[0], sizeof(QVFileInfo))) << "the record travels unchanged";
    }
    fw->QVNF_Clearup();
  }
}

// With LoadFromFile at 0 the record is passed on as the observer filled it, and ownership of its
// handle stays with the observer.
TEST_F(FileSetTest, TheObserversOwnHandlesAndBuffersAreLeftAlone) {
  const std::wstring path = Write(L"host.bin", Pattern(64));
  // Shares reading only, so a write open fails for as long as this handle lives. That makes its
  // state visible from outside.
  HANDLE hostHandle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, hostHandle);
  QVFileInfo record = FileRecord(L"H", path, 0, 64, false);
  record.LoadFromFile = 0;
  record.FileHandle = hostHandle;
  Supply(observer, record);
  UseConfig({OneFile(L"X")});
  ASSERT_EQ(0, Startup(L"P", {L"x"}));
  ASSERT_EQ(1u, Prepared().size());
  EXPECT_EQ(hostHandle, Prepared()[0].FileHandle);
  fw->QVNF_Clearup();
  EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), WriteOpenError(path)) << "the host's handle is still open";
  // Success here confirms that the framework had not closed the handle before its owner did.
  EXPECT_TRUE(CloseHandle(hostHandle));
}

}  // namespace
}  // namespace fileset_test
