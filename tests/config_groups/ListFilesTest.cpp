// Project and preload list files read through the parser's interface into a host array, on real
// files: which entries are made, their defaults, and that nothing else of the array is written.
#include "ConfigTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace cfgtest;

namespace {

// Both bytes of the unit equal kHostByte, so filling an array bytewise gives this value in either
// byte order. The two constants have to change together.
const QVN_WCHAR kHostUnit = 0xA5A5;  // what the host left in every text unit
const uint8_t kHostByte = 0xA5;

// The entries are filled as raw bytes, text fields and Reserved alike, so a later write shows up
// as a difference from the pattern. This works only for plain record types that may be overwritten
// with memset.
template <class Entry>
std::vector<Entry> HostArray(std::size_t n)
{
    std::vector<Entry> entries(n);
    std::memset(static_cast<void*>(entries.data()), kHostByte, n * sizeof(Entry));
    return entries;
}

// The field holds exactly `text`, its zero, and the host's units after it.
template <std::size_t N>
::testing::AssertionResult Holds(const QVN_WCHAR (&field)[N], const std::u16string& text)
{
    // The text needs a unit for its zero as well, so N - 1 units is the longest that can match.
    // Returning here also keeps the field[text.size()] read below inside the array.
    if (text.size() >= N)
        return ::testing::AssertionFailure() << "text longer than the field";
    std::u16string got = U(field, text.size());
    if (got != text)
        return ::testing::AssertionFailure() << "text is \"" << Utf8(got) << "\", expected \"" << Utf8(text) << "\"";
    if (field[text.size()] != 0)
        return ::testing::AssertionFailure() << "no zero after the text";
    // For "P1" the zero is unit 2 and the check starts at unit 3. A reader that cleared or padded
    // the rest of the field would fail here.
    for (std::size_t i = text.size() + 1; i < N; ++i)
        if (field[i] != kHostUnit)
            return ::testing::AssertionFailure() << "unit " << i << " after the zero was written";
    return ::testing::AssertionSuccess();
}

// Stricter than an empty string: a lone zero in the first unit already counts as a write. That
// separates an attribute that was skipped from one stored as empty text.
template <std::size_t N>
bool Untouched(const QVN_WCHAR (&field)[N])
{
    for (QVN_WCHAR unit : field)
        if (unit != kHostUnit)
            return false;
    return true;
}

// The size is in bytes, so this overload serves a Reserved block, one entry or a whole array.
bool Untouched(const void* data, std::size_t size)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (std::size_t i = 0; i < size; ++i)
        if (p[i] != kHostByte)
            return false;
    return true;
}

// The newline after the root end tag matters: the outcome table has a file without it, and that
// load is expected to fail.
std::string ListXml(const std::string& children) { return "<List>" + children + "</List>\n"; }

// max is passed apart from the vector's size so that a test can offer less room than there is, or
// a negative number. It must not exceed entries.size(), since the reader is given only a bare
// pointer.
int32_t LoadProjects(Parser& parser, const std::u16string& path, std::vector<PROJECT_INFO>& entries,
                     int32_t max, int32_t* count)
{
    return parser->LoadProjectList(H(path).c_str(), entries.data(), max, count);
}

int32_t LoadPreloads(Parser& parser, const std::u16string& path, std::vector<PRELOAD_INFO>& entries,
                     int32_t max, int32_t* count)
{
    return parser->LoadPreloadList(H(path).c_str(), entries.data(), max, count);
}

// Five elements give three entries: a missing or empty project attribute drops the child, while
// the element named "other" is still taken because it has one.
TEST(ProjectListTest, EntriesDefaultsAndTheHostsOtherUnits)
{
    TempDir dir;
    std::u16string path = dir.Write(u"projects.xml", ListXml(
        "<!-- projects -->"
        "<program project='P1' displaytext='First' Base='B1' FileID='F1'/>"
        "<program displaytext='no key'/>"
        "<program project='P2' Base=''/>"
        "<other project='P3' displaytext='A&amp;B'/>"
        "<program project=''/>"));
    Parser parser;
    std::vector<PROJECT_INFO> entries = HostArray<PROJECT_INFO>(8);
    // A value no successful load would give, so a count that was never written can be told from a
    // count of 0.
    int32_t count = -7;
    ASSERT_EQ(1, LoadProjects(parser, path, entries, 8, &count));
    ASSERT_EQ(3, count);

    EXPECT_TRUE(Holds(entries[0].Project, u"P1"));
    EXPECT_TRUE(Holds(entries[0].DisplayText, u"First"));
    EXPECT_TRUE(Holds(entries[0].Base, u"B1"));
    EXPECT_TRUE(Holds(entries[0].FileID, u"F1"));

    // The child without a key left no gap: P2 follows P1 directly although it is the third
    // element.
    EXPECT_TRUE(Holds(entries[1].Project, u"P2"));
    // displaytext has no default, so when it is missing not even a zero is stored.
    EXPECT_TRUE(Untouched(entries[1].DisplayText));
    // Base is present but empty here and FileID is absent; both end up with their default.
    EXPECT_TRUE(Holds(entries[1].Base, u"RUNO"));
    EXPECT_TRUE(Holds(entries[1].FileID, u"RZKT"));

    EXPECT_TRUE(Holds(entries[2].Project, u"P3"));
    EXPECT_TRUE(Holds(entries[2].DisplayText, u"A&B"));

    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(Untouched(entries[i].Reserved, sizeof(entries[i].Reserved))) << "entry " << i;
    // The dropped children leave no trace either, as the entries past the count still hold the
    // fill pattern.
    for (int i = 3; i < 8; ++i)
        EXPECT_TRUE(Untouched(&entries[i], sizeof(PROJECT_INFO))) << "entry " << i;
}

// The key here is countryid: the third child has only a countryname and makes no entry, so the
// count is 2.
TEST(PreloadListTest, EntriesDefaultsAndTheHostsOtherUnits)
{
    TempDir dir;
    std::u16string path = dir.Write(u"preload.xml", ListXml(
        "<program countryid='IN' countryname='India' Base='b' FileID='f'/>"
        "<program countryid='BR'/>"
        "<program countryname='no key'/>"));
    Parser parser;
    std::vector<PRELOAD_INFO> entries = HostArray<PRELOAD_INFO>(4);
    int32_t count = -7;
    ASSERT_EQ(1, LoadPreloads(parser, path, entries, 4, &count));
    ASSERT_EQ(2, count);

    EXPECT_TRUE(Holds(entries[0].CountryID, u"IN"));
    EXPECT_TRUE(Holds(entries[0].CountryName, u"India"));
    EXPECT_TRUE(Holds(entries[0].Base, u"b"));
    EXPECT_TRUE(Holds(entries[0].FileID, u"f"));

    EXPECT_TRUE(Holds(entries[1].CountryID, u"BR"));
    EXPECT_TRUE(Untouched(entries[1].CountryName));
    // The two defaults differ in the case of their first letter, and the comparison is exact.
    EXPECT_TRUE(Holds(entries[1].Base, u"my_preload"));
    EXPECT_TRUE(Holds(entries[1].FileID, u"My_preload"));

    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(Untouched(entries[i].Reserved, sizeof(entries[i].Reserved))) << "entry " << i;
    for (int i = 2; i < 4; ++i)
        EXPECT_TRUE(Untouched(&entries[i], sizeof(PRELOAD_INFO))) << "entry " << i;
}

// The outcomes of a file: the result, the count and whether the array was touched at all.
struct OutcomeCase {
    const char* label;
    std::string bytes;  // the file; empty: no file at all
    // The arrays have four entries whatever this says, so a row may not ask for more than 4.
    int32_t max;
    int32_t result;
    int32_t count;  // -7: left as it was
};

// Children carry both project and countryid where an entry is meant, so one row serves both
// readers. Room is needed for each child node, not each entry: one comment and three elements fail
// with max 3, yet with max 4 they give just 2 entries. Children without keys are a success with
// count 0, unlike a list with no program child, which fails and leaves the count alone.
const OutcomeCase kOutcomeCases[] = {
    {"comment and three children need four entries", ListXml("<!-- c --><program project='a' countryid='a'/>"
        "<program project='b' countryid='b'/><program/>"), 3, 0, -7},
    {"four entries are enough", ListXml("<!-- c --><program project='a' countryid='a'/>"
        "<program project='b' countryid='b'/><program/>"), 4, 1, 2},
    {"no program child", ListXml("<item project='a' countryid='a'/>"), 4, 0, -7},
    {"program children without keys", ListXml("<program/><program Base='x'/>"), 4, 1, 0},
    {"root end tag ends the file", "<List><program project='a' countryid='a'/></List>", 4, 0, -7},
    {"does not parse", "<List><program project='a' countryid='a'/>\n", 4, 0, -7},
    {"no file", "", 4, 0, -7},
    {"negative max", ListXml("<program project='a' countryid='a'/>"), -1, 0, -7},
};

TEST(ListFilesTest, OutcomesOfBothReaders)
{
    for (const OutcomeCase& c : kOutcomeCases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        std::u16string path = c.bytes.empty() ? dir.PathOf(u"absent.xml") : dir.Write(u"list.xml", c.bytes);
        Parser parser;
        {
            std::vector<PROJECT_INFO> entries = HostArray<PROJECT_INFO>(4);
            int32_t count = -7;
            StdoutCapture out;
            EXPECT_EQ(c.result, LoadProjects(parser, path, entries, c.max, &count));
            // Only the missing file prints a message; the other failing rows must stay silent.
            EXPECT_EQ(c.bytes.empty() ? "Unable to open xml config file" : "", out.Take());
            EXPECT_EQ(c.count, count);
            // A failed load must leave the array alone even when the file holds usable children,
            // as in the first row, where 'a' and 'b' have keys but max is too small.
            if (c.result == 0) {
                EXPECT_TRUE(Untouched(entries.data(), entries.size() * sizeof(PROJECT_INFO)));
            }
        }
        {
            std::vector<PRELOAD_INFO> entries = HostArray<PRELOAD_INFO>(4);
            int32_t count = -7;
            StdoutCapture out;
            EXPECT_EQ(c.result, LoadPreloads(parser, path, entries, c.max, &count));
            // The text is taken but not compared, so the message is checked for the project reader
            // only.
            out.Take();
            EXPECT_EQ(c.count, count);
            if (c.result == 0) {
                EXPECT_TRUE(Untouched(entries.data(), entries.size() * sizeof(PRELOAD_INFO)));
            }
        }
    }
}

TEST(ListFilesTest, ValuesOfSixtyThreeUnitsFitAndLongerOnesAreCut)
{
    // 63 units fit whole, 64 lose just the last one and 200 are cut far back. The last two must
    // both come out as 63 units and a zero.
    std::string fits(63, 'f'), cut(64, 'c'), longer(200, 'l');
    TempDir dir;
    // One element carries the attributes of both list kinds, and as the only child it exactly
    // fills a max of 1.
    std::u16string path = dir.Write(u"list.xml", ListXml(
        "<program project='" + fits + "' displaytext='" + cut + "' Base='" + longer + "' FileID='" + fits +
        "' countryid='" + cut + "' countryname='" + fits + "'/>"));
    Parser parser;
    std::vector<PROJECT_INFO> projects = HostArray<PROJECT_INFO>(1);
    int32_t count = 0;
    ASSERT_EQ(1, LoadProjects(parser, path, projects, 1, &count));
    EXPECT_TRUE(Holds(projects[0].Project, std::u16string(63, u'f')));
    EXPECT_TRUE(Holds(projects[0].DisplayText, std::u16string(63, u'c')));
    EXPECT_TRUE(Holds(projects[0].Base, std::u16string(63, u'l')));
    EXPECT_TRUE(Holds(projects[0].FileID, std::u16string(63, u'f')));

    std::vector<PRELOAD_INFO> preloads = HostArray<PRELOAD_INFO>(1);
    ASSERT_EQ(1, LoadPreloads(parser, path, preloads, 1, &count));
    EXPECT_TRUE(Holds(preloads[0].CountryID, std::u16string(63, u'c')));
    EXPECT_TRUE(Holds(preloads[0].CountryName, std::u16string(63, u'f')));
    EXPECT_TRUE(Holds(preloads[0].Base, std::u16string(63, u'l')));
}

// The list readers share the document root with the loader but leave the products alone.
TEST(ListFilesTest, LoadedProductsStay)
{
    TempDir dir;
    std::u16string config = dir.Write(u"QVNConfig.xml", ConfigXml(ProductXml("P") + ProductXml("Q")));
    std::u16string list = dir.Write(u"list.xml", ListXml("<program project='a'/>"));
    Parser parser;
    ASSERT_EQ(1, parser.Load(config, false));
    std::vector<PROJECT_INFO> entries = HostArray<PROJECT_INFO>(2);
    int32_t count = 0;
    // The list is read after the products were loaded, and its entry 'a' must not turn up as a
    // third product.
    ASSERT_EQ(1, LoadProjects(parser, list, entries, 2, &count));
    EXPECT_EQ(2, parser->GetProductCount());
    EXPECT_NE(nullptr, parser.Product(u"FWB_P"));
    EXPECT_NE(nullptr, parser.Product(u"FWB_Q"));
}

TEST(ListFilesTest, NullArgumentsFailWithoutWriting)
{
    TempDir dir;
    std::u16string path = dir.Write(u"list.xml", ListXml("<program project='a' countryid='a'/>"));
    Parser parser;
    std::vector<PROJECT_INFO> projects = HostArray<PROJECT_INFO>(1);
    std::vector<PRELOAD_INFO> preloads = HostArray<PRELOAD_INFO>(1);
    int32_t count = -7;
    // Kept in a variable because its pointer is used by several calls below.
    HostString host = H(path);
    // Each call has a single null among otherwise valid arguments, so the 0 can come only from
    // that null.
    EXPECT_EQ(0, parser->LoadProjectList(nullptr, projects.data(), 1, &count));
    EXPECT_EQ(0, parser->LoadProjectList(host.c_str(), nullptr, 1, &count));
    EXPECT_EQ(0, parser->LoadProjectList(host.c_str(), projects.data(), 1, nullptr));
    EXPECT_EQ(0, parser->LoadPreloadList(nullptr, preloads.data(), 1, &count));
    EXPECT_EQ(0, parser->LoadPreloadList(host.c_str(), nullptr, 1, &count));
    EXPECT_EQ(0, parser->LoadPreloadList(host.c_str(), preloads.data(), 1, nullptr));
    // Checked once after the six calls: a write by any of those given the count or an array would
    // still show here.
    EXPECT_EQ(-7, count);
    EXPECT_TRUE(Untouched(projects.data(), sizeof(PROJECT_INFO)));
    EXPECT_TRUE(Untouched(preloads.data(), sizeof(PRELOAD_INFO)));
}

}  // namespace
