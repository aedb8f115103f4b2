// Memory running out while the groups are read: the record stays consistent (no count without
// its array), the step reports it, and everything already obtained is released.
// A chosen allocation is made to fail through the replaced non-throwing operator new.
#include "ProductGroups.h"

#include "ConfigTestSupport.h"
#include "FailingAllocator.h"
#include "GroupTestUtil.h"
#include "XmlConfigParse.h"


using namespace groups_test;
using namespace qvn::config;
using namespace failing_alloc;

namespace {

const char kFullProduct[] =
    "<Product><NVBackup backup='1'><NVItem name='n'/></NVBackup><Chips enable='1'><ChipItem id='0x1'/></Chips>"
    "<RF enable='1'><Transceiver id='0x2'/></RF><Partitions unit='1'><Partition id='p' size='1'/></Partitions>"
    "<SpecialStrings enable='1'><SString name='s'><LinkedFile id='f'/></SString></SpecialStrings>"
    "<ExtTable><PartitionType tag='T'><Partition id='e'/><Partition id='f'/></PartitionType><!-- c --></ExtTable>"
    "</Product>";

// Header array (first) or data array (second): neither is kept, the count stays 0, the load ends
// with 0, and what the record held before is untouched.
TEST(AllocFailTest, ExtTableHeaderOrDataArray)
{
    for (int failing : {0, 1}) {
        SCOPED_TRACE(failing == 0 ? "header array" : "data array");
        DisarmAtExit disarm;
        ParsedProduct p(kFullProduct);
        OwnedRecord rec;
        ASSERT_TRUE(ReadPartitions(p.node, rec.r));
        FailAllocation(failing);
        EXPECT_EQ(ProductStep::EndWithFailure, ReadExtTable(p.node, rec.r));
        EXPECT_EQ(nullptr, Ptr(rec.r.ExtHeaderList));
        EXPECT_EQ(nullptr, Ptr(rec.r.ExtDataList));
        EXPECT_EQ(0, rec.r.ExtTableCount);
        EXPECT_EQ(0u, rec.r.ExtTableBytes);
        EXPECT_EQ(1, rec.r.PartitionCount);
        EXPECT_NE(nullptr, Ptr(rec.r.PartitionList));
    }
}

// Extension partition array: the whole record is emptied, its name included.
TEST(AllocFailTest, ExtTablePartitionArrayEmptiesTheRecord)
{
    DisarmAtExit disarm;
    ParsedProduct p(kFullProduct);
    OwnedRecord rec;
    rec.r.ProductName[0] = u'P';
    rec.r.FlashTypeID = 3;
    ASSERT_TRUE(ReadNvBackup(p.node, rec.r));
    ASSERT_TRUE(ReadChips(p.node, rec.r));
    ASSERT_TRUE(ReadSpecialStrings(p.node, rec.r));
    ASSERT_TRUE(ReadPartitions(p.node, rec.r));
    FailAllocation(2);
    EXPECT_EQ(ProductStep::EndWithFailure, ReadExtTable(p.node, rec.r));
    EXPECT_TRUE(AllZero(&rec.r, sizeof(rec.r)));
}

// One group whose array allocation fails: its reader, and the gate, count and array it leaves.
struct GroupArrayCase {
    const char* label;
    bool (*read)(const _tagXMLNode&, _PRODUCT_INFO_T&);
    int32_t (*gate)(const _PRODUCT_INFO_T&);
    int32_t (*count)(const _PRODUCT_INFO_T&);
    const void* (*array)(const _PRODUCT_INFO_T&);
};

const GroupArrayCase kGroupArrayCases[] = {
    {"NV backup", ReadNvBackup, [](const _PRODUCT_INFO_T& r) -> int32_t { return r.NVBackup; },
     [](const _PRODUCT_INFO_T& r) -> int32_t { return r.NvItemCount; },
     [](const _PRODUCT_INFO_T& r) -> const void* { return Ptr(r.NvItemList); }},
    {"chips", ReadChips, [](const _PRODUCT_INFO_T& r) -> int32_t { return r.ChipsEnable; },
     [](const _PRODUCT_INFO_T& r) -> int32_t { return r.ChipCount; },
     [](const _PRODUCT_INFO_T& r) -> const void* { return Ptr(r.ChipList); }},
    {"transceivers", ReadTransceivers, [](const _PRODUCT_INFO_T& r) -> int32_t { return r.RFEnable; },
     [](const _PRODUCT_INFO_T& r) -> int32_t { return r.TransceiverCount; },
     [](const _PRODUCT_INFO_T& r) -> const void* { return Ptr(r.TransceiverList); }},
    {"partitions", ReadPartitions, [](const _PRODUCT_INFO_T& r) -> int32_t { return r.PartitionUnit; },
     [](const _PRODUCT_INFO_T& r) -> int32_t { return r.PartitionCount; },
     [](const _PRODUCT_INFO_T& r) -> const void* { return Ptr(r.PartitionList); }},
};

// Each array of the other groups: the step reports false and keeps no count without its array.
TEST(AllocFailTest, GroupArrays)
{
    ParsedProduct p(kFullProduct);
    for (const GroupArrayCase& c : kGroupArrayCases) {
        SCOPED_TRACE(c.label);
        DisarmAtExit disarm;
        OwnedRecord rec;
        FailAllocation(0);
        EXPECT_FALSE(c.read(p.node, rec.r));
        EXPECT_EQ(1, c.gate(rec.r));
        EXPECT_EQ(0, c.count(rec.r));
        EXPECT_EQ(nullptr, c.array(rec.r));
    }
}

// Special strings fail at every allocation in turn (strings, list records, list storage, linked
// files): each time the step reports false, the lists hold only complete, set entries, and the
// release frees all of it (the native leak checker would report anything left over).
TEST(AllocFailTest, SpecialStringsAtEveryAllocation)
{
    std::string body;
    for (int i = 0; i < 6; ++i) {
        body += "<SString name='s" + std::to_string(i) + "'>";
        for (int j = 0; j < i; ++j)
            body += "<LinkedFile id='f'/>";
        body += "</SString>";
    }
    ParsedProduct p("<Product><SpecialStrings enable='1'>" + body + "</SpecialStrings></Product>");
    int failing = 0;
    for (;; ++failing) {
        SCOPED_TRACE(failing);
        DisarmAtExit disarm;
        OwnedRecord rec;
        FailAllocation(failing);
        bool ok = ReadSpecialStrings(p.node, rec.r);
        const POINTER_LIST* list = rec.r.SpecialStringList;
        if (ok) {
            ASSERT_NE(nullptr, list);
            EXPECT_EQ(6, list->Last - list->First);
            break;
        }
        if (!list)
            continue;
        ASSERT_LE(list->First, list->Last);
        ASSERT_LE(list->Last, list->End);
        for (void* const* slot = list->First; slot != list->Last; ++slot) {
            ASSERT_NE(nullptr, *slot);
            const POINTER_LIST* files = static_cast<const SSTRING*>(*slot)->LinkedFileList;
            if (files) {
                EXPECT_LT(files->First, files->Last);
                for (void* const* f = files->First; f != files->Last; ++f)
                    EXPECT_NE(nullptr, *f);
            }
        }
    }
    // 6 strings, 15 linked files, their list records and the storage growth: far more than 20.
    EXPECT_GT(failing, 20);
}

// Through the loader: the table's partition array fails, so the load ends with 0, the product
// stays registered under its key with an emptied record, and the products after it are not read.
// Seven partitions make an array size that nothing else of the file asks for.
TEST(AllocFailTest, LoaderKeepsTheEmptiedProductAndStops)
{
    std::string partitions;
    for (int i = 0; i < 7; ++i)
        partitions += "<Partition id='p" + std::to_string(i) + "'/>";
    cfgtest::TempDir dir;
    std::u16string path = dir.Write(u"QVNConfig.xml", cfgtest::ConfigXml(
        cfgtest::ProductXml("A", "<Chips enable='1'><ChipItem/></Chips>") +
        cfgtest::ProductXml("P", "<NVBackup backup='1'><NVItem/></NVBackup><Partitions unit='1'><Partition/>"
                                 "</Partitions><SpecialStrings enable='1'><SString><LinkedFile/></SString>"
                                 "</SpecialStrings><ExtTable><PartitionType>" + partitions +
                                 "</PartitionType></ExtTable>") +
        cfgtest::ProductXml("Q")));
    cfgtest::HostString hostPath = cfgtest::H(path);

    DisarmAtExit disarm;
    CXmlConfigParse parser;
    FailAllocationsOfSize(7 * sizeof(EXT_PARTITION));
    EXPECT_EQ(0, parser.LoadConfig(hostPath.c_str(), 0));
    FailAllocationsOfSize(0);
    PRODUCT_INFO_T* a = parser.GetProductInfo(cfgtest::H(u"FWB_A").c_str());
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(1, a->ChipCount);
    PRODUCT_INFO_T* p = parser.GetProductInfo(cfgtest::H(u"FWB_P").c_str());
    ASSERT_NE(nullptr, p);
    EXPECT_TRUE(AllZero(p, sizeof(*p)));
    EXPECT_EQ(nullptr, parser.GetProductInfo(cfgtest::H(u"FWB_Q").c_str()));

    // A second load of the same file, with memory, replaces the emptied record.
    EXPECT_EQ(1, parser.LoadConfig(hostPath.c_str(), 0));
    p = parser.GetProductInfo(cfgtest::H(u"FWB_P").c_str());
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(7u * 152u, p->ExtTableBytes);
    EXPECT_NE(nullptr, parser.GetProductInfo(cfgtest::H(u"FWB_Q").c_str()));
}

// Each step's allocation failing in turn inside the loader shows the order of the product's steps:
// the load ends with 0 at the failing step, the product keeps what the steps before it gave, and
// nothing after it is read (the next product neither). Every group is sized so that its
// allocation has a size nothing else of the file asks for.
std::string Repeated(const std::string& element, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += element;
    return out;
}

// How far the steps of product P got.
struct Reached {
    int32_t nvItems, chipsEnable, chips, rfEnable, transceivers;
    bool strings, compare;
    uint8_t unit;
    int32_t partitions;
    bool signature;
    int32_t extTable, files;
};

struct StepCase {
    const char* label;
    std::size_t failingSize;  // 0: nothing fails
    int32_t result;
    Reached reached;
};

TEST(AllocFailTest, LoaderStepsInOrder)
{
    const StepCase cases[] = {
        {"nothing fails", 0, 1, {1, 1, 11, 1, 13, true, true, 1, 9, true, 1, 1}},
        {"NV items", sizeof(NV_ITEM), 0, {0, 0, 0, 0, 0, false, false, 0, 0, false, 0, 0}},
        {"chips", 11 * sizeof(CHIP_ITEM), 0, {1, 1, 0, 0, 0, false, false, 0, 0, false, 0, 0}},
        {"transceivers", 13 * sizeof(CHIP_ITEM), 0, {1, 1, 11, 1, 0, false, false, 0, 0, false, 0, 0}},
        {"special string", sizeof(SSTRING), 0, {1, 1, 11, 1, 13, false, false, 0, 0, false, 0, 0}},
        {"partitions", 9 * sizeof(PARTITION_INFO), 0, {1, 1, 11, 1, 13, true, true, 1, 0, false, 0, 0}},
    };
    cfgtest::TempDir dir;
    std::u16string path = dir.Write(u"QVNConfig.xml", cfgtest::ConfigXml(
        cfgtest::ProductXml("P",
            "<SchemeName>S</SchemeName><NVBackup backup='1'><NVItem/></NVBackup>"
            "<Chips enable='1'>" + Repeated("<ChipItem/>", 11) + "</Chips>"
            "<RF enable='1'>" + Repeated("<Transceiver/>", 13) + "</RF>"
            "<SpecialStrings enable='1'><SString/></SpecialStrings><Compare><A>1</A></Compare>"
            "<Partitions unit='1'>" + Repeated("<Partition/>", 9) + "</Partitions>"
            "<ExtTable><PartitionType/></ExtTable>") +
            cfgtest::ProductXml("Q"),
        "<signature_emmc><part>AB</part></signature_emmc>"
        "<SchemeList><Scheme name='S'><File/></Scheme></SchemeList>\n"));
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.label);
        DisarmAtExit disarm;
        CXmlConfigParse parser;
        FailAllocationsOfSize(c.failingSize);
        EXPECT_EQ(c.result, parser.LoadConfig(cfgtest::H(path).c_str(), 0));
        FailAllocationsOfSize(0);
        PRODUCT_INFO_T* p = parser.GetProductInfo(cfgtest::H(u"FWB_P").c_str());
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(c.reached.nvItems, p->NvItemCount);
        EXPECT_EQ(c.reached.chipsEnable, p->ChipsEnable);
        EXPECT_EQ(c.reached.chips, p->ChipCount);
        EXPECT_EQ(c.reached.rfEnable, p->RFEnable);
        EXPECT_EQ(c.reached.transceivers, p->TransceiverCount);
        EXPECT_EQ(c.reached.strings, p->SpecialStringList != nullptr);
        int32_t n = 0;
        EXPECT_EQ(c.reached.compare, parser.GetCompareList(&n) != nullptr);
        EXPECT_EQ(c.reached.unit, p->PartitionUnit);
        EXPECT_EQ(c.reached.partitions, p->PartitionCount);
        EXPECT_EQ(c.reached.signature, parser.GetEmmcSignature(&n) != nullptr);
        EXPECT_EQ(c.reached.extTable, p->ExtTableCount);
        EXPECT_EQ(c.reached.files, p->FileCount);
        EXPECT_EQ(c.result == 1, parser.GetProductInfo(cfgtest::H(u"FWB_Q").c_str()) != nullptr);
    }
}

}  // namespace
