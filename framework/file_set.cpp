// File set pairing: the host's image paths against the product's configured files.
// Minimal forms until the pairing with the configuration and the observer replaces them:
// a start-up without paths prepares an empty set.
#include "QVNFImp.h"

int CQVNFImp::InitQVFiles() {
  CTrFuncScope scope(this, L"InitQVFiles", nullptr);
  return InputCount == 0 ? 1 : 0;
}

void CQVNFImp::QVFileInfoDefault(QVFileInfo* record, int32_t row, uint32_t chipsFlag) {
  (void)record;
  (void)row;
  (void)chipsFlag;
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
  ConfigFiles.clear();  // nothing fills it yet
  FilesInitialized = 0;
}
