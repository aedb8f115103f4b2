// Number conversions of the configuration readers, written once and shared by all of them.
// Each follows one conversion of the Windows C runtime exactly:
//   ScanInt           swscanf "%d"     ScanHex            swscanf "%x"
//   ScanPrefixedHex   swscanf "0x%X"   ScanInt64          swscanf "%lld"
//   ScanPrefixedHex64 swscanf "0x%llx" (and "0x%llX")      WToI   _wtoi
// The scans skip leading white space (iswspace), take an optional sign and the longest valid run of
// digits, and return true with the value stored; without a digit they return false and leave the
// target unchanged, so a target that starts at the field's default keeps it. A literal "0x" in the
// format must be the text's first two units exactly (lower-case x, nothing before it). Digits past
// the target's width wrap around, and a minus sign negates modulo the width, as the runtime does.
#pragma once

#include <cstdint>
#include <string_view>

namespace qvn::config {

bool ScanInt(std::u16string_view text, int32_t& value);
bool ScanHex(std::u16string_view text, uint32_t& value);
bool ScanPrefixedHex(std::u16string_view text, uint32_t& value);
bool ScanInt64(std::u16string_view text, int64_t& value);
bool ScanPrefixedHex64(std::u16string_view text, uint64_t& value);

// _wtoi: the number at the start of the text (after white space and an optional sign), 0 when
// there is none.
int32_t WToI(std::u16string_view text);

}  // namespace qvn::config
