// Runtime of the MSVC-ABI programs: output, checks, and the few functions a compiler may call on its
// own (memset, memcpy, memcmp, _purecall) since no C runtime is linked.
#include "msvc_rt.h"

extern "C" {

// Just the low byte of `value` is used: 0x1FF fills with 0xFF.
void *__cdecl memset(void *to, int value, size_t size)
{
    unsigned char *p = static_cast<unsigned char *>(to);
    for (size_t i = 0; i < size; ++i)
        p[i] = static_cast<unsigned char>(value);
    return to;
}

// Copies upwards, so the ranges must not overlap; memmove is there for those that may.
void *__cdecl memcpy(void *to, const void *from, size_t size)
{
    unsigned char *p = static_cast<unsigned char *>(to);
    const unsigned char *q = static_cast<const unsigned char *>(from);
    for (size_t i = 0; i < size; ++i)
        p[i] = q[i];
    return to;
}

void *__cdecl memmove(void *to, const void *from, size_t size)
{
    unsigned char *p = static_cast<unsigned char *>(to);
    const unsigned char *q = static_cast<const unsigned char *>(from);
    // The direction keeps source bytes from being overwritten before they are read. Moving the
    // bytes 1 2 3 up by one place in ascending order would give 1 1 1, so a target above the
    // source is filled from its end.
    if (p < q) {
        for (size_t i = 0; i < size; ++i)
            p[i] = q[i];
    } else {
        // `i` is one past the byte being copied: an unsigned index could not go below 0 to end the
        // loop, and size 0 skips it.
        for (size_t i = size; i > 0; --i)
            p[i - 1] = q[i - 1];
    }
    return to;
}

// Bytes compare as unsigned, so 0x80 ranks above 0x7F. A size of 0 counts as equal.
int __cdecl memcmp(const void *a, const void *b, size_t size)
{
    const unsigned char *p = static_cast<const unsigned char *>(a);
    const unsigned char *q = static_cast<const unsigned char *>(b);
    for (size_t i = 0; i < size; ++i)
        if (p[i] != q[i])
            return p[i] < q[i] ? -1 : 1;
    return 0;
}

// A call through an abstract slot of a base-class table: never expected.
int __cdecl _purecall(void)
{
    rt::out("FAIL: a pure virtual slot was called\r\n");
    // ExitProcess does not return; the return below just satisfies the signature.
    ExitProcess(3);
    return 0;
}

}  // extern "C"

namespace rt {
namespace {

// Raised in fail_prefix alone, so each failed check counts once however much it prints.
int failed_checks = 0;

// 64-bit division by ten without the compiler's helper routines (they live in the C runtime).
unsigned long long divide_by_ten(unsigned long long n, unsigned *remainder)
{
    // Binary long division from the top bit down. `rest` is below 10 before each shift and so at
    // most 19 after it, which is why one subtraction is enough. For 23 (binary 10111) `rest` runs
    // 1, 2, 5, 11 less 10 = 1, then 3: quotient 2, remainder 3.
    unsigned long long quotient = 0, rest = 0;
    for (int bit = 63; bit >= 0; --bit) {
        rest = (rest << 1) | ((n >> bit) & 1);
        if (rest >= 10) {
            rest -= 10;
            quotient |= 1ULL << bit;
        }
    }
    *remainder = static_cast<unsigned>(rest);
    return quotient;
}

void write(const char *data, size_t size)
{
    DWORD written = 0;
    WriteFile(GetStdHandle(static_cast<DWORD>(-11)), data, static_cast<DWORD>(size), &written, nullptr);
}

// Leaves the output line open: the calling check adds the value it got, what it expected and the
// line end.
void fail_prefix(const char *what)
{
    ++failed_checks;
    out("FAIL ");
    out(what);
    out(": got ");
}

}  // namespace

void out(const char *text)
{
    write(text ? text : "(null)", text ? len(text) : 6);
}

void out(const wchar_t *text)
{
    if (!text) {
        out("(null)");
        return;
    }
    char buffer[256];
    size_t used = 0;
    // A field without its zero would run on: show at most 300 units of it.
    for (int shown = 0; *text; ++text, ++shown) {
        // Tested before the unit is used, so a text of exactly 300 units ends normally and prints
        // without the dots.
        if (shown == 300) {
            write(buffer, used);
            out("...");
            return;
        }
        if (used + 8 > sizeof buffer) {
            write(buffer, used);
            used = 0;
        }
        unsigned unit = static_cast<unsigned short>(*text);
        if (unit >= 0x20 && unit < 0x7F) {
            buffer[used++] = static_cast<char>(unit);
        } else {
            static const char digits[] = "0123456789ABCDEF";
            buffer[used++] = '\\';
            buffer[used++] = 'u';
            for (int shift = 12; shift >= 0; shift -= 4)
                buffer[used++] = digits[(unit >> shift) & 0xF];
        }
    }
    write(buffer, used);
}

void out_int(long long value)
{
    char buffer[24];
    int at = sizeof buffer;
    // Negating in unsigned arithmetic also works for the lowest 64-bit value, whose magnitude does
    // not fit in a signed one.
    unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                             : static_cast<unsigned long long>(value);
    // Digits come out lowest first, so the buffer fills from its end: 42 stores '2', then '4'
    // before it. The body runs at least once, which makes 0 print as "0".
    do {
        unsigned digit;
        magnitude = divide_by_ten(magnitude, &digit);
        buffer[--at] = static_cast<char>('0' + digit);
    } while (magnitude);
    if (value < 0)
        buffer[--at] = '-';
    write(buffer + at, sizeof buffer - at);
}

// Has a fixed width of eight digits, so 0x1F prints as 0x0000001F. The buffer has no closing zero;
// write() goes by its size.
void out_hex(uint32_t value)
{
    static const char digits[] = "0123456789ABCDEF";
    char buffer[10] = {'0', 'x'};
    for (int i = 0; i < 8; ++i)
        buffer[2 + i] = digits[(value >> (28 - 4 * i)) & 0xF];
    write(buffer, sizeof buffer);
}

// Prints nothing on success, and returns the outcome so that a caller can add details or stop.
bool check_int(const char *what, long long got, long long expected)
{
    if (got == expected)
        return true;
    fail_prefix(what);
    out_int(got);
    out(", expected ");
    out_int(expected);
    out("\r\n");
    return false;
}

bool check_hex(const char *what, uint32_t got, uint32_t expected)
{
    if (got == expected)
        return true;
    fail_prefix(what);
    out_hex(got);
    out(", expected ");
    out_hex(expected);
    out("\r\n");
    return false;
}

bool check_str(const char *what, const char *got, const char *expected)
{
    // same() reads both texts, so it runs just when neither is null. Otherwise the pointers are
    // compared: two nulls match, one null is a failure.
    if (got && expected ? same(got, expected) : got == expected)
        return true;
    fail_prefix(what);
    out("\"");
    out(got);
    out("\", expected \"");
    out(expected);
    out("\"\r\n");
    return false;
}

bool check_wstr(const char *what, const wchar_t *got, const wchar_t *expected)
{
    if (got && expected ? same(got, expected) : got == expected)
        return true;
    fail_prefix(what);
    out("L\"");
    out(got);
    out("\", expected L\"");
    out(expected);
    out("\"\r\n");
    return false;
}

bool check_true(const char *what, bool ok)
{
    if (ok)
        return true;
    fail_prefix(what);
    out("false, expected true\r\n");
    return false;
}

int failures()
{
    return failed_checks;
}

// Needs a non-null text that ends in zero; out() tests for null before it calls this.
size_t len(const char *s)
{
    size_t n = 0;
    while (s[n])
        ++n;
    return n;
}

size_t len(const wchar_t *s)
{
    size_t n = 0;
    while (s[n])
        ++n;
    return n;
}

bool same(const char *a, const char *b)
{
    while (*a && *a == *b)
        ++a, ++b;
    // The loop stops at the first difference or at the end of `a`. Comparing once more tells "ab"
    // from "abc", where a zero meets 'c'.
    return *a == *b;
}

bool same(const wchar_t *a, const wchar_t *b)
{
    while (*a && *a == *b)
        ++a, ++b;
    return *a == *b;
}

// The target is emptied before `from` is read, so the two must not be the same buffer. Text that
// is too long is cut by append(), and a size of 0 leaves the target untouched.
void copy(wchar_t *to, size_t size, const wchar_t *from)
{
    if (size == 0)
        return;
    to[0] = 0;
    append(to, size, from);
}

// `to` must already hold a text ending in zero within `size`, which counts units, not bytes. One
// unit is kept for the closing zero: with size 4, "ab" plus "cde" becomes "abc".
void append(wchar_t *to, size_t size, const wchar_t *from)
{
    size_t at = len(to);
    while (*from && at + 1 < size)
        to[at++] = *from++;
    to[at] = 0;
}

void append_int(wchar_t *to, size_t size, long long value)
{
    wchar_t digits[24];
    int at = 23;
    digits[at] = 0;
    unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                             : static_cast<unsigned long long>(value);
    do {
        unsigned digit;
        magnitude = divide_by_ten(magnitude, &digit);
        digits[--at] = static_cast<wchar_t>(L'0' + digit);
    } while (magnitude);
    if (value < 0)
        digits[--at] = L'-';
    append(to, size, digits + at);
}

// Writes neither a prefix nor leading zeros, unlike out_hex: 0x1F becomes "1F" and 0 becomes "0".
// Eight digits and the closing zero fill `text` exactly.
void append_hex(wchar_t *to, size_t size, uint32_t value)
{
    static const wchar_t digits[] = L"0123456789ABCDEF";
    wchar_t text[9];
    int at = 8;
    text[at] = 0;
    do {
        text[--at] = digits[value & 0xF];
        value >>= 4;
    } while (value);
    append(to, size, text + at);
}

// Builds the full path in `path` for the caller to use. The result of CreateDirectoryW is not
// looked at, so a directory that already exists is no obstacle.
void make_dir(wchar_t *path, size_t size, const wchar_t *name)
{
    GetCurrentDirectoryW(static_cast<DWORD>(size), path);
    append(path, size, L"\\");
    append(path, size, name);
    CreateDirectoryW(path, nullptr);
}

// Replaces a file that already exists.
bool write_file(const wchar_t *path, const char *bytes, size_t size)
{
    HANDLE file = CreateFileW(path, QVN_GENERIC_WRITE, 0, nullptr, QVN_CREATE_ALWAYS, 0, nullptr);
    if (file == QVN_INVALID_HANDLE)
        return false;
    DWORD written = 0;
    BOOL ok = WriteFile(file, bytes, static_cast<DWORD>(size), &written, nullptr);
    CloseHandle(file);
    // A write that stored fewer bytes than asked counts as a failure, even if WriteFile itself
    // reported success.
    return ok && written == size;
}

}  // namespace rt
