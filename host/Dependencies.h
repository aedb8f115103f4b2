// Which DLL keeps a DLL from loading: the loader says only "module not found" when a DLL that it
// imports cannot be found, so the host reads the import tables itself.
#pragma once

#include <string>

namespace host {

struct MissingDll {
  std::wstring name;      // the DLL that no searched directory holds, as the import names it
  std::wstring neededBy;  // the path of the DLL that imports it
};

// The first DLL imported by `path`, or by a DLL it imports from its own directory, that none of
// the directories a load with the altered search path looks in holds (that directory, the system
// and Windows directories, the current directory, PATH). False when each is found.
bool FindMissingDll(const std::wstring& path, MissingDll& missing);

}  // namespace host
