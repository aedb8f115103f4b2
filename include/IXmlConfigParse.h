// The product configuration parser as the host sees it: IXmlConfigParse, made by the exported
// CreateXmlConfigParse. Results typed int32_t that read as success or failure are BOOLs: nonzero
// for success, 0 for failure (unlike the framework's QVNF_* operations, which return 0 for success).
// Pointers it returns point into the parser's own storage: read them, never change or release them;
// product records stay valid until the next load that clears or replaces them, or until Release.
// Threads: one thread at a time per parser; loads of two parsers must not run at the same time
// either (every parse uses one process-wide settings record), nor two GetProductConfigFile calls.
// Its two user-facing errors go to standard output: "The file name must not be empty!" and
// "Unable to open xml config file".
#pragma once

#include "ListFiles.h"
#include "ProductInfo.h"
#include "QVNFBase.h"
#include "QVNFTypes.h"

#include <stdint.h>

#ifdef __cplusplus

// Slot order is part of the binary interface. No virtual destructor: the object ends by Release.
class IXmlConfigParse {
public:
  // Loads the configuration file at path alone (allInDirectory 0: its products join those already
  // loaded, each under "FWB_" and its name) or with every other XML file of its directory but
  // QVNConfigSchema.xml and ErrorCodeInfo.XML (nonzero: the loaded products are replaced; the
  // directory is the path up to its last backslash or forward slash; the other files are read
  // newest first and the main file last, so a product is taken from the newest file that defines
  // it). Nonzero when every file read loads; 0 for a NULL path, or a file that cannot be opened or
  // does not parse. Files are read as text in the ANSI code page.
  virtual int32_t LoadConfig(const QVN_WCHAR* path, int32_t allInDirectory) = 0;
  // Number of product registrations made by the last file whose product list was read (after a
  // directory load: the main file's own); GetProductInfo finds every loaded product.
  virtual int32_t GetProductCount() = 0;
  // Fills buffer (size units) with those products' names, each followed by ';', and a zero unit;
  // a name fits when it ends before the buffer's last unit. *length = the units placed, plus the
  // units of the first name that did not fit.
  virtual void GetProductNameList(QVN_WCHAR* buffer, uint32_t size, uint32_t* length) = 0;
  // The product registered under exactly name (case-sensitive), or null.
  virtual PRODUCT_INFO_T* GetProductInfo(const QVN_WCHAR* name) = 0;
  // The path of the file that registered the product name, or null. The text is shared by the
  // whole process and stays unchanged until the next call that finds a product.
  virtual const QVN_WCHAR* GetProductConfigFile(const QVN_WCHAR* name) = 0;
  // Releases every product and destroys the object.
  virtual void Release() = 0;
  // The compare pairs of the last product read that had them, or null with *count 0.
  virtual COMPARE_ITEM* GetCompareList(int32_t* count) = 0;
  // The storage signature bytes and build time bytes (no terminator), or null with *length 0.
  virtual uint8_t* GetEmmcSignature(int32_t* length) = 0;
  virtual uint8_t* GetUfsSignature(int32_t* length) = 0;
  virtual uint8_t* GetBuildTime(int32_t* length) = 0;
  // Read a preload or project list file into the caller's array of max entries; *count = entries
  // filled. 0 when the file does not load, has more than max children or no "program" child.
  virtual int32_t LoadPreloadList(const QVN_WCHAR* path, PRELOAD_INFO* entries, int32_t max,
                                  int32_t* count) = 0;
  virtual int32_t LoadProjectList(const QVN_WCHAR* path, PROJECT_INFO* entries, int32_t max,
                                  int32_t* count) = 0;

protected:
  ~IXmlConfigParse() = default;
};

// Creates a parser: stores it in *out and returns nonzero; on failure stores null and returns 0.
// Without out (NULL) nothing is made and 0 is returned.
extern "C" int32_t QVN_CDECL CreateXmlConfigParse(IXmlConfigParse** out);

#endif
