// Entity references: the table of named references, their decoding into characters and the
// encoding of characters back into references. Only the table's own entries are known (no numeric
// character references).
#pragma once

#include <stdint.h>
#include <string>
#include <vector>

#include "XmlString.h"

// One entry: the character and the reference text standing for it (at most 10 units, zero-ended).
struct _tagXMLEntity {
  char16_t Char;
  char16_t Ref[11];
  int32_t RefLength;
};

// An ordered table of entries, owned by value; every lookup tries the entries in this order.
class XMLEntityTable {
public:
  // Copies the first `count` entries of `entries` in order; a count of 0 or less gives an empty
  // table. RefLength is taken from the zero-terminated Ref (at most 10 units).
  XMLEntityTable(const _tagXMLEntity* entries, int32_t count);

  // First entry whose Char is `unit`; null when there is none.
  const _tagXMLEntity* EntityForChar(char16_t unit) const;

  // First entry whose whole Ref stands at `position` (exact units; a reference cut off by the end
  // of the text does not match); null when there is none or `position` is null.
  const _tagXMLEntity* EntityForRef(const char16_t* position) const;

  // Number of units of `text` that have an entry; 0 for a null text.
  int32_t CountEncodable(const char16_t* text) const;

  // `text` with every unit that has an entry replaced by its Ref; empty for a null text.
  std::u16string EncodeEntities(const char16_t* text) const;

  // Writes the encoded text into `out` while fewer than `capacity` units are written, then a zero;
  // returns the units written before the zero. A Ref is written whole, so `out` needs room for
  // capacity + 10 units, the zero included. A null text writes only the zero and returns 0.
  int32_t EncodeEntitiesInto(const char16_t* text, char16_t* out, int32_t capacity) const;

  // `text` with every reference replaced by its character, in one pass (a produced character is
  // not looked at again; an unknown "&" stays); empty for a null text.
  std::u16string DecodeEntities(const char16_t* text) const;

  // Writes the decoded text into `out` while fewer than `capacity` units are written, then a zero;
  // returns the units written before the zero. A null text writes only the zero and returns 0.
  int32_t DecodeEntitiesInto(const char16_t* text, char16_t* out, int32_t capacity) const;

  // Decodes `text` where it stands; the same result as DecodeEntities(text.c_str()) (the decoded
  // text is never longer), without an allocation. Used by the parser when it stores text.
  void DecodeInPlace(std::u16string& text) const;
  void DecodeInPlace(XMLString& text) const;

  // Writes [first, last) decoded into `out`, which has room for last - first units, and returns
  // the units written: the text DecodeInPlace would leave of a string holding that range (a
  // reference does not reach past `last`), made in one pass. A zero unit in the range ends it.
  size_t DecodeRange(const char16_t* first, const char16_t* last, char16_t* out) const;

  // Appends [first, last) encoded to `out`; the same text as EncodeEntities. Used by the writer.
  void AppendEncoded(const char16_t* first, const char16_t* last, std::u16string& out) const;

  const std::vector<_tagXMLEntity>& Entries() const { return m_entries; }

  // The unit every reference starts with when they all share one (the default table: "&"); 0 when
  // they differ or there are none. A text without it holds no reference.
  char16_t SharedRefStart() const { return m_oneRefStart; }

private:
  template <class String>
  void Decode(String& text) const;
  bool MayStartRef(char16_t unit) const;
  bool MayHaveEntity(char16_t unit) const;

  std::vector<_tagXMLEntity> m_entries;
  // Quick rejection: bit u set when some Ref starts with unit u (resp. some Char is u), for u < 256;
  // units above 0xFF always take the full lookup when any entry uses one.
  uint32_t m_refStart[8] = {};
  uint32_t m_charMark[8] = {};
  bool m_wideRefStart = false;
  char16_t m_oneRefStart = 0;  // the first unit of every Ref when they all share it, else 0
  bool m_wideChar = false;
};

// The process-wide table, built at load: &amp; &quot; &apos; &lt; &gt; in this order.
extern const XMLEntityTable DefaultXMLEntityTable;

// EncodeEntities and DecodeEntities of DefaultXMLEntityTable.
std::u16string EncodeEntitiesDefault(const char16_t* text);
std::u16string DecodeEntitiesDefault(const char16_t* text);
