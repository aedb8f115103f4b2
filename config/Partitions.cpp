// The "Partitions" and "ExtTable" groups of a product.
#include "ProductGroups.h"

#include "FileSystem.h"
#include "NodeText.h"
#include "Numbers.h"
#include "Records.h"
#include "Text.h"
#include "XmlText.h"

namespace qvn::config {

namespace {

const uint32_t kExtHeaderSize = 16;  // what a filled header reports, not the size of EXT_HEADER
const uint32_t kExtPartitionBytes = sizeof(EXT_PARTITION);
static_assert(sizeof(EXT_PARTITION) == 152, "an extension partition is 152 bytes");

std::u16string Trimmed(std::u16string_view text)
{
    std::u16string out(text);
    TrimWideSpaces(out);
    return out;
}

// The trimmed text with its ASCII capital letters lowered, as the size rules read it.
std::u16string LoweredTrim(std::u16string_view text)
{
    std::u16string out = Trimmed(text);
    for (char16_t& c : out)
        c = FoldCase(c);
    return out;
}

// Name rule: the trimmed text, cut to what the field holds.
template <std::size_t N>
void CopyName(QVN_WCHAR (&field)[N], std::u16string_view text)
{
    CopyToField(field, Trimmed(text));
}

// Size and gap of a partition: "0x%llx" after a leading "0x", "%lld" otherwise.
int64_t ReadSize64(std::u16string_view text)
{
    std::u16string t = LoweredTrim(text);
    if (t.size() >= 2 && t[0] == u'0' && t[1] == u'x') {
        uint64_t value = 0;
        ScanPrefixedHex64(t, value);
        return static_cast<int64_t>(value);
    }
    int64_t value = 0;
    ScanInt64(t, value);
    return value;
}

// Size of an extension partition: "0x%x" after a leading "0x", "%d" otherwise.
uint32_t ReadSize32(std::u16string_view text)
{
    std::u16string t = LoweredTrim(text);
    if (t.size() >= 2 && t[0] == u'0' && t[1] == u'x') {
        uint32_t value = 0;
        ScanPrefixedHex(t, value);
        return value;
    }
    int32_t value = 0;
    ScanInt(t, value);
    return static_cast<uint32_t>(value);
}

// The first byte of the ANSI form of the trimmed text, less '0'; 0 for an empty text.
uint8_t ReadDigit(std::u16string_view text)
{
    std::u16string t = Trimmed(text);
    if (t.empty())
        return 0;
    std::string bytes = os::NarrowAnsi(t);
    if (bytes.empty())
        return 0;
    return static_cast<uint8_t>(static_cast<uint8_t>(bytes[0]) - '0');
}

// At most four bytes of the ANSI form of the untrimmed text, never more bytes than the text has
// units; the rest of the tag stays zero and no terminator is added.
void ReadTag(std::u16string_view text, uint8_t (&tag)[4])
{
    std::string bytes = os::NarrowAnsi(text);
    std::size_t k = text.size();
    if (k > sizeof(tag))
        k = sizeof(tag);
    if (k > bytes.size())
        k = bytes.size();
    for (std::size_t i = 0; i < k; ++i)
        tag[i] = static_cast<uint8_t>(bytes[i]);
}

void FillExtPartition(const _tagXMLNode& node, EXT_PARTITION& part)
{
    CopyName(part.ID, AttributeText(node, u"id"));
    CopyName(part.ID2, AttributeText(node, u"id2"));
    part.Size = ReadSize32(AttributeText(node, u"size"));
    part.Type = ReadDigit(AttributeText(node, u"type"));
}

}  // namespace

bool ReadPartitions(const _tagXMLNode& product, _PRODUCT_INFO_T& record)
{
    const _tagXMLNode* group = product.FindChild(u"Partitions");
    if (!group)
        return true;
    int32_t unit = -1;
    ScanInt(AttributeText(*group, u"unit"), unit);
    record.PartitionUnit = static_cast<uint8_t>(unit);

    XMLNodeList parts = group->ChildrenNamed(u"Partition");
    if (parts.empty())
        return true;
    PARTITION_INFO* list = NewRecords<PARTITION_INFO>(parts.size());
    if (!list)
        return false;
    record.PartitionList = list;
    record.PartitionCount = static_cast<int32_t>(parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i) {
        CopyName(list[i].ID, AttributeText(*parts[i], u"id"));
        list[i].Size = ReadSize64(AttributeText(*parts[i], u"size"));
        list[i].Gap = ReadSize64(AttributeText(*parts[i], u"gap"));
    }
    return true;
}

ProductStep ReadExtTable(const _tagXMLNode& product, _PRODUCT_INFO_T& record)
{
    const _tagXMLNode* table = product.FindChild(u"ExtTable");
    if (!table)
        return ProductStep::GoOn;
    int32_t n = table->ChildCount();
    if (n <= 0)
        return ProductStep::EndWithSuccess;

    EXT_HEADER* headers = NewRecords<EXT_HEADER>(static_cast<std::size_t>(n));
    EXT_DATA* data = NewRecords<EXT_DATA>(static_cast<std::size_t>(n));
    if (!headers || !data) {
        FreeRecords(headers);
        FreeRecords(data);
        return ProductStep::EndWithFailure;
    }
    record.ExtHeaderList = headers;
    record.ExtDataList = data;
    record.ExtTableCount = n;
    record.ExtTableBytes = 0;

    const _tagXMLNode* type = table->FindChild(u"PartitionType");
    if (!type)
        return ProductStep::GoOn;
    ReadTag(AttributeText(*type, u"tag"), headers[0].Tag);

    XMLNodeList parts = type->ChildrenNamed(u"Partition");
    // A byte count that does not fit 32 bits cannot be held by any table; it fails like memory.
    if (parts.size() > UINT32_MAX / kExtPartitionBytes) {
        FreeProductInfo(record);
        return ProductStep::EndWithFailure;
    }
    uint32_t bytes = static_cast<uint32_t>(parts.size()) * kExtPartitionBytes;
    headers[0].HeaderSize = kExtHeaderSize;
    headers[0].DataBytes = bytes;
    if (parts.empty())
        return ProductStep::GoOn;

    data[0].DataBytes = bytes;
    EXT_PARTITION* list = NewRecords<EXT_PARTITION>(parts.size());
    if (!list) {
        // The record is emptied whole but stays registered under its name.
        FreeProductInfo(record);
        return ProductStep::EndWithFailure;
    }
    data[0].PartitionList = list;
    record.ExtTableBytes += bytes;
    for (std::size_t i = 0; i < parts.size(); ++i)
        FillExtPartition(*parts[i], list[i]);
    return ProductStep::GoOn;
}

}  // namespace qvn::config
