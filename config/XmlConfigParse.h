// CXmlConfigParse, the configuration parser behind IXmlConfigParse. Inside the DLL it may also be
// built directly (on the stack, for instance), loaded, queried and destroyed.
//
// Loading: each configuration file is parsed whole into Root and its products are read into
// _PRODUCT_INFO_T records owned by ProductMap. Directory mode reads every other XML file of the
// main file's directory, newest first, then the main file; a product is taken from the first file
// that defines it. Single-file mode adds one file's products under "FWB_" + name, replacing
// products of the same name.
#pragma once

#include "IXmlConfigParse.h"
#include "XmlNode.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// What a product step tells the file's loop: go on, or end the file's load with 1 or 0.
enum class ProductStep { GoOn, EndWithSuccess, EndWithFailure };

class CXmlConfigParse final : public IXmlConfigParse {
public:
  CXmlConfigParse();
  // The empty parser, then LoadConfig(path, TRUE).
  explicit CXmlConfigParse(const QVN_WCHAR* path);
  // ClearProducts, then everything else the object holds is released. Not virtual: the object's
  // virtual table ends with DeletingDestructor, as hosts built with Microsoft's tools expect.
  ~CXmlConfigParse();
  CXmlConfigParse(const CXmlConfigParse&) = delete;
  CXmlConfigParse& operator=(const CXmlConfigParse&) = delete;

  // The interface (IXmlConfigParse.h). No exception leaves these.
  int32_t LoadConfig(const QVN_WCHAR* path, int32_t allInDirectory) override;
  int32_t GetProductCount() override;
  void GetProductNameList(QVN_WCHAR* buffer, uint32_t size, uint32_t* length) override;
  PRODUCT_INFO_T* GetProductInfo(const QVN_WCHAR* name) override;
  const QVN_WCHAR* GetProductConfigFile(const QVN_WCHAR* name) override;
  void Release() override;
  COMPARE_ITEM* GetCompareList(int32_t* count) override;
  uint8_t* GetEmmcSignature(int32_t* length) override;
  uint8_t* GetUfsSignature(int32_t* length) override;
  uint8_t* GetBuildTime(int32_t* length) override;
  int32_t LoadPreloadList(const QVN_WCHAR* path, PRELOAD_INFO* entries, int32_t max,
                          int32_t* count) override;
  int32_t LoadProjectList(const QVN_WCHAR* path, PROJECT_INFO* entries, int32_t max,
                          int32_t* count) override;

  // Slot 12, after the interface's twelve: destroys the object, then frees its memory when bit 0
  // of flags is set. Release ends the object through it. Returns the object's address.
  virtual void* DeletingDestructor(uint32_t flags);

  int32_t GetLoadResult() const { return LoadResult; }

  // ---- loading machinery, used by the readers of config/
  // Reads the products of one file; single-file rules when singleFile. 1 on success, 0 on failure.
  int32_t LoadConfigFile(const std::u16string& path, bool singleFile);
  // Directory mode: the sibling XML files of directory, newest first, then ConfigPath.
  int32_t LoadConfigDirectory(const std::u16string& directory);
  // Reads one file into Root; prints "Unable to open xml config file" when it cannot be opened.
  // True when it parses and at least one unit follows the root element.
  bool OpenXmlFile(const std::u16string& path);
  // Releases every product and empties the maps and ProductNames (not the parser-wide arrays).
  void ClearProducts();
  // Empties Root's children and attributes.
  void ClearDom();
  // target = the narrow bytes of the texts of the childName children of Root's elementName child.
  void ReadSignature(std::vector<uint8_t>& target, const char16_t* elementName,
                     const char16_t* childName);
  // Fills record's FileList and FileCount from the scheme named schemeName of root's "SchemeList".
  void ReadSchemeFiles(const _tagXMLNode& root, const std::u16string& schemeName,
                       PRODUCT_INFO_T& record);
  // Sets record.CheckCali from a comma-separated list of "GSM", "TD", "WCDMA" and "LTE".
  void ParseRadioTypes(FILE_INFO& record, std::u16string_view text);

  // ---- state
private:
  // Counts the parsers alive; the last to go retires the calling thread's current record block and
  // gives the blocks kept for reuse back, so that no block of the loads stays. It stands before Root
  // so that it goes after the whole tree, whose blocks are among them.
  struct LiveParser {
    LiveParser();
    ~LiveParser();
  } live_;

public:
  _tagXMLNode Root;
  std::unordered_map<std::u16string, int32_t> EnableMap;
  std::unordered_map<std::u16string, std::u16string> ConfigFileMap;
  std::unordered_map<std::u16string, PRODUCT_INFO_T*> ProductMap;  // owns the records
  std::vector<std::u16string> ProductNames;  // registrations of the last file with a "ProductList"
  PRODUCT_INFO_T* LastProduct = nullptr;
  std::u16string ConfigPath;
  std::vector<COMPARE_ITEM> CompareList;
  std::vector<uint8_t> EmmcSignature;
  std::vector<uint8_t> UfsSignature;
  std::vector<uint8_t> BuildTime;
  int32_t LoadResult = 0;

private:
  // The steps of one "Product" element.
  ProductStep ReadProduct(const _tagXMLNode& product, const std::u16string& path, bool singleFile);
  // Creates and registers a zeroed record under name; null (nothing registered) without memory.
  PRODUCT_INFO_T* RegisterProduct(const std::u16string& name, const std::u16string& path);
  void ReadCompareList(const _tagXMLNode& product);
  // The scheme of that name in root's first "SchemeList" (the first one of the name), or null.
  const _tagXMLNode* FindScheme(const _tagXMLNode& root, const std::u16string& schemeName);

  // The schemes of the file in Root by name, built when its first product looks for its scheme,
  // so that finding a scheme does not grow with the number of schemes. Forgotten whenever Root
  // is parsed again or emptied.
  std::unordered_map<std::u16string_view, const _tagXMLNode*> schemeIndex_;
  const _tagXMLNode* schemeIndexRoot_ = nullptr;
};

// At the end of its scope, gives the record blocks that the trees of a load freed, which the pool
// keeps for reuse while the load runs, back. Every load (configuration, project list,
// preload list) holds one.
struct EndOfLoad {
  ~EndOfLoad();
};

// Cuts text at every separator, trims each token (wide space test) and keeps the tokens that are
// not empty, in order. Returns their number.
int32_t SplitString(const char16_t* text, std::vector<std::u16string>& tokens, char16_t separator);
