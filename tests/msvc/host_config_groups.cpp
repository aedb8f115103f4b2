// The element groups of one product (NV items, chips, transceivers, partitions, extension table)
// read by their byte offsets, and both list readers filling arrays that this host owns.
#include "host.h"
#include "host_config.h"

#include "IXmlConfigParse.h"

// What this host reads by offset, checked again under Microsoft's layout rules.
static_assert(offsetof(PRODUCT_INFO_T, NVBackup) == 536 && offsetof(PRODUCT_INFO_T, NvItemCount) == 540, "NVBackup");
static_assert(offsetof(PRODUCT_INFO_T, NvItemList) == 544, "NvItemList");
static_assert(offsetof(PRODUCT_INFO_T, ChipsEnable) == 1096 && offsetof(PRODUCT_INFO_T, ChipList) == 1104, "ChipList");
static_assert(offsetof(PRODUCT_INFO_T, PartitionUnit) == 1109 && offsetof(PRODUCT_INFO_T, PartitionList) == 1112, "Partitions");
static_assert(offsetof(PRODUCT_INFO_T, ExtTableCount) == 1120 && offsetof(PRODUCT_INFO_T, ExtTableBytes) == 1132, "ExtTable");
static_assert(offsetof(PRODUCT_INFO_T, RFEnable) == 1136 && offsetof(PRODUCT_INFO_T, TransceiverList) == 1144, "RF");
// The flags start at 1052 and take 524 bytes each, so 1052 + 5 * 524 = 3672: an item has room for
// exactly five flags inside itself, and the next item follows directly.
static_assert(sizeof(NV_ITEM) == 3672 && offsetof(NV_ITEM, Use) == 1042 && offsetof(NV_ITEM, Flags) == 1052, "NV_ITEM");
static_assert(sizeof(NV_FLAG) == 524 && offsetof(NV_FLAG, Check) == 520, "NV_FLAG");
static_assert(sizeof(CHIP_ITEM) == 104 && offsetof(CHIP_ITEM, Name) == 4, "CHIP_ITEM");
// The two 64-bit fields, Size at 72 and Gap at 80, fill the record to its 88 bytes. A changed
// alignment would move them and the stride used below.
static_assert(sizeof(PARTITION_INFO) == 88 && offsetof(PARTITION_INFO, Size) == 72, "PARTITION_INFO");
static_assert(sizeof(EXT_HEADER) == 12 && sizeof(EXT_DATA) == 8 && offsetof(EXT_DATA, PartitionList) == 4, "EXT_DATA");
static_assert(sizeof(EXT_PARTITION) == 152 && offsetof(EXT_PARTITION, Size) == 144, "EXT_PARTITION");
// After four reserved bytes come four texts of 128 bytes, at 4, 132, 260 and 388, and 388 + 128 =
// 516. Each text thus has room for 64 two-byte units.
static_assert(sizeof(PROJECT_INFO) == 516 && offsetof(PROJECT_INFO, Base) == 260, "PROJECT_INFO");
// Here the reserved part is 132 bytes long, and four texts of 128 bytes follow: 132 + 4 * 128 =
// 644.
static_assert(sizeof(PRELOAD_INFO) == 644 && offsetof(PRELOAD_INFO, CountryName) == 388, "PRELOAD_INFO");

namespace {

enum { kLoadPreloadList = 10, kLoadProjectList = 11 };

// Pointers in these records are 32-bit words, as the lists at 1124 and 1128 show by lying four
// bytes apart. The word is widened through uintptr_t, so the result can be used only in a 32-bit
// process.
const unsigned char *pointer_at(const void *record, size_t offset)
{
    return reinterpret_cast<const unsigned char *>(static_cast<uintptr_t>(word_at(record, offset)));
}

// Reads the same word as signed, which negative values need: 0xFFFFFFFD becomes -3, the value
// expected for the flag "Keep".
int32_t int_at(const void *record, size_t offset)
{
    return static_cast<int32_t>(word_at(record, offset));
}

// Each count and list pointer is checked before it is used, because the loops below always read
// two items and would run past a shorter list.
void check_nv_items(const unsigned char *product)
{
    rt::check_int("NVBackup (536)", int_at(product, 536), 1);
    if (!rt::check_int("NvItemCount (540)", int_at(product, 540), 2))
        return;
    const unsigned char *items = pointer_at(product, 544);
    if (!rt::check_true("NvItemList (544) is set", items != nullptr))
        return;
    // The second item has no flags and an empty scene. Its empty names and zero checks are
    // expectations too: unused flag places must read as zero.
    const struct {
        const wchar_t *name, *scene;
        uint32_t backup, use, id;
        int32_t flag_count;
        const wchar_t *flag_names[2];
        int32_t checks[2];
    } want[] = {{L"Calib", L"factory,", 1, 1, 0x1F, 2, {L"Replace", L"Keep"}, {1, -3}},
                {L"IMEI", L"", 2, 0, 5, 0, {L"", L""}, {0, 0}}};
    for (int i = 0; i < 2; ++i) {
        const unsigned char *item = items + 3672 * i;
        rt::check_wstr("NV_ITEM Name (0)", wtext_at(item, 0), want[i].name);
        rt::check_wstr("NV_ITEM Scene (520): the scene and ','", wtext_at(item, 520), want[i].scene);
        // Backup and Use are 16-bit neighbours in one little-endian word, the first in the low
        // half and the second, at 1042, in the high half. "IMEI" with 2 and 0 gives 0x00000002,
        // "Calib" with 1 and 1 gives 0x00010001.
        rt::check_int("NV_ITEM Backup (1040): low 16 bits", word_at(item, 1040) & 0xFFFF, want[i].backup);
        rt::check_int("NV_ITEM Use (1042)", word_at(item, 1040) >> 16, want[i].use);
        rt::check_hex("NV_ITEM ID (1044)", word_at(item, 1044), want[i].id);
        rt::check_int("NV_ITEM FlagCount (1048)", int_at(item, 1048), want[i].flag_count);
        // Runs over two flag places whatever FlagCount says, so leftovers from "Calib" in the item
        // without flags would be noticed.
        for (int f = 0; f < 2; ++f) {
            // The flags lie inside the item and not behind a pointer; the two read here start at
            // 1052 and 1576.
            const unsigned char *flag = item + 1052 + 524 * f;
            rt::check_wstr("NV_FLAG Name (0)", wtext_at(flag, 0), want[i].flag_names[f]);
            rt::check_int("NV_FLAG Check (520)", int_at(flag, 520), want[i].checks[f]);
        }
    }
}

struct ChipWant {
    uint32_t id;
    const wchar_t *name;
};

// Serves chips and transceivers alike, because both groups store an enable word, a count and a
// list pointer in three consecutive words, and both lists use 104-byte records. From enable_at
// 1136 it reads the count at 1140 and the pointer at 1144.
void check_chip_list(const char *what, const unsigned char *product, size_t enable_at, int32_t enable,
                     const ChipWant *want, int n)
{
    rt::check_int(what, int_at(product, enable_at), enable);
    if (!rt::check_int(what, int_at(product, enable_at + 4), n))
        return;
    const unsigned char *list = pointer_at(product, enable_at + 8);
    if (!rt::check_true(what, list != nullptr))
        return;
    for (int i = 0; i < n; ++i) {
        rt::check_hex(what, word_at(list + 104 * i, 0), want[i].id);
        rt::check_wstr(what, wtext_at(list + 104 * i, 4), want[i].name);
    }
}

void check_partitions(const unsigned char *product)
{
    // The unit is a single byte at an odd offset. A word read there would take in the following
    // bytes, the first of the list pointer at 1112 among them.
    rt::check_int("PartitionUnit (1109)", product[1109], 2);
    // Unlike in the chip groups, the count comes after the list pointer here, so the order of the
    // two offsets must not be swapped.
    if (!rt::check_int("PartitionCount (1116)", int_at(product, 1116), 2))
        return;
    const unsigned char *list = pointer_at(product, 1112);
    if (!rt::check_true("PartitionList (1112) is set", list != nullptr))
        return;
    // The size of "system" has all 64 bits set. If the upper half were lost it would read
    // 0x00000000FFFFFFFF and the comparison would fail.
    const struct {
        const wchar_t *id;
        uint64_t size, gap;
    } want[] = {{L"boot", 4096, 4}, {L"system", ~0ULL, 32}};
    for (int i = 0; i < 2; ++i) {
        const unsigned char *part = list + 88 * i;
        rt::check_wstr("PARTITION_INFO ID (0), trimmed", wtext_at(part, 0), want[i].id);
        rt::check_true("PARTITION_INFO Size (72), 64 bits", qword_at(part, 72) == want[i].size);
        rt::check_true("PARTITION_INFO Gap (80), 64 bits", qword_at(part, 80) == want[i].gap);
    }
}

// Follows two levels of pointers: the product points to parallel header and data arrays, and data
// entry 0 points to the partitions. Each level is checked for null before the next one is read.
void check_ext_table(const unsigned char *product)
{
    // A "PartitionType" with two partitions and a comment: two entries, the second all zero.
    if (!rt::check_int("ExtTableCount (1120): every child node", int_at(product, 1120), 2))
        return;
    // Two partitions of 152 bytes make 304. The comment node adds to the count above but not to
    // the bytes.
    rt::check_int("ExtTableBytes (1132)", int_at(product, 1132), 304);
    const unsigned char *headers = pointer_at(product, 1124);
    const unsigned char *data = pointer_at(product, 1128);
    if (!rt::check_true("ExtHeaderList (1124) and ExtDataList (1128) are set", headers && data))
        return;
    // The tag fills its four bytes with no terminating zero, since HeaderSize follows at 4. It is
    // therefore compared byte by byte and not as a text.
    rt::check_true("EXT_HEADER 0 Tag (0): four narrow bytes",
                   headers[0] == 'E' && headers[1] == 'X' && headers[2] == 'T' && headers[3] == 'P');
    rt::check_int("EXT_HEADER 0 HeaderSize (4)", int_at(headers, 4), 16);
    rt::check_int("EXT_HEADER 0 DataBytes (8)", int_at(headers, 8), 304);
    // The second header starts at 12, the size of one EXT_HEADER, so its three words are at 12, 16
    // and 20.
    rt::check_true("EXT_HEADER 1 all zero", word_at(headers, 12) == 0 && word_at(headers, 16) == 0 && word_at(headers, 20) == 0);
    rt::check_int("EXT_DATA 0 DataBytes (0)", int_at(data, 0), 304);
    // Entry 1 of the data array starts at 8. The word at 12 is its partition pointer, so the
    // comment node must leave a null pointer there.
    rt::check_true("EXT_DATA 1 all zero", word_at(data, 8) == 0 && word_at(data, 12) == 0);
    const unsigned char *parts = pointer_at(data, 4);
    if (!rt::check_true("EXT_DATA 0 PartitionList (4) is set", parts != nullptr))
        return;
    const struct {
        const wchar_t *id, *id2;
        uint32_t size;
        uint8_t type;
    } want[] = {{L"a1", L"a2", 16, 3}, {L"b1", L"b2", 20, 7}};
    for (int i = 0; i < 2; ++i) {
        const unsigned char *part = parts + 152 * i;
        rt::check_wstr("EXT_PARTITION ID (0)", wtext_at(part, 0), want[i].id);
        rt::check_wstr("EXT_PARTITION ID2 (72)", wtext_at(part, 72), want[i].id2);
        rt::check_int("EXT_PARTITION Size (144)", word_at(part, 144), want[i].size);
        // Type is one byte at 148; the three bytes after it pad the record to 152 and are not
        // checked.
        rt::check_int("EXT_PARTITION Type (148)", part[148], want[i].type);
    }
}

// Host-owned arrays, prefilled so that what the readers must not touch can be seen.
const uint16_t kFill = 0xA5A5;
// The arrays are larger than what gets filled: three of six projects and two of three preloads.
// The entries left over show a reader that writes too far.
PROJECT_INFO projects[6];
PRELOAD_INFO preloads[3];

// Sets each byte to 0xA5, so a 16-bit unit nobody wrote reads as 0xA5A5, which is kFill.
void fill(void *records, size_t size)
{
    __builtin_memset(records, 0xA5, size);
}

// Looks at the half-open range from "from" up to but not including "to", so a field's end can be
// given as the start of the next one.
bool untouched(const void *record, size_t from, size_t to)
{
    const unsigned char *p = static_cast<const unsigned char *>(record);
    for (size_t i = from; i < to; ++i)
        if (p[i] != 0xA5)
            return false;
    return true;
}

// The root has five child nodes, of which three become entries: the element name does not matter,
// so "item" counts, while the element without a project attribute is dropped. P2 and P3 lack Base
// and FileID to bring out the defaults.
const char project_text[] =
    "<?xml version=\"1.0\"?>\r\n"
    "<Projects>\r\n"
    "  <!-- counted as a child node, never an entry -->\r\n"
    "  <program project=\"P1\" displaytext=\"First\" Base=\"B1\" FileID=\"F1\"/>\r\n"
    "  <program project=\"P2\"/>\r\n"
    "  <item project=\"P3\" displaytext=\"Third\"/>\r\n"
    "  <program displaytext=\"no key\"/>\r\n"
    "</Projects>\r\n";

// The second element has nothing but its key, so its other fields show either a default or an
// unwritten field.
const char preload_text[] =
    "<?xml version=\"1.0\"?>\r\n"
    "<Preloads>\r\n"
    "  <program countryid=\"IN\" countryname=\"India\" Base=\"pre_in\" FileID=\"Pre_IN\"/>\r\n"
    "  <program countryid=\"BR\"/>\r\n"
    "</Preloads>\r\n";

}  // namespace

// The parser must have loaded its configuration before this call, as the product is looked up by
// name and nothing is loaded here.
void check_config_groups(IXmlConfigParse *parser)
{
    const unsigned char *alpha = reinterpret_cast<const unsigned char *>(parser->GetProductInfo(L"FWB_HostAlpha"));
    if (!rt::check_true("product for the element groups", alpha != nullptr))
        return;
    check_nv_items(alpha);
    const ChipWant chips[] = {{26, L"ChipA"}, {43, L"ChipB"}};
    check_chip_list("chips: ChipsEnable (1096), ChipCount (1100), ChipList (1104)", alpha, 1096, 1, chips, 2);
    const ChipWant transceivers[] = {{7, L"RF7"}};
    check_chip_list("radio: RFEnable (1136), TransceiverCount (1140), TransceiverList (1144)", alpha, 1136, 2,
                    transceivers, 1);
    check_partitions(alpha);
    check_ext_table(alpha);

    // This product is optional: a null result skips the comparison and does not count as a
    // failure.
    const unsigned char *beta = reinterpret_cast<const unsigned char *>(parser->GetProductInfo(L"FWB_HostBeta"));
    if (beta) {
        // A product without the groups: zeros and no lists, whatever the product before it had.
        const size_t words[] = {536, 540, 544, 1096, 1100, 1104, 1112, 1116, 1120, 1124, 1128, 1132, 1136, 1140, 1144};
        for (size_t off : words)
            rt::check_hex("a product without groups: zero word", word_at(beta, off), 0);
        rt::check_int("a product without Partitions: PartitionUnit 0", beta[1109], 0);
    }
}

void check_list_files(IXmlConfigParse *parser)
{
    wchar_t dir[300], project_path[340], preload_path[340];
    rt::make_dir(dir, 300, L"msvc_lists");
    rt::copy(project_path, 340, dir);
    rt::append(project_path, 340, L"\\ProjectList.xml");
    rt::copy(preload_path, 340, dir);
    rt::append(preload_path, 340, L"\\PreloadList.xml");
    // The size leaves out the terminating zero of the string literal, which would otherwise end up
    // in the XML file.
    if (!rt::check_true("writing the list files", rt::write_file(project_path, project_text, sizeof project_text - 1) &&
                                                       rt::write_file(preload_path, preload_text, sizeof preload_text - 1)))
        return;
    void *p = parser;

    // Five child nodes (the comment counts): an array of four is refused and left alone.
    fill(projects, sizeof projects);
    // Neither the node count 5 nor the entry count 3, so a write to count by the refused call
    // would show.
    int32_t count = 77;
    rt::check_int("LoadProjectList (slot 11), four entries for five child nodes",
                  SLOT_CALL("slot 11", call_slot<int32_t>(p, kLoadProjectList, static_cast<const wchar_t *>(project_path),
                                                        projects, 4, &count)),
                  0);
    rt::check_int("refused project list: count unchanged", count, 77);
    rt::check_true("refused project list: array untouched", untouched(projects, 0, sizeof projects));

    // The array is not filled again, because the refused call has just been shown to leave it
    // alone. Six places are enough for the five nodes.
    rt::check_int("LoadProjectList (slot 11)",
                  SLOT_CALL("slot 11", call_slot<int32_t>(p, kLoadProjectList, static_cast<const wchar_t *>(project_path),
                                                        projects, 6, &count)),
                  1);
    rt::check_int("project entries", count, 3);
    const struct {
        const wchar_t *display, *project, *base, *file_id;
    } want[] = {{L"First", L"P1", L"B1", L"F1"}, {nullptr, L"P2", L"RUNO", L"RZKT"}, {L"Third", L"P3", L"RUNO", L"RZKT"}};
    // The last check in the loop looks past the terminator: for "P1" the zero is unit 2, so unit
    // 3, at byte 138, must still hold the fill. The reader does not clear the rest of a field.
    for (int i = 0; i < 3; ++i) {
        const unsigned char *e = reinterpret_cast<const unsigned char *>(&projects[i]);
        rt::check_true("PROJECT_INFO reserved (0-3) untouched", untouched(e, 0, 4));
        if (want[i].display)
            rt::check_wstr("PROJECT_INFO DisplayText (4)", wtext_at(e, 4), want[i].display);
        else
            rt::check_true("PROJECT_INFO DisplayText (4) without the attribute: untouched", untouched(e, 4, 132));
        rt::check_wstr("PROJECT_INFO Project (132)", wtext_at(e, 132), want[i].project);
        rt::check_wstr("PROJECT_INFO Base (260)", wtext_at(e, 260), want[i].base);
        rt::check_wstr("PROJECT_INFO FileID (388)", wtext_at(e, 388), want[i].file_id);
        // After each text's zero the host's units stay.
        rt::check_hex("PROJECT_INFO unit after the Project text", wtext_at(e, 132)[rt::len(want[i].project) + 1], kFill);
    }
    rt::check_true("PROJECT_INFO entries after the last filled one: untouched",
                   untouched(&projects[3], 0, 3 * sizeof(PROJECT_INFO)));

    // The count still holds 3 from the project list, so it is reset to keep an old value from
    // being taken for a new one.
    fill(preloads, sizeof preloads);
    count = 0;
    // The capacity equals the number of child nodes, two, which shows that an exact fit is
    // accepted.
    rt::check_int("LoadPreloadList (slot 10)",
                  SLOT_CALL("slot 10", call_slot<int32_t>(p, kLoadPreloadList, static_cast<const wchar_t *>(preload_path),
                                                        preloads, 2, &count)),
                  1);
    rt::check_int("preload entries", count, 2);
    const unsigned char *in = reinterpret_cast<const unsigned char *>(&preloads[0]);
    const unsigned char *br = reinterpret_cast<const unsigned char *>(&preloads[1]);
    rt::check_true("PRELOAD_INFO reserved (0-131) untouched", untouched(in, 0, 132) && untouched(br, 0, 132));
    rt::check_wstr("PRELOAD_INFO Base (132)", wtext_at(in, 132), L"pre_in");
    rt::check_wstr("PRELOAD_INFO CountryID (260)", wtext_at(in, 260), L"IN");
    rt::check_wstr("PRELOAD_INFO CountryName (388)", wtext_at(in, 388), L"India");
    rt::check_wstr("PRELOAD_INFO FileID (516)", wtext_at(in, 516), L"Pre_IN");
    rt::check_wstr("PRELOAD_INFO default Base", wtext_at(br, 132), L"my_preload");
    rt::check_wstr("PRELOAD_INFO CountryID", wtext_at(br, 260), L"BR");
    // A missing name is not even written as an empty text: the whole field from 388 to 515 keeps
    // its fill, while Base and FileID get defaults.
    rt::check_true("PRELOAD_INFO CountryName without the attribute: untouched", untouched(br, 388, 516));
    rt::check_wstr("PRELOAD_INFO default FileID", wtext_at(br, 516), L"My_preload");
    // This entry lies just behind the capacity of two given to the reader.
    rt::check_true("PRELOAD_INFO third entry untouched", untouched(&preloads[2], 0, sizeof(PRELOAD_INFO)));

    // The list readers leave the loaded products alone.
    rt::check_true("products still loaded after the list readers", parser->GetProductInfo(L"FWB_HostAlpha") != nullptr);
}
