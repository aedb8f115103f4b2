// Image loading: the prepared records become the array the platform downloads from. Each image
// is opened, sized (a sparse image by its expanded size) and read into memory or kept open.
#include <windows.h>
#include <shlwapi.h>

#include <stdlib.h>
#include <string.h>

#include "FieldText.h"
#include "ImgFlatten.h"
#include "QVNFImp.h"

namespace {

const uint32_t kSparseMagic = 0xED26FF3Au;
const uint64_t k4GiB = 0x100000000ull;
const wchar_t kSetFilePointerFailed[] = L"SetFilePointer failed in LoadQVFileInfo, ErrorCode=0x%x";

// Moves the file position to `offset` from the file's beginning. A low half of 0xFFFFFFFF is a
// valid position as well as the failure mark: only the error code tells them apart.
bool SeekTo(HANDLE file, uint64_t offset, DWORD& error) {
  LONG high = static_cast<LONG>(offset >> 32);
  SetLastError(NO_ERROR);
  const DWORD low = SetFilePointer(file, static_cast<LONG>(static_cast<DWORD>(offset)), &high, FILE_BEGIN);
  if (low == INVALID_SET_FILE_POINTER) {
    error = GetLastError();
    if (error != NO_ERROR) return false;
  }
  return true;
}

// Whether an image of this partition is tested for the sparse format, by QVNF_CHECK_SPARSE_TO_RAW.
bool TestedForSparse(const QVN_WCHAR* partition, int32_t checkSparseToRaw) {
  switch (checkSparseToRaw) {
    case 1:
      return true;
    case 2:
      return field_text::Equals(partition, 38, L"super") || field_text::Equals(partition, 38, L"system");
    case 3:
      return !field_text::Equals(partition, 38, L"userdata");
    default:
      return field_text::Equals(partition, 38, L"system");
  }
}

// Appends "_64" to the file type, cutting the type where the suffix would not fit in the field.
void MarkAs64Bit(QVN_WCHAR* fileType) {
  const size_t width = 260;
  if (field_text::Contains(fileType, width, L"_64")) return;
  size_t n = field_text::Length(fileType, width);
  if (n > width - 4) n = width - 4;
  wcscpy(fileType + n, L"_64");
}

// The full path of the module that holds this code, whatever its length; empty when unknown.
std::wstring OwnModulePath() {
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&OwnModulePath), &module))
    return std::wstring();
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(module, &path[0], static_cast<DWORD>(path.size()));
    if (n == 0) return std::wstring();
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    if (path.size() >= 32768) return std::wstring();
    path.resize(path.size() * 2);
  }
}

}  // namespace

int CQVNFImp::InitBootFileInfo() {
  PrintW(TRACE_INFO, L"InitBootFileInfo( )");
  if (RecordCount == 0 || !BootModeObj || FileInfos.size() < RecordCount) {
    PrintW(TRACE_ERROR, L"Creat QVFileInfo Failed.");
    return 0;
  }
  if (BootModeObj->Ready) return 1;

  QVFileInfo* array = static_cast<QVFileInfo*>(calloc(RecordCount, sizeof(QVFileInfo)));
  if (!array) {
    PrintW(TRACE_ERROR, L"Creat QVFileInfo Failed.");
    return 0;
  }
  for (uint32_t i = 0; i < RecordCount; ++i) memcpy(&array[i], FileInfos[i], sizeof(QVFileInfo));

  // Releases what the records before `failed` obtained (where owned), then the array.
  auto release = [&](uint32_t failed) {
    for (uint32_t k = 0; k < failed; ++k) FreeQVFileInfo(&array[k], FileInfoOwned[k]);
    free(array);
  };
  for (uint32_t i = 0; i < RecordCount; ++i) {
    if (!array[i].LoadFromFile) continue;
    int loaded = 0;
    try {
      loaded = LoadQVFileInfo(&array[i]);
    } catch (...) {
      // No memory for the path texts: the record opened nothing yet, but the earlier ones did.
      release(i);
      throw;
    }
    if (!loaded) {
      PrintW(TRACE_ERROR, L"[DL3042]Load QVFile[%s] failed", field_text::Terminated<260>(array[i].FileID).c_str());
      release(i);
      return 0;
    }
    array[i].LoadFromFile = 0;
  }

  BootModeObj->FileInfoArray = array;
  BootModeObj->FileInfoCount = RecordCount;
  BootModeObj->Ready = 1;
  return 1;
}

int CQVNFImp::LoadQVFileInfo(QVFileInfo* record) {
  if (!record) {
    PrintW(TRACE_ERROR, L"LoadQVFileInfo( Invalid Parameter: QVFileInfo )");
    return 0;
  }
  if (!record->LoadFromFile) return 1;
  // Everything that allocates happens before the file is opened.
  const std::wstring stored(record->FileName, field_text::Length(record->FileName, 260));
  const field_text::Terminated<260> fileID(record->FileID);
  if (stored.empty()) {
    PrintW(TRACE_INFO, L"LoadQVFileInfo( FileID: %s ): no path given, skipped", fileID.c_str());
    return 1;
  }
  std::wstring path;
  MakeModulePath(path, stored.c_str());

  HANDLE file = INVALID_HANDLE_VALUE;
  void* buffer = nullptr;
  // From here on a failure leaves the record without a memory copy or an open file of this call.
  auto fail = [&]() {
    if (buffer) {
      free(buffer);
      record->Buffer = nullptr;
    }
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    return 0;
  };
  // Names the image, the path opened, what failed and the system's error code.
  auto report = [&](int level, const wchar_t* what, DWORD code) {
    PrintW(level, L"LoadQVFileInfo( FileID: %s; Path: %s ): %s, ErrorCode=0x%x", fileID.c_str(), path.c_str(), what,
           code);
  };
  if (path.empty()) {
    report(TRACE_ERROR, L"the path cannot be resolved against the library's directory", GetLastError());
    return fail();
  }
  // A missing image is no error: the record keeps its configured size. The existence test takes
  // the resolved path that is opened below, so that a relative path names one file.
  if (!PathFileExistsW(path.c_str())) {
    report(TRACE_INFO, L"no such file or directory, skipped", GetLastError());
    return 1;
  }

  file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_READONLY,
                     nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    report(TRACE_ERROR, L"the file cannot be opened", GetLastError());
    return fail();
  }

  if (record->CodeOffset == 0) {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size)) {
      report(TRACE_ERROR, L"the file's size cannot be read", GetLastError());
      return fail();
    }
    record->CodeSize = static_cast<uint64_t>(size.QuadPart);
  }

  DWORD error = 0;
  if (!SeekTo(file, record->CodeOffset, error)) {
    PrintW(TRACE_ERROR, kSetFilePointerFailed, error);
    return fail();
  }
  unsigned char probe[4] = {0, 0, 0, 0};
  DWORD probed = 0;
  if (!ReadFile(file, probe, sizeof(probe), &probed, nullptr)) {
    PrintW(TRACE_ERROR, L"ReadFile failed in LoadQVFileInfo, ErrorCode=0x%x", GetLastError());
    return fail();
  }
  const uint32_t magic = static_cast<uint32_t>(probe[0]) | (static_cast<uint32_t>(probe[1]) << 8) |
                         (static_cast<uint32_t>(probe[2]) << 16) | (static_cast<uint32_t>(probe[3]) << 24);
  if (probed == sizeof(probe) && magic == kSparseMagic && TestedForSparse(record->PartitionID, CheckSparseToRaw)) {
    if (!SeekTo(file, record->CodeOffset, error)) {
      PrintW(TRACE_ERROR, kSetFilePointerFailed, error);
      return fail();
    }
    {
      CImgFlatten flatten;
      record->CodeSize = flatten.GetImgSize(file);
    }
    if (record->CodeSize == 0) {
      PrintW(TRACE_ERROR, L"LoadQVFileInfo: sparse file size is zero.");
      return fail();
    }
  }

  if (record->CodeSize >= k4GiB) MarkAs64Bit(record->FileType);

  if (record->LoadToMemory) {
    // Images of 4 GiB or more are never held in memory.
    if (record->CodeSize >= k4GiB) {
      PrintW(TRACE_ERROR,
             L"LoadQVFileInfo( FileID: %s; Path: %s ): 0x%010I64X bytes are 4 GiB or more, too many to read into "
             L"memory",
             fileID.c_str(), path.c_str(), record->CodeSize);
      return fail();
    }
    const DWORD size = static_cast<DWORD>(record->CodeSize);
    buffer = malloc(size ? size : 1);
    if (!buffer) {
      PrintW(TRACE_ERROR, L"LoadQVFileInfo: memory is not enough.");
      return fail();
    }
    record->Buffer = buffer;
    if (!SeekTo(file, record->CodeOffset, error)) {
      PrintW(TRACE_ERROR, L"SetFilePointer failed in LoadQVFileInfo, ErrorCode=0x%x\n", error);
      return fail();
    }
    DWORD read = 0;
    const BOOL readOk = ReadFile(file, buffer, size, &read, nullptr);
    if (!readOk || read < size) {
      // A read that ends early has no error of its own: the end of the file is what stopped it.
      const DWORD code = readOk ? ERROR_HANDLE_EOF : GetLastError();
      PrintW(TRACE_ERROR, L"LoadQVFileInfo( FileID: %s; Path: %s ): 0x%X of 0x%X bytes read, ErrorCode=0x%x",
             fileID.c_str(), path.c_str(), read, size, code);
      return fail();
    }
    record->BufferSize = read;
    CloseHandle(file);
  } else {
    record->BufferSize = 0;
    record->FileHandle = file;
  }
  record->LoadFromFile = 0;

  PrintW(TRACE_INFO, L"LoadQVFileInfo( FileID: %-20s; CodeSize: 0x%010I64X; CodeOffset: 0x%010I64X; FileName: %s )",
         fileID.c_str(), record->CodeSize, record->CodeOffset, stored.c_str());
  return 1;
}

int MakeModulePath(std::wstring& out, const wchar_t* path) {
  if (!path) path = L"";
  const size_t n = wcslen(path);
  const bool hasDrive = n >= 2 && path[1] == L':';
  const bool isNetwork = n > 2 && path[0] == L'\\' && path[1] == L'\\';
  if (hasDrive || isNetwork) {
    out = path;
    return 1;
  }
  // Drive and directory of the library's own file, with the directory's trailing separator.
  const std::wstring module = OwnModulePath();
  const size_t cut = module.find_last_of(L"\\/");
  if (cut == std::wstring::npos) {
    out.clear();
    return 1;
  }
  if (path[0] == L'\\' || path[0] == L'/') ++path;
  out = module.substr(0, cut + 1) + path;
  return 1;
}

void CQVNFImp::FreeQVFileInfo(QVFileInfo* record, uint32_t owned) {
  if (!record || !owned) return;
  if (record->Buffer) {
    free(record->Buffer);
    record->Buffer = nullptr;
  }
  if (record->FileHandle) {
    CloseHandle(record->FileHandle);
    record->FileHandle = nullptr;
  }
}
