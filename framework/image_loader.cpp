// Image loading: the prepared records become the array the platform downloads from.
// Minimal forms until the loading of the image files replaces them.
#include <windows.h>

#include <stdlib.h>

#include "QVNFImp.h"

int CQVNFImp::InitBootFileInfo() { return 0; }

int CQVNFImp::LoadQVFileInfo(QVFileInfo* record) {
  (void)record;
  return 0;
}

int MakeModulePath(std::wstring& out, const wchar_t* path) {
  out = path ? path : L"";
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
