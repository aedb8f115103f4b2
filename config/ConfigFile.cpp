// One configuration file: its frame, the loop over its products, registration in the two load
// modes, the product's own items, the compare list and the storage signatures.
#include "XmlConfigParse.h"

#include "FileSystem.h"
#include "NodeText.h"
#include "Numbers.h"
#include "ProductGroups.h"
#include "Records.h"
#include "Text.h"
#include "XmlText.h"

#include <cstring>
#include <memory>

using namespace qvn::config;

namespace {

// Product keys of single-file mode: the name without its leading white space, after "FWB_".
std::u16string SingleFileKey(std::u16string_view name) {
  size_t first = 0;
  while (first < name.size() && IsWideSpace(name[first])) ++first;
  return u"FWB_" + std::u16string(name.substr(first));
}

// The scalar elements read from 0 into the working value, in their order.
struct ScalarItem {
  const char16_t* Element;
  int32_t _PRODUCT_INFO_T::*Field;
};
const ScalarItem kWordItems[] = {
    {u"NvBaseAddrChangeFlag", &_PRODUCT_INFO_T::NvBaseAddrChangeFlag},
    {u"NvNewBasePosition", &_PRODUCT_INFO_T::NvNewBasePosition},
    {u"NVOrgFlag", &_PRODUCT_INFO_T::NVOrgFlag},
    {u"NVOrgBasePosition", &_PRODUCT_INFO_T::NVOrgBasePosition},
    {u"OmaDMFlag", &_PRODUCT_INFO_T::OmaDMFlag},
};
struct ByteItem {
  const char16_t* Element;
  uint8_t _PRODUCT_INFO_T::*Field;
};
const ByteItem kByteItems[] = {
    {u"RebootByAT", &_PRODUCT_INFO_T::RebootByAT},
    {u"APR", &_PRODUCT_INFO_T::APR},
    {u"PowerOff", &_PRODUCT_INFO_T::PowerOff},
};

// ProductComment holds at most 260 units (its field has 261).
constexpr size_t kCommentUnits = 260;

}  // namespace

int32_t CXmlConfigParse::LoadConfigFile(const std::u16string& path, bool singleFile) {
  if (!OpenXmlFile(path)) return 0;
  const _tagXMLNode* list = Root.FindChild(u"ProductList");
  if (!list) return 0;
  const XMLNodeList products = list->ChildrenNamed(u"Product");
  ProductNames.clear();
  for (const _tagXMLNode* product : products) {
    switch (ReadProduct(*product, path, singleFile)) {
      case ProductStep::GoOn: break;
      case ProductStep::EndWithSuccess: return 1;  // Root keeps the file's tree
      case ProductStep::EndWithFailure: return 0;
    }
  }
  ClearDom();
  return 1;
}

PRODUCT_INFO_T* CXmlConfigParse::RegisterProduct(const std::u16string& name,
                                                 const std::u16string& path) {
  PRODUCT_INFO_T* record = NewRecord<PRODUCT_INFO_T>();
  if (!record) return nullptr;
  try {
    ProductMap.emplace(name, record);
  } catch (...) {
    DeleteRecord(record);
    throw;
  }
  // From here on the map owns the record, so a failure below leaves nothing unowned.
  ProductNames.push_back(name);
  ConfigFileMap[name] = path;
  // A name longer than the field is cut in the record; the product stays registered under its
  // whole name, so it is found by the name its file gives.
  CopyToField(record->ProductName, name);
  return record;
}

ProductStep CXmlConfigParse::ReadProduct(const _tagXMLNode& product, const std::u16string& path,
                                         bool singleFile) {
  const std::u16string_view written = AttributeText(product, u"name");
  if (written.empty()) return ProductStep::GoOn;
  const std::u16string name = singleFile ? SingleFileKey(written) : std::u16string(written);

  int32_t working = 1;
  ScanInt(AttributeText(product, u"enable"), working);
  const int32_t enable = working;

  if (!singleFile) {
    if (ProductMap.count(name)) return ProductStep::GoOn;
    auto known = EnableMap.find(name);
    if (known != EnableMap.end() && known->second == 0) return ProductStep::GoOn;
    EnableMap[name] = enable;
    if (enable == 0) return ProductStep::GoOn;
  } else {
    auto old = ProductMap.find(name);
    if (old != ProductMap.end()) {
      // Replaced, not merged: nothing of the old record survives. Its file goes with it, so a new
      // record that cannot be had leaves no path behind for a product that is gone.
      if (LastProduct == old->second) LastProduct = nullptr;
      FreeProductInfo(*old->second);
      DeleteRecord(old->second);
      ProductMap.erase(old);
      ConfigFileMap.erase(name);
    }
    EnableMap[name] = 1;
  }

  PRODUCT_INFO_T* record = RegisterProduct(name, path);
  if (!record) return ProductStep::EndWithFailure;

  const std::u16string schemeName(ElementText(product, u"SchemeName"));

  ScanInt(ElementText(product, u"FlashTypeID"), working);
  record->FlashTypeID = working;
  ScanInt(ElementText(product, u"Mode"), working);
  record->Mode = working;
  CopyToField(record->ProductComment, ElementText(product, u"ProductComment"), kCommentUnits);
  for (const ScalarItem& item : kWordItems) {
    working = 0;
    ScanInt(ElementText(product, item.Element), working);
    record->*item.Field = working;
  }
  for (const ByteItem& item : kByteItems) {
    working = 0;
    ScanInt(ElementText(product, item.Element), working);
    record->*item.Field = static_cast<uint8_t>(working);
  }

  // Build time: the low byte of every unit, no code-page conversion, no terminator.
  const std::u16string_view buildTime = ElementText(product, u"BuildTime");
  BuildTime.clear();
  for (char16_t unit : buildTime) BuildTime.push_back(static_cast<uint8_t>(unit & 0xFF));

  // A group that runs out of memory ends the file's load with 0; the product keeps what it has.
  if (!ReadNvBackup(product, *record) || !ReadChips(product, *record) ||
      !ReadTransceivers(product, *record) || !ReadSpecialStrings(product, *record))
    return ProductStep::EndWithFailure;

  ReadCompareList(product);

  if (!ReadPartitions(product, *record)) return ProductStep::EndWithFailure;

  ReadSignature(EmmcSignature, u"signature_emmc", u"part");
  ReadSignature(UfsSignature, u"signature_ufs", u"part");

  // An outcome other than GoOn is returned at once, leaving the product registered without
  // scheme files.
  const ProductStep table = ReadExtTable(product, *record);
  if (table != ProductStep::GoOn) return table;

  ReadSchemeFiles(Root, schemeName, *record);
  return ProductStep::GoOn;
}

void CXmlConfigParse::ReadCompareList(const _tagXMLNode& product) {
  const _tagXMLNode* compare = product.FindChild(u"Compare");
  if (!compare) return;
  CompareList.clear();
  // Every child node counts, comments and CDATA sections included. Names and texts longer than
  // the 31 units of a field are cut.
  for (const _tagXMLNode* child : compare->Children) {
    if (!child) continue;
    COMPARE_ITEM item;
    std::memset(&item, 0, sizeof item);
    CopyToField(item.Name, child->Name);
    CopyToField(item.Value, child->Value);
    CompareList.push_back(item);
  }
}

void CXmlConfigParse::ReadSignature(std::vector<uint8_t>& target, const char16_t* elementName,
                                    const char16_t* childName) {
  target.clear();
  const _tagXMLNode* element = Root.FindChild(elementName);
  if (!element) return;
  for (const _tagXMLNode* part : element->ChildrenNamed(childName)) {
    const std::string bytes = os::NarrowAnsi(part->Value);
    target.insert(target.end(), bytes.begin(), bytes.end());
  }
}
