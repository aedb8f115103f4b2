// The configuration parser driven from Microsoft's ABI: every slot of IXmlConfigParse by its number
// (and the same answers through the header's declarations), on a small configuration file written
// here, with the product record and its file records read by their byte offsets.
#include "host.h"
#include "host_config.h"

#include "IXmlConfigParse.h"

// What this host reads by offset, checked again under Microsoft's layout rules.
static_assert(sizeof(PRODUCT_INFO_T) == 1212, "_PRODUCT_INFO_T");
// FileCount starts 4 bytes after FileList, so the list pointer is 32 bits wide. check_files relies
// on this when it rebuilds the pointer from a single word.
static_assert(offsetof(PRODUCT_INFO_T, FileList) == 520 && offsetof(PRODUCT_INFO_T, FileCount) == 524, "FileList");
static_assert(offsetof(PRODUCT_INFO_T, FlashTypeID) == 528 && offsetof(PRODUCT_INFO_T, Mode) == 532, "FlashTypeID");
static_assert(offsetof(PRODUCT_INFO_T, NvBaseAddrChangeFlag) == 548, "NvBaseAddrChangeFlag");
static_assert(offsetof(PRODUCT_INFO_T, NvNewBasePosition) == 552, "NvNewBasePosition");
static_assert(offsetof(PRODUCT_INFO_T, ProductComment) == 556, "ProductComment");
static_assert(offsetof(PRODUCT_INFO_T, NVOrgFlag) == 1080 && offsetof(PRODUCT_INFO_T, OmaDMFlag) == 1088, "NVOrgFlag");
// RebootByAT and APR are read as single bytes, so their offsets need no 4-byte alignment: 1108 and
// 1111 lie in the same word.
static_assert(offsetof(PRODUCT_INFO_T, RebootByAT) == 1108 && offsetof(PRODUCT_INFO_T, APR) == 1111, "RebootByAT");
static_assert(offsetof(PRODUCT_INFO_T, PowerOff) == 1148, "PowerOff");
// These two sizes are the strides of the raw walks in check_files: 3068 bytes from file to file
// and 88 from block to block. A changed size would shift every record after the first.
static_assert(sizeof(FILE_INFO) == 3068 && sizeof(BLOCK_INFO) == 88, "FILE_INFO");
static_assert(offsetof(FILE_INFO, Type) == 520 && offsetof(FILE_INFO, Flag) == 1040, "FILE_INFO::Type");
// The block array has room for exactly five blocks: 1044 + 5 * 88 = 1484, which is where
// BlockCount begins.
static_assert(offsetof(FILE_INFO, Blocks) == 1044 && offsetof(FILE_INFO, BlockCount) == 1484, "FILE_INFO::Blocks");
static_assert(offsetof(FILE_INFO, CheckFlag) == 1488 && offsetof(FILE_INFO, IDAlias) == 1492, "FILE_INFO::IDAlias");
static_assert(offsetof(FILE_INFO, Description) == 2532 && offsetof(FILE_INFO, Backup) == 3056, "FILE_INFO::Backup");
// The byte flags run from 3056 to 3060. The 4-byte GroupPath then starts at the next multiple of
// four, 3064.
static_assert(offsetof(FILE_INFO, CheckCali) == 3058 && offsetof(FILE_INFO, GroupFlag) == 3060, "FILE_INFO::CheckCali");
static_assert(offsetof(FILE_INFO, GroupPath) == 3064, "FILE_INFO::GroupPath");
// Base and Size take 8 bytes each, so the text starts at 16 and has 88 - 16 = 72 bytes, or 36 wide
// units.
static_assert(offsetof(BLOCK_INFO, Size) == 8 && offsetof(BLOCK_INFO, ID) == 16, "BLOCK_INFO");

namespace {

// Slot numbers of IXmlConfigParse.
enum {
    // The later names count up from this zero, which makes kRelease 5 and kGetBuildTime 9.
    // Inserting or reordering a name would send call_slot to a different function.
    kLoadConfig = 0,
    kGetProductCount,
    kGetProductNameList,
    kGetProductInfo,
    kGetProductConfigFile,
    kRelease,
    kGetCompareList,
    kGetEmmcSignature,
    kGetUfsSignature,
    kGetBuildTime,
};

// The configuration: two products, a scheme with two files, the root's signatures; the first
// product also has the element groups that host_config_groups.cpp reads.
const char config_text[] =
    "<?xml version=\"1.0\"?>\r\n"
    "<HostConfig>\r\n"
    "  <signature_emmc><part>EM</part><part>MC1</part></signature_emmc>\r\n"
    "  <signature_ufs><part>UFS9</part></signature_ufs>\r\n"
    "  <ProductList>\r\n"
    "    <Product name=\"HostAlpha\">\r\n"
    "      <SchemeName>S_ALPHA</SchemeName>\r\n"
    "      <FlashTypeID>3</FlashTypeID><Mode>2</Mode>\r\n"
    "      <ProductComment>Alpha comment</ProductComment>\r\n"
    "      <NvBaseAddrChangeFlag>1</NvBaseAddrChangeFlag><NvNewBasePosition>4660</NvNewBasePosition>\r\n"
    "      <NVOrgFlag>5</NVOrgFlag><NVOrgBasePosition>6</NVOrgBasePosition><OmaDMFlag>7</OmaDMFlag>\r\n"
    "      <RebootByAT>258</RebootByAT><APR>9</APR><PowerOff>1</PowerOff>\r\n"
    "      <BuildTime>2026-12-01</BuildTime>\r\n"
    "      <NVBackup backup=\"1\">\r\n"
    "        <NVItem name=\"Calib\" backup=\"1\" scene=\"factory\"><ID>0x1F</ID>\r\n"
    "          <BackupFlag use=\"1\"><NVFlag name=\"Replace\" check=\"1\"/><NVFlag name=\"Keep\" check=\"-3\"/></BackupFlag>\r\n"
    "        </NVItem>\r\n"
    "        <NVItem name=\"IMEI\" backup=\"65538\"><ID>5</ID><BackupFlag use=\"0\"><NVFlag name=\"x\" check=\"1\"/></BackupFlag></NVItem>\r\n"
    "      </NVBackup>\r\n"
    "      <Chips enable=\"1\"><ChipItem id=\"0x1A\" name=\"ChipA\"/><ChipItem id=\"0x2b\" name=\"ChipB\"/></Chips>\r\n"
    "      <RF enable=\"2\"><Transceiver id=\"0x7\" name=\"RF7\"/></RF>\r\n"
    "      <Compare><BaseBand>V1</BaseBand><Build>B22</Build></Compare>\r\n"
    "      <Partitions unit=\"2\"><Partition id=\"boot\" size=\"0x1000\" gap=\"4\"/>"
    "<Partition id=\" system \" size=\"-1\" gap=\"0X20\"/></Partitions>\r\n"
    "      <ExtTable><PartitionType tag=\"EXTP\"><Partition id=\"a1\" id2=\"a2\" size=\"0x10\" type=\"3\"/>"
    "<Partition id=\"b1\" id2=\"b2\" size=\"20\" type=\"7\"/></PartitionType><!-- second entry --></ExtTable>\r\n"
    "    </Product>\r\n"
    "    <Product name=\"HostBeta\"><SchemeName>S_BETA</SchemeName><BuildTime>20261227</BuildTime></Product>\r\n"
    "  </ProductList>\r\n"
    "  <SchemeList>\r\n"
    "    <Scheme name=\"S_ALPHA\">\r\n"
    "      <File groupflag=\"1\" backup=\"0\" selbyflash=\"1\" selbyrf=\"257\" CheckCali=\"GSM, lte\">"
    "<ID>FDL</ID><Type>FDL1</Type><Flag>1</Flag><CheckFlag>1</CheckFlag><GroupPath>3</GroupPath>"
    "<Description>loader</Description><Block id=\"fdl\"><Base>0x5500</Base><Size>0x100000000</Size></Block></File>\r\n"
    "      <File><ID>BOOT</ID><IDAlias>BOOTIMG</IDAlias><Type>CODE</Type><Flag>2</Flag>"
    "<Block id=\"boot\"><Base>0x0</Base><Size>0x2000</Size></Block>"
    "<Block id=\"boot2\"><Base>0x10</Base><Size>0x20</Size></Block></File>\r\n"
    "    </Scheme>\r\n"
    "    <Scheme name=\"S_BETA\"/>\r\n"
    "  </SchemeList>\r\n"
    "</HostConfig>\r\n";

// Taking the type from the header's declaration keeps the signature and calling convention of the
// looked-up export in step with it.
typedef decltype(&CreateXmlConfigParse) CreateParser;

// Compares a counted byte array with a literal, leaving out the literal's terminator: "UFS9" needs
// a length of exactly 4. A null array or a different length fails before any byte is read.
bool same_bytes(const uint8_t *got, int32_t length, const char *expected)
{
    size_t n = rt::len(expected);
    if (!got || length != static_cast<int32_t>(n))
        return false;
    for (size_t i = 0; i < n; ++i)
        if (got[i] != static_cast<uint8_t>(expected[i]))
            return false;
    return true;
}

// Expected contents of one file record. block_count may not exceed 2, the size of blocks here,
// although the record itself holds five. Blocks beyond the count are expected to be empty.
struct FileWant {
    const wchar_t *id, *alias, *type, *description;
    int32_t flag, check_flag, group_path;
    uint8_t backup, sel_by_flash, check_cali, sel_by_rf, group_flag;
    int32_t block_count;
    struct {
        uint64_t base, size;
        const wchar_t *id;
    } blocks[2];
};

// The rows also fix conversions and defaults. For FDL, selbyrf 257 keeps its low 8 bits, 1, the
// text "GSM, lte" gives 9, and the missing alias repeats the ID. For BOOT, the missing backup
// attribute gives 255, while the missing CheckFlag and GroupPath give 0 and the description is
// empty.
const FileWant alpha_files[] = {
    {L"FDL", L"FDL", L"FDL1", L"loader", 1, 1, 3, 0, 1, 9, 1, 1, 1, {{0x5500, 0x100000000ULL, L"fdl"}, {0, 0, L""}}},
    {L"BOOT", L"BOOTIMG", L"CODE", L"", 2, 0, 0, 255, 0, 0, 0, 0, 2, {{0, 0x2000, L"boot"}, {0x10, 0x20, L"boot2"}}},
};

// The FILE_INFO array of a product, record by record at 3068-byte steps.
void check_files(const unsigned char *product, const FileWant *want, int n)
{
    // n is the number of entries in want. With n = 0 the function returns before touching want, so
    // the caller may pass null.
    rt::check_int("FileCount (bytes 524-527)", static_cast<int32_t>(word_at(product, 524)), n);
    // The word is widened through uintptr_t before it becomes a pointer, so the conversion starts
    // from an integer of pointer size.
    const unsigned char *list = reinterpret_cast<const unsigned char *>(static_cast<uintptr_t>(word_at(product, 520)));
    // A product whose scheme has no File element, such as HostBeta with S_BETA, must have a null
    // list as well as a zero count.
    if (n == 0) {
        rt::check_hex("FileList (bytes 520-523) without files", word_at(product, 520), 0);
        return;
    }
    // The loop below dereferences the list directly, so a null pointer has to end the check here.
    if (!rt::check_true("FileList (bytes 520-523) is set", list != nullptr))
        return;
    for (int i = 0; i < n; ++i) {
        const unsigned char *f = list + 3068 * i;
        const FileWant &w = want[i];
        rt::check_wstr("FILE_INFO ID (0)", wtext_at(f, 0), w.id);
        rt::check_wstr("FILE_INFO Type (520)", wtext_at(f, 520), w.type);
        rt::check_int("FILE_INFO Flag (1040)", static_cast<int32_t>(word_at(f, 1040)), w.flag);
        rt::check_int("FILE_INFO BlockCount (1484)", static_cast<int32_t>(word_at(f, 1484)), w.block_count);
        rt::check_int("FILE_INFO CheckFlag (1488)", static_cast<int32_t>(word_at(f, 1488)), w.check_flag);
        rt::check_wstr("FILE_INFO IDAlias (1492)", wtext_at(f, 1492), w.alias);
        rt::check_wstr("FILE_INFO Description (2532)", wtext_at(f, 2532), w.description);
        rt::check_int("FILE_INFO Backup (3056)", f[3056], w.backup);
        rt::check_int("FILE_INFO SelByFlash (3057)", f[3057], w.sel_by_flash);
        rt::check_int("FILE_INFO CheckCali (3058)", f[3058], w.check_cali);
        rt::check_int("FILE_INFO SelByRF (3059)", f[3059], w.sel_by_rf);
        rt::check_int("FILE_INFO GroupFlag (3060)", f[3060], w.group_flag);
        rt::check_int("FILE_INFO GroupPath (3064)", static_cast<int32_t>(word_at(f, 3064)), w.group_path);
        // Visits all five block places, not just the filled ones, so leftovers in unused places
        // are noticed. For FDL, places 1 to 4 must hold zeros and an empty ID.
        for (int b = 0; b < 5; ++b) {
            const unsigned char *block = f + 1044 + 88 * b;
            // This flag also guards the expected data: w.blocks has two entries, so the
            // conditional expressions below must not index it for places 2 to 4.
            bool used = b < w.block_count;
            rt::check_hex("BLOCK_INFO Base low (0)", static_cast<uint32_t>(qword_at(block, 0)),
                          used ? static_cast<uint32_t>(w.blocks[b].base) : 0);
            // The size is compared in two 32-bit halves. FDL's 0x100000000 must give high 1 and
            // low 0, so a parser that kept just 32 bits would fail on this half.
            rt::check_hex("BLOCK_INFO Size high (12)", static_cast<uint32_t>(qword_at(block, 8) >> 32),
                          used ? static_cast<uint32_t>(w.blocks[b].size >> 32) : 0);
            rt::check_hex("BLOCK_INFO Size low (8)", static_cast<uint32_t>(qword_at(block, 8)),
                          used ? static_cast<uint32_t>(w.blocks[b].size) : 0);
            rt::check_wstr("BLOCK_INFO ID (16)", wtext_at(block, 16), used ? w.blocks[b].id : L"");
        }
    }
}

// The queries with side effects of their own are compared slot against header declaration.
void check_queries(IXmlConfigParse *parser, const wchar_t *config_path)
{
    // The same object is used in two ways: p goes to call_slot, which picks functions by number,
    // and parser goes through the header's virtual calls. Both must agree.
    void *p = parser;
    rt::check_int("GetProductCount (slot 1)", SLOT_CALL("slot 1", call_slot<int32_t>(p, kGetProductCount)), 2);
    rt::check_int("GetProductCount (header)", parser->GetProductCount(), 2);

    wchar_t names[64];
    uint32_t length = 0;
    // Filling the buffer with a visible character first gives the later test of names[63] its
    // meaning: a zero there must have been written by the call.
    for (wchar_t &u : names)
        u = L'#';
    SLOT_CALL_VOID("slot 2", (call_slot<void>(p, kGetProductNameList, names, 64u, &length)));
    rt::check_wstr("GetProductNameList (slot 2)", names, L"FWB_HostAlpha;FWB_HostBeta;");
    // 27 counts both names with their separators: FWB_HostAlpha; is 14 units and FWB_HostBeta; is
    // 13.
    rt::check_int("GetProductNameList length", length, 27);
    rt::check_int("GetProductNameList zeroes the rest of the buffer", names[63], 0);
    // A buffer too small for the second name: the first with its ';', the count of both.
    wchar_t small[20];
    parser->GetProductNameList(small, 20, &length);
    rt::check_wstr("GetProductNameList (header), 20 units", small, L"FWB_HostAlpha;");
    // Here the expected length is 26, not 27: 14 units for the first name with its separator and
    // 12 for the second name without one. It is larger than the 20-unit buffer, so it must not be
    // used as the number of units stored.
    rt::check_int("GetProductNameList length, 20 units", length, 26);

    PRODUCT_INFO_T *alpha = SLOT_CALL("slot 3", call_slot<PRODUCT_INFO_T *>(p, kGetProductInfo, L"FWB_HostAlpha"));
    // Comparing addresses, not contents, requires repeated lookups of one name to return the same
    // record.
    rt::check_true("GetProductInfo (slot 3) = header", alpha != nullptr && alpha == parser->GetProductInfo(L"FWB_HostAlpha"));
    // This and the next check require an exact match of the full registered name: neither a
    // missing prefix nor a change of case may find the product.
    rt::check_true("GetProductInfo without the prefix", parser->GetProductInfo(L"HostAlpha") == nullptr);
    rt::check_true("GetProductInfo in other case", parser->GetProductInfo(L"FWB_hostalpha") == nullptr);

    const wchar_t *file = SLOT_CALL("slot 4", call_slot<const wchar_t *>(p, kGetProductConfigFile, L"FWB_HostBeta"));
    rt::check_wstr("GetProductConfigFile (slot 4)", file, config_path);
    rt::check_true("GetProductConfigFile of no product", parser->GetProductConfigFile(L"Nothing") == nullptr);
    // Reads the earlier pointer again after a failed lookup. The miss may return null, but it must
    // not clear or overwrite the text handed out before.
    rt::check_wstr("GetProductConfigFile text kept after a miss", file, config_path);

    // The counts start at -1, a value no correct answer has, so a call that leaves its output
    // untouched is detected.
    int32_t count = -1;
    COMPARE_ITEM *items = SLOT_CALL("slot 6", call_slot<COMPARE_ITEM *>(p, kGetCompareList, &count));
    int32_t count2 = -1;
    // The left side of && is complete before the right side starts, so count2 has been filled by
    // the time it is compared.
    rt::check_true("GetCompareList (slot 6) = header", items == parser->GetCompareList(&count2) && count == count2);
    if (rt::check_int("GetCompareList count", count, 2) && items) {
        // The pairs come from HostAlpha's Compare element: a child's tag is the name and its text
        // the value. Each text field takes 64 bytes, so the second pair starts at 128.
        rt::check_wstr("compare pair 0 name (0)", wtext_at(items, 0), L"BaseBand");
        rt::check_wstr("compare pair 0 value (64)", wtext_at(items, 64), L"V1");
        rt::check_wstr("compare pair 1 name (128)", wtext_at(items, 128), L"Build");
        rt::check_wstr("compare pair 1 value (192)", wtext_at(items, 192), L"B22");
    }

    // The first entry shows that signature parts are joined in file order: "EM" and "MC1" give
    // "EMMC1". The build time must be HostBeta's 20261227, not HostAlpha's earlier value.
    const struct {
        int slot;
        const char *what;
        const char *bytes;
    } arrays[] = {{kGetEmmcSignature, "GetEmmcSignature (slot 7)", "EMMC1"},
                  {kGetUfsSignature, "GetUfsSignature (slot 8)", "UFS9"},
                  {kGetBuildTime, "GetBuildTime (slot 9): the last product's", "20261227"}};
    for (const auto &a : arrays) {
        int32_t n = -1;
        uint8_t *bytes = SLOT_CALL("byte array slot", call_slot<uint8_t *>(p, a.slot, &n));
        // On a mismatch the lines below add the returned length and the expected text to the
        // failure. The returned bytes are not printed, since the pointer may be null.
        if (!rt::check_true(a.what, same_bytes(bytes, n, a.bytes))) {
            rt::out("  got length ");
            rt::out_int(n);
            rt::out(", expected \"");
            rt::out(a.bytes);
            rt::out("\"\r\n");
        }
    }
    int32_t n = -1;
    // Content and length were tested in the loop above, so this compares addresses alone: both
    // routes must hand out the same array. One n serves both calls because its value is not used.
    rt::check_true("GetEmmcSignature (header) = slot 7", parser->GetEmmcSignature(&n) == call_slot<uint8_t *>(p, kGetEmmcSignature, &n));
    rt::check_true("GetBuildTime (header) = slot 9", parser->GetBuildTime(&n) == call_slot<uint8_t *>(p, kGetBuildTime, &n));
}

// Checks the two product records by byte offset. HostAlpha sets its fields explicitly, while
// HostBeta leaves them out and so shows the defaults. Both pointers are fetched first, so the
// first must stay valid across the second lookup.
void check_products(IXmlConfigParse *parser)
{
    const unsigned char *alpha = reinterpret_cast<const unsigned char *>(parser->GetProductInfo(L"FWB_HostAlpha"));
    const unsigned char *beta = reinterpret_cast<const unsigned char *>(parser->GetProductInfo(L"FWB_HostBeta"));
    if (!rt::check_true("both products are registered", alpha && beta))
        return;
    rt::check_wstr("ProductName (0)", wtext_at(alpha, 0), L"FWB_HostAlpha");
    rt::check_int("FlashTypeID (528)", static_cast<int32_t>(word_at(alpha, 528)), 3);
    rt::check_int("Mode (532)", static_cast<int32_t>(word_at(alpha, 532)), 2);
    rt::check_int("NvBaseAddrChangeFlag (548)", static_cast<int32_t>(word_at(alpha, 548)), 1);
    rt::check_int("NvNewBasePosition (552)", static_cast<int32_t>(word_at(alpha, 552)), 4660);
    rt::check_wstr("ProductComment (556)", wtext_at(alpha, 556), L"Alpha comment");
    rt::check_int("NVOrgFlag (1080)", static_cast<int32_t>(word_at(alpha, 1080)), 5);
    rt::check_int("NVOrgBasePosition (1084)", static_cast<int32_t>(word_at(alpha, 1084)), 6);
    rt::check_int("OmaDMFlag (1088)", static_cast<int32_t>(word_at(alpha, 1088)), 7);
    // The field is one byte wide: 258 is 0x102, so 2 remains. The neighbouring byte checks would
    // reveal a wider write that reached them.
    rt::check_int("RebootByAT (1108): low 8 bits of 258", alpha[1108], 2);
    rt::check_int("reserved byte (1110)", alpha[1110], 0);
    rt::check_int("APR (1111)", alpha[1111], 9);
    rt::check_int("PowerOff (1148)", alpha[1148], 1);
    // Folds the 63 bytes from 1149 up to the record's end at 1212 into one result, so one check
    // covers the whole tail.
    bool tail_zero = true;
    for (int i = 1149; i < 1212; ++i)
        tail_zero = tail_zero && alpha[i] == 0;
    rt::check_true("bytes 1149-1211 (padding and reserved tail) stay zero", tail_zero);
    check_files(alpha, alpha_files, 2);

    rt::check_wstr("second product's ProductName", wtext_at(beta, 0), L"FWB_HostBeta");
    rt::check_int("no FlashTypeID and no enable: FlashTypeID 1", static_cast<int32_t>(word_at(beta, 528)), 1);
    // HostBeta has neither element, so Mode takes the value that FlashTypeID received by default,
    // 1. HostAlpha, with 3 and 2, shows that an explicit Mode is kept.
    rt::check_int("no Mode: Mode = FlashTypeID", static_cast<int32_t>(word_at(beta, 532)), 1);
    check_files(beta, nullptr, 0);
}

}  // namespace

// Runs one parser through its whole life: creation, empty answers, a single-file load, a
// directory-mode load and release. A failure to find the export, write the file or create the
// object ends the run early, because the later steps depend on it.
void run_config_host(HMODULE dll)
{
    CreateParser factory = reinterpret_cast<CreateParser>(GetProcAddress(dll, "CreateXmlConfigParse"));
    if (!rt::check_true("QVNFrame.dll exports CreateXmlConfigParse", factory != nullptr))
        return;

    // path has 40 units more than dir, enough for the 14 units of the appended file name and the
    // terminator.
    wchar_t dir[300], path[340];
    rt::make_dir(dir, 300, L"msvc_config");
    rt::copy(path, 340, dir);
    rt::append(path, 340, L"\\QVNConfig.xml");
    // The size leaves out the literal's terminating zero, so the file ends with the closing tag
    // and its line break.
    if (!rt::check_true("writing the configuration file", rt::write_file(path, config_text, sizeof config_text - 1)))
        return;

    // Starts from a value that is neither null nor a real object. An untouched output stays 1 and
    // a cleared one becomes null, and the check below rejects both.
    IXmlConfigParse *parser = reinterpret_cast<IXmlConfigParse *>(1);
    rt::check_int("CreateXmlConfigParse", SLOT_CALL("CreateXmlConfigParse", factory(&parser)), 1);
    if (!rt::check_true("CreateXmlConfigParse stores the object", parser && parser != reinterpret_cast<IXmlConfigParse *>(1)))
        return;
    void *p = parser;

    // A fresh parser answers nothing.
    int32_t n = -1;
    // n is read after the call because && fixes the order. A parser without a configuration must
    // write 0 over the -1 as well as return null.
    rt::check_true("fresh parser: no compare list", parser->GetCompareList(&n) == nullptr && n == 0);
    n = -1;
    rt::check_true("fresh parser: no build time", parser->GetBuildTime(&n) == nullptr && n == 0);
    rt::check_int("fresh parser: no products", parser->GetProductCount(), 0);

    // Single-file mode through slot 0: the products carry the prefix.
    rt::check_true("LoadConfig single file (slot 0)",
                   SLOT_CALL("slot 0", call_slot<int32_t>(p, kLoadConfig, static_cast<const wchar_t *>(path), 0)) != 0);
    // These four calls need the products of the single-file load, whose names carry the prefix.
    // They have to come before the directory-mode load, which removes those names.
    check_queries(parser, path);
    check_products(parser);
    check_config_groups(parser);
    check_list_files(parser);

    // Directory mode through the header: the main file alone, names as written.
    rt::check_true("LoadConfig directory mode (header)", parser->LoadConfig(path, 1) != 0);
    // The same name returned null in check_queries after the single-file load, so finding it now
    // shows that the prefix depends on the mode.
    rt::check_true("directory mode: product without prefix", parser->GetProductInfo(L"HostAlpha") != nullptr);
    rt::check_true("directory mode clears the single-file products", parser->GetProductInfo(L"FWB_HostAlpha") == nullptr);
    // Two, not four: the second load replaces the products of the first instead of adding to them.
    rt::check_int("directory mode: count", parser->GetProductCount(), 2);

    // Release comes last because parser and p name the same object, and neither may be used
    // afterwards.
    SLOT_CALL_VOID("slot 5", call_slot<void>(p, kRelease));
}
