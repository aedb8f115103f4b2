// Scheme file lists: a product's image files come from the "Scheme" of the root's "SchemeList"
// that its "SchemeName" names, one FILE_INFO per "File" with up to five blocks.
#include "XmlConfigParse.h"

#include "NodeText.h"
#include "Numbers.h"
#include "Records.h"
#include "Text.h"
#include "XmlText.h"

#include <cstring>

using namespace qvn::config;

namespace {

constexpr size_t kMaxBlocks = 5;

// Byte rule: "%d" from the default, low 8 bits stored.
uint8_t ReadByte(const _tagXMLNode& file, const char16_t* attribute, int32_t fallback) {
  int32_t value = fallback;
  ScanInt(AttributeText(file, attribute), value);
  return static_cast<uint8_t>(value);
}

// Hexadecimal rule: "0x%llX" into a field that starts at 0.
uint64_t ReadAddress(const _tagXMLNode& block, const char16_t* element) {
  uint64_t value = 0;
  ScanPrefixedHex64(ElementText(block, element), value);
  return value;
}

void ReadFile(CXmlConfigParse& parser, const _tagXMLNode& file, FILE_INFO& record) {
  record.GroupFlag = ReadByte(file, u"groupflag", 0);
  record.Backup = ReadByte(file, u"backup", 255);
  record.SelByFlash = ReadByte(file, u"selbyflash", 0);
  record.SelByRF = ReadByte(file, u"selbyrf", 0);
  parser.ParseRadioTypes(record, AttributeText(file, u"CheckCali"));
  // Texts are copied untrimmed; a text longer than its field keeps its first 259 units.
  CopyToField(record.ID, ElementText(file, u"ID"));
  const std::u16string_view alias = ElementText(file, u"IDAlias");
  if (!alias.empty()) CopyToField(record.IDAlias, alias);
  else std::memcpy(record.IDAlias, record.ID, sizeof record.IDAlias);
  CopyToField(record.Type, ElementText(file, u"Type"));
  record.Flag = WToI(ElementText(file, u"Flag"));
  record.CheckFlag = WToI(ElementText(file, u"CheckFlag"));
  record.GroupPath = WToI(ElementText(file, u"GroupPath"));
  CopyToField(record.Description, ElementText(file, u"Description"));

  const XMLNodeList blocks = file.ChildrenNamed(u"Block");
  const size_t count = blocks.size() < kMaxBlocks ? blocks.size() : kMaxBlocks;
  record.BlockCount = static_cast<int32_t>(count);
  for (size_t i = 0; i < count; ++i) {
    BLOCK_INFO& block = record.Blocks[i];
    block.Base = ReadAddress(*blocks[i], u"Base");
    block.Size = ReadAddress(*blocks[i], u"Size");
    CopyToField(block.ID, AttributeText(*blocks[i], u"id"));
  }
}

}  // namespace

const _tagXMLNode* CXmlConfigParse::FindScheme(const _tagXMLNode& root,
                                              const std::u16string& schemeName) {
  if (schemeIndexRoot_ != &root) {
    schemeIndex_.clear();
    if (const _tagXMLNode* list = root.FindChild(u"SchemeList"))
      for (const _tagXMLNode* scheme : list->ChildrenNamed(u"Scheme"))
        schemeIndex_.emplace(AttributeText(*scheme, u"name"), scheme);  // the first of a name stays
    schemeIndexRoot_ = &root;
  }
  auto found = schemeIndex_.find(schemeName);
  return found == schemeIndex_.end() ? nullptr : found->second;
}

void CXmlConfigParse::ReadSchemeFiles(const _tagXMLNode& root, const std::u16string& schemeName,
                                      PRODUCT_INFO_T& record) {
  const _tagXMLNode* scheme = FindScheme(root, schemeName);
  if (!scheme) return;
  const XMLNodeList files = scheme->ChildrenNamed(u"File");
  if (files.empty()) return;
  FILE_INFO* array = NewRecords<FILE_INFO>(files.size());
  // Without memory the product keeps no files rather than a count without an array.
  if (!array) return;
  for (size_t i = 0; i < files.size(); ++i) ReadFile(*this, *files[i], array[i]);
  record.FileList = array;
  record.FileCount = static_cast<int32_t>(files.size());
}

namespace {

// Hands `visit` each token of `text` (which ends at its first zero unit, if any) cut at every
// separator and trimmed by the wide space test, in order; empty tokens are left out.
template <class Visit>
void ForEachToken(std::u16string_view text, char16_t separator, Visit visit) {
  text = text.substr(0, text.find(u'\0'));
  size_t start = 0;
  for (;;) {
    const size_t cut = text.find(separator, start);
    std::u16string_view token =
        text.substr(start, cut == std::u16string_view::npos ? cut : cut - start);
    while (!token.empty() && IsWideSpace(token.front())) token.remove_prefix(1);
    while (!token.empty() && IsWideSpace(token.back())) token.remove_suffix(1);
    if (!token.empty()) visit(token);
    if (cut == std::u16string_view::npos) break;
    start = cut + 1;
  }
}

}  // namespace

void CXmlConfigParse::ParseRadioTypes(FILE_INFO& record, std::u16string_view text) {
  static constexpr struct {
    std::u16string_view Name;
    uint8_t Bit;
  } kRadios[] = {{u"GSM", 1}, {u"TD", 2}, {u"WCDMA", 4}, {u"LTE", 8}};
  record.CheckCali = 0;
  // The tokens are looked at where they stand: this runs for every file of every product.
  ForEachToken(text, u',', [&record](std::u16string_view token) {
    for (const auto& radio : kRadios) {
      if (token.size() == radio.Name.size() && CompareNoCaseN(token.data(), radio.Name.data(), token.size()) == 0) {
        record.CheckCali |= radio.Bit;
        break;
      }
    }
  });
}

int32_t SplitString(const char16_t* text, std::vector<std::u16string>& tokens, char16_t separator) {
  tokens.clear();
  if (!text || !*text) return 0;
  ForEachToken(text, separator, [&tokens](std::u16string_view token) { tokens.emplace_back(token); });
  return static_cast<int32_t>(tokens.size());
}
