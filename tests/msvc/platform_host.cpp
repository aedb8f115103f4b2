// The framework over a platform library built for Microsoft's ABI: QVNFrame.dll (MinGW) calls each
// slot of an IBootModeObject compiled by this compiler. Every call must arrive in its own slot,
// on its own object, with its arguments as the framework passed them, and every result must come
// back unchanged.
#include "msvc_rt.h"
#include "msvc_platform.h"

#include "IQVNFramework.h"

namespace {

// Fetched once by host_main from the platform library. It works both ways: the checks read the
// recorded calls from it, and host_main sets results[slot] in it before making the call that is to
// return that value.
MsvcPlatformRecord *platform;
// Index of the first recorded call not yet checked. next() moves it on by one, and no_more() moves
// it to the end of the record.
int seen;

// Answers 0 to everything; the start-up check needs only the object's address.
class QuietObserver : public IQVOprObserver {
public:
    int Reserved0() override { return 0; }
    int Reserved1() override { return 0; }
    int Reserved2() override { return 0; }
    int Reserved3() override { return 0; }
    int Reserved4() override { return 0; }
    int Reserved5() override { return 0; }
    int OnFilePrepare(const QVN_WCHAR *, const QVN_WCHAR *, FILE_INFO *, QVFileInfo *, uint32_t *, int32_t *) override
    {
        return 0;
    }
};

QuietObserver observer;
// The checks compare the addresses of these arrays, so the framework has to hand on the host's own
// pointers rather than copies.
unsigned char aes_key[16], rsa_key[16];

// The next call the platform received, which must be `slot` on the object the library made.
const MsvcPlatformCall *next(const char *what, int slot)
{
    if (!rt::check_true(what, seen < platform->count)) {
        rt::out("  (no further platform call)\r\n");
        return nullptr;
    }
    // The call is consumed before its slot is checked. A call in the wrong slot thus costs one
    // failure, while an additional call shifts every later next() until no_more() catches up.
    const MsvcPlatformCall *c = &platform->calls[seen++];
    if (!rt::check_int(what, c->slot, slot))
        return nullptr;
    rt::check_true("the call reached the object the platform made", c->this_ok != 0);
    return c;
}

void no_more(const char *what)
{
    // The total stands as the value got and the consumed calls as the value expected: 5 recorded
    // and 3 checked prints "got 5, expected 3". The leftovers are then skipped, so they are not
    // blamed on the next step.
    rt::check_int(what, platform->count, seen);
    rt::check_int("platform calls lost", platform->lost, 0);
    seen = platform->count;
}

uintptr_t addr(const void *p)
{
    return reinterpret_cast<uintptr_t>(p);
}

}  // namespace

// Runs its steps in a fixed order over one framework object, since each goes on from the state and
// the record that the one before left. It returns 2 when the libraries or the framework cannot be
// had and 0 otherwise; failed checks do not change that result but are counted by rt.
int host_main()
{
    HMODULE dll = LoadLibraryW(L"QVNFrame.dll");
    HMODULE platform_dll = LoadLibraryW(L"QVPlatform.dll");
    // A library that did not load leaves a null pointer here, so the single check below covers a
    // missing library and a missing export alike.
    auto factory = reinterpret_cast<decltype(&CreateQVNFramework)>(dll ? GetProcAddress(dll, "CreateQVNFramework") : nullptr);
    auto record_of = reinterpret_cast<MsvcPlatformRecordExport>(
        platform_dll ? GetProcAddress(platform_dll, "MsvcPlatformRecordOf") : nullptr);
    if (!rt::check_true("QVNFrame.dll next to the MSVC-ABI QVPlatform.dll", factory && record_of))
        return 2;
    platform = record_of();

    BootModeCreateParam param = {};
    IQVNFramework *fw = nullptr;
    if (!rt::check_true("CreateQVNFramework", factory(&fw, &param) != 0 && fw))
        return 2;
    // The values all differ, so one that lands in the wrong place is noticed: 9 is expected in
    // slot 2, 8 in slot 3, 33 in slot 9, and 71, 81 and 91 behind property keys in slot 6.
    int32_t values[][2] = {{QVNF_TIME_WAIT_FOR_NEXT_CHIP, 33}, {QVNF_NAND_REPARTION_FLAG, 9},
                           {QVNF_READ_FLASH_BEFORE_REPARTITION, 8}, {QVNF_ENABLE_PORT_SECOND_ENUM, 71},
                           {QVNF_POWER_OFF_DEVICE, 81}, {QVNF_UART_MODE_DOWNLOAD, 91}};
    for (auto &v : values)
        fw->QVNF_SetProperty(static_cast<uint32_t>(v[0]), &v[1]);
    fw->QVNF_SetProperty(QVNF_AES_KEY, aes_key);
    fw->QVNF_SetProperty(QVNF_RSA2048_PRIVATE_KEY, rsa_key);
    wchar_t file_type[] = L"PKT_TYPE";
    fw->QVNF_SetProperty(QVNF_SPEC_FILE_TYPE, file_type);
    COMPARE_ITEM item = {};
    rt::copy(item.Name, 32, L"Base");
    rt::copy(item.Value, 32, L"1.0");
    COMPARE_LIST list = {&item, 1};
    fw->QVNF_SetProperty(QVNF_COMPARE_SOFTWARE, &list);
    fw->QVNF_SubscribeObserver(&observer);

    // Start-up: CreateQVObject with the host's parameter, then the observer through slot 12.
    rt::check_int("QVNF_Startup over the MSVC platform", SLOT_CALL("QVNF_Startup", fw->QVNF_Startup(L"PlatProduct", nullptr, 0)), 0);
    if (const MsvcPlatformCall *c = next("CreateQVObject", kCallCreate))
        rt::check_true("CreateQVObject receives the host's parameter", c->args[1] == addr(&param));
    if (const MsvcPlatformCall *c = next("slot 12 SubscribeObserver", 12))
        rt::check_true("SubscribeObserver receives the host's observer", c->args[0] == addr(&observer));
    no_more("platform calls of a start-up");

    // A work: each slot with its arguments, the packet length and the platform's result back.
    platform->results[4] = 1234;
    // A result of 0 counts as success and is what makes the framework go on to slot 9.
    platform->results[7] = 0;
    rt::check_int("QVNF_StartOneWork result", SLOT_CALL("QVNF_StartOneWork", fw->QVNF_StartOneWork(7, 8, 9)), 0);
    if (const MsvcPlatformCall *c = next("slot 2 SetNandRepartitionFlag", 2))
        rt::check_int("SetNandRepartitionFlag value", static_cast<int32_t>(c->args[0]), 9);
    if (const MsvcPlatformCall *c = next("slot 3 SetReadFlashBeforeRepartition", 3))
        rt::check_int("SetReadFlashBeforeRepartition value", static_cast<int32_t>(c->args[0]), 8);
    const struct {
        const wchar_t *key;
        int32_t value;
        uintptr_t address;
    } named[] = {{L"PRODUCT", 0, 0},       {L"EnablePortSecondEnum", 71, 0}, {L"PowerOff", 81, 0},
                 {L"UartDownload", 91, 0}, {L"AesKey", 0, addr(aes_key)},    {L"RsaKey", 0, addr(rsa_key)},
                 {L"CompareSoftware", 1, 0}};
    // The table is in call order, and its non-zero field picks the check: AesKey has an address,
    // PowerOff the value 81, and PRODUCT neither, so its text is compared. An entry cannot expect
    // the value 0 this way.
    for (const auto &n : named) {
        const MsvcPlatformCall *c = next("slot 6 SetProperty", 6);
        if (!c)
            continue;
        rt::check_int("SetProperty first argument", static_cast<int32_t>(c->args[0]), 0);
        rt::check_wstr("SetProperty key", c->text, n.key);
        if (n.address)
            rt::check_true("SetProperty key address is the host's", c->args[2] == n.address);
        else if (n.value)
            rt::check_int("SetProperty value behind the address", c->value_int, n.value);
        else
            rt::check_wstr("SetProperty PRODUCT text", c->value_text, L"PlatProduct");
    }
    if (const MsvcPlatformCall *c = next("slot 4 GetPacketLength", 4))
        rt::check_wstr("GetPacketLength file type", c->text, L"PKT_TYPE");
    if (const MsvcPlatformCall *c = next("slot 7 StartWork", 7)) {
        rt::check_int("StartWork count", static_cast<long long>(c->args[1]), 0);
        rt::check_true("StartWork values a, b, c", c->args[2] == 7 && c->args[3] == 8 && c->args[4] == 9);
    }
    if (const MsvcPlatformCall *c = next("slot 9 SetWaitTimeForNextChip after a result of 0", 9))
        rt::check_int("SetWaitTimeForNextChip value", static_cast<int32_t>(c->args[0]), 33);
    no_more("platform calls of a work");
    void *out = nullptr;
    fw->QVNF_GetProperty(QVNF_SPEC_PACKET_LENGTH, &out);
    // 1234 went from results[4] through slot 4 into the framework. -1 stands for a null pointer,
    // so the check fails instead of reading through it.
    rt::check_int("the platform's packet length", out ? *static_cast<int32_t *>(out) : -1, 1234);

    // A failing work: its result unchanged, no wait time.
    platform->results[7] = 0x1234567;
    rt::check_hex("QVNF_StartOneWork: the platform's result", SLOT_CALL("QVNF_StartOneWork", fw->QVNF_StartOneWork(1, 2, 3)),
                  0x1234567);
    // The calls ahead of StartWork were checked in the first work, so they are passed over. With
    // no slot 7 in the record the loop ends at count and next() reports it.
    while (seen < platform->count && platform->calls[seen].slot != 7)
        ++seen;
    next("slot 7 StartWork again", 7);
    no_more("no wait time after a failed work");

    // The channel pointers: value in, result out, each through its own slot.
    platform->results[10] = 0x51;
    platform->results[11] = 0x52;
    rt::check_hex("QVNF_SetCommunicateChannelPtr", SLOT_CALL("set channel", fw->QVNF_SetCommunicateChannelPtr(0xAB01)), 0x51);
    rt::check_hex("QVNF_GetCommunicateChannelPtr", SLOT_CALL("get channel", fw->QVNF_GetCommunicateChannelPtr(0xAB02)), 0x52);
    if (const MsvcPlatformCall *c = next("slot 10 SetCommunicateChannelPtr", 10))
        rt::check_hex("SetCommunicateChannelPtr value", static_cast<uint32_t>(c->args[0]), 0xAB01);
    if (const MsvcPlatformCall *c = next("slot 11 GetCommunicateChannelPtr", 11))
        rt::check_hex("GetCommunicateChannelPtr value", static_cast<uint32_t>(c->args[0]), 0xAB02);

    // A stop between works reaches no slot; a clear-up calls StopWork and ReleaseQVObject with the
    // object.
    fw->QVNF_StopOneWork();
    // Had the stop above reached slot 8, the next() for ReleaseQVObject would find a second
    // StopWork and fail.
    fw->QVNF_Clearup();
    next("slot 8 StopWork before the release", 8);
    if (const MsvcPlatformCall *c = next("ReleaseQVObject", kCallRelease))
        rt::check_true("ReleaseQVObject receives the object", c->args[0] != 0);
    no_more("platform calls of a stop and a clear-up");

    // The platform refuses the observer: its result decides the start-up.
    platform->results[12] = 7;
    rt::check_hex("QVNF_Startup with the observer refused", fw->QVNF_Startup(L"PlatProduct", nullptr, 0), QVNF_E_REG_OBSERVER);
    next("CreateQVObject again", kCallCreate);
    next("slot 12 SubscribeObserver refused", 12);
    // The record stays readable after this release because host_main never frees its own reference
    // to the platform library.
    rt::check_int("QVNF_Release", fw->QVNF_Release(), 0);
    next("slot 8 StopWork at release", 8);
    next("ReleaseQVObject at release", kCallRelease);
    no_more("platform calls at the end");
    return 0;
}
