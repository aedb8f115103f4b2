// Project and preload list files. Until their readers are in place both report failure.
#include "XmlConfigParse.h"

int32_t CXmlConfigParse::LoadPreloadList(const QVN_WCHAR*, PRELOAD_INFO*, int32_t, int32_t*) {
  return 0;  // replaced by the list readers
}

int32_t CXmlConfigParse::LoadProjectList(const QVN_WCHAR*, PROJECT_INFO*, int32_t, int32_t*) {
  return 0;  // replaced by the list readers
}
