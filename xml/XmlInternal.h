// Helpers shared by the parser's implementation files; not part of the public interface.
#pragma once

#include <stddef.h>
#include <stdint.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

struct _tagXMLAttribute;
struct _tagXMLNode;

// Largest room for its texts that a record of the parser has after it.
constexpr size_t kMaxRoomBytes = 512;

// A new attribute, linked nowhere, with room after it for a name of `nameUnits` and a value of
// `valueUnits` units: stored there, texts that long need no buffers of their own. (A text that the
// strings hold inside themselves, or a room beyond kMaxRoomBytes, is not given room.)
_tagXMLAttribute* CreateAttributeWithRoom(size_t nameUnits, size_t valueUnits);

// A new node, linked nowhere, with room after it for a name of `nameUnits` units, by the same rule.
_tagXMLNode* CreateNodeWithRoom(size_t nameUnits);

// The comparison of CompareNoCaseEscaped: the position after the matched text, or null.
const char16_t* MatchNoCaseEscaped(const char16_t* text, const char16_t* pattern, int32_t count,
                                   char16_t escape);

// FindTextNoCaseEscaped that also stores the position after the matched text in `matchEnd` (the
// end of the text when nothing matches).
const char16_t* FindMatchNoCaseEscaped(const char16_t* text, const char16_t* pattern, int32_t count,
                                       char16_t escape, const char16_t** matchEnd);

// First position from `p` on whose unit is the terminating zero or one of `units` (all char16_t).
// The scans of texts, values and names go through here.
template <class... Units>
inline const char16_t* FindUnitOfScalar(const char16_t* p, Units... units) {
  for (;; ++p) {
    const char16_t u = *p;
    if (u == 0 || ((u == units) || ...)) return p;
  }
}

#if defined(__SSE2__)
// Byte mask of the units of the aligned 16 bytes at `at` that are zero or one of `units`.
template <class... Vectors>
__attribute__((no_sanitize("address"))) inline unsigned UnitHits(const char* at, Vectors... units) {
  const __m128i x = _mm_load_si128(reinterpret_cast<const __m128i*>(at));
  __m128i any = _mm_cmpeq_epi16(x, _mm_setzero_si128());
  ((any = _mm_or_si128(any, _mm_cmpeq_epi16(x, units))), ...);
  return static_cast<unsigned>(_mm_movemask_epi8(any));
}

// Eight units at a time. Every load is of an aligned 16 bytes that hold at least one unit of the
// text, so it never touches a page the text does not: it may read units past the terminating zero
// in that last block (outside the text's allocation, which AddressSanitizer is told to allow in
// UnitHits), but nothing past the zero is ever taken.
template <class... Units>
inline const char16_t* FindUnitOf(const char16_t* p, Units... units) {
  const uintptr_t address = reinterpret_cast<uintptr_t>(p);
  if (address & 1) return FindUnitOfScalar(p, units...);
  const char* block = reinterpret_cast<const char*>(address & ~static_cast<uintptr_t>(15));
  // The units of the first block before `p` are not looked at.
  unsigned mask = UnitHits(block, _mm_set1_epi16(static_cast<short>(units))...) & (0xFFFFu << (address & 15));
  while (mask == 0) {
    block += 16;
    mask = UnitHits(block, _mm_set1_epi16(static_cast<short>(units))...);
  }
  return reinterpret_cast<const char16_t*>(block + __builtin_ctz(mask));
}
#else
template <class... Units>
inline const char16_t* FindUnitOf(const char16_t* p, Units... units) {
  return FindUnitOfScalar(p, units...);
}
#endif
