// The element groups as the loader reads them, through the parser's interface on real files: every
// product gets its groups, and the extension table can end a file's load early.
#include "ConfigTestSupport.h"
#include "GroupTestUtil.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace cfgtest;
using groups_test::Ptr;

namespace {

const char kGroups[] =
    "<NVBackup backup='1'><NVItem name='nv' scene='s'><ID>10</ID></NVItem></NVBackup>"
    "<Chips enable='1'><ChipItem id='0x9' name='chip'/></Chips>"
    "<RF enable='1'><Transceiver id='0x7' name='rf'/><Transceiver id='0x8'/></RF>"
    "<SpecialStrings enable='1'><SString name='ss'><LinkedFile id='lf' download='1'/></SString></SpecialStrings>"
    "<Partitions unit='2'><Partition id='boot' size='0x100'/></Partitions>"
    "<ExtTable><PartitionType tag='EXT1'><Partition id='e' size='4'/></PartitionType></ExtTable>"
    "<SchemeName>S</SchemeName>";

const char kScheme[] = "<SchemeList><Scheme name='S'><File><ID>FDL</ID></File></Scheme></SchemeList>\n";

// Every group filled as kGroups gives it.
void ExpectGroups(const PRODUCT_INFO_T* p)
{
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(1, p->NVBackup);
    ASSERT_EQ(1, p->NvItemCount);
    EXPECT_EQ(u"nv", U(p->NvItemList[0].Name));
    EXPECT_EQ(u"s,", U(p->NvItemList[0].Scene));
    EXPECT_EQ(0x10u, p->NvItemList[0].ID);
    EXPECT_EQ(1, p->ChipsEnable);
    ASSERT_EQ(1, p->ChipCount);
    EXPECT_EQ(9u, p->ChipList[0].ID);
    EXPECT_EQ(1, p->RFEnable);
    ASSERT_EQ(2, p->TransceiverCount);
    EXPECT_EQ(u"rf", U(p->TransceiverList[0].Name));
    const POINTER_LIST* strings = p->SpecialStringList;
    ASSERT_NE(nullptr, strings);
    ASSERT_EQ(1, strings->Last - strings->First);
    const SSTRING* s = static_cast<const SSTRING*>(strings->First[0]);
    EXPECT_EQ(u"ss", U(s->Name));
    ASSERT_NE(nullptr, Ptr(s->LinkedFileList));
    EXPECT_EQ(1, s->LinkedFileList->Last - s->LinkedFileList->First);
    EXPECT_EQ(2, p->PartitionUnit);
    ASSERT_EQ(1, p->PartitionCount);
    EXPECT_EQ(256, p->PartitionList[0].Size);
    ASSERT_EQ(1, p->ExtTableCount);
    EXPECT_EQ(0, std::memcmp("EXT1", p->ExtHeaderList[0].Tag, 4));
    EXPECT_EQ(152u, p->ExtTableBytes);
    EXPECT_EQ(4u, p->ExtDataList[0].PartitionList[0].Size);
}

// Groups are read for every product; a product without them shows zeros whatever came before.
TEST(LoadGroupsTest, EveryProductGetsItsOwnGroups)
{
    TempDir dir;
    std::u16string path = dir.Write(u"QVNConfig.xml", ConfigXml(
        ProductXml("P", kGroups) + ProductXml("Bare", "<SchemeName>S</SchemeName>") + ProductXml("Q", kGroups),
        kScheme));
    Parser parser;
    ASSERT_EQ(1, parser.Load(path, false));
    ExpectGroups(parser.Product(u"FWB_P"));
    ExpectGroups(parser.Product(u"FWB_Q"));
    const PRODUCT_INFO_T* p = parser.Product(u"FWB_P");
    const PRODUCT_INFO_T* q = parser.Product(u"FWB_Q");
    EXPECT_NE(Ptr(p->ChipList), Ptr(q->ChipList));
    EXPECT_EQ(1, p->FileCount);

    const PRODUCT_INFO_T* bare = parser.Product(u"FWB_Bare");
    ASSERT_NE(nullptr, bare);
    EXPECT_EQ(1, bare->FileCount);
    EXPECT_EQ(0, bare->NvItemCount);
    EXPECT_EQ(nullptr, Ptr(bare->NvItemList));
    EXPECT_EQ(0, bare->ChipCount);
    EXPECT_EQ(0, bare->TransceiverCount);
    EXPECT_EQ(nullptr, Ptr(bare->SpecialStringList));
    EXPECT_EQ(0, bare->PartitionUnit);
    EXPECT_EQ(0, bare->PartitionCount);
    EXPECT_EQ(0, bare->ExtTableCount);
    EXPECT_EQ(nullptr, Ptr(bare->ExtDataList));

    // Loading the file again replaces every record (the old lists are released) and reads them
    // afresh; a directory load then clears them all.
    ASSERT_EQ(1, parser.Load(path, false));
    ExpectGroups(parser.Product(u"FWB_P"));
    ASSERT_EQ(1, parser.Load(dir.Write(u"other.xml", ConfigXml(ProductXml("Z"))), true));
    EXPECT_EQ(nullptr, parser.Product(u"FWB_P"));
}

// What the extension table does to the rest of the file.
struct TableCase {
    const char* label;
    const char* table;  // the "ExtTable" markup of the first product
    bool later;         // the product after it is read
    int32_t files;      // scheme files of the first product
    int32_t count;      // ExtTableCount of the first product
};

const TableCase kTableCases[] = {
    {"no table", "", true, 1, 0},
    {"empty element ends the load", "<ExtTable/>", false, 0, 0},
    {"element with end tag only ends the load", "<ExtTable></ExtTable>", false, 0, 0},
    {"a comment goes on", "<ExtTable><!-- c --></ExtTable>", true, 1, 1},
    {"empty PartitionType goes on", "<ExtTable><PartitionType/></ExtTable>", true, 1, 1},
    {"only the first table is read", "<ExtTable><x/></ExtTable><ExtTable/>", true, 1, 1},
};

TEST(LoadGroupsTest, ExtensionTableOutcomes)
{
    for (const TableCase& c : kTableCases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        std::u16string path = dir.Write(u"QVNConfig.xml", ConfigXml(
            ProductXml("A", std::string("<Partitions unit='3'/><SchemeName>S</SchemeName>") + c.table) +
                ProductXml("B", "<SchemeName>S</SchemeName>"),
            kScheme));
        Parser parser;
        ASSERT_EQ(1, parser.Load(path, false));
        const PRODUCT_INFO_T* a = parser.Product(u"FWB_A");
        ASSERT_NE(nullptr, a);
        EXPECT_EQ(3, a->PartitionUnit);  // read before the table in every case
        EXPECT_EQ(c.files, a->FileCount);
        EXPECT_EQ(c.count, a->ExtTableCount);
        EXPECT_EQ(c.later, parser.Product(u"FWB_B") != nullptr);
        EXPECT_EQ(c.later ? 2 : 1, parser->GetProductCount());
    }
}

// In directory mode the early end of a sibling file is a success: the next file is read.
TEST(LoadGroupsTest, EmptyTableInSiblingLetsTheDirectoryLoadGoOn)
{
    TempDir dir;
    dir.Write(u"sibling.xml", ConfigXml(ProductXml("X", "<ExtTable/>") + ProductXml("Y")), 1600000000);
    std::u16string main = dir.Write(u"QVNConfig.xml", ConfigXml(ProductXml("Y") + ProductXml("Z")), 1500000000);
    Parser parser;
    ASSERT_EQ(1, parser.Load(main, true));
    EXPECT_NE(nullptr, parser.Product(u"X"));
    EXPECT_NE(nullptr, parser.Product(u"Z"));
    // Y was not read from the sibling, so the main file registers it.
    ASSERT_NE(nullptr, parser.Product(u"Y"));
    EXPECT_EQ(u"\\QVNConfig.xml", parser.ConfigFile(u"Y").substr(parser.ConfigFile(u"Y").rfind(u'\\')));
}

}  // namespace
