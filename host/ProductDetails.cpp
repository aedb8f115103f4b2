/*
 * Prints one product record as indented host messages, from general settings through NV backup,
 * chips and transceivers to special strings and partitions. ShowProductDetails walks these
 * sections in a fixed order and leaves out those that are switched off or empty, except NV backup,
 * which is then reported as off. The record is only read, and its counts must match the arrays
 * they describe.
 */
#include "ProductDetails.h"

#include <string>

#include "Console.h"

namespace host {
namespace {

std::wstring ChipList(const CHIP_ITEM* items, int32_t count) {
  std::wstring text;
  for (int32_t i = 0; i < count; ++i) {
    text += Format(L"%s0x%X %s", i ? L", " : L"", items[i].ID, items[i].Name);
  }
  return text;
}

void ShowNvBackup(const PRODUCT_INFO_T& p) {
  // Items are not listed while the backup is off, even if the record holds some.
  if (p.NVBackup == 0) {
    Say(L"        NV backup off");
    return;
  }
  Say(L"        NV backup %d, %d item(s)", p.NVBackup, p.NvItemCount);
  for (int32_t i = 0; i < p.NvItemCount; ++i) {
    const NV_ITEM& item = p.NvItemList[i];
    std::wstring flags;
    for (int32_t f = 0; f < item.FlagCount; ++f) {
      flags += Format(L" %s=%d", item.Flags[f].Name, item.Flags[f].Check);
    }
    Say(L"          %-12s id 0x%X backup %u use %u%s%s%s", item.Name, item.ID, item.Backup, item.Use,
        item.Scene[0] ? L" scene " : L"", item.Scene, flags.c_str());
  }
}

void ShowSpecialStrings(const PRODUCT_INFO_T& p) {
  const POINTER_LIST* list = p.SpecialStringList;
  if (list == nullptr) return;
  // First to Last is a half-open range of pointers, so equal ends mean an empty list; the linked
  // files below are walked the same way.
  for (void** at = list->First; at != list->Last; ++at) {
    const SSTRING& s = *static_cast<const SSTRING*>(*at);
    std::wstring linked;
    if (s.LinkedFileList) {
      for (void** l = s.LinkedFileList->First; l != s.LinkedFileList->Last; ++l) {
        const LINKED_FILE& file = *static_cast<const LINKED_FILE*>(*l);
        linked += Format(L" %s(download %d)", file.ID, file.Download);
      }
    }
    Say(L"        special string %s = %s, included %s%s%s", s.Name, s.Content, s.Included,
        linked.empty() ? L"" : L", linked:", linked.c_str());
  }
}

void ShowPartitions(const PRODUCT_INFO_T& p) {
  if (p.PartitionCount > 0) {
    std::wstring text;
    for (int32_t i = 0; i < p.PartitionCount; ++i) {
      const PARTITION_INFO& part = p.PartitionList[i];
      text += Format(L" %s:%I64d", part.ID, part.Size);
    }
    Say(L"        partitions (unit %u):%s", p.PartitionUnit, text.c_str());
  }
  for (int32_t i = 0; i < p.ExtTableCount; ++i) {
    // Header and data of a table share one index; a zero HeaderSize skips both.
    const EXT_HEADER& header = p.ExtHeaderList[i];
    const EXT_DATA& data = p.ExtDataList[i];
    if (header.HeaderSize == 0) continue;
    std::wstring tag;
    for (uint8_t byte : header.Tag) {
      // Zero bytes are dropped, because one inside the tag would end the %s text early.
      if (byte) tag += static_cast<wchar_t>(byte);
    }
    std::wstring text;
    // DataBytes is a size, not a count; the whole-number division ignores a partial record at the
    // end.
    for (uint32_t k = 0; k < data.DataBytes / sizeof(EXT_PARTITION); ++k) {
      const EXT_PARTITION& part = data.PartitionList[k];
      text += Format(L" %s/%s:0x%X type %u", part.ID, part.ID2, part.Size, part.Type);
    }
    Say(L"        extension table %s, %u bytes:%s", tag.c_str(), p.ExtTableBytes, text.c_str());
  }
}

}  // namespace

void ShowProductDetails(const PRODUCT_INFO_T& p) {
  Say(L"        flash type %d, mode %d, APR %u, power off %u, reboot by AT %u, OMA DM %d", p.FlashTypeID,
      p.Mode, p.APR, p.PowerOff, p.RebootByAT, p.OmaDMFlag);
  ShowNvBackup(p);
  // Both the switch and a non-zero count are needed, so no heading is printed without items.
  if (p.ChipsEnable && p.ChipCount) {
    Say(L"        chips: %s (every image but SLK is read into memory)", ChipList(p.ChipList, p.ChipCount).c_str());
  }
  if (p.RFEnable && p.TransceiverCount) {
    Say(L"        transceivers: %s", ChipList(p.TransceiverList, p.TransceiverCount).c_str());
  }
  ShowSpecialStrings(p);
  ShowPartitions(p);
}

}  // namespace host
