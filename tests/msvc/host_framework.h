// What the framework parts of the MSVC-ABI host share: the host's IKtLog and IQVOprObserver in
// Microsoft's ABI, the expected log lines, and the stand-in platform's record of calls.
#pragma once

#include "host.h"

#include "IKtLog.h"
#include "IQVNFramework.h"
#include "IQVOprObserver.h"
#include "QVPlatformScript.h"

namespace fwhost {

const int kNarrow = 5;  // IKtLog::LogTextA
const int kWide = 6;    // IKtLog::LogTextW
const int kInfo = 3, kError = 1;

// ---------------------------------------------------------------------------------------------
// The host's log: records every call with the slot it arrived in.

struct LogLine {
    int slot;
    int level;
    bool this_ok;
    char tag[16];
    wchar_t text[1100];
};

class HostLog;
extern HostLog *the_log;

class HostLog : public IKtLog {
public:
    LogLine lines[200];
    int count = 0;
    int lost = 0;

    void clear() { count = lost = 0; }

    int Reserved0() override { return other(0); }
    int Reserved1() override { return other(1); }
    int OpenLog(void *) override { return other(2); }
    int EnableLog(int) override { return other(3); }
    int Reserved4() override { return other(4); }
    int LogTextA(int level, const char *text, const char *tag) override
    {
        LogLine *line = add(kNarrow, level, tag);
        if (line)
            for (size_t i = 0; text && text[i] && i + 1 < sizeof line->text / 2; ++i)
                line->text[i] = static_cast<unsigned char>(text[i]), line->text[i + 1] = 0;
        return 1;
    }
    int LogTextW(int level, const QVN_WCHAR *text, const char *tag) override
    {
        LogLine *line = add(kWide, level, tag);
        if (line && text)
            rt::copy(line->text, sizeof line->text / 2, text);
        return 1;
    }
    int Reserved7() override { return other(7); }
    int Reserved8() override { return other(8); }
    int Reserved9() override { return other(9); }
    int Reserved10() override { return other(10); }
    int LogData(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, const char *) override { return other(11); }
    int Reserved12() override { return other(12); }
    int GetLogProperty(int, int, uint32_t *) override { return other(13); }

private:
    // A slot the framework never calls: recorded as a line of that slot, so a check shows it.
    int other(int slot)
    {
        add(slot, 0, "");
        return 0;
    }
    LogLine *add(int slot, int level, const char *tag)
    {
        if (count == static_cast<int>(sizeof lines / sizeof lines[0])) {
            ++lost;
            return nullptr;
        }
        LogLine *line = &lines[count++];
        line->slot = slot;
        line->level = level;
        line->this_ok = this == the_log;
        line->text[0] = 0;
        size_t i = 0;
        for (; tag && tag[i] && i + 1 < sizeof line->tag; ++i)
            line->tag[i] = tag[i];
        line->tag[i] = 0;
        return line;
    }
};

// The host's observer: records every OnFilePrepare call with its arguments, and takes over the
// row whose file record has the ID "BOOT" with one record of its own (a buffer of this host).
struct PrepareCall {
    wchar_t product[64];
    wchar_t path[300];
    wchar_t info_id[64];
    wchar_t info_type[64];
    bool path_null, info_null, records_zero;
    uint32_t count_in;
    int32_t handled_in;
};

extern unsigned char host_image[32];
const uint32_t kObserverWords[3] = {0x11111111, 0x22222222, 0x33333333};  // the reserved words

class HostObserver;
extern HostObserver *the_observer;

class HostObserver : public IQVOprObserver {
public:
    int calls[7] = {};
    bool this_ok = true;
    PrepareCall prepared[8];
    int prepared_count = 0;

    int Reserved0() override { return seen(0); }
    int Reserved1() override { return seen(1); }
    int Reserved2() override { return seen(2); }
    int Reserved3() override { return seen(3); }
    int Reserved4() override { return seen(4); }
    int Reserved5() override { return seen(5); }
    int OnFilePrepare(const QVN_WCHAR *product, const QVN_WCHAR *path, FILE_INFO *info, QVFileInfo *records,
                      uint32_t *count, int32_t *handled) override
    {
        if (prepared_count < 8) {
            PrepareCall &c = prepared[prepared_count++];
            rt::copy(c.product, 64, product ? product : L"(null)");
            c.path_null = path == nullptr;
            rt::copy(c.path, 300, path ? path : L"");
            c.info_null = info == nullptr;
            rt::copy(c.info_id, 64, info ? wtext_at(info, 0) : L"");
            rt::copy(c.info_type, 64, info ? wtext_at(info, 520) : L"");
            c.records_zero = records != nullptr;
            for (size_t i = 0; records && i < 50 * sizeof(QVFileInfo); ++i)
                c.records_zero = c.records_zero && reinterpret_cast<const unsigned char *>(records)[i] == 0;
            c.count_in = count ? *count : 0xDEAD;
            c.handled_in = handled ? *handled : 0xDEAD;
        }
        if (count)
            *count = 0;
        if (handled)
            *handled = 0;
        if (info && records && rt::same(wtext_at(info, 0), L"BOOT")) {
            // One record by its offsets: a buffer of this host, nothing left to load.
            unsigned char *r = reinterpret_cast<unsigned char *>(records);
            uint64_t size = sizeof host_image;
            uint32_t buffer = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(host_image));
            __builtin_memcpy(r + 0, &size, 8);
            __builtin_memcpy(r + 32, &buffer, 4);
            rt::copy(reinterpret_cast<wchar_t *>(r + 36), 260, L"CODE");
            rt::copy(reinterpret_cast<wchar_t *>(r + 556), 260, L"host buffer");
            __builtin_memcpy(r + 1080, &kObserverWords[0], 4);
            __builtin_memcpy(r + 1088, &kObserverWords[1], 4);
            __builtin_memcpy(r + 1096, &kObserverWords[2], 4);
            rt::copy(reinterpret_cast<wchar_t *>(r + 1100), 260, L"BOOT_HOST");
            __builtin_memcpy(r + 1620, &size, 4);
            rt::copy(reinterpret_cast<wchar_t *>(r + 1624), 38, L"boot");
            *count = 1;
            *handled = 1;
        }
        return seen(6);
    }

private:
    int seen(int slot)
    {
        ++calls[slot];
        this_ok = this_ok && this == the_observer;
        return 0;
    }
};

extern HostLog host_log;
extern HostObserver host_observer;

// ---------------------------------------------------------------------------------------------
// Expected lines.

struct Want {
    int slot;
    int level;
    const wchar_t *text;
    const char *tag = nullptr;  // NULL: the framework's "QVNFrame"
};

struct Text {
    wchar_t units[1100];
    Text() { units[0] = 0; }
    Text &s(const wchar_t *t) { rt::append(units, 1100, t); return *this; }
    Text &d(long long v) { rt::append_int(units, 1100, v); return *this; }
    Text &x(uint32_t v) { rt::append_hex(units, 1100, v); return *this; }
    // "%-<width>s"
    Text &pad(const wchar_t *t, size_t width)
    {
        s(t);
        for (size_t n = rt::len(t); n < width; ++n)
            s(L" ");
        return *this;
    }
    // "%0<digits>X" of a 64-bit value ("%010I64X", "%08X")
    Text &hex(uint64_t v, int digits)
    {
        static const wchar_t hexdigits[] = L"0123456789ABCDEF";
        wchar_t d[17];
        for (int i = digits - 1; i >= 0; --i, v >>= 4)
            d[i] = hexdigits[v & 0xF];
        d[digits] = 0;
        return s(d);
    }
};

inline uint32_t address(const void *p)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

void print_line(const LogLine &l);
// The lines since the last clear are exactly `want`, in order; then the log is cleared.
bool expect_lines(const char *what, const Want *want, int n);
template <int N>
bool expect_lines(const char *what, const Want (&want)[N])
{
    return expect_lines(what, want, N);
}
bool expect_line(const char *what, int slot, int level, const wchar_t *text);

// ---------------------------------------------------------------------------------------------
// The platform stand-in's record of calls.

extern IQVPlatformScript *platform;
extern uint32_t calls_seen;
// The next recorded platform call, which must be `op`.
bool next_call(const char *what, int op, QVP_CALL *call);
void expect_no_more_calls(const char *what);

typedef decltype(&CreateQVNFramework) CreateFramework;
// A framework object on `param`, or NULL after a failed check.
IQVNFramework *create(CreateFramework factory, BootModeCreateParam *param);

// host_file_set.cpp
void check_start_up_with_paths(CreateFramework factory, BootModeCreateParam *param);
void check_stop_from_another_thread(CreateFramework factory, BootModeCreateParam *param);

}  // namespace fwhost
