// The framework object driven from Microsoft's ABI: the host's own IKtLog and IQVOprObserver in that
// ABI, every slot of IQVNFramework by its number, the log lines it receives (text, level, narrow or
// wide slot, tag), the boot-mode record read by its offsets, and what reached the stand-in platform.
#include "host_framework.h"

// What this host reads by offset, checked again under Microsoft's layout rules.
static_assert(offsetof(BootModeCreateParam, Log) == 8, "BootModeCreateParam::Log");
// The record checks in check_one_download read these offsets as 32-bit words. FileInfoArray at 28
// followed by FileInfoCount at 32 leaves four bytes for the pointer, so these asserts hold only in
// a 32-bit build.
static_assert(sizeof(BOOTMODEOBJ_T) == 40, "BOOTMODEOBJ_T");
static_assert(offsetof(BOOTMODEOBJ_T, StopFlag) == 20, "BOOTMODEOBJ_T::StopFlag");
static_assert(offsetof(BOOTMODEOBJ_T, Created) == 24, "BOOTMODEOBJ_T::Created");
static_assert(offsetof(BOOTMODEOBJ_T, FileInfoArray) == 28, "BOOTMODEOBJ_T::FileInfoArray");
static_assert(offsetof(BOOTMODEOBJ_T, FileInfoCount) == 32, "BOOTMODEOBJ_T::FileInfoCount");
static_assert(offsetof(BOOTMODEOBJ_T, Ready) == 36, "BOOTMODEOBJ_T::Ready");
// Value at byte 64 leaves Name 32 two-byte characters, which is the limit given to rt::copy when
// the compare items are filled. COMPARE_LIST is a four-byte pointer followed by its count.
static_assert(sizeof(COMPARE_ITEM) == 128 && offsetof(COMPARE_ITEM, Value) == 64, "COMPARE_ITEM");
static_assert(sizeof(COMPARE_LIST) == 8 && offsetof(COMPARE_LIST, Count) == 4, "COMPARE_LIST");
static_assert(sizeof(QVFileInfo) == 1700, "QVFileInfo");

using namespace fwhost;

namespace {

// The header's slot numbers of the host-side interfaces: a call through slot n must reach the
// operation that the binary interface puts there.
void check_host_interface_slots()
{
    // Starts from an empty log because the checks below address the recorded lines by index, from
    // 0.
    host_log.clear();
    uint32_t value = 0;
    call_slot<int>(&host_log, 2, static_cast<void *>(nullptr));
    call_slot<int>(&host_log, 3, 1);
    call_slot<int>(&host_log, 5, 3, "narrow", "T5");
    call_slot<int>(&host_log, 6, 1, L"wide", "T6");
    call_slot<int>(&host_log, 11, 1u, 2u, 3u, 4u, 5u, "T11");
    call_slot<int>(&host_log, 13, 5, 0, &value);
    const int slots[] = {2, 3, 5, 6, 11, 13};
    // The count is compared first and ok guards the loop, so a missing line fails the check
    // instead of reading an entry that was not recorded.
    bool ok = host_log.count == 6;
    for (int i = 0; ok && i < 6; ++i)
        ok = host_log.lines[i].slot == slots[i];
    // The text sent through the narrow slot is compared with a wide literal, because the host log
    // keeps both kinds of text as wide characters.
    ok = ok && rt::same(host_log.lines[2].text, L"narrow") && rt::same(host_log.lines[3].text, L"wide") &&
         rt::same(host_log.lines[3].tag, "T6") && host_log.lines[3].level == 1;
    if (!rt::check_true("IKtLog: slots 2, 3, 5, 6, 11, 13 reach OpenLog, EnableLog, LogTextA, LogTextW, "
                        "LogData, GetLogProperty",
                        ok))
        for (int i = 0; i < host_log.count; ++i)
            print_line(host_log.lines[i]);
    host_log.clear();

    // Both start at 7, so finding 0 afterwards proves that the observer received the two addresses
    // in the right argument positions and wrote through them.
    uint32_t count = 7;
    int32_t handled = 7;
    call_slot<int>(&host_observer, 6, L"P", L"path", static_cast<FILE_INFO *>(nullptr),
                   static_cast<QVFileInfo *>(nullptr), &count, &handled);
    rt::check_int("IQVOprObserver: slot 6 reaches OnFilePrepare", host_observer.calls[6], 1);
    rt::check_true("IQVOprObserver: OnFilePrepare received its count and flag", count == 0 && handled == 0);
    rt::check_wstr("IQVOprObserver: OnFilePrepare received its path", host_observer.prepared[0].path, L"path");
    // Takes the direct call back out of the tally. check_one_download later expects zero calls in
    // observer slots 0 to 6, slot 6 included, and would fail if this 1 were left.
    host_observer.calls[6] = 0;
    host_observer.prepared_count = 0;
}

// Every slot by its number on an object without a boot-mode record: each answers with its own
// first line and result, so a slot moved or a convention changed shows here.
void check_slots_by_number(IQVNFramework *fw)
{
    void *p = fw;
    // A known non-null address that is only compared, never followed. It separates an operation
    // that stores NULL (slot 4) from one that leaves the caller's pointer alone (slot 7).
    void *sentinel = &host_log;
    void *out = sentinel;

    rt::check_int("slot 1 QVNF_Clearup result", SLOT_CALL("slot 1", call_slot<int>(p, 1)), 0);
    {
        const Want w[] = {{kWide, kInfo, L"[ ENTER ] -> QVNF_Clearup( )"},
                          {kWide, kInfo, L"UnregBootModeObj()"},
                          {kWide, kInfo, L"ClearQVFiles( )"},
                          {kWide, kInfo, L"[ LEAVE ] <- QVNF_Clearup( )"}};
        expect_lines("slot 1 QVNF_Clearup lines", w);
    }
    // Without a record this slot answers with its own error code, where slots 3, 4, 8 and 9 answer
    // 1. Its error line comes through the narrow slot while the enter and leave lines around it
    // are wide, so the expectation has to name the slot for each line.
    rt::check_hex("slot 2 QVNF_StartOneWork result",
                  SLOT_CALL("slot 2", call_slot<int>(p, 2, 1u, 2u, 3u)), QVNF_E_REG_BOOTMODE_OBJ);
    {
        const Want w[] = {{kWide, kInfo, L"[ ENTER ] -> QVNF_StartOneWork( )"},
                          {kNarrow, kError, L"Invalid Boot Mode Object."},
                          {kWide, kInfo, L"[ LEAVE ] <- QVNF_StartOneWork( )"}};
        expect_lines("slot 2 QVNF_StartOneWork lines", w);
    }
    rt::check_int("slot 3 QVNF_StopOneWork result", SLOT_CALL("slot 3", call_slot<int>(p, 3)), 1);
    {
        // The leave line is expected after the error too: a refused call still closes its enter
        // and leave pair.
        const Want w[] = {{kWide, kInfo, L"[ ENTER ] -> QVNF_StopOneWork( )"},
                          {kWide, kError, L"Invalid Pointer: BOOTMODEOBJ_T"},
                          {kWide, kInfo, L"[ LEAVE ] <- QVNF_StopOneWork( )"}};
        expect_lines("slot 3 QVNF_StopOneWork lines", w);
    }
    rt::check_int("slot 4 QVNF_GetBootModeObjInfo result", SLOT_CALL("slot 4", call_slot<int>(p, 4, &out)), 1);
    rt::check_true("slot 4 QVNF_GetBootModeObjInfo stores NULL", out == nullptr);
    {
        const Want w[] = {{kNarrow, kInfo, L"QVNF_GetBootModeObjInfo( BootModeObj: 0x0 )"},
                          {kNarrow, kInfo, L"Invalid Pointer: PBOOTMODEOBJ_T "}};
        expect_lines("slot 4 QVNF_GetBootModeObjInfo lines", w);
    }
    rt::check_int("slot 5 QVNF_SubscribeObserver(NULL) result",
                  SLOT_CALL("slot 5", call_slot<int>(p, 5, static_cast<void *>(nullptr))), 1);
    {
        const Want w[] = {{kWide, kInfo, L"QVNF_SubscribeObserver( QVOprObserver: 0x0 )"},
                          {kWide, kInfo, L"Invalid Pointer: IQVOprObserver"}};
        expect_lines("slot 5 QVNF_SubscribeObserver lines", w);
    }
    rt::check_int("slot 6 QVNF_SetProperty(14) result",
                  SLOT_CALL("slot 6", call_slot<int>(p, 6, 14u, static_cast<void *>(nullptr))), 1);
    expect_line("slot 6 QVNF_SetProperty line", kWide, kInfo, L"QVNF_SetProperty( Invalid Paramster PropertyID: 14 )");
    // Slot 4 has just stored NULL in out, so the mark is put back before testing that a refused
    // get does not write.
    out = sentinel;
    rt::check_int("slot 7 QVNF_GetProperty(3) result", SLOT_CALL("slot 7", call_slot<int>(p, 7, 3u, &out)), 1);
    rt::check_true("slot 7 QVNF_GetProperty(3) leaves *out", out == sentinel);
    expect_line("slot 7 QVNF_GetProperty line", kWide, kInfo, L"QVNF_GetProperty( Invalid Paramster PropertyID: 3 )");
    rt::check_int("slot 8 QVNF_SetCommunicateChannelPtr result",
                  SLOT_CALL("slot 8", call_slot<int>(p, 8, static_cast<uintptr_t>(0x1234))), 1);
    {
        const Want w[] = {{kWide, kInfo, L"QVNF_SetCommunicateChannelPtr( )"},
                          {kNarrow, kError, L"QVNF_GetBootModeObjInfo Failed"}};
        expect_lines("slot 8 QVNF_SetCommunicateChannelPtr lines", w);
    }
    rt::check_int("slot 9 QVNF_GetCommunicateChannelPtr result",
                  SLOT_CALL("slot 9", call_slot<int>(p, 9, static_cast<uintptr_t>(0x1234))), 1);
    {
        const Want w[] = {{kWide, kInfo, L"QVNF_GetCommunicateChannelPtr( )"},
                          {kNarrow, kError, L"QVNF_GetBootModeObjInfo Failed"}};
        expect_lines("slot 9 QVNF_GetCommunicateChannelPtr lines", w);
    }
}

// Properties through the header's declarations: a distinct value per property, so a call that
// reached the wrong slot or read the wrong argument shows in the line or the value read back.
struct IntProperty {
    // One row drives the set call, the expected log line and, where readable, the two reads. Rows
    // with readable false are only set here, and their fresh value is not looked at.
    uint32_t id;
    const wchar_t *name;
    int32_t value;
    int32_t fresh;  // value of a fresh object when readable
    bool readable;
};

// check_one_download expects these same numbers again when a work hands them to the platform: -7,
// 55, 701, 802, 903 and 1234. A value changed here must be changed there as well. The negative one
// also shows that the sign survives storing and printing.
const IntProperty int_properties[] = {
    {QVNF_TIME_WAIT_FOR_NEXT_CHIP, L"QVNF_TIME_WAIT_FOR_NEXT_CHIP", 1234, 0, true},
    {QVNF_NAND_REPARTION_FLAG, L"QVNF_NAND_REPARTION_FLAG", -7, 1, true},
    {QVNF_READ_FLASH_BEFORE_REPARTITION, L"QVNF_READ_FLASH_BEFORE_REPARTITION", 55, 0, true},
    {QVNF_ENABLE_PORT_SECOND_ENUM, L"QVNF_ENABLE_PORT_SECOND_ENUM", 701, 0, false},
    {QVNF_POWER_OFF_DEVICE, L"QVNF_POWER_OFF_DEVICE", 802, 0, false},
    {QVNF_UART_MODE_DOWNLOAD, L"QVNF_UART_MODE_DOWNLOAD", 903, 0, false},
    {QVNF_CHECK_SPARSE_TO_RAW, L"QVNF_CHECK_SPARSE_TO_RAW", 1212, 0, false},
};

struct TextProperty {
    uint32_t id;
    const wchar_t *name;
    const wchar_t *value;
};

// The first row is used by index as text_properties[0] for the read-back, so it must stay the
// special config file. The last value returns in check_one_download as the text with which the
// platform is asked for a packet length.
const TextProperty text_properties[] = {
    {QVNF_SPECIAL_CONFIG_FILE, L"QVNF_SPECIAL_CONFIG_FILE", L"Z:\\host\\special\\FWB_special.xml"},
    {QVNF_QVN_CONFIG, L"QVNF_QVN_CONFIG", L"Z:\\host\\config\\QVNConfig.xml"},
    {QVNF_SPEC_FILE_TYPE, L"QVNF_SPEC_FILE_TYPE", L"BOOT_EMMC"},
};

// The keys and compare items have static storage because they are used beyond check_properties:
// the later work is expected to pass on the very addresses of the keys, and its compare items are
// checked against this array.
unsigned char aes_key[16] = {1, 2, 3};
unsigned char rsa_key[256] = {4, 5, 6};
COMPARE_ITEM compare_items[2];

// Reads one int property and checks the result, the value and the log line together. For -7 the
// expected line is "QVNF_GetProperty( QVNF_NAND_REPARTION_FLAG: -7 )", with no blank before the
// colon, unlike the lines of QVNF_SetProperty.
bool read_int(IQVNFramework *fw, uint32_t id, const wchar_t *name, int32_t expected, const char *what)
{
    void *out = nullptr;
    int r = SLOT_CALL("QVNF_GetProperty", fw->QVNF_GetProperty(id, &out));
    // The order matters: the pointer is followed only after the call returned 0 and stored
    // something other than NULL.
    bool ok = rt::check_int(what, r, 0) && rt::check_true(what, out != nullptr) &&
              rt::check_int(what, *static_cast<int32_t *>(out), expected);
    // expect_line stands left of && so that it runs even when the value was wrong. The other way
    // round, a failed value would leave this line unchecked.
    ok = expect_line(what, kWide, kInfo, Text().s(L"QVNF_GetProperty( ").s(name).s(L": ").d(expected).s(L" )").units) && ok;
    return ok;
}

// Needs an object on which no property has been set yet, since it begins with the fresh values.
// What it sets stays in the object, and check_one_download relies on it: flags, file type, keys,
// compare list and observer.
void check_properties(IQVNFramework *fw)
{
    // A fresh object's readable values.
    for (const IntProperty &p : int_properties)
        if (p.readable)
            read_int(fw, p.id, p.name, p.fresh, "fresh object: readable int property");
    read_int(fw, QVNF_SPEC_PACKET_LENGTH, L"QVNF_SPEC_PACKET_LENGTH", 4096, "fresh object: packet length");
    void *out = nullptr;
    // An unset text property is expected to read as an empty string, not as NULL, so the log line
    // has two blanks where the text would stand.
    rt::check_int("fresh object: get special config file", SLOT_CALL("QVNF_GetProperty", fw->QVNF_GetProperty(2, &out)), 0);
    rt::check_wstr("fresh object: special config file", static_cast<const wchar_t *>(out), L"");
    expect_line("fresh object: special config file line", kWide, kInfo, L"QVNF_GetProperty( QVNF_SPECIAL_CONFIG_FILE:  )");

    for (const IntProperty &p : int_properties) {
        int32_t value = p.value;
        rt::check_int("set int property", SLOT_CALL("QVNF_SetProperty", fw->QVNF_SetProperty(p.id, &value)), 0);
        value = 0;  // the framework keeps its own copy
        // The int and address forms of QVNF_SetProperty log through the narrow slot, the text and
        // compare-list forms and the refusals through the wide one. Each expectation must name the
        // right one.
        expect_line("set int property line", kNarrow, kInfo,
                    Text().s(L"QVNF_SetProperty( ").s(p.name).s(L" : ").d(p.value).s(L" )").units);
    }
    for (const IntProperty &p : int_properties)
        if (p.readable)
            read_int(fw, p.id, p.name, p.value, "int property read back");

    for (const TextProperty &p : text_properties) {
        wchar_t value[64];
        rt::copy(value, 64, p.value);
        rt::check_int("set text property", SLOT_CALL("QVNF_SetProperty", fw->QVNF_SetProperty(p.id, value)), 0);
        // If the framework kept the caller's pointer, the read-back of the special config file
        // below would not match the value in the table.
        value[0] = L'#';  // copied, not kept
        expect_line("set text property line", kWide, kInfo,
                    Text().s(L"QVNF_SetProperty( ").s(p.name).s(L" : ").s(p.value).s(L" )").units);
    }
    out = nullptr;
    rt::check_int("get special config file", SLOT_CALL("QVNF_GetProperty", fw->QVNF_GetProperty(2, &out)), 0);
    rt::check_wstr("special config file read back", static_cast<const wchar_t *>(out), text_properties[0].value);
    expect_line("get special config file line", kWide, kInfo,
                Text().s(L"QVNF_GetProperty( QVNF_SPECIAL_CONFIG_FILE: ").s(text_properties[0].value).s(L" )").units);

    struct {
        uint32_t id;
        const wchar_t *name;
        void *value;
    } const addresses[] = {{QVNF_AES_KEY, L"QVNF_AES_KEY", aes_key}, {QVNF_RSA2048_PRIVATE_KEY, L"QVNF_RSA2048_PRIVATE_KEY", rsa_key}};
    // For the keys it is the address that counts, not the bytes: the line prints the pointer in
    // hexadecimal, and the later work must hand the platform the same pointer.
    for (const auto &a : addresses) {
        rt::check_int("set key address", SLOT_CALL("QVNF_SetProperty", fw->QVNF_SetProperty(a.id, a.value)), 0);
        expect_line("set key address line", kNarrow, kInfo,
                    Text().s(L"QVNF_SetProperty( ").s(a.name).s(L" : 0x").x(address(a.value)).s(L" )").units);
    }

    rt::copy(compare_items[0].Name, 32, L"BaseBand");
    rt::copy(compare_items[0].Value, 32, L"QV_MODEM_1.0");
    rt::copy(compare_items[1].Name, 32, L"Build");
    rt::copy(compare_items[1].Value, 32, L"20261227");
    // This list header is a local and is gone when the function returns, yet the work in
    // check_one_download must still report two items. The framework therefore must not depend on
    // the address of the header after this call.
    COMPARE_LIST list = {compare_items, 2};
    rt::check_int("set compare list", SLOT_CALL("QVNF_SetProperty", fw->QVNF_SetProperty(QVNF_COMPARE_SOFTWARE, &list)), 0);
    expect_line("set compare list line", kWide, kInfo, L"QVNF_SetProperty( QVNF_COMPARE_SOFTWARE )");

    // Refused ids: nothing changes.
    const struct {
        // The line prints the id as a signed number, so 0xFFFFFFFF is expected as -1. That is why
        // the shown value is held apart from the id, in a wider signed type.
        uint32_t id;
        long long shown;
    } refused_set[] = {{6, 6}, {14, 14}, {0xFFFFFFFFu, -1}};
    for (const auto &r : refused_set) {
        int32_t value = 99;
        rt::check_int("refused set", SLOT_CALL("QVNF_SetProperty", fw->QVNF_SetProperty(r.id, &value)), 1);
        expect_line("refused set line", kWide, kInfo,
                    Text().s(L"QVNF_SetProperty( Invalid Paramster PropertyID: ").d(r.shown).s(L" )").units);
    }
    const uint32_t refused_get[] = {3, 5, 7, 13, 14};
    for (uint32_t id : refused_get) {
        // A non-null start value tells an untouched pointer from one that was cleared; with NULL
        // the two would look alike.
        void *keep = aes_key;
        rt::check_int("refused get", SLOT_CALL("QVNF_GetProperty", fw->QVNF_GetProperty(id, &keep)), 1);
        rt::check_true("refused get leaves *out", keep == aes_key);
        expect_line("refused get line", kWide, kInfo,
                    Text().s(L"QVNF_GetProperty( Invalid Paramster PropertyID: ").d(id).s(L" )").units);
    }
    read_int(fw, QVNF_SPEC_PACKET_LENGTH, L"QVNF_SPEC_PACKET_LENGTH", 4096, "packet length unchanged by a refused set");

    // The observer: NULL keeps the one set before.
    rt::check_int("subscribe observer", SLOT_CALL("QVNF_SubscribeObserver", fw->QVNF_SubscribeObserver(&host_observer)), 0);
    expect_line("subscribe observer line", kWide, kInfo,
                Text().s(L"QVNF_SubscribeObserver( QVOprObserver: 0x").x(address(&host_observer)).s(L" )").units);
}

// One start-up without paths, one work and a clear-up, through the slots.
void check_one_download(IQVNFramework *fw, BootModeCreateParam *param)
{
    // calls_seen is the position of the next platform call to examine, so it has to go back to 0
    // together with the platform's record of calls. With only one of them reset, next_call would
    // look at the wrong entry.
    platform->Reset();
    calls_seen = 0;
    // C++ has no arrays of length zero, so a single NULL entry stands in the array and the count
    // of 0 passed with it says that there are no paths.
    const wchar_t *const no_paths[] = {nullptr};
    rt::check_int("QVNF_Startup without paths",
                  SLOT_CALL("slot 0", call_slot<int>(fw, 0, L"HOST_PRODUCT", no_paths, 0u)), 0);
    {
        const Want w[] = {{kWide, kInfo, L"[ ENTER ] -> QVNF_Startup( )"},
                          {kWide, kInfo, L"RegBootModeObj( )"},
                          {kWide, kInfo, L"RegQVPObserver( )"},
                          {kWide, kInfo, L"[ ENTER ] -> InitQVFiles( )"},
                          {kWide, kInfo, L"[ LEAVE ] <- InitQVFiles( )"},
                          {kWide, kInfo, L"[ LEAVE ] <- QVNF_Startup( )"}};
        expect_lines("QVNF_Startup lines", w);
    }
    QVP_CALL call;
    // Kept for two later comparisons: the first word of the record, and the object handed to
    // ReleaseQVObject at clear-up.
    void *object = nullptr;
    if (next_call("start-up creates the platform object", QVP_CREATE, &call)) {
        object = call.Object;
        // The framework was created with this same address, so it has to keep the caller's pointer
        // until start-up. The param structure must therefore outlive the framework object.
        rt::check_hex("CreateQVObject receives the host's creation parameter", static_cast<uint32_t>(call.Value), address(param));
    }
    if (next_call("start-up subscribes the observer", QVP_SUBSCRIBE_OBSERVER, &call))
        rt::check_hex("SubscribeObserver receives the host's observer", static_cast<uint32_t>(call.Value), address(&host_observer));
    expect_no_more_calls("platform calls of a start-up without paths");
    for (int slot = 0; slot < 7; ++slot)
        rt::check_int("observer calls during a start-up without paths", host_observer.calls[slot], 0);

    // The record, by its offsets.
    PBOOTMODEOBJ_T record = nullptr;
    rt::check_int("QVNF_GetBootModeObjInfo after start-up", SLOT_CALL("slot 4", fw->QVNF_GetBootModeObjInfo(&record)), 0);
    expect_line("QVNF_GetBootModeObjInfo line", kNarrow, kInfo,
                Text().s(L"QVNF_GetBootModeObjInfo( BootModeObj: 0x").x(address(record)).s(L" )").units);
    // Everything below reads through the record or needs a started framework, so the function ends
    // here if there is none.
    if (!rt::check_true("the record exists after start-up", record != nullptr))
        return;
    rt::check_hex("record bytes 0-3: the platform object", word_at(record, 0), address(object));
    // Visits the words at offsets 4, 8, 12 and 16, those between the object pointer and StopFlag.
    for (size_t off = 4; off < 20; off += 4)
        rt::check_hex("record reserved bytes 4-19", word_at(record, off), 0);
    rt::check_int("record StopFlag (bytes 20-23)", word_at(record, 20), 0);
    rt::check_int("record Created (bytes 24-27)", word_at(record, 24), 1);
    rt::check_hex("record FileInfoArray (bytes 28-31) without paths", word_at(record, 28), 0);
    rt::check_int("record FileInfoCount (bytes 32-35)", word_at(record, 32), 0);
    rt::check_int("record Ready (bytes 36-39)", word_at(record, 36), 0);

    // One work: the platform's scripted results come back unchanged.
    platform->SetResult(QVP_GET_PACKET_LENGTH, 777);
    rt::check_int("QVNF_StartOneWork result", SLOT_CALL("slot 2", fw->QVNF_StartOneWork(0x11, 0x22, 0x33)), 0);
    {
        const Want w[] = {{kWide, kInfo, L"[ ENTER ] -> QVNF_StartOneWork( )"},
                          {kWide, kInfo, L"[ LEAVE ] <- QVNF_StartOneWork( )"}};
        expect_lines("QVNF_StartOneWork lines", w);
    }
    // From here the platform calls are taken strictly in the order in which the work makes them:
    // two flags, seven named properties, the packet length, StartWork, then the wait time. Moving
    // a check breaks those after it.
    if (next_call("work: repartition flag", QVP_SET_NAND_REPARTITION_FLAG, &call))
        rt::check_int("work: repartition flag value", call.Int, -7);
    if (next_call("work: read-flash flag", QVP_SET_READ_FLASH_BEFORE_REPARTITION, &call))
        rt::check_int("work: read-flash flag value", call.Int, 55);
    // A value of 0 means that the property carries no int to compare here. Those four pass a
    // pointer and are checked by position after the loop.
    const struct {
        const wchar_t *key;
        int32_t value;
    } named[] = {{L"PRODUCT", 0}, {L"EnablePortSecondEnum", 701}, {L"PowerOff", 802}, {L"UartDownload", 903},
                 {L"AesKey", 0}, {L"RsaKey", 0}, {L"CompareSoftware", 0}};
    for (const auto &n : named) {
        if (!next_call("work: named property", QVP_SET_PROPERTY, &call))
            continue;
        rt::check_wstr("work: named property key", call.Text, n.key);
        rt::check_int("work: SetProperty's first argument", call.Int, 0);
        if (n.value)
            rt::check_int("work: named property value", call.ValueInt, n.value);
    }
    // Looks back over the seven named calls just taken, so it must stay before the following
    // next_call. If all matched, calls_seen is 11 (two of start-up, two flags, seven named):
    // PRODUCT is call 4, AesKey 8, RsaKey 9 and CompareSoftware 10. The condition keeps the index
    // from going below zero.
    if (calls_seen >= 7) {
        platform->GetCall(calls_seen - 7, &call);
        rt::check_wstr("work: PRODUCT text", call.ValueText, L"HOST_PRODUCT");
        platform->GetCall(calls_seen - 3, &call);
        rt::check_hex("work: AesKey is the host's address", static_cast<uint32_t>(call.Value), address(aes_key));
        platform->GetCall(calls_seen - 2, &call);
        rt::check_hex("work: RsaKey is the host's address", static_cast<uint32_t>(call.Value), address(rsa_key));
        platform->GetCall(calls_seen - 1, &call);
        rt::check_int("work: CompareSoftware count", call.ListCount, 2);
        COMPARE_ITEM item;
        // The items are read from the copies made by the platform; FirstCopy is the index of the
        // first one belonging to this call.
        for (uint32_t i = 0; i < 2; ++i)
            if (rt::check_true("work: compare item recorded", platform->GetCompareItem(call.FirstCopy + i, &item) != 0)) {
                rt::check_wstr("work: compare item name", item.Name, compare_items[i].Name);
                rt::check_wstr("work: compare item value", item.Value, compare_items[i].Value);
            }
    }
    if (next_call("work: packet length asked", QVP_GET_PACKET_LENGTH, &call))
        rt::check_wstr("work: packet length of the file type", call.Text, L"BOOT_EMMC");
    if (next_call("work: StartWork", QVP_START_WORK, &call)) {
        // No paths were given at start-up, so the work starts with a count of 0 files.
        rt::check_int("work: StartWork count", call.Count, 0);
        rt::check_true("work: StartWork values a, b, c", call.Work[0] == 0x11 && call.Work[1] == 0x22 && call.Work[2] == 0x33);
    }
    if (next_call("work: wait time after a result of 0", QVP_SET_WAIT_TIME_FOR_NEXT_CHIP, &call))
        rt::check_int("work: wait time value", call.Int, 1234);
    expect_no_more_calls("platform calls of one work");
    // The 777 scripted for the platform has replaced the default of 4096 and is now what the
    // property reads.
    read_int(fw, QVNF_SPEC_PACKET_LENGTH, L"QVNF_SPEC_PACKET_LENGTH", 777, "packet length of the work");

    // A second work without a file type and with a failing platform: its result unchanged, no
    // packet length asked, no wait time passed.
    wchar_t empty[1] = {0};
    fw->QVNF_SetProperty(QVNF_SPEC_FILE_TYPE, empty);
    // Drops the line of the property change, which is not what this part tests.
    host_log.clear();
    platform->SetResult(QVP_START_WORK, 5);
    rt::check_int("second work: the platform's result", SLOT_CALL("slot 2", fw->QVNF_StartOneWork(1, 2, 3)), 5);
    host_log.clear();
    next_call("second work: repartition flag", QVP_SET_NAND_REPARTITION_FLAG, &call);
    next_call("second work: read-flash flag", QVP_SET_READ_FLASH_BEFORE_REPARTITION, &call);
    // The named properties are sent again in the same order although nothing but the file type was
    // set in between, so a work does not use them up.
    for (const auto &n : named)
        if (next_call("second work: named property", QVP_SET_PROPERTY, &call))
            rt::check_wstr("second work: named property key", call.Text, n.key);
    if (next_call("second work: StartWork without asking the packet length", QVP_START_WORK, &call))
        rt::check_true("second work: StartWork values", call.Work[0] == 1 && call.Work[1] == 2 && call.Work[2] == 3);
    expect_no_more_calls("second work: no wait time after a failed work");
    // Back to 4096: the 777 of the first work must not carry over to a work that asks for no
    // length.
    read_int(fw, QVNF_SPEC_PACKET_LENGTH, L"QVNF_SPEC_PACKET_LENGTH", 4096, "packet length without a file type");

    // The channel-pointer operations hand the platform's result back.
    platform->SetResult(QVP_SET_COMMUNICATE_CHANNEL_PTR, 0x5E7);
    // The two results differ, as do the two arguments below, so a mix-up of the set and get
    // operations shows in either the result or the value.
    platform->SetResult(QVP_GET_COMMUNICATE_CHANNEL_PTR, 0x6E7);
    rt::check_hex("QVNF_SetCommunicateChannelPtr result",
                  SLOT_CALL("slot 8", fw->QVNF_SetCommunicateChannelPtr(0xCAFE0001u)), 0x5E7);
    rt::check_hex("QVNF_GetCommunicateChannelPtr result",
                  SLOT_CALL("slot 9", fw->QVNF_GetCommunicateChannelPtr(0xCAFE0002u)), 0x6E7);
    {
        const Want w[] = {{kWide, kInfo, L"QVNF_SetCommunicateChannelPtr( )"},
                          {kWide, kInfo, L"QVNF_GetCommunicateChannelPtr( )"}};
        expect_lines("channel-pointer lines", w);
    }
    if (next_call("SetCommunicateChannelPtr reaches the platform", QVP_SET_COMMUNICATE_CHANNEL_PTR, &call))
        rt::check_hex("SetCommunicateChannelPtr value", static_cast<uint32_t>(call.Value), 0xCAFE0001u);
    if (next_call("GetCommunicateChannelPtr reaches the platform", QVP_GET_COMMUNICATE_CHANNEL_PTR, &call))
        rt::check_hex("GetCommunicateChannelPtr value", static_cast<uint32_t>(call.Value), 0xCAFE0002u);

    // A stop between works shows in the record and reaches no platform slot.
    rt::check_int("QVNF_StopOneWork", SLOT_CALL("slot 3", fw->QVNF_StopOneWork()), 0);
    // A second stop is no error: it also returns 0 and the flag stays 1.
    rt::check_int("QVNF_StopOneWork again", SLOT_CALL("slot 3", fw->QVNF_StopOneWork()), 0);
    host_log.clear();
    expect_no_more_calls("a stop between works calls nothing");
    rt::check_int("record StopFlag after a stop", word_at(record, 20), 1);

    // Clear-up: StopWork, then ReleaseQVObject; no record is left.
    rt::check_int("QVNF_Clearup", SLOT_CALL("slot 1", fw->QVNF_Clearup()), 0);
    {
        const Want w[] = {{kWide, kInfo, L"[ ENTER ] -> QVNF_Clearup( )"},
                          {kWide, kInfo, L"UnregBootModeObj()"},
                          {kWide, kInfo, L"ClearQVFiles( )"},
                          {kWide, kInfo, L"[ LEAVE ] <- QVNF_Clearup( )"}};
        expect_lines("QVNF_Clearup lines", w);
    }
    // The order is checked here: the work is stopped while the platform object still exists, and
    // only then is the object released.
    next_call("clear-up stops the work first", QVP_STOP_WORK, &call);
    if (next_call("clear-up releases the platform object", QVP_RELEASE, &call))
        rt::check_hex("ReleaseQVObject receives the object", address(call.Object), address(object));
    expect_no_more_calls("platform calls of a clear-up");
    rt::check_int("platform objects alive after clear-up", platform->LiveObjects(), 0);
    // Any non-null address serves; it is not followed. The failing call must overwrite it with
    // NULL, so a caller is not left with a pointer to the record that was removed.
    record = reinterpret_cast<PBOOTMODEOBJ_T>(aes_key);
    rt::check_int("QVNF_GetBootModeObjInfo after clear-up", fw->QVNF_GetBootModeObjInfo(&record), 1);
    rt::check_true("no record after clear-up", record == nullptr);
    host_log.clear();
}

}  // namespace

// The order of the steps carries state. The host's own interfaces are checked first, since all
// later checks depend on the log. Then one framework object goes through the slot checks while it
// has no record, the property checks while its values are fresh, and the download, which uses the
// properties set before it.
void run_framework_host(HMODULE dll)
{
    the_log = &host_log;
    the_observer = &host_observer;
    check_host_interface_slots();

    CreateFramework factory = reinterpret_cast<CreateFramework>(GetProcAddress(dll, "CreateQVNFramework"));
    // LoadLibraryW returns the existing module if the DLL is already loaded, so the script then
    // reached is the one behind the framework's own platform calls. The handle is not freed here,
    // which keeps the platform pointer valid for the rest of the run.
    HMODULE platform_dll = LoadLibraryW(L"QVPlatform.dll");
    // Taking the type from the declaration keeps the calling convention and result type of the
    // export in step with the header.
    typedef decltype(&QVPlatformScript) ScriptExport;
    ScriptExport script = platform_dll ? reinterpret_cast<ScriptExport>(GetProcAddress(platform_dll, "QVPlatformScript")) : nullptr;
    if (!rt::check_true("QVNFrame.dll exports CreateQVNFramework", factory != nullptr) ||
        !rt::check_true("QVPlatform.dll exports QVPlatformScript", script != nullptr))
        return;
    platform = script();
    platform->Reset();

    // The log word sits at bytes 8-11; the words around it are not a log.
    BootModeCreateParam param = {};
    param.Size = sizeof param;
    // A conspicuous non-zero word beside the log pointer: a framework that read its log from the
    // wrong offset would take this for a pointer instead of quietly finding NULL.
    param.Flags = 0x5A5A5A5A;
    param.Log = &host_log;
    host_log.clear();
    IQVNFramework *fw = create(factory, &param);
    if (!fw)
        return;
    rt::check_int("lines written by the creation", host_log.count, 0);

    check_slots_by_number(fw);
    check_properties(fw);
    check_one_download(fw, &param);

    // Release runs a clear-up of its own, even though the download has already cleared up, hence
    // the four clear-up lines after its own. fw is not used after this call.
    rt::check_int("QVNF_Release", SLOT_CALL("slot 10", call_slot<int>(fw, 10)), 0);
    {
        const Want w[] = {{kNarrow, kInfo, L"QVNF_Release"},
                          {kWide, kInfo, L"[ ENTER ] -> QVNF_Clearup( )"},
                          {kWide, kInfo, L"UnregBootModeObj()"},
                          {kWide, kInfo, L"ClearQVFiles( )"},
                          {kWide, kInfo, L"[ LEAVE ] <- QVNF_Clearup( )"}};
        expect_lines("QVNF_Release lines", w);
    }

    // Both receive the factory rather than an object, because fw has been released by now.
    check_start_up_with_paths(factory, &param);
    check_stop_from_another_thread(factory, &param);

    // Without a log word: the same operations work and no line arrives.
    param.Log = nullptr;
    // param is changed only after fw has been released, so no earlier object sees its log pointer
    // disappear.
    IQVNFramework *quiet = create(factory, &param);
    if (quiet) {
        int32_t value = 42;
        void *out = nullptr;
        rt::check_int("no log: set property", quiet->QVNF_SetProperty(QVNF_TIME_WAIT_FOR_NEXT_CHIP, &value), 0);
        rt::check_int("no log: get property", quiet->QVNF_GetProperty(QVNF_TIME_WAIT_FOR_NEXT_CHIP, &out), 0);
        // A NULL pointer gives -1, which fails against 42 without being followed.
        rt::check_int("no log: value read back", out ? *static_cast<int32_t *>(out) : -1, 42);
        rt::check_int("no log: refused id", quiet->QVNF_SetProperty(6, &value), 1);
        rt::check_int("no log: release", quiet->QVNF_Release(), 0);
        rt::check_int("no log: lines received", host_log.count, 0);
    }
    rt::check_int("platform objects alive at the end", platform->LiveObjects(), 0);
    // Stops before slot 6 because OnFilePrepare may be called when a start-up has paths. For the
    // other six slots a single call is a failure.
    for (int slot = 0; slot < 6; ++slot)
        rt::check_int("observer slots other than OnFilePrepare called", host_observer.calls[slot], 0);
    rt::check_true("observer called with its own this", host_observer.this_ok);
}
