// Memory running out while the groups are read: the record stays consistent (no count without
// its array), the step reports it, and everything already obtained is released.
//
// This program replaces the non-throwing operator new forms, which every record allocation of the
// readers uses, so that a chosen allocation can be made to fail.
#include "ProductGroups.h"

#include "GroupTestUtil.h"

#include <new>

namespace {

// Number of record allocations still to succeed before one fails; negative: none fails.
int g_allocationsBeforeFailure = -1;

void* Allocate(std::size_t size, bool array) noexcept
{
    if (g_allocationsBeforeFailure == 0) {
        g_allocationsBeforeFailure = -1;
        return nullptr;
    }
    if (g_allocationsBeforeFailure > 0)
        --g_allocationsBeforeFailure;
    try {
        return array ? ::operator new[](size) : ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}

}  // namespace

void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size, false); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size, true); }

using namespace groups_test;
using namespace qvn::config;

namespace {

// Makes the record allocation with this 0-based number fail, counting from now.
void FailAllocation(int number) { g_allocationsBeforeFailure = number; }

struct Disarm {
    ~Disarm() { g_allocationsBeforeFailure = -1; }
};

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
        Disarm disarm;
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
    Disarm disarm;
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

// Each array of the other groups: the step reports false and keeps no count without its array.
TEST(AllocFailTest, GroupArrays)
{
    ParsedProduct p(kFullProduct);
    {
        Disarm disarm;
        OwnedRecord rec;
        FailAllocation(0);
        EXPECT_FALSE(ReadNvBackup(p.node, rec.r));
        EXPECT_EQ(1, rec.r.NVBackup);
        EXPECT_EQ(0, rec.r.NvItemCount);
        EXPECT_EQ(nullptr, Ptr(rec.r.NvItemList));
    }
    {
        Disarm disarm;
        OwnedRecord rec;
        FailAllocation(0);
        EXPECT_FALSE(ReadChips(p.node, rec.r));
        EXPECT_EQ(1, rec.r.ChipsEnable);
        EXPECT_EQ(0, rec.r.ChipCount);
        EXPECT_EQ(nullptr, Ptr(rec.r.ChipList));
    }
    {
        Disarm disarm;
        OwnedRecord rec;
        FailAllocation(0);
        EXPECT_FALSE(ReadTransceivers(p.node, rec.r));
        EXPECT_EQ(1, rec.r.RFEnable);
        EXPECT_EQ(0, rec.r.TransceiverCount);
        EXPECT_EQ(nullptr, Ptr(rec.r.TransceiverList));
    }
    {
        Disarm disarm;
        OwnedRecord rec;
        FailAllocation(0);
        EXPECT_FALSE(ReadPartitions(p.node, rec.r));
        EXPECT_EQ(1, rec.r.PartitionUnit);
        EXPECT_EQ(0, rec.r.PartitionCount);
        EXPECT_EQ(nullptr, Ptr(rec.r.PartitionList));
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
        Disarm disarm;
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

}  // namespace
