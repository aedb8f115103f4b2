/*
 * Counts and prints each file reported with an info record, until a call without one prints the
 * total and starts the count again.
 */
#include "HostObserver.h"

#include "Console.h"
#include "ProductInfo.h"

namespace host {

// The unnamed output parameters are left untouched.
int ReportingObserver::OnFilePrepare(const QVN_WCHAR* product, const QVN_WCHAR* path, FILE_INFO* info,
                                     QVFileInfo*, uint32_t*, int32_t*) {
  if (info == nullptr) {
    Say(L"observer: %d file(s) of %s prepared", rows_, product ? product : L"");
    rows_ = 0;
    return 0;
  }
  ++rows_;
  const wchar_t* shown = (path && *path) ? path : L"(no path)";
  Say(L"observer: prepare %s (%s) <- %s", info->ID, info->Type, shown);
  return 0;
}

}  // namespace host
