// Entity table lookups, decoding and encoding.
#include "XmlEntity.h"

#include <string.h>

#include "XmlInternal.h"

namespace {

const _tagXMLEntity kDefaultEntities[] = {
    {u'&', u"&amp;", 5}, {u'"', u"&quot;", 6}, {u'\'', u"&apos;", 6}, {u'<', u"&lt;", 4}, {u'>', u"&gt;", 4},
};

inline void Mark(uint32_t* bits, char16_t unit) { bits[unit >> 5] |= 1u << (unit & 31); }
inline bool Marked(const uint32_t* bits, char16_t unit) { return (bits[unit >> 5] >> (unit & 31)) & 1u; }

size_t Length(const char16_t* text) {
  size_t n = 0;
  while (text[n]) ++n;
  return n;
}

// First of `entries` whose whole Ref stands at `p` within `left` units. An entry with an empty
// reference would match everywhere without advancing: it never matches. The text's zero differs
// from every unit of a Ref, so the comparison stops at the end of the text.
inline const _tagXMLEntity* FirstRefAt(const std::vector<_tagXMLEntity>& entries, const char16_t* p,
                                       size_t left) {
  for (const _tagXMLEntity& e : entries) {
    const size_t length = static_cast<size_t>(e.RefLength);
    if (length == 0 || length > left) continue;
    size_t i = 0;
    while (i < length && p[i] == e.Ref[i]) ++i;
    if (i == length) return &e;
  }
  return nullptr;
}

}  // namespace

const XMLEntityTable DefaultXMLEntityTable(kDefaultEntities,
                                           sizeof(kDefaultEntities) / sizeof(kDefaultEntities[0]));

XMLEntityTable::XMLEntityTable(const _tagXMLEntity* entries, int32_t count) {
  if (!entries || count <= 0) return;
  m_entries.assign(entries, entries + count);
  char16_t shared = 0;
  bool mixed = false;
  for (_tagXMLEntity& e : m_entries) {
    e.Ref[10] = 0;
    e.RefLength = 0;
    while (e.Ref[e.RefLength]) ++e.RefLength;
    if (e.Char < 0x100) Mark(m_charMark, e.Char); else m_wideChar = true;
    if (e.RefLength > 0) {
      if (e.Ref[0] < 0x100) Mark(m_refStart, e.Ref[0]); else m_wideRefStart = true;
      if (shared == 0) shared = e.Ref[0]; else if (shared != e.Ref[0]) mixed = true;
    }
  }
  m_oneRefStart = mixed ? 0 : shared;
}

bool XMLEntityTable::MayStartRef(char16_t unit) const {
  return unit < 0x100 ? Marked(m_refStart, unit) : m_wideRefStart;
}

bool XMLEntityTable::MayHaveEntity(char16_t unit) const {
  return unit < 0x100 ? Marked(m_charMark, unit) : m_wideChar;
}

const _tagXMLEntity* XMLEntityTable::EntityForChar(char16_t unit) const {
  if (!MayHaveEntity(unit)) return nullptr;
  for (const _tagXMLEntity& e : m_entries) {
    if (e.Char == unit) return &e;
  }
  return nullptr;
}

const _tagXMLEntity* XMLEntityTable::EntityForRef(const char16_t* position) const {
  if (!position || !MayStartRef(*position)) return nullptr;
  return FirstRefAt(m_entries, position, SIZE_MAX);
}

int32_t XMLEntityTable::CountEncodable(const char16_t* text) const {
  if (!text) return 0;
  int32_t n = 0;
  for (; *text; ++text) {
    if (EntityForChar(*text)) ++n;
  }
  return n;
}

int32_t XMLEntityTable::EncodeEntitiesInto(const char16_t* text, char16_t* out, int32_t capacity) const {
  int32_t written = 0;
  if (text) {
    for (; *text && written < capacity; ++text) {
      if (const _tagXMLEntity* e = EntityForChar(*text)) {
        memcpy(out + written, e->Ref, sizeof(char16_t) * e->RefLength);
        written += e->RefLength;
      } else {
        out[written++] = *text;
      }
    }
  }
  out[written] = 0;
  return written;
}

std::u16string XMLEntityTable::EncodeEntities(const char16_t* text) const {
  if (!text) return std::u16string();
  int32_t n = CountEncodable(text);
  size_t length = Length(text);
  if (n == 0) return std::u16string(text, length);
  size_t capacity = length + 10 * static_cast<size_t>(n);
  std::u16string result(capacity, u'\0');  // room for capacity + 1 units, the zero included
  int32_t written = EncodeEntitiesInto(text, &result[0], static_cast<int32_t>(capacity));
  result.resize(static_cast<size_t>(written));
  return result;
}

void XMLEntityTable::AppendEncoded(const char16_t* first, const char16_t* last, std::u16string& out) const {
  const char16_t* run = first;
  for (const char16_t* p = first; p < last; ++p) {
    if (const _tagXMLEntity* e = EntityForChar(*p)) {
      out.append(run, static_cast<size_t>(p - run));
      out.append(e->Ref, static_cast<size_t>(e->RefLength));
      run = p + 1;
    }
  }
  out.append(run, static_cast<size_t>(last - run));
}

int32_t XMLEntityTable::DecodeEntitiesInto(const char16_t* text, char16_t* out, int32_t capacity) const {
  int32_t written = 0;
  if (text) {
    while (*text && written < capacity) {
      if (const _tagXMLEntity* e = EntityForRef(text)) {
        out[written++] = e->Char;
        text += e->RefLength;
      } else {
        out[written++] = *text++;
      }
    }
  }
  out[written] = 0;
  return written;
}

std::u16string XMLEntityTable::DecodeEntities(const char16_t* text) const {
  if (!text) return std::u16string();
  size_t length = Length(text);
  std::u16string result(length, u'\0');
  int32_t written = DecodeEntitiesInto(text, &result[0], static_cast<int32_t>(length));
  result.resize(static_cast<size_t>(written));
  return result;
}

template <class String>
void XMLEntityTable::Decode(String& text) const {
  // Stops at an embedded zero as the zero-terminated decoding does. The units between two places
  // where a reference may start are moved as one run.
  const size_t length = text.size();
  if (length == 0) return;
  char16_t* s = &text[0];
  const char16_t start = m_oneRefStart;
  auto nextStart = [&](size_t i) {
    if (start) {
      // The string ends in a zero, so the search stops at its end at the latest.
      i = static_cast<size_t>(FindUnitOf(s + i, start) - s);
      if (i > length) i = length;
    } else {
      while (i < length && s[i] && !MayStartRef(s[i])) ++i;
    }
    return i;
  };
  size_t i = nextStart(0);
  size_t out = i;
  while (i < length && s[i]) {
    if (const _tagXMLEntity* e = EntityForRef(s + i)) {
      s[out++] = e->Char;
      i += static_cast<size_t>(e->RefLength);
    } else {
      s[out++] = s[i++];
    }
    const size_t run = nextStart(i);
    // The units between two references are mostly few: moved without a call then (forward, since
    // the output never runs ahead of the input).
    if (out != i && run - i < 16) {
      for (size_t k = i; k < run; ++k) s[out + (k - i)] = s[k];
    } else if (out != i) {
      std::char_traits<char16_t>::move(s + out, s + i, run - i);
    }
    out += run - i;
    i = run;
  }
  text.resize(out);
}

size_t XMLEntityTable::DecodeRange(const char16_t* first, const char16_t* last, char16_t* out) const {
  // Every search stops at the unit at `last` at the latest (the range's end or its terminating
  // zero); the plain units between two places where a reference may start are copied as one run.
  const char16_t start = m_oneRefStart;
  const char16_t end = *last;
  char16_t* o = out;
  const char16_t* p = first;
  while (p < last) {
    const char16_t* plain = p;
    if (start) {
      p = FindUnitOf(p, start, end);
    } else {
      while (p < last && *p && !MayStartRef(*p)) ++p;
    }
    const size_t run = static_cast<size_t>(p - plain);
    if (run < 16) {
      for (size_t k = 0; k < run; ++k) o[k] = plain[k];
    } else {
      memcpy(o, plain, run * sizeof(char16_t));
    }
    o += run;
    if (p == last || *p == 0) break;
    const _tagXMLEntity* found = nullptr;
    if (MayStartRef(*p)) found = FirstRefAt(m_entries, p, static_cast<size_t>(last - p));
    if (found) {
      *o++ = found->Char;
      p += found->RefLength;
    } else {
      *o++ = *p++;
    }
  }
  return static_cast<size_t>(o - out);
}

void XMLEntityTable::DecodeInPlace(std::u16string& text) const { Decode(text); }

void XMLEntityTable::DecodeInPlace(XMLString& text) const { Decode(text); }

std::u16string EncodeEntitiesDefault(const char16_t* text) { return DefaultXMLEntityTable.EncodeEntities(text); }

std::u16string DecodeEntitiesDefault(const char16_t* text) { return DefaultXMLEntityTable.DecodeEntities(text); }
