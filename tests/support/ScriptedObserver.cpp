/*
 * Records each prepare call, then answers it through the handler if one is set, otherwise with the
 * fixed result.
 */
#include "ScriptedObserver.h"

namespace qvn_test {

int ScriptedObserver::OnFilePrepare(const wchar_t* product, const wchar_t* path, FILE_INFO* info,
                                    QVFileInfo* records, uint32_t* count, int32_t* handled) {
  // A null path is stored as empty text, so only hasPath tells the two apart.
  calls.push_back({product ? product : L"", path != nullptr, path ? path : L"", info});
  if (handler) return handler(product, path, info, records, count, handled);
  return result;
}

}  // namespace qvn_test
