// The "NVBackup", "Chips", "RF" and "SpecialStrings" groups of a product.
#include "ProductGroups.h"

#include "NodeText.h"
#include "Numbers.h"
#include "Records.h"
#include "Text.h"

namespace qvn::config {

namespace {

const std::size_t kNvFlagMax = 5;

void ReadNvItem(const _tagXMLNode& item, NV_ITEM& record)
{
    CopyToField(record.Name, AttributeText(item, u"name"));

    int32_t value = 0;
    ScanInt(AttributeText(item, u"backup"), value);
    record.Backup = static_cast<uint16_t>(value);

    // A non-empty scene gets one "," at its end; a scene too long for the field is cut before the
    // comma, so the stored text always ends with it.
    std::u16string_view scene = AttributeText(item, u"scene");
    if (!scene.empty()) {
        std::u16string text(scene.substr(0, std::size(record.Scene) - 2));
        text += u',';
        CopyToField(record.Scene, text);
    }

    const _tagXMLNode* backupFlag = item.FindChild(u"BackupFlag");
    value = 0;
    if (backupFlag)
        ScanInt(AttributeText(*backupFlag, u"use"), value);
    record.Use = static_cast<uint16_t>(value);

    ScanHex(ElementText(item, u"ID"), record.ID);

    if (record.Use != 1 || !backupFlag)
        return;
    XMLNodeList flags = backupFlag->ChildrenNamed(u"NVFlag");
    std::size_t count = flags.size() < kNvFlagMax ? flags.size() : kNvFlagMax;
    record.FlagCount = static_cast<int32_t>(count);
    for (std::size_t i = 0; i < count; ++i) {
        CopyToField(record.Flags[i].Name, AttributeText(*flags[i], u"name"));
        ScanInt(AttributeText(*flags[i], u"check"), record.Flags[i].Check);
    }
}

// What a "Chips" or "RF" group gives; the caller stores it in its own three fields (record fields
// are packed and are not bound to references).
struct ChipGroup {
    bool present = false;
    int32_t enable = 0;
    int32_t count = 0;
    CHIP_ITEM* list = nullptr;
};

// "Chips" and "RF" are read alike. False when memory runs out (nothing is then kept).
bool ReadChipGroup(const _tagXMLNode& product, const char16_t* group, const char16_t* child,
                   ChipGroup& out)
{
    const _tagXMLNode* node = product.FindChild(group);
    if (!node)
        return true;
    out.present = true;
    ScanInt(AttributeText(*node, u"enable"), out.enable);
    if (out.enable == 0)
        return true;

    XMLNodeList items = node->ChildrenNamed(child);
    if (items.empty())
        return true;
    CHIP_ITEM* chips = NewRecords<CHIP_ITEM>(items.size());
    if (!chips)
        return false;
    out.list = chips;
    out.count = static_cast<int32_t>(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        uint32_t id = 0;
        ScanPrefixedHex(AttributeText(*items[i], u"id"), id);
        chips[i].ID = id;
        CopyToField(chips[i].Name, AttributeText(*items[i], u"name"));
    }
    return true;
}

// Creates a zero-filled record and appends it to `list`, storing the list back; null when memory
// runs out, in which case nothing is left behind and `list` is unchanged.
template <class T>
T* AppendNewRecord(POINTER_LIST*& list)
{
    T* record = NewRecord<T>();
    if (!record)
        return nullptr;
    POINTER_LIST* grown = PointerListAppend(list, record);
    if (!grown) {
        DeleteRecord(record);
        return nullptr;
    }
    list = grown;
    return record;
}

}  // namespace

bool ReadNvBackup(const _tagXMLNode& product, _PRODUCT_INFO_T& record)
{
    const _tagXMLNode* group = product.FindChild(u"NVBackup");
    if (!group)
        return true;
    int32_t backup = 0;
    ScanInt(AttributeText(*group, u"backup"), backup);
    record.NVBackup = backup;
    if (backup == 0)
        return true;

    XMLNodeList items = group->ChildrenNamed(u"NVItem");
    if (items.empty())
        return true;
    NV_ITEM* list = NewRecords<NV_ITEM>(items.size());
    if (!list)
        return false;
    record.NvItemList = list;
    record.NvItemCount = static_cast<int32_t>(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        ReadNvItem(*items[i], list[i]);
    return true;
}

bool ReadChips(const _tagXMLNode& product, _PRODUCT_INFO_T& record)
{
    ChipGroup group;
    bool ok = ReadChipGroup(product, u"Chips", u"ChipItem", group);
    if (group.present)
        record.ChipsEnable = group.enable;
    record.ChipList = group.list;
    record.ChipCount = group.count;
    return ok;
}

bool ReadTransceivers(const _tagXMLNode& product, _PRODUCT_INFO_T& record)
{
    ChipGroup group;
    bool ok = ReadChipGroup(product, u"RF", u"Transceiver", group);
    if (group.present)
        record.RFEnable = group.enable;
    record.TransceiverList = group.list;
    record.TransceiverCount = group.count;
    return ok;
}

bool ReadSpecialStrings(const _tagXMLNode& product, _PRODUCT_INFO_T& record)
{
    const _tagXMLNode* group = product.FindChild(u"SpecialStrings");
    if (!group)
        return true;
    int32_t enable = 0;
    ScanInt(AttributeText(*group, u"enable"), enable);
    if (enable == 0)
        return true;

    // Each record joins its list as soon as it exists, so the product owns it from then on.
    for (const _tagXMLNode* node : group->ChildrenNamed(u"SString")) {
        POINTER_LIST* strings = record.SpecialStringList;
        SSTRING* text = AppendNewRecord<SSTRING>(strings);
        record.SpecialStringList = strings;
        if (!text)
            return false;
        CopyToField(text->Name, AttributeText(*node, u"name"));
        CopyToField(text->Content, AttributeText(*node, u"content"));
        CopyToField(text->Included, AttributeText(*node, u"included"));
        for (const _tagXMLNode* linked : node->ChildrenNamed(u"LinkedFile")) {
            POINTER_LIST* files = text->LinkedFileList;
            LINKED_FILE* file = AppendNewRecord<LINKED_FILE>(files);
            text->LinkedFileList = files;
            if (!file)
                return false;
            CopyToField(file->ID, AttributeText(*linked, u"id"));
            ScanInt(AttributeText(*linked, u"download"), file->Download);
        }
    }
    return true;
}

}  // namespace qvn::config
