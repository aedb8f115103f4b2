// Space tests, case folding and the escape-aware scans. Each scan is one forward pass that stops
// at the terminating zero at the latest.
#include "XmlText.h"

#include "XmlInternal.h"

bool IsWideSpace(char16_t unit) {
  if (unit < 0x100) {
    return unit == 0x20 || (unit >= 0x09 && unit <= 0x0D) || unit == 0x85 || unit == 0xA0;
  }
  return unit == 0x1680 || (unit >= 0x2000 && unit <= 0x200A) || unit == 0x2028 || unit == 0x2029 ||
         unit == 0x202F || unit == 0x205F || unit == 0x3000;
}

int CompareNoCaseN(const char16_t* a, const char16_t* b, size_t count) {
  if (!a || !b) return (a ? 1 : 0) - (b ? 1 : 0);
  for (size_t i = 0; i < count; ++i) {
    int ca = FoldCase(a[i]);
    int cb = FoldCase(b[i]);
    if (ca != cb) return ca - cb;
    if (ca == 0) break;
  }
  return 0;
}

int CompareNoCase(const char16_t* a, const char16_t* b) { return CompareNoCaseN(a, b, SIZE_MAX); }

void TrimWideSpaces(std::u16string& text) {
  size_t first = 0;
  size_t last = text.size();
  while (first < last && IsWideSpace(text[first])) ++first;
  while (last > first && IsWideSpace(text[last - 1])) --last;
  if (first != 0 || last != text.size()) text = text.substr(first, last - first);
}

// Hands `keep` each unit of [first, last), up to a zero unit, that stays once escapes are taken
// out: an escape not itself escaped is dropped, and the unit after it is kept whatever it is.
template <class Keep>
static void ForEachUnescaped(char16_t escape, const char16_t* first, const char16_t* last,
                             Keep keep) {
  bool pending = false;
  for (const char16_t* p = first; p < last && *p; ++p) {
    if (escape && *p == escape && !pending) {
      pending = true;
    } else {
      pending = false;
      keep(*p);
    }
  }
}

int32_t CountUnescaped(char16_t escape, const char16_t* first, const char16_t* last) {
  if (!first || !last) return 0;
  int32_t count = 0;
  ForEachUnescaped(escape, first, last, [&count](char16_t) { ++count; });
  return count;
}

// Copies [first, last) without its escapes to `out` and returns the units written (no zero added).
static size_t CopyUnescapedUnits(char16_t* out, char16_t escape, const char16_t* first,
                                 const char16_t* last) {
  char16_t* o = out;
  ForEachUnescaped(escape, first, last, [&o](char16_t unit) { *o++ = unit; });
  return static_cast<size_t>(o - out);
}

void CopyUnescaped(char16_t* out, char16_t escape, const char16_t* first, const char16_t* last) {
  size_t n = (first && last) ? CopyUnescapedUnits(out, escape, first, last) : 0;
  out[n] = 0;
}

template <class String>
static void AssignRange(const char16_t* first, const char16_t* last, String& target, bool trim,
                        char16_t escape) {
  if (!first || !last || last < first) return;
  if (trim) {
    while (first < last && IsWideSpace(*first)) ++first;
    while (last - first > 1 && IsWideSpace(last[-1])) --last;
  }
  if (first == last) return;
  size_t length = static_cast<size_t>(last - first);
  if (escape == 0) {
    target.assign(first, length);
    return;
  }
  // The plain part before the first escape is copied whole; from there on escapes are dropped
  // while copying into the target's own buffer, which is then cut to size.
  const char16_t* plain = first;
  while (plain < last && *plain && *plain != escape) ++plain;
  if (plain == last) {
    target.assign(first, length);
    return;
  }
  size_t head = static_cast<size_t>(plain - first);
  target.assign(first, head);
  target.resize(length);
  target.resize(head + CopyUnescapedUnits(&target[head], escape, plain, last));
}

void AssignTextRange(const char16_t* first, const char16_t* last, std::u16string& target, bool trim,
                     char16_t escape) {
  AssignRange(first, last, target, trim, escape);
}

void AssignTextRange(const char16_t* first, const char16_t* last, XMLString& target, bool trim,
                     char16_t escape) {
  AssignRange(first, last, target, trim, escape);
}

const char16_t* FindCharEscaped(const char16_t* text, char16_t unit, char16_t escape) {
  if (!text) return nullptr;
  const char16_t* p = text;
  for (;;) {
    char16_t c = *p;
    if (c == 0) return p;
    if (escape && c == escape) {
      ++p;
      if (*p == 0) return p;
      ++p;
      continue;
    }
    if (c == unit) return p;
    ++p;
  }
}

static bool InSet(char16_t unit, const char16_t* set) {
  for (; *set; ++set) {
    if (*set == unit) return true;
  }
  return false;
}

const char16_t* FindAnyOf(const char16_t* text, const char16_t* set) {
  if (!text || !set) return nullptr;
  for (const char16_t* p = text; *p; ++p) {
    if (InSet(*p, set)) return p;
  }
  return nullptr;
}

// Walks the text keeping the escape-pending flag: an escape unit while none is pending is no
// candidate and sets the flag; every other unit clears it and is tried. Returns the first position
// where `test` holds, or the end of the text.
template <typename Test>
static const char16_t* FirstUnescaped(const char16_t* p, char16_t escape, Test test) {
  bool pending = false;
  for (; *p; ++p) {
    if (escape && *p == escape && !pending) {
      pending = true;
      continue;
    }
    pending = false;
    if (test(p)) return p;
  }
  return p;
}

const char16_t* FindAnyOfEscaped(const char16_t* text, const char16_t* set, char16_t escape) {
  if (!text) return nullptr;
  return FirstUnescaped(text, escape, [set](const char16_t* p) { return set && InSet(*p, set); });
}

// The comparison of CompareNoCaseEscaped; returns the position after the matched text, or null.
const char16_t* MatchNoCaseEscaped(const char16_t* text, const char16_t* pattern, int32_t count,
                                   char16_t escape) {
  if (!text || !pattern) return nullptr;
  int32_t index = 0;
  bool pending = false;
  const char16_t* p = text;
  while (index < count && *p) {
    if (escape && *p == escape && !pending) {
      pending = true;
      ++p;
      continue;
    }
    pending = false;
    if (FoldCase(*p) != FoldCase(pattern[index])) break;
    ++index;
    ++p;
  }
  return index >= count ? p : nullptr;
}

int CompareNoCaseEscaped(const char16_t* text, const char16_t* pattern, int32_t count, char16_t escape) {
  return MatchNoCaseEscaped(text, pattern, count, escape) ? 0 : 1;
}

// FindTextNoCaseEscaped that also gives the position after the matched text (the end of the text
// when there is no match).
const char16_t* FindMatchNoCaseEscaped(const char16_t* text, const char16_t* pattern, int32_t count,
                                       char16_t escape, const char16_t** matchEnd) {
  if (!text) return nullptr;
  const char16_t* end = nullptr;
  const char16_t* found = nullptr;
  if (!pattern || count <= 0) {
    found = FirstUnescaped(text, escape, [&](const char16_t* p) {
      end = MatchNoCaseEscaped(p, pattern, count, escape);
      return end != nullptr;
    });
  } else {
    // A match can start only at a unit that folds to the pattern's first unit, or at an escape
    // unit that follows another (the comparison passes over it): the units in between are skipped
    // without comparing. Those are no escape units, so they leave no escape pending.
    const char16_t lower = FoldCase(pattern[0]);
    const char16_t upper = (lower >= u'a' && lower <= u'z') ? static_cast<char16_t>(lower - (u'a' - u'A')) : lower;
    const char16_t stop = escape ? escape : lower;
    const char16_t* p = text;
    bool pending = false;
    for (;; ++p) {
      char16_t c = *p;
      if (!pending) {
        p = FindUnitOf(p, lower, upper, stop);
        c = *p;
      }
      if (c == 0) break;
      if (escape && c == escape && !pending) {
        pending = true;
        continue;
      }
      pending = false;
      if ((c == lower || c == upper || c == escape) && (end = MatchNoCaseEscaped(p, pattern, count, escape))) break;
    }
    found = p;
  }
  if (matchEnd) *matchEnd = end ? end : found;
  return found;
}

const char16_t* FindTextNoCaseEscaped(const char16_t* text, const char16_t* pattern, int32_t count,
                                      char16_t escape) {
  return FindMatchNoCaseEscaped(text, pattern, count, escape, nullptr);
}

const char16_t* FindTextEscaped(const char16_t* text, const char16_t* pattern, char16_t escape) {
  if (!text) return nullptr;
  int32_t count = 0;
  if (pattern) {
    while (pattern[count]) ++count;
  }
  return FindTextNoCaseEscaped(text, pattern, count, escape);
}

const char16_t* SkipSpaces(const char16_t* text) {
  if (!text) return nullptr;
  while (IsNarrowSpace(*text)) ++text;
  return text;
}

bool IsBlankText(const char16_t* text) {
  if (!text) return true;
  for (; *text; ++text) {
    if (!IsWideSpace(*text)) return false;
  }
  return true;
}

bool IsBlankText(std::u16string_view text) {
  for (char16_t c : text) {
    if (!IsWideSpace(c)) return false;
  }
  return true;
}
