// File set pairing: the product's configured files against the host's image paths, with the
// observer supplying or replacing the records of each row.
#include <windows.h>

#include <string.h>

#include <vector>

#include "FieldText.h"
#include "ProductInfo.h"
#include "QVNFImp.h"
#include "XmlConfigParse.h"

namespace {

const wchar_t kDumpLogFileID[] = L"_7EDUMPUBOOTLOG_";
const wchar_t kDumpLogFileType[] = L"DumpUbootLog";
// Units of QVFileInfo::FileName, its terminating zero included.
const uint32_t kFileNameUnits = 260;

// True when a search for the path finds an entry (a file, a directory, or a wildcard match).
bool SearchFinds(const std::wstring& path) {
  if (path.empty()) return false;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(path.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return true;
}

// A dump-log record ends the pairing: its FileID and FileType start with these texts.
bool IsDumpLogRecord(const QVFileInfo& record) {
  return field_text::StartsWithNoCase(record.FileID, 260, kDumpLogFileID) &&
         field_text::StartsWithNoCase(record.FileType, 260, kDumpLogFileType);
}

}  // namespace

int CQVNFImp::InitQVFiles() {
  CTrFuncScope scope(this, L"InitQVFiles", nullptr);
  try {
    return PairQVFiles();
  } catch (...) {
    // Out of memory part-way: nothing of the half-made file set is kept.
    ClearQVFiles();
    return 0;
  }
}

int CQVNFImp::PairQVFiles() {
  if (InputCount == 0) return 1;
  if (InputPaths.size() < InputCount) InputPaths.resize(InputCount);  // one path per row, always

  CXmlConfigParse parser;
  if (SearchFinds(QVNConfigFile) && !parser.LoadConfig(QVNConfigFile.c_str(), TRUE)) {
    PrintA(TRACE_ERROR, "[DL3037]Read \"QVNConfig.xml\" File Failed.");
    return 0;
  }
  if (SearchFinds(SpecialConfigFile) && !parser.LoadConfig(SpecialConfigFile.c_str(), FALSE)) {
    PrintA(TRACE_ERROR, "[DL3037]Read \"QVNConfig.xml\" File Failed.");
    return 0;
  }
  const PRODUCT_INFO_T* product = parser.GetProductInfo(ProductName.c_str());
  if (!product) {
    PrintA(TRACE_ERROR, "[DL3039]Not Found Product Configure.");
    return 0;
  }
  const uint32_t chipsFlag = (product->ChipsEnable != 0 && product->ChipCount != 0) ? 1 : 0;

  // Copies left by an earlier start-up that failed on the count are dropped first, so that row i
  // is always paired with the product's i-th kept file.
  FreeConfigFiles();
  if (product->FileList && product->FileCount > 0) ConfigFiles.reserve(product->FileCount);
  for (int32_t i = 0; product->FileList && i < product->FileCount; ++i) {
    if (product->FileList[i].Flag == 2) continue;
    FILE_INFO* copy = new FILE_INFO;
    memcpy(copy, &product->FileList[i], sizeof(FILE_INFO));
    ConfigFiles.push_back(copy);
  }
  if (ConfigFiles.size() != InputCount) {
    PrintA(TRACE_ERROR,
           "[DL3040]The number of input files not match the number of files in xml config minusing "
           "the omitting files.");
    return 0;
  }

  std::vector<QVFileInfo> records(QVNF_OBSERVER_RECORDS);
  bool stopped = false;
  for (uint32_t i = 0; i < InputCount && !stopped; ++i) {
    if (field_text::EqualsNoCase(InputPaths[i].c_str(), InputPaths[i].size(), L"OMIT")) continue;
    if (InputPaths[i].empty() && ConfigFiles[i]->GroupPath != 0) {
      for (uint32_t j = 0; j < InputCount; ++j)
        if (ConfigFiles[j]->GroupPath == ConfigFiles[i]->GroupPath && !InputPaths[j].empty())
          InputPaths[i] = InputPaths[j];
    }
    uint32_t count = 0;
    int32_t handled = 0;
    if (!AskObserver(InputPaths[i].c_str(), ConfigFiles[i], records, count, handled)) return 0;
    if (handled) {
      stopped = !AddObserverRecords(records, count, true);
    } else {
      QVFileInfo record;
      QVFileInfoDefault(&record, static_cast<int32_t>(i), chipsFlag);
      // FileName would hold a cut path, which names another file or none: the row cannot be made.
      if (InputPaths[i].size() >= kFileNameUnits) {
        PrintW(TRACE_ERROR, L"QVFileInfoDefault( FileID: %s ): the path has %u units, FileName holds at most %u",
               record.FileID, static_cast<uint32_t>(InputPaths[i].size()), kFileNameUnits - 1);
        ClearQVFiles();
        return 0;
      }
      PrintW(TRACE_INFO, L"QVFileInfoDefault( FileID: %s; FileType: %s  )", record.FileID, record.FileType);
      AppendRecord(record);
    }
  }

  // The final call, also after a dump-log record ended the rows.
  uint32_t count = 0;
  int32_t handled = 0;
  if (!AskObserver(nullptr, nullptr, records, count, handled)) return 0;
  if (handled) AddObserverRecords(records, count, false);

  RecordCount = static_cast<uint32_t>(FileInfos.size());
  return 1;
}

bool CQVNFImp::AskObserver(const wchar_t* path, FILE_INFO* info, std::vector<QVFileInfo>& records,
                           uint32_t& count, int32_t& handled) {
  memset(records.data(), 0, records.size() * sizeof(QVFileInfo));
  count = 0;
  handled = 0;
  if (!Observer) return true;
  const int result = Observer->OnFilePrepare(ProductName.c_str(), path, info, records.data(), &count, &handled);
  if (result != 0) {
    PrintW(TRACE_ERROR, L"[DL3041][0x%08X]OnFilePrepare: Failed", result);
    ClearQVFiles();
    return false;
  }
  // More records than the buffer holds cannot be taken: what lies beyond it is not ours to read.
  if (handled && count > records.size()) {
    PrintW(TRACE_ERROR, L"[DL3041]OnFilePrepare: %u records reported, at most %u fit", count,
           static_cast<uint32_t>(records.size()));
    ClearQVFiles();
    return false;
  }
  return true;
}

bool CQVNFImp::AddObserverRecords(const std::vector<QVFileInfo>& records, uint32_t count, bool stopAtDumpLog) {
  for (uint32_t k = 0; k < count; ++k) {
    const QVFileInfo& record = records[k];
    PrintW(TRACE_INFO, L"QVFileInfoAdd( FileID: %s; FileType: %s  )", field_text::Terminated<260>(record.FileID).c_str(),
           field_text::Terminated<260>(record.FileType).c_str());
    AppendRecord(record);
    if (stopAtDumpLog && IsDumpLogRecord(record)) return false;
  }
  return true;
}

void CQVNFImp::AppendRecord(const QVFileInfo& source) {
  // Both lists grow together, and nothing can fail once the record is made: a record is never
  // in FileInfos without its ownership entry, nor made without being listed.
  FileInfos.reserve(FileInfos.size() + 1);
  FileInfoOwned.reserve(FileInfos.size() + 1);
  QVFileInfo* record = new QVFileInfo;
  memcpy(record, &source, sizeof(QVFileInfo));
  FileInfos.push_back(record);
  FileInfoOwned.push_back(record->LoadFromFile);
}

void CQVNFImp::QVFileInfoDefault(QVFileInfo* record, int32_t row, uint32_t chipsFlag) {
  memset(record, 0, sizeof(QVFileInfo));
  if (row < 0 || static_cast<size_t>(row) >= ConfigFiles.size()) return;
  const FILE_INFO& file = *ConfigFiles[row];
  const BLOCK_INFO& block = file.Blocks[0];

  field_text::Copy(record->FileID, 260, file.ID, 260);
  field_text::Copy(record->FileType, 260, file.Type, 260);
  if (static_cast<size_t>(row) < InputPaths.size())
    field_text::Copy(record->FileName, 260, InputPaths[row].c_str(), InputPaths[row].size());
  field_text::Copy(record->PartitionID, 38, block.ID, 36);
  record->Base = block.Base;

  if (file.Flag == 0 && file.GroupPath == 0) {
    // No file behind this record: only its size is configured.
    record->BlockSize = block.Size;
    record->LoadFromFile = 0;
    return;
  }
  record->LoadFromFile = 1;
  record->CodeSize = block.Size;
  if (chipsFlag && !field_text::EqualsNoCase(record->FileID, 260, L"SLK") &&
      !field_text::EqualsNoCase(record->FileID, 260, L"SLK2"))
    record->LoadToMemory = 1;
  if (field_text::StartsWithNoCase(record->FileID, 260, L"NV") ||
      field_text::StartsWithNoCase(record->FileID, 260, L"SoftSIM"))
    record->LoadToMemory = 1;
  if (field_text::StartsWithNoCase(record->FileID, 260, L"SoftSIM")) record->LoadFromFile = 0;
}

void CQVNFImp::FreeConfigFiles() {
  for (FILE_INFO* copy : ConfigFiles) delete copy;
  ConfigFiles.clear();
}

void CQVNFImp::ClearQVFiles() {
  PrintW(TRACE_INFO, L"ClearQVFiles( )");
  for (size_t i = 0; i < FileInfos.size(); ++i) {
    FreeQVFileInfo(FileInfos[i], i < FileInfoOwned.size() ? FileInfoOwned[i] : 0);
    delete FileInfos[i];
  }
  FileInfos.clear();
  FileInfoOwned.clear();
  RecordCount = 0;
  InputPaths.clear();
  InputCount = 0;
  FreeConfigFiles();
  FilesInitialized = 0;
}
