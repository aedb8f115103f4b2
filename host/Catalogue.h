// What the host learns from the configuration through its own configuration parser: the
// products, where each is defined, and each product's files in the order of its image paths.
#pragma once

#include <string>
#include <vector>

#include "IXmlConfigParse.h"
#include "ProductInfo.h"

namespace host {

typedef int(QVN_CDECL* CreateXmlConfigParseFn)(IXmlConfigParse** out);

struct ProductEntry {
  std::wstring name;     // the name a start-up takes (with "FWB_" for the special file's products)
  std::wstring file;     // the configuration file that defines it
};

class Catalogue {
 public:
  explicit Catalogue(CreateXmlConfigParseFn create) : create_(create) {}
  ~Catalogue();

  // Loads the main file with its directory, then the special file (when not empty), as the
  // framework does. False with a message written when a parser cannot be made or a file fails.
  bool Load(const std::wstring& config, const std::wstring& special);

  // Every product a start-up can name, main directory first, then the special file's.
  const std::vector<ProductEntry>& Products() const { return products_; }

  // The product's record, or null.
  const _PRODUCT_INFO_T* Find(const std::wstring& name) const;

  // The configuration file that defines the product, or empty.
  std::wstring FileOf(const std::wstring& name) const;

  // The product's files that take an image path (flag not 2), in order.
  static std::vector<const FILE_INFO*> PathRows(const _PRODUCT_INFO_T& product);

  // Shows the entries of a project or a preload list file; false when it does not load.
  bool ShowProjects(const std::wstring& path);
  bool ShowPreloads(const std::wstring& path);

 private:
  std::vector<std::wstring> NamesOfLastFile(IXmlConfigParse* parser) const;
  void AddProduct(const std::wstring& name);

  CreateXmlConfigParseFn create_;
  IXmlConfigParse* parser_ = nullptr;
  std::vector<ProductEntry> products_;
};

}  // namespace host
