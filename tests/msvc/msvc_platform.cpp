// QVPlatform.dll built for Microsoft's ABI: CreateQVObject, ReleaseQVObject and a boot-mode object
// whose 13 slots are thiscall functions of this compiler. It records every call the framework
// makes into it, with the arguments as they arrived, and answers what the host scripted.
#include "msvc_rt.h"
#include "msvc_platform.h"

#include "IBootModeObject.h"
#include "QVNFTypes.h"

// Placement form of new: it hands back the given address, so making the object in `object_storage`
// allocates nothing.
inline void *operator new(size_t, void *at) noexcept
{
    return at;
}

namespace {

// Static storage starts as zeros, so each slot that answers from `results` returns 0 until the
// host sets another value.
MsvcPlatformRecord record;

class MsvcBootMode;
MsvcBootMode *the_object;

class MsvcBootMode : public IBootModeObject {
public:
    // The reserved slots answer with their own number, so slot 1 returns 1, and a caller that
    // lands in the wrong slot can be noticed by the result as well as by the record.
    int Reserved0() override { return add(0)->slot; }
    int Reserved1() override { return add(1)->slot; }
    void SetNandRepartitionFlag(int flag) override { add(2, static_cast<uintptr_t>(flag)); }
    void SetReadFlashBeforeRepartition(int flag) override { add(3, static_cast<uintptr_t>(flag)); }
    int GetPacketLength(const QVN_WCHAR *fileType) override
    {
        MsvcPlatformCall *c = add(4, reinterpret_cast<uintptr_t>(fileType));
        if (c && fileType)
            rt::copy(c->text, MSVC_PLATFORM_TEXT, fileType);
        return record.results[4];
    }
    int Reserved5() override { return add(5)->slot; }
    // The value arrives as an untyped pointer, so the key decides how it is read. For "AesKey" and
    // "RsaKey" just the pointer in args[2] is kept. Any other non-null value is read as a 32-bit
    // integer, so a new key with a different type needs its own branch.
    void SetProperty(int reserved, const QVN_WCHAR *key, void *value) override
    {
        MsvcPlatformCall *c = add(6, static_cast<uintptr_t>(reserved), reinterpret_cast<uintptr_t>(key),
                                  reinterpret_cast<uintptr_t>(value));
        if (!c || !key)
            return;
        rt::copy(c->text, MSVC_PLATFORM_TEXT, key);
        if (!value)
            return;
        if (rt::same(key, L"PRODUCT"))
            rt::copy(c->value_text, MSVC_PLATFORM_TEXT, static_cast<const wchar_t *>(value));
        else if (rt::same(key, L"CompareSoftware"))
            c->value_int = static_cast<const COMPARE_LIST *>(value)->Count;
        else if (!rt::same(key, L"AesKey") && !rt::same(key, L"RsaKey"))
            c->value_int = *static_cast<const int32_t *>(value);
    }
    int StartWork(QVFileInfo *records, uint32_t count, uint32_t a, uint32_t b, uint32_t c) override
    {
        add(7, reinterpret_cast<uintptr_t>(records), count, a, b, c);
        return record.results[7];
    }
    void StopWork() override { add(8); }
    void SetWaitTimeForNextChip(int waitTime) override { add(9, static_cast<uintptr_t>(waitTime)); }
    int SetCommunicateChannelPtr(uintptr_t value) override
    {
        add(10, value);
        return record.results[10];
    }
    int GetCommunicateChannelPtr(uintptr_t value) override
    {
        add(11, value);
        return record.results[11];
    }
    int SubscribeObserver(IQVOprObserver *observer) override
    {
        add(12, reinterpret_cast<uintptr_t>(observer));
        return record.results[12];
    }

    // Callers always get a writable entry. With 64 calls stored, the 65th goes to the static
    // `spare`, which is overwritten each time, and `lost` goes up by one.
    MsvcPlatformCall *add(int slot, uintptr_t a0 = 0, uintptr_t a1 = 0, uintptr_t a2 = 0, uintptr_t a3 = 0,
                          uintptr_t a4 = 0)
    {
        static MsvcPlatformCall spare;
        MsvcPlatformCall *c = &spare;
        if (record.count < MSVC_PLATFORM_CALLS)
            c = &record.calls[record.count++];
        else
            ++record.lost;
        // Clearing first leaves text and value fields empty for slots that don't fill them, and
        // wipes what an earlier call left in `spare`.
        __builtin_memset(c, 0, sizeof *c);
        c->slot = slot;
        // A call made after ReleaseQVObject is recorded with this_ok 0, because `live` is already
        // 0 by then.
        c->this_ok = this == the_object && record.live;
        c->args[0] = a0, c->args[1] = a1, c->args[2] = a2, c->args[3] = a3, c->args[4] = a4;
        return c;
    }
};

alignas(MsvcBootMode) unsigned char object_storage[sizeof(MsvcBootMode)];

}  // namespace

extern "C" {

int __cdecl CreateQVObject(IBootModeObject **out, BootModeCreateParam *param)
{
    // No C runtime runs static constructors here: the object is made in place on demand.
    if (!the_object)
        the_object = new (object_storage) MsvcBootMode;
    // Set before add(), so that the creation call is itself recorded with this_ok 1.
    record.live = 1;
    the_object->add(kCallCreate, reinterpret_cast<uintptr_t>(out), reinterpret_cast<uintptr_t>(param));
    *out = the_object;
    return 1;
}

void __cdecl ReleaseQVObject(IBootModeObject *object)
{
    // Recorded while `live` still holds its old value, so a first release has this_ok 1 and a
    // second one 0. `the_object` must exist by now, so CreateQVObject has to come first. The
    // object stays in its storage, and a later create returns the same address.
    the_object->add(kCallRelease, reinterpret_cast<uintptr_t>(object));
    record.live = 0;
}

MsvcPlatformRecord *__cdecl MsvcPlatformRecordOf(void)
{
    // This is the record itself, not a copy: the host writes `results` through it and reads the
    // calls from it.
    return &record;
}

}  // extern "C"
