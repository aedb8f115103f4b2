// NV backup items, chips, transceivers and special strings read from a "Product" element.
#include "ProductGroups.h"

#include "GroupTestUtil.h"

#include <vector>

using namespace groups_test;
using namespace qvn::config;

namespace {

// ---- "NVBackup": the gate, the count and the list.

struct NvGateCase {
    const char* label;
    const char* product;
    // Holds the parsed number as it stands, not a yes/no value: backup='2' wants 2 here and
    // backup='-1' wants -1.
    int32_t backup;
    // Counts only items that were really read, so it is 0 for a closed gate even when the group
    // contains two NVItem elements.
    int32_t count;
};

// A nonzero number opens the gate, negative ones included. The text is read up to its first
// character that is no digit, after leading blanks: ' 3x' gives 3, while 'yes' has no digits,
// gives 0 and keeps the gate closed. In the last row the first NVBackup decides alone, and its '0'
// is not overridden by the enabled group after it.
const NvGateCase kNvGateCases[] = {
    {"no group", "<Product/>", 0, 0},
    {"no backup attribute", "<Product><NVBackup><NVItem/></NVBackup></Product>", 0, 0},
    {"backup 0 with items", "<Product><NVBackup backup='0'><NVItem/><NVItem/></NVBackup></Product>", 0, 0},
    {"backup not a number", "<Product><NVBackup backup='yes'><NVItem/></NVBackup></Product>", 0, 0},
    {"backup 2 enables", "<Product><NVBackup backup='2'><NVItem/></NVBackup></Product>", 2, 1},
    {"backup -1 enables", "<Product><NVBackup backup='-1'><NVItem/><NVItem/></NVBackup></Product>", -1, 2},
    {"backup with blank and tail", "<Product><NVBackup backup=' 3x'><NVItem/></NVBackup></Product>", 3, 1},
    {"backup 1 without items", "<Product><NVBackup backup='1'><Other/></NVBackup></Product>", 1, 0},
    {"items among comments and others",
     "<Product><NVBackup backup='1'><!-- c --><NVItem/><Other/><NVItem/></NVBackup></Product>", 1, 2},
    {"only the first group",
     "<Product><NVBackup backup='0'/><NVBackup backup='1'><NVItem/></NVBackup></Product>", 0, 0},
};

TEST(NvBackupTest, GateAndCount)
{
    for (const NvGateCase& c : kNvGateCases) {
        SCOPED_TRACE(c.label);
        ParsedProduct p(c.product);
        ASSERT_TRUE(p.parsed);
        OwnedRecord rec;
        // The reader returns true for an absent or closed group as well, so the return value does
        // not tell whether items were read; NVBackup and NvItemCount do.
        EXPECT_TRUE(ReadNvBackup(p.node, rec.r));
        EXPECT_EQ(c.backup, rec.r.NVBackup);
        EXPECT_EQ(c.count, rec.r.NvItemCount);
        // The list exists only when there is something in it: backup='1' without an NVItem stores
        // 1 in NVBackup but leaves the pointer null.
        EXPECT_EQ(c.count != 0, rec.r.NvItemList != nullptr);
        // The items in this table have no attributes and no children, so each NV_ITEM must be zero
        // in all its bytes; memory left unset in a new list would show here.
        for (int32_t i = 0; i < rec.r.NvItemCount; ++i)
            EXPECT_TRUE(AllZero(&rec.r.NvItemList[i], sizeof(NV_ITEM))) << "item " << i;
    }
}

// ---- one "NVItem": every field and its conversion.

struct NvItemCase {
    const char* label;
    const char* item;  // the NVItem element
    const char* name;
    // The text wanted after the reader has appended its comma, so scene='a' is listed as "a,".
    const char* scene;
    uint16_t backup;
    uint16_t use;
    uint32_t id;
    // Name and Check of each flag in document order; the size of the vector is also the wanted
    // FlagCount.
    std::vector<std::pair<std::string, int32_t>> flags;
};

// The ID is read as hex with or without a prefix: 1f and 0x1F both give 1 * 16 + 15 = 31. Use is
// cut to 16 bits before it is compared with 1, so 65537 (0x10001) becomes 1 and opens the flags,
// while 2 is stored but reads none. The comma is appended without looking at the text, which is
// why 'a,b,' ends in two commas; only an empty scene is left alone.
const NvItemCase kNvItemCases[] = {
    {"empty item", "<NVItem/>", "", "", 0, 0, 0, {}},
    {"name and scene with comma added", "<NVItem name='Cal' scene='a'/>", "Cal", "a,", 0, 0, 0, {}},
    {"scene that already holds commas", "<NVItem scene='a,b,'/>", "", "a,b,,", 0, 0, 0, {}},
    {"empty scene gets no comma", "<NVItem scene=''/>", "", "", 0, 0, 0, {}},
    {"backup -1 keeps the low 16 bits", "<NVItem backup='-1'/>", "", "", 65535, 0, 0, {}},
    {"backup 65537 keeps the low 16 bits", "<NVItem backup='65537'/>", "", "", 1, 0, 0, {}},
    {"id lower hex", "<NVItem><ID>1f</ID></NVItem>", "", "", 0, 0, 31, {}},
    {"id with 0x", "<NVItem><ID>0x1F</ID></NVItem>", "", "", 0, 0, 31, {}},
    {"id with blank and 0X", "<NVItem><ID> 0X1f</ID></NVItem>", "", "", 0, 0, 31, {}},
    {"id without hex digits", "<NVItem><ID>zz</ID></NVItem>", "", "", 0, 0, 0, {}},
    {"only the first ID", "<NVItem><ID>2</ID><ID>3</ID></NVItem>", "", "", 0, 0, 2, {}},
    {"use 1 reads the flags",
     "<NVItem><BackupFlag use='1'><NVFlag name='a' check='1'/><NVFlag name='b' check='-3'/>"
     "<NVFlag name='c' check='x'/></BackupFlag></NVItem>",
     "", "", 0, 1, 0, {{"a", 1}, {"b", -3}, {"c", 0}}},
    {"use 1 keeps the first five of seven",
     "<NVItem><BackupFlag use='1'><NVFlag name='1'/><!-- c --><NVFlag name='2'/><NVFlag name='3'/>"
     "<NVFlag name='4'/><NVFlag name='5'/><NVFlag name='6'/><NVFlag name='7'/></BackupFlag></NVItem>",
     "", "", 0, 1, 0, {{"1", 0}, {"2", 0}, {"3", 0}, {"4", 0}, {"5", 0}}},
    {"use 2 reads no flag",
     "<NVItem><BackupFlag use='2'><NVFlag name='a' check='1'/></BackupFlag></NVItem>", "", "", 0, 2, 0, {}},
    {"use 65537 counts as 1",
     "<NVItem><BackupFlag use='65537'><NVFlag name='a' check='4'/></BackupFlag></NVItem>",
     "", "", 0, 1, 0, {{"a", 4}}},
    {"only the first BackupFlag",
     "<NVItem><BackupFlag use='2'/><BackupFlag use='1'><NVFlag name='a'/></BackupFlag></NVItem>",
     "", "", 0, 2, 0, {}},
    {"use without BackupFlag is 0", "<NVItem use='1'><NVFlag name='a'/></NVItem>", "", "", 0, 0, 0, {}},
};

TEST(NvBackupTest, ItemFields)
{
    for (const NvItemCase& c : kNvItemCases) {
        SCOPED_TRACE(c.label);
        // The item is wrapped in an open group of its own, so it is the only entry and sits at
        // index 0.
        ParsedProduct p(std::string("<Product><NVBackup backup='1'>") + c.item + "</NVBackup></Product>");
        // ASSERT returns from the whole test body, so a row that does not parse also stops the
        // rows after it; the EXPECT checks below let the loop go on.
        ASSERT_TRUE(p.parsed);
        OwnedRecord rec;
        ASSERT_TRUE(ReadNvBackup(p.node, rec.r));
        ASSERT_EQ(1, rec.r.NvItemCount);
        const NV_ITEM& item = rec.r.NvItemList[0];
        EXPECT_EQ(c.name, Field(item.Name));
        EXPECT_EQ(c.scene, Field(item.Scene));
        EXPECT_EQ(c.backup, item.Backup);
        EXPECT_EQ(c.use, item.Use);
        EXPECT_EQ(c.id, item.ID);
        ASSERT_EQ(static_cast<int32_t>(c.flags.size()), item.FlagCount);
        for (std::size_t i = 0; i < c.flags.size(); ++i) {
            EXPECT_EQ(c.flags[i].first, Field(item.Flags[i].Name)) << "flag " << i;
            EXPECT_EQ(c.flags[i].second, item.Flags[i].Check) << "flag " << i;
        }
        // Slots past the count must stay zero: after three flags, slots 3 and 4 are checked whole.
        // The 5 is the capacity that the row with seven flags runs into, and it has to change
        // together with the Flags array.
        for (std::size_t i = c.flags.size(); i < 5; ++i)
            EXPECT_TRUE(AllZero(&item.Flags[i], sizeof(NV_FLAG))) << "unused flag " << i;
    }
}

// Name and ID are checked as a pair, so a value written to a neighbour's entry is noticed and not
// just a wrong order of names.
TEST(NvBackupTest, ItemsKeepDocumentOrder)
{
    ParsedProduct p("<Product><NVBackup backup='1'><NVItem name='first'><ID>1</ID></NVItem>"
                    "<NVItem name='second'><ID>2</ID></NVItem><NVItem name='third'/></NVBackup></Product>");
    OwnedRecord rec;
    ASSERT_TRUE(ReadNvBackup(p.node, rec.r));
    ASSERT_EQ(3, rec.r.NvItemCount);
    EXPECT_EQ("first", Field(rec.r.NvItemList[0].Name));
    EXPECT_EQ(1u, rec.r.NvItemList[0].ID);
    EXPECT_EQ("second", Field(rec.r.NvItemList[1].Name));
    EXPECT_EQ(2u, rec.r.NvItemList[1].ID);
    EXPECT_EQ("third", Field(rec.r.NvItemList[2].Name));
}

// Long texts stop at the field: 259 units and a zero; a long scene keeps its final ",".
TEST(NvBackupTest, LongTextsStayInsideTheirFields)
{
    // 300 units are more than any of the three fields takes, so Name, Scene and the flag's Name
    // all go through the cut.
    std::string longText = Repeat('n', 300);
    ParsedProduct p("<Product><NVBackup backup='1'><NVItem name='" + longText + "' scene='" + longText +
                    "'><BackupFlag use='1'><NVFlag name='" + longText + "'/></BackupFlag></NVItem>"
                    "</NVBackup></Product>");
    OwnedRecord rec;
    ASSERT_TRUE(ReadNvBackup(p.node, rec.r));
    const NV_ITEM& item = rec.r.NvItemList[0];
    EXPECT_EQ(Repeat('n', 259), Field(item.Name));
    // The scene gives up one more unit of its text than the name does, to make room for the comma:
    // 258 + 1 = 259 units, then the zero.
    EXPECT_EQ(Repeat('n', 258) + ",", Field(item.Scene));
    EXPECT_EQ(Repeat('n', 259), Field(item.Flags[0].Name));
    EXPECT_TRUE(Terminated(item.Name) && Terminated(item.Scene) && Terminated(item.Flags[0].Name));

    // The boundary case: 258 is the longest scene that keeps all of its text, because the comma
    // brings it to exactly 259.
    ParsedProduct exact("<Product><NVBackup backup='1'><NVItem scene='" + Repeat('s', 258) +
                        "'/></NVBackup></Product>");
    OwnedRecord rec2;
    ASSERT_TRUE(ReadNvBackup(exact.node, rec2.r));
    EXPECT_EQ(Repeat('s', 258) + ",", Field(rec2.r.NvItemList[0].Scene));
}

// ---- "Chips" and "RF": the same rules, each into its own fields.

struct ChipCase {
    const char* label;
    // Elements are written as X and Y; the test rewrites X to the child name of the group under
    // test and Y to a name neither group reads, so one table serves both groups.
    const char* body;  // children of the group element
    const char* enable;  // null: no enable attribute
    // The number as parsed, which is stored even when it is 0 or when no child follows.
    int32_t wantEnable;
    // ID and Name of each item in order. An empty vector wants a count of 0 and also a null list.
    std::vector<std::pair<uint32_t, std::string>> items;
};

// The id rule is stricter than the one for an NVItem's ID: the text must begin with exactly '0x',
// so '0X1A', '1A' and ' 0x1A' all give 0. Only the digits may have either case: 0x1a and 0x1A are
// both 1 * 16 + 10 = 26. An item without a usable id is still counted, and the one named 'z' keeps
// its name beside the ID 0.
const ChipCase kChipCases[] = {
    {"no enable", "<X id='0x1'/>", nullptr, 0, {}},
    {"enable 0", "<X id='0x1'/>", "0", 0, {}},
    {"enable not a number", "<X id='0x1'/>", "on", 0, {}},
    {"enable 1 without children", "<Other/>", "1", 1, {}},
    {"enable 7 is stored", "<X id='0x2'/>", "7", 7, {{2, ""}}},
    {"id 0x1a and 0x1A", "<X id='0x1a' name='a'/><X id='0x1A' name='b'/>", "1", 1, {{26, "a"}, {26, "b"}}},
    {"id 0X1A, 1A, blank first, absent give 0", "<X id='0X1A'/><X id='1A'/><X id=' 0x1A'/><X/>", "1", 1,
     {{0, ""}, {0, ""}, {0, ""}, {0, ""}}},
    {"comments and other elements are not counted", "<!-- c --><X id='0x10'/><Y id='0x5'/><X name='z'/>",
     "1", 1, {{16, ""}, {0, "z"}}},
};

// The fields of one group, copied out of the packed record.
struct ChipFields {
    int32_t enable;
    int32_t count;
    // Borrowed from the record: the pointer is copied but the items are not, so it must not be
    // used after the record has released its lists.
    const CHIP_ITEM* list;
};

// Ties a group to its element names, its reader and its fields, so that the same cases run over
// both groups in one loop.
struct ChipGroup {
    const char* group;
    const char* child;
    bool (*read)(const _tagXMLNode&, _PRODUCT_INFO_T&);
    // The lambdas in the table capture nothing and therefore convert to this plain function
    // pointer.
    ChipFields (*fields)(const _PRODUCT_INFO_T&);
};

// The test finds the other group by comparing addresses with row 0 and otherwise takes row 0
// itself, so this table must hold exactly two rows.
const ChipGroup kChipGroups[] = {
    {"Chips", "ChipItem", ReadChips,
     [](const _PRODUCT_INFO_T& r) { return ChipFields{r.ChipsEnable, r.ChipCount, r.ChipList}; }},
    {"RF", "Transceiver", ReadTransceivers,
     [](const _PRODUCT_INFO_T& r) { return ChipFields{r.RFEnable, r.TransceiverCount, r.TransceiverList}; }},
};

// The text is taken by value and edited in place, so the caller's string stays as it was.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to)
{
    // The search goes on behind the inserted text, so a replacement that contains the search text
    // is not replaced again. The search text must not be empty: it would match at every position
    // and the loop would not end.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

TEST(ChipGroupsTest, EnableCountIdAndName)
{
    for (const ChipGroup& g : kChipGroups) {
        for (const ChipCase& c : kChipCases) {
            SCOPED_TRACE(std::string(g.group) + ": " + c.label);
            // For the group Chips, "<X id='0x2'/>" becomes "<ChipItem id='0x2'/>" and "<Y" becomes
            // "<Z". Only the opening of a tag is rewritten, so the elements in a body must close
            // themselves; a separate "</X>" would stay and break the markup.
            std::string body = ReplaceAll(ReplaceAll(c.body, "<X", std::string("<") + g.child), "<Y", "<Z");
            std::string open = std::string("<") + g.group;
            // A null enable leaves the attribute out altogether, which is a different input from
            // enable='0' although both want 0.
            if (c.enable)
                open += std::string(" enable='") + c.enable + "'";
            ParsedProduct p("<Product>" + open + ">" + body + "</" + g.group + "></Product>");
            ASSERT_TRUE(p.parsed);
            // Each pass has a fresh record, so the zeros wanted below for the other group depend
            // on this one reader call and not on an earlier row.
            OwnedRecord rec;
            ASSERT_TRUE(g.read(p.node, rec.r));
            ChipFields f = g.fields(rec.r);
            EXPECT_EQ(c.wantEnable, f.enable);
            ASSERT_EQ(static_cast<int32_t>(c.items.size()), f.count);
            EXPECT_EQ(!c.items.empty(), f.list != nullptr);
            for (std::size_t i = 0; i < c.items.size(); ++i) {
                EXPECT_EQ(c.items[i].first, f.list[i].ID) << "item " << i;
                EXPECT_EQ(c.items[i].second, Field(f.list[i].Name)) << "item " << i;
            }
            // The other group's fields are never written.
            const ChipGroup& other = &g == &kChipGroups[0] ? kChipGroups[1] : kChipGroups[0];
            ChipFields o = other.fields(rec.r);
            EXPECT_EQ(0, o.enable);
            EXPECT_EQ(0, o.count);
            EXPECT_EQ(nullptr, Ptr(o.list));
        }
    }
}

// Names hold 49 units and a zero, so 49 fit whole and 60 are cut to 49. The first group of a name
// decides in both directions: the three chips of the second Chips are not added, and the disabled
// first RF hides the enabled one after it.
TEST(ChipGroupsTest, NamesOfFortyNineUnitsAndOnlyTheFirstGroup)
{
    ParsedProduct p("<Product><Chips enable='1'><ChipItem name='" + Repeat('c', 49) + "'/><ChipItem name='" +
                    Repeat('d', 60) + "'/></Chips><Chips enable='1'><ChipItem/><ChipItem/><ChipItem/></Chips>"
                    "<RF enable='0'/><RF enable='1'><Transceiver/></RF></Product>");
    OwnedRecord rec;
    ASSERT_TRUE(ReadChips(p.node, rec.r));
    // Both readers fill the same record one after the other, as each touches only its own fields.
    ASSERT_TRUE(ReadTransceivers(p.node, rec.r));
    ASSERT_EQ(2, rec.r.ChipCount);
    EXPECT_EQ(Repeat('c', 49), Field(rec.r.ChipList[0].Name));
    EXPECT_EQ(Repeat('d', 49), Field(rec.r.ChipList[1].Name));
    EXPECT_TRUE(Terminated(rec.r.ChipList[1].Name));
    EXPECT_EQ(0, rec.r.RFEnable);
    EXPECT_EQ(0, rec.r.TransceiverCount);
    EXPECT_EQ(nullptr, Ptr(rec.r.TransceiverList));
}

// ---- "SpecialStrings".

struct SpecialGateCase {
    const char* label;
    const char* product;
};

// Each row wants the same result, a null list; an enabled group without an SString does not get an
// empty list object either.
const SpecialGateCase kSpecialGateCases[] = {
    {"no group", "<Product/>"},
    {"no enable", "<Product><SpecialStrings><SString name='a'/></SpecialStrings></Product>"},
    {"enable 0", "<Product><SpecialStrings enable='0'><SString name='a'/></SpecialStrings></Product>"},
    {"enable 1 without strings", "<Product><SpecialStrings enable='1'><!-- c --><X/></SpecialStrings></Product>"},
    {"only the first group",
     "<Product><SpecialStrings enable='0'/><SpecialStrings enable='1'><SString/></SpecialStrings></Product>"},
};

TEST(SpecialStringsTest, GateLeavesTheListNull)
{
    for (const SpecialGateCase& c : kSpecialGateCases) {
        SCOPED_TRACE(c.label);
        ParsedProduct p(c.product);
        ASSERT_TRUE(p.parsed);
        OwnedRecord rec;
        ASSERT_TRUE(ReadSpecialStrings(p.node, rec.r));
        EXPECT_EQ(nullptr, Ptr(rec.r.SpecialStringList));
        // The whole record is compared, including the row with enable='1'. The enable value of
        // this group is therefore not kept in the record, unlike ChipsEnable and RFEnable.
        EXPECT_TRUE(AllZero(&rec.r, sizeof(rec.r)));
    }
}

// Last points one past the final entry, so the difference is the number of entries. A null list
// counts as 0, which means this function cannot tell a null list from an empty one.
std::size_t Count(const POINTER_LIST* list)
{
    return list ? static_cast<std::size_t>(list->Last - list->First) : 0;
}

TEST(SpecialStringsTest, StringsAndLinkedFilesInDocumentOrder)
{
    // enable='2' opens the group as 1 does. The comment between the files and the Other element
    // between the strings take no entry. A download that is no number gives 0, and the file
    // without an id still gets its entry, with an empty ID and -4.
    ParsedProduct p("<Product><SpecialStrings enable='2'>"
                    "<SString name='n1' content='c1' included='i1'>"
                    "<LinkedFile id='f1' download='1'/><!-- c --><LinkedFile id='f2' download='x'/>"
                    "<LinkedFile download='-4'/></SString>"
                    "<Other name='skip'/>"
                    "<SString name='n2'/>"
                    "</SpecialStrings></Product>");
    OwnedRecord rec;
    ASSERT_TRUE(ReadSpecialStrings(p.node, rec.r));
    const POINTER_LIST* list = rec.r.SpecialStringList;
    ASSERT_EQ(2u, Count(list));
    // Last may reach End but not pass it, as the entries in use cannot outnumber the reserved
    // ones.
    EXPECT_LE(list->Last, list->End);
    // The list does not carry the type of its entries, so the cast has to match what the reader
    // stored: SSTRING in the outer list, LINKED_FILE in the inner one.
    const SSTRING* first = static_cast<const SSTRING*>(list->First[0]);
    const SSTRING* second = static_cast<const SSTRING*>(list->First[1]);
    EXPECT_EQ("n1", Field(first->Name));
    EXPECT_EQ("c1", Field(first->Content));
    EXPECT_EQ("i1", Field(first->Included));
    ASSERT_EQ(3u, Count(first->LinkedFileList));
    const std::pair<std::string, int32_t> want[] = {{"f1", 1}, {"f2", 0}, {"", -4}};
    for (std::size_t i = 0; i < 3; ++i) {
        const LINKED_FILE* file = static_cast<const LINKED_FILE*>(first->LinkedFileList->First[i]);
        EXPECT_EQ(want[i].first, Field(file->ID)) << "file " << i;
        EXPECT_EQ(want[i].second, file->Download) << "file " << i;
    }
    EXPECT_EQ("n2", Field(second->Name));
    EXPECT_EQ("", Field(second->Content));
    // A string without LinkedFile children has a null list, so code that walks the files must test
    // the pointer first.
    EXPECT_EQ(nullptr, Ptr(second->LinkedFileList));
}

// Many strings and files make the lists grow past any first reservation; the release afterwards
// (OwnedRecord) must free every one of them, which the native leak checker shows.
TEST(SpecialStringsTest, LongListsGrowAndRelease)
{
    std::string body;
    for (int i = 0; i < 40; ++i) {
        body += "<SString name='s" + std::to_string(i) + "'>";
        // i % 7 gives each string 0 to 6 files, so the inner lists differ in length and strings 0,
        // 7, 14, 21, 28 and 35 have none.
        for (int j = 0; j < i % 7; ++j)
            body += "<LinkedFile id='f" + std::to_string(j) + "'/>";
        body += "</SString>";
    }
    ParsedProduct p("<Product><SpecialStrings enable='1'>" + body + "</SpecialStrings></Product>");
    OwnedRecord rec;
    ASSERT_TRUE(ReadSpecialStrings(p.node, rec.r));
    ASSERT_EQ(40u, Count(rec.r.SpecialStringList));
    for (int i = 0; i < 40; ++i) {
        const SSTRING* s = static_cast<const SSTRING*>(rec.r.SpecialStringList->First[i]);
        EXPECT_EQ("s" + std::to_string(i), Field(s->Name));
        EXPECT_EQ(static_cast<std::size_t>(i % 7), Count(s->LinkedFileList)) << "string " << i;
        // Count gives 0 for a null and for an empty list alike, so null is asked for separately
        // here.
        EXPECT_EQ(i % 7 == 0, s->LinkedFileList == nullptr);
    }
    // Released by hand while rec is still in scope. The record must read all zero afterwards, so
    // that a later release finds no pointer to free a second time.
    FreeProductInfo(rec.r);
    EXPECT_TRUE(AllZero(&rec.r, sizeof(rec.r)));
}

TEST(SpecialStringsTest, LongTextsStayInsideTheirFields)
{
    // 270 units are more than the 259 that each of the four fields keeps, so every one of them is
    // cut.
    std::string longText = Repeat('t', 270);
    ParsedProduct p("<Product><SpecialStrings enable='1'><SString name='" + longText + "' content='" +
                    longText + "' included='" + longText + "'><LinkedFile id='" + longText +
                    "'/></SString></SpecialStrings></Product>");
    OwnedRecord rec;
    ASSERT_TRUE(ReadSpecialStrings(p.node, rec.r));
    const SSTRING* s = static_cast<const SSTRING*>(rec.r.SpecialStringList->First[0]);
    EXPECT_EQ(Repeat('t', 259), Field(s->Name));
    EXPECT_EQ(Repeat('t', 259), Field(s->Content));
    EXPECT_EQ(Repeat('t', 259), Field(s->Included));
    ASSERT_NE(nullptr, Ptr(s->LinkedFileList));
    const LINKED_FILE* f = static_cast<const LINKED_FILE*>(s->LinkedFileList->First[0]);
    EXPECT_EQ(Repeat('t', 259), Field(f->ID));
    EXPECT_TRUE(Terminated(s->Name) && Terminated(s->Content) && Terminated(s->Included) && Terminated(f->ID));
}

}  // namespace
