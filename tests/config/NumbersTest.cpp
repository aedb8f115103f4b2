// The number conversions shared by the configuration readers, against the runtime's rules.
#include "Numbers.h"

#include <gtest/gtest.h>

#include <string>

using namespace qvn::config;

namespace {

enum Conversion { kInt, kHex, kPrefixedHex, kInt64, kPrefixedHex64 };

struct Case {
  Conversion conversion;
  std::u16string text;
  bool reads;
  uint64_t value;  // the expected result, as its bits
};

// Runs one conversion on a target that starts at a marker value; returns the target's bits.
bool Convert(const Case& c, uint64_t& bits) {
  const uint64_t marker = 0xA5A5A5A5A5A5A5A5ull;
  bool reads = false;
  switch (c.conversion) {
    case kInt: {
      int32_t v = static_cast<int32_t>(marker);
      reads = ScanInt(c.text, v);
      bits = static_cast<uint32_t>(v);
      if (!reads) { EXPECT_EQ(v, static_cast<int32_t>(marker)) << "target changed"; }
      break;
    }
    case kHex:
    case kPrefixedHex: {
      uint32_t v = static_cast<uint32_t>(marker);
      reads = c.conversion == kHex ? ScanHex(c.text, v) : ScanPrefixedHex(c.text, v);
      bits = v;
      if (!reads) { EXPECT_EQ(v, static_cast<uint32_t>(marker)) << "target changed"; }
      break;
    }
    case kInt64: {
      int64_t v = static_cast<int64_t>(marker);
      reads = ScanInt64(c.text, v);
      bits = static_cast<uint64_t>(v);
      if (!reads) { EXPECT_EQ(bits, marker) << "target changed"; }
      break;
    }
    case kPrefixedHex64: {
      uint64_t v = marker;
      reads = ScanPrefixedHex64(c.text, v);
      bits = v;
      if (!reads) { EXPECT_EQ(v, marker) << "target changed"; }
      break;
    }
  }
  return reads;
}

std::string Show(const std::u16string& text) {
  std::string out;
  for (char16_t unit : text) out += unit < 0x80 ? static_cast<char>(unit) : '?';
  return "\"" + out + "\"";
}

}  // namespace

TEST(NumbersTest, ScansFollowTheRuntime) {
  const Case cases[] = {
      // "%d": white space, sign, longest run of digits; nothing read leaves the target.
      {kInt, u"7", true, 7},
      {kInt, u"0x10", true, 0},
      {kInt, u"7 word", true, 7},
      {kInt, u"1x", true, 1},
      {kInt, u" \t\n-5", true, static_cast<uint32_t>(-5)},
      {kInt, u"+3", true, 3},
      {kInt, u"\u30009", true, 9},  // an ideographic space is white space to iswspace
      {kInt, u"-1", true, 0xFFFFFFFFu},
      {kInt, u"4294967297", true, 1},  // digits past 32 bits wrap around
      {kInt, u"", false, 0},
      {kInt, u"   ", false, 0},
      {kInt, u"abc", false, 0},
      {kInt, u"-", false, 0},
      {kInt, u"- 5", false, 0},
      // "%x": an optional "0x"/"0X" that a digit follows, hexadecimal digits of either case.
      {kHex, u"ff", true, 0xFF},
      {kHex, u"0x1F", true, 0x1F},
      {kHex, u" 0X1f", true, 0x1F},
      {kHex, u"-1", true, 0xFFFFFFFFu},
      {kHex, u"0xg", true, 0},  // the 0 is a digit of its own
      {kHex, u"g", false, 0},
      {kHex, u"", false, 0},
      // "0x%X": the text must begin with exactly "0x".
      {kPrefixedHex, u"0x1F", true, 0x1F},
      {kPrefixedHex, u"0x 1F", true, 0x1F},
      {kPrefixedHex, u"0X1F", false, 0},
      {kPrefixedHex, u" 0x1F", false, 0},
      {kPrefixedHex, u"1F", false, 0},
      {kPrefixedHex, u"0x", false, 0},
      // "%lld"
      {kInt64, u"-9000000000", true, static_cast<uint64_t>(-9000000000ll)},
      {kInt64, u"12ab", true, 12},
      {kInt64, u"", false, 0},
      // "0x%llx"
      {kPrefixedHex64, u"0x1000", true, 4096},
      {kPrefixedHex64, u"0x100000000", true, 4294967296ull},
      {kPrefixedHex64, u"0xFFFFFFFFFFFFFFFF", true, 0xFFFFFFFFFFFFFFFFull},
      {kPrefixedHex64, u"0xABCdef12zz", true, 0xABCDEF12ull},
      {kPrefixedHex64, u"0x 1000", true, 4096},
      {kPrefixedHex64, u"0x0X10", true, 16},
      {kPrefixedHex64, u"0x-1", true, 0xFFFFFFFFFFFFFFFFull},
      {kPrefixedHex64, u"0X1000", false, 0},
      {kPrefixedHex64, u" 0x1000", false, 0},
      {kPrefixedHex64, u"4096", false, 0},
      {kPrefixedHex64, u"", false, 0},
      {kPrefixedHex64, u"0x", false, 0},
      {kPrefixedHex64, u"0xZ", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("conversion " + std::to_string(c.conversion) + " of " + Show(c.text));
    uint64_t bits = 0;
    const bool reads = Convert(c, bits);
    EXPECT_EQ(reads, c.reads);
    if (c.reads) { EXPECT_EQ(bits, c.value); }
  }
}

TEST(NumbersTest, WToIGivesZeroWithoutANumber) {
  const struct {
    std::u16string text;
    int32_t value;
  } cases[] = {
      {u"\n2", 2}, {u"12ab", 12}, {u"0x10", 0}, {u"-7", -7}, {u"", 0}, {u"abc", 0}, {u" +", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(WToI(c.text), c.value) << Show(c.text);
}
