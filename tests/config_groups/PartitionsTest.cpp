// Partitions and the extension table read from a "Product" element.
#include "ProductGroups.h"

#include "GroupTestUtil.h"

#include <vector>

using namespace groups_test;
using namespace qvn::config;

namespace {

// ---- "Partitions": the unit byte.

struct UnitCase {
    const char* label;
    const char* product;
    // 0xFF is wanted when the group exists but its unit is absent or has no digits; 0 is wanted
    // when there is no group at all.
    uint8_t unit;
};

// The unit is a decimal number cut to one byte: 258 = 256 + 2 gives 2, and -2 gives 256 - 2 =
// 0xFE. '0x10' stops at the x and gives 0, unlike a partition's size, where the same text means
// hex. Since a missing unit gives 0xFF, a written unit of 255 cannot be told from it.
const UnitCase kUnitCases[] = {
    {"no group", "<Product/>", 0},
    {"no unit", "<Product><Partitions/></Product>", 0xFF},
    {"unit without digits", "<Product><Partitions unit='MB'/></Product>", 0xFF},
    {"unit 258 keeps the low byte", "<Product><Partitions unit='258'/></Product>", 2},
    {"unit -2", "<Product><Partitions unit='-2'/></Product>", 0xFE},
    {"unit 0x10 reads as decimal 0", "<Product><Partitions unit='0x10'/></Product>", 0},
    {"unit with blank before", "<Product><Partitions unit=' 5'/></Product>", 5},
    {"only the first group", "<Product><Partitions unit='1'/><Partitions unit='3'><Partition id='x'/></Partitions></Product>", 1},
};

TEST(PartitionsTest, UnitByte)
{
    for (const UnitCase& c : kUnitCases) {
        SCOPED_TRACE(c.label);
        ParsedProduct p(c.product);
        ASSERT_TRUE(p.parsed);
        OwnedRecord rec;
        ASSERT_TRUE(ReadPartitions(p.node, rec.r));
        EXPECT_EQ(c.unit, rec.r.PartitionUnit);
        // This matters most for the last row: its second group holds a Partition, but only the
        // first group is read, so nothing is counted.
        EXPECT_EQ(0, rec.r.PartitionCount);
        EXPECT_EQ(nullptr, Ptr(rec.r.PartitionList));
    }
}

// ---- one "Partition": the name rule and the 64-bit rule.

struct PartitionCase {
    const char* label;
    const char* attributes;
    std::string id;
    // Signed, so that a field with all 64 bits set compares equal to -1.
    int64_t size;
    int64_t gap;
};

// A leading 0x or 0X selects hex, anything else is read as decimal, and in both the longest valid
// start counts: '12abc' gives 12 and '0x1fz' gives 1 * 16 + 15 = 31. '-0x10' does not start with
// the prefix, so the decimal reading stops after '-0' and gives 0. Text without digits gives 0 and
// is no error. Both numbers in the 64-bit row need more than 32 bits; 8589934592 is 2 to the power
// of 33.
const PartitionCase kPartitionCases[] = {
    {"nothing", "", "", 0, 0},
    {"id trimmed", "id='  boot\t'", "boot", 0, 0},
    {"id of 40 keeps 35", "id='0123456789012345678901234567890123456789'",
     "01234567890123456789012345678901234", 0, 0},
    {"hex size", "size='0x1000' gap='0X20'", "", 4096, 32},
    {"upper-case prefix", "size='0X1000'", "", 4096, 0},
    {"decimal with blanks", "size=' 4096 ' gap='\t7 '", "", 4096, 7},
    {"minus one sets all bits", "size='-1' gap='-1'", "", -1, -1},
    {"no digits", "size='abc' gap='x'", "", 0, 0},
    {"longest prefix", "size='12abc' gap='0x1fz'", "", 12, 31},
    {"bare prefix", "size='0x' gap='0X'", "", 0, 0},
    {"0x not at the start reads decimal", "size='1x0x5' gap='-0x10'", "", 1, 0},
    {"64-bit values", "size='0x123456789A' gap='8589934592'", "", 0x123456789ALL, 8589934592LL},
    {"upper hex digits", "size='0XABCDEF'", "", 0xABCDEF, 0},
};

TEST(PartitionsTest, NameAndSizeRules)
{
    for (const PartitionCase& c : kPartitionCases) {
        SCOPED_TRACE(c.label);
        ParsedProduct p(std::string("<Product><Partitions unit='1'><Partition ") + c.attributes +
                        "/></Partitions></Product>");
        ASSERT_TRUE(p.parsed);
        OwnedRecord rec;
        ASSERT_TRUE(ReadPartitions(p.node, rec.r));
        // The list is indexed right after this, so a wrong count has to end the test here.
        ASSERT_EQ(1, rec.r.PartitionCount);
        const PARTITION_INFO& part = rec.r.PartitionList[0];
        EXPECT_EQ(c.id, Field(part.ID));
        EXPECT_TRUE(Terminated(part.ID));
        EXPECT_EQ(c.size, part.Size);
        EXPECT_EQ(c.gap, part.Gap);
    }
}

TEST(PartitionsTest, OnlyPartitionElementsInDocumentOrder)
{
    // The comment, the Other element and the CDATA section are passed over: they are not counted
    // and leave no hole between the entries.
    ParsedProduct p("<Product><Partitions unit='2'><!-- c --><Partition id='a' size='1'/><Other id='x'/>"
                    "<Partition id='b' size='2'/><![CDATA[z]]><Partition id='c' size='3'/></Partitions></Product>");
    OwnedRecord rec;
    ASSERT_TRUE(ReadPartitions(p.node, rec.r));
    EXPECT_EQ(2, rec.r.PartitionUnit);
    ASSERT_EQ(3, rec.r.PartitionCount);
    const char* ids[] = {"a", "b", "c"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ids[i], Field(rec.r.PartitionList[i].ID));
        // The sizes in the markup are 1, 2 and 3, so each one equals its index plus one.
        EXPECT_EQ(i + 1, rec.r.PartitionList[i].Size);
    }
}

// ---- "ExtTable".

TEST(ExtTableTest, AbsentTableGoesOn)
{
    ParsedProduct p("<Product><Partitions/></Product>");
    OwnedRecord rec;
    // A missing table is no error and does not stop the load; the untouched record, with its
    // ExtTableCount of 0, is the only sign of it.
    EXPECT_EQ(ProductStep::GoOn, ReadExtTable(p.node, rec.r));
    EXPECT_TRUE(AllZero(&rec.r, sizeof(rec.r)));
}

TEST(ExtTableTest, EmptyTableEndsTheLoadWithSuccess)
{
    // Both spellings give an element without child nodes, so the reader treats them alike. It ends
    // the load before it stores anything, which is why the record must still be all zero.
    for (const char* product : {"<Product><ExtTable/></Product>", "<Product><ExtTable></ExtTable></Product>"}) {
        SCOPED_TRACE(product);
        ParsedProduct p(product);
        OwnedRecord rec;
        EXPECT_EQ(ProductStep::EndWithSuccess, ReadExtTable(p.node, rec.r));
        EXPECT_TRUE(AllZero(&rec.r, sizeof(rec.r)));
    }
}

// A comment is a child node as well, so the table is not empty and the load goes on. The count
// follows the child nodes, which gives both arrays one entry although no PartitionType stands
// behind it.
TEST(ExtTableTest, CommentOnlyGivesOneZeroEntry)
{
    ParsedProduct p("<Product><ExtTable><!-- nothing --></ExtTable></Product>");
    OwnedRecord rec;
    EXPECT_EQ(ProductStep::GoOn, ReadExtTable(p.node, rec.r));
    ASSERT_EQ(1, rec.r.ExtTableCount);
    ASSERT_NE(nullptr, Ptr(rec.r.ExtHeaderList));
    ASSERT_NE(nullptr, Ptr(rec.r.ExtDataList));
    EXPECT_TRUE(AllZero(&rec.r.ExtHeaderList[0], sizeof(EXT_HEADER)));
    EXPECT_EQ(0u, rec.r.ExtDataList[0].DataBytes);
    EXPECT_EQ(nullptr, Ptr(rec.r.ExtDataList[0].PartitionList));
    EXPECT_EQ(0u, rec.r.ExtTableBytes);
}

// ExtTableCount is the number of child nodes of the table, not of its PartitionType elements: two
// of those and the comment between them make 3. Only the first PartitionType is read, always into
// entry 0.
TEST(ExtTableTest, FirstPartitionTypeFillsEntryZeroOnly)
{
    ParsedProduct p("<Product><ExtTable>"
                    "<PartitionType tag='PTAB'><Partition id=' sys ' id2='sys_b' size='0x10' type='2'/>"
                    "<!-- c --><Partition id='data' size='16' type=' 7 '/></PartitionType>"
                    "<!-- between --><PartitionType tag='XXXX'><Partition id='no'/></PartitionType>"
                    "</ExtTable></Product>");
    OwnedRecord rec;
    EXPECT_EQ(ProductStep::GoOn, ReadExtTable(p.node, rec.r));
    ASSERT_EQ(3, rec.r.ExtTableCount);
    const EXT_HEADER& h = rec.r.ExtHeaderList[0];
    EXPECT_EQ(std::string("PTAB"), std::string(reinterpret_cast<const char*>(h.Tag), 4));
    EXPECT_EQ(16u, h.HeaderSize);
    // Two partitions of 152 bytes each. The comment between them adds nothing; counted as a third
    // it would give 456.
    EXPECT_EQ(304u, h.DataBytes);
    const EXT_DATA& d = rec.r.ExtDataList[0];
    EXPECT_EQ(304u, d.DataBytes);
    ASSERT_NE(nullptr, Ptr(d.PartitionList));
    EXPECT_EQ("sys", Field(d.PartitionList[0].ID));
    EXPECT_EQ("sys_b", Field(d.PartitionList[0].ID2));
    EXPECT_EQ(16u, d.PartitionList[0].Size);
    EXPECT_EQ(2, d.PartitionList[0].Type);
    EXPECT_EQ("data", Field(d.PartitionList[1].ID));
    EXPECT_EQ("", Field(d.PartitionList[1].ID2));
    EXPECT_EQ(16u, d.PartitionList[1].Size);
    EXPECT_EQ(7, d.PartitionList[1].Type);
    // The total covers the partition data only: the 16 bytes of the header are not added, or it
    // would be 320.
    EXPECT_EQ(304u, rec.r.ExtTableBytes);
    // Entries 1 and 2 exist only because of the count and stay zero, so code that walks
    // ExtTableCount entries must expect a null PartitionList.
    for (int i = 1; i < 3; ++i) {
        EXPECT_TRUE(AllZero(&rec.r.ExtHeaderList[i], sizeof(EXT_HEADER))) << "header " << i;
        EXPECT_EQ(0u, rec.r.ExtDataList[i].DataBytes) << "data " << i;
        EXPECT_EQ(nullptr, Ptr(rec.r.ExtDataList[i].PartitionList)) << "data " << i;
    }
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(AllZero(d.PartitionList[i].Padding, sizeof(d.PartitionList[i].Padding)));
}

TEST(ExtTableTest, PartitionTypeWithoutPartitions)
{
    // The PartitionType is the second child, yet its data goes to entry 0: the position among the
    // children affects the count, not the index.
    ParsedProduct p("<Product><ExtTable><Other/><PartitionType tag='AB'><X/></PartitionType></ExtTable></Product>");
    OwnedRecord rec;
    EXPECT_EQ(ProductStep::GoOn, ReadExtTable(p.node, rec.r));
    ASSERT_EQ(2, rec.r.ExtTableCount);
    const EXT_HEADER& h = rec.r.ExtHeaderList[0];
    const uint8_t tag[4] = {'A', 'B', 0, 0};
    EXPECT_EQ(0, std::memcmp(tag, h.Tag, 4));
    // HeaderSize is set once a PartitionType is found, even one without partitions; in a table
    // that holds just a comment it stays 0.
    EXPECT_EQ(16u, h.HeaderSize);
    EXPECT_EQ(0u, h.DataBytes);
    EXPECT_EQ(0u, rec.r.ExtDataList[0].DataBytes);
    EXPECT_EQ(nullptr, Ptr(rec.r.ExtDataList[0].PartitionList));
    EXPECT_EQ(0u, rec.r.ExtTableBytes);
}

struct TagCase {
    const char* label;
    const char* attribute;  // the whole tag attribute, or empty
    // Compared byte by byte and not as text, because a tag of four characters leaves no room for a
    // final zero.
    uint8_t tag[4];
};

// Short tags are filled up with zeros and long ones cut after four bytes. The tag is not trimmed,
// unlike the names of partitions. In the last row the escape \xE9 ends before the X only because X
// is no hex digit; a letter from A to F in its place would be taken into the escape.
const TagCase kTagCases[] = {
    {"two characters", "tag='AB'", {'A', 'B', 0, 0}},
    {"cut to four", "tag='ABCDEF'", {'A', 'B', 'C', 'D'}},
    {"leading blank kept", "tag=' AB'", {' ', 'A', 'B', 0}},
    {"absent", "", {0, 0, 0, 0}},
    {"Latin-1 letter in the ANSI code page", "tag='\xE9X'", {0xE9, 'X', 0, 0}},
};

TEST(ExtTableTest, TagRule)
{
    for (const TagCase& c : kTagCases) {
        SCOPED_TRACE(c.label);
        ParsedProduct p(std::string("<Product><ExtTable><PartitionType ") + c.attribute +
                        "/></ExtTable></Product>");
        ASSERT_TRUE(p.parsed);
        OwnedRecord rec;
        ASSERT_EQ(ProductStep::GoOn, ReadExtTable(p.node, rec.r));
        ASSERT_EQ(1, rec.r.ExtTableCount);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(c.tag[i], rec.r.ExtHeaderList[0].Tag[i]) << "byte " << i;
    }
}

// A character the ANSI code page (1252) lacks becomes its default character, '?', in the tag and
// in the type digit alike.
TEST(ExtTableTest, CharactersOutsideTheCodePage)
{
    // The markup is a UTF-16 literal, in which U+4E2D is a single unit. It becomes a single '?',
    // so A and B keep their places behind it.
    ParsedProduct p(u"<Product><ExtTable><PartitionType tag='\u4E2DAB'><Partition type='\u4E2D'/>"
                    u"</PartitionType></ExtTable></Product>");
    ASSERT_TRUE(p.parsed);
    OwnedRecord rec;
    ASSERT_EQ(ProductStep::GoOn, ReadExtTable(p.node, rec.r));
    const uint8_t tag[4] = {'?', 'A', 'B', 0};
    EXPECT_EQ(0, std::memcmp(tag, rec.r.ExtHeaderList[0].Tag, 4));
    // The type has no check for digits, so the replaced character is converted like any other: 63
    // - 48 = 15.
    EXPECT_EQ('?' - '0', rec.r.ExtDataList[0].PartitionList[0].Type);
}

struct ExtPartitionCase {
    const char* label;
    const char* attributes;
    // Only 32 bits wide, unlike the size of an entry in Partitions, so '-1' wants 0xFFFFFFFF.
    uint32_t size;
    uint8_t type;
};

// The type is not parsed as a number: it is the first character after the blanks minus '0'. So
// '12' gives 1, 'A' gives 65 - 48 = 17, and '!' gives 33 - 48 = -15, which a byte holds as 241.
// Blanks alone leave no character and give 0. The size is trimmed before its prefix is looked at,
// so ' 0X1F ' is still hex and gives 31.
const ExtPartitionCase kExtPartitionCases[] = {
    {"nothing", "", 0, 0},
    {"hex size", "size='0x10'", 16, 0},
    {"upper-case prefix with blanks", "size=' 0X1F '", 31, 0},
    {"decimal size", "size='16'", 16, 0},
    {"minus one sets all bits", "size='-1'", 0xFFFFFFFFu, 0},
    {"empty size", "size=''", 0, 0},
    {"size without digits", "size='big'", 0, 0},
    {"type with blanks", "type=' 2 '", 0, 2},
    {"type takes its first character", "type='12'", 0, 1},
    {"type letter", "type='A'", 0, 17},
    {"type below the digit zero wraps", "type='!'", 0, static_cast<uint8_t>('!' - '0')},
    {"type of blanks only", "type='   '", 0, 0},
};

TEST(ExtTableTest, PartitionSizeAndTypeRules)
{
    for (const ExtPartitionCase& c : kExtPartitionCases) {
        SCOPED_TRACE(c.label);
        ParsedProduct p(std::string("<Product><ExtTable><PartitionType tag='T'><Partition ") + c.attributes +
                        "/></PartitionType></ExtTable></Product>");
        ASSERT_TRUE(p.parsed);
        OwnedRecord rec;
        ASSERT_EQ(ProductStep::GoOn, ReadExtTable(p.node, rec.r));
        ASSERT_NE(nullptr, Ptr(rec.r.ExtDataList[0].PartitionList));
        const EXT_PARTITION& part = rec.r.ExtDataList[0].PartitionList[0];
        EXPECT_EQ(c.size, part.Size);
        EXPECT_EQ(c.type, part.Type);
    }
}

TEST(ExtTableTest, LongNamesKeepThirtyFiveUnits)
{
    // 50 units exceed the 35 that both names keep. The blank in front of id2 must go before the
    // cut, or it would use up one of the 35 units.
    std::string longName = Repeat('p', 50);
    ParsedProduct p("<Product><ExtTable><PartitionType><Partition id='" + longName + "' id2=' " + longName +
                    " '/></PartitionType></ExtTable></Product>");
    OwnedRecord rec;
    ASSERT_EQ(ProductStep::GoOn, ReadExtTable(p.node, rec.r));
    const EXT_PARTITION& part = rec.r.ExtDataList[0].PartitionList[0];
    EXPECT_EQ(Repeat('p', 35), Field(part.ID));
    EXPECT_EQ(Repeat('p', 35), Field(part.ID2));
    EXPECT_TRUE(Terminated(part.ID) && Terminated(part.ID2));
}

// A filled table is released whole, and the record reads all zero afterwards.
TEST(ExtTableTest, FreeProductInfoReleasesTheTable)
{
    // The PartitionType and the comment make two entries, so the release meets one with a
    // partition list and one whose list is null.
    ParsedProduct p("<Product><Partitions unit='1'><Partition id='a'/></Partitions><ExtTable><PartitionType tag='T'>"
                    "<Partition id='a'/><Partition id='b'/></PartitionType><!-- c --></ExtTable></Product>");
    OwnedRecord rec;
    ASSERT_TRUE(ReadPartitions(p.node, rec.r));
    ASSERT_EQ(ProductStep::GoOn, ReadExtTable(p.node, rec.r));
    ASSERT_EQ(2, rec.r.ExtTableCount);
    // One call releases what both readers stored, and it clears plain values such as PartitionUnit
    // along with the pointers.
    FreeProductInfo(rec.r);
    EXPECT_TRUE(AllZero(&rec.r, sizeof(rec.r)));
    EXPECT_EQ(0, rec.r.PartitionUnit);
}

}  // namespace
