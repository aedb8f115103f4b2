// The framework host's shared parts: the log and observer objects, the line checks and the
// platform record reader.
#include "host_framework.h"

namespace fwhost {

HostLog *the_log;
HostObserver *the_observer;
unsigned char host_image[32];
HostLog host_log;
HostObserver host_observer;
IQVPlatformScript *platform;
uint32_t calls_seen;

void print_line(const LogLine &l)
{
    rt::out("    slot ");
    rt::out_int(l.slot);
    rt::out(" level ");
    rt::out_int(l.level);
    rt::out(" tag \"");
    rt::out(l.tag);
    rt::out("\" text \"");
    rt::out(l.text);
    rt::out("\"\r\n");
}

// A missing, extra or reordered line fails the whole list, because entry i is compared with line i
// and with no other. A null tag in `want` is compared as "QVNFrame".
bool expect_lines(const char *what, const Want *want, int n)
{
    // Calls that found no room in the log fail the check as well, even when the stored lines
    // match. Since `ok` guards the loop, a wrong count keeps it from reading entries that were not
    // recorded for this check.
    bool ok = host_log.count == n && host_log.lost == 0;
    for (int i = 0; ok && i < n; ++i) {
        const LogLine &l = host_log.lines[i];
        ok = l.slot == want[i].slot && l.level == want[i].level &&
             rt::same(l.tag, want[i].tag ? want[i].tag : "QVNFrame") && l.this_ok &&
             rt::same(l.text, want[i].text);
    }
    if (!rt::check_true(what, ok)) {
        rt::out("  got:\r\n");
        for (int i = 0; i < host_log.count; ++i)
            print_line(host_log.lines[i]);
        if (host_log.lost)
            rt::out("    (more lines lost)\r\n");
        rt::out("  expected:\r\n");
        for (int i = 0; i < n; ++i) {
            // The expectation is turned into a LogLine so that print_line shows both lists in the
            // same form.
            LogLine l = {want[i].slot, want[i].level, true, "QVNFrame", {}};
            if (want[i].tag)
                for (size_t k = 0; want[i].tag[k] && k + 1 < sizeof l.tag; ++k)
                    l.tag[k] = want[i].tag[k], l.tag[k + 1] = 0;
            rt::copy(l.text, 1100, want[i].text);
            print_line(l);
        }
    }
    // Clearing after a failure too keeps one mismatch from spilling into the next check.
    host_log.clear();
    return ok;
}

bool expect_line(const char *what, int slot, int level, const wchar_t *text)
{
    Want w = {slot, level, text, nullptr};
    return expect_lines(what, &w, 1);
}

bool next_call(const char *what, int op, QVP_CALL *call)
{
    // `calls_seen` is the index of the first call not yet looked at. When nothing is recorded
    // there it stays put, so the next check asks for the same index.
    if (!rt::check_true(what, platform->GetCall(calls_seen, call) != 0)) {
        rt::out("  (no platform call at index ");
        rt::out_int(calls_seen);
        rt::out(")\r\n");
        return false;
    }
    // The index moves on before `op` is compared, so a call of the wrong kind is still used up and
    // the following check sees the one after it.
    ++calls_seen;
    return rt::check_int(what, call->Op, op);
}

void expect_no_more_calls(const char *what)
{
    rt::check_int(what, platform->CallCount(), calls_seen);
    // Catching up with the count reports surplus calls once instead of in every later check.
    calls_seen = platform->CallCount();
}

IQVNFramework *create(CreateFramework factory, BootModeCreateParam *param)
{
    // The start value 1 is neither null nor a real object, so the check below can tell a factory
    // that stored nothing from one that stored null.
    IQVNFramework *fw = reinterpret_cast<IQVNFramework *>(1);
    int made = SLOT_CALL("CreateQVNFramework", factory(&fw, param));
    rt::check_true("CreateQVNFramework returns nonzero", made != 0);
    rt::check_true("CreateQVNFramework stores the object", fw != nullptr && fw != reinterpret_cast<IQVNFramework *>(1));
    return made ? fw : nullptr;
}

}  // namespace fwhost
