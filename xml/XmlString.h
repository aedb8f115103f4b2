// The text type of node and attribute names and values: a counted, zero-terminated UTF-16 string
// of 16 bytes (std::u16string takes 32 on 64-bit systems, 24 on 32-bit ones). Up to seven units are
// held inside the string itself; a longer text has a buffer of its own, which with the record pool
// (XmlPool.h) comes from the record blocks, or stands in room that the parser gives it right after
// the node or attribute record (UseRoom). It offers the part of std::u16string's interface that
// the tree's users take, converts to std::u16string and std::u16string_view, and compares with
// them and with zero-terminated text.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

#include "XmlPool.h"

class XMLString {
public:
  typedef char16_t value_type;
  typedef size_t size_type;
  typedef char16_t* iterator;
  typedef const char16_t* const_iterator;
  static constexpr size_t npos = static_cast<size_t>(-1);
  // Units held inside the string without a buffer.
  static constexpr size_t kLocalUnits = 7;

  XMLString() noexcept { SetLocalSize(0); }
  XMLString(const char16_t* text) { Init(text, std::char_traits<char16_t>::length(text)); }
  XMLString(const char16_t* text, size_t length) { Init(text, length); }
  XMLString(std::u16string_view text) { Init(text.data(), text.size()); }
  XMLString(const std::u16string& text) { Init(text.data(), text.size()); }
  XMLString(const XMLString& other) { Init(other.data(), other.size()); }
  // A text in a room it does not own (UseRoom) is copied, never handed on.
  XMLString(XMLString&& other) {
    if (other.IsRoom()) {
      Init(other.data(), other.size());
      return;
    }
    m_ = other.m_;
    other.SetLocalSize(0);
  }
  ~XMLString() { Release(); }

  XMLString& operator=(const XMLString& other) {
    if (this != &other) assign(other.data(), other.size());
    return *this;
  }
  XMLString& operator=(XMLString&& other) {
    if (other.IsRoom()) return assign(other.data(), other.size());
    if (this != &other) {
      Release();
      m_ = other.m_;
      other.SetLocalSize(0);
    }
    return *this;
  }
  XMLString& operator=(const char16_t* text) { return assign(text, std::char_traits<char16_t>::length(text)); }
  XMLString& operator=(std::u16string_view text) { return assign(text.data(), text.size()); }
  XMLString& operator=(const std::u16string& text) { return assign(text.data(), text.size()); }

  // ---- contents
  const char16_t* data() const noexcept { return IsLocal() ? m_.local : m_.heap.data; }
  char16_t* data() noexcept { return IsLocal() ? m_.local : m_.heap.data; }
  const char16_t* c_str() const noexcept { return data(); }
  size_t size() const noexcept { return IsLocal() ? kLocalUnits - m_.local[kLocalUnits] : HeapSize(); }
  size_t length() const noexcept { return size(); }
  bool empty() const noexcept { return size() == 0; }
  size_t capacity() const noexcept { return IsLocal() ? kLocalUnits : m_.heap.capacity & ~kRoomFlag; }
  char16_t& operator[](size_t i) noexcept { return data()[i]; }
  const char16_t& operator[](size_t i) const noexcept { return data()[i]; }
  char16_t* begin() noexcept { return data(); }
  char16_t* end() noexcept { return data() + size(); }
  const char16_t* begin() const noexcept { return data(); }
  const char16_t* end() const noexcept { return data() + size(); }
  operator std::u16string_view() const noexcept { return std::u16string_view(data(), size()); }
  operator std::u16string() const { return std::u16string(data(), size()); }

  // ---- changes
  // `text` may lie in this string. Kept inline: the parser stores every name, value and text so.
  __attribute__((always_inline)) XMLString& assign(const char16_t* text, size_t length) {
    if (length > capacity()) return AssignGrown(text, length);
    char16_t* target = data();
    if (length <= kLocalUnits) {
      // Most names and many values are this short: a few units are copied without a call.
      CopyFew(target, text, length);
    } else {
      std::char_traits<char16_t>::move(target, text, length);
    }
    SetSize(length);
    return *this;
  }
  XMLString& append(const char16_t* text, size_t length) {
    const size_t old = size();
    if (length > capacity() - old) {
      if (length > MaxSize() - old) throw std::length_error("XMLString too long");
      // `text` may lie in this string: it is copied before the old buffer goes.
      XMLString grown = GrownCopy(old + length, old);
      std::char_traits<char16_t>::copy(grown.data() + old, text, length);
      grown.SetSize(old + length);
      Exchange(grown);
      return *this;
    }
    std::char_traits<char16_t>::move(data() + old, text, length);
    SetSize(old + length);
    return *this;
  }
  XMLString& append(std::u16string_view text) { return append(text.data(), text.size()); }
  XMLString& operator+=(std::u16string_view text) { return append(text.data(), text.size()); }
  XMLString& operator+=(const XMLString& text) { return append(text.data(), text.size()); }
  XMLString& operator+=(const std::u16string& text) { return append(text.data(), text.size()); }
  XMLString& operator+=(const char16_t* text) { return append(text, std::char_traits<char16_t>::length(text)); }
  XMLString& operator+=(char16_t unit) { return append(&unit, 1); }
  void push_back(char16_t unit) { append(&unit, 1); }
  void clear() noexcept { SetSize(0); }
  // Units past the old size are zero.
  void resize(size_t length) {
    const size_t old = size();
    if (length > old) {
      if (length > capacity()) {
        XMLString grown = GrownCopy(length, old);
        Exchange(grown);
      }
      std::char_traits<char16_t>::assign(data() + old, length - old, u'\0');
    }
    SetSize(length);
  }
  void reserve(size_t units) {
    if (units > capacity()) {
      XMLString grown = GrownCopy(units, size());
      Exchange(grown);
    }
  }
  // Makes the string `length` units long and returns them for the caller to write, every one of
  // them, before anything reads them (then resize to what it wrote when that is less): a text
  // longer than the capacity gets a buffer of exactly its size, as assign gives it.
  char16_t* Overwrite(size_t length) {
    if (length > capacity()) {
      XMLString grown;
      grown.Allocate(length);
      Exchange(grown);
    }
    SetSize(length);
    return data();
  }
  // Strings in rooms they do not own exchange copies of their texts.
  void swap(XMLString& other) {
    if (!IsRoom() && !other.IsRoom()) {
      Exchange(other);
      return;
    }
    XMLString mine(data(), size());
    XMLString theirs(other.data(), other.size());
    Exchange(theirs);
    other.Exchange(mine);
  }

  // Makes this empty local string hold its text in `room`, `units` units and a zero that someone
  // else owns and keeps for as long as this string lives (the record that holds both). The string
  // frees nothing there; a longer text moves it to a buffer of its own.
  void UseRoom(char16_t* room, size_t units) noexcept {
    m_.heap.data = room;
    m_.heap.capacity = static_cast<uint32_t>(units) | kRoomFlag;
    m_.heap.size = kHeapFlag;
    room[0] = 0;
  }

#if XML_RECORD_POOL
  // Empties the string; its buffer, if it owns one, is freed through `run`.
  void ReleaseInto(XMLRecordFreeRun& run) noexcept {
    if (OwnsBuffer()) Allocator::deallocate(m_.heap.data, m_.heap.capacity + 1, run);
    SetLocalSize(0);
  }
#endif

  // ---- searches and comparisons, as std::u16string's
  size_t find(char16_t unit, size_t from = 0) const noexcept { return View().find(unit, from); }
  size_t find(std::u16string_view text, size_t from = 0) const noexcept { return View().find(text, from); }
  std::u16string substr(size_t from = 0, size_t count = npos) const {
    return std::u16string(View().substr(from, count));
  }
  int compare(std::u16string_view text) const noexcept { return View().compare(text); }
  int compare(const char16_t* text) const { return View().compare(text); }

  friend bool operator==(const XMLString& a, const XMLString& b) noexcept { return a.View() == b.View(); }
  friend bool operator!=(const XMLString& a, const XMLString& b) noexcept { return a.View() != b.View(); }
  friend bool operator<(const XMLString& a, const XMLString& b) noexcept { return a.View() < b.View(); }
  friend bool operator==(const XMLString& a, std::u16string_view b) noexcept { return a.View() == b; }
  friend bool operator==(std::u16string_view a, const XMLString& b) noexcept { return a == b.View(); }
  friend bool operator!=(const XMLString& a, std::u16string_view b) noexcept { return a.View() != b; }
  friend bool operator!=(std::u16string_view a, const XMLString& b) noexcept { return a != b.View(); }
  friend bool operator==(const XMLString& a, const std::u16string& b) noexcept { return a.View() == b; }
  friend bool operator==(const std::u16string& a, const XMLString& b) noexcept { return b.View() == a; }
  friend bool operator!=(const XMLString& a, const std::u16string& b) noexcept { return a.View() != b; }
  friend bool operator!=(const std::u16string& a, const XMLString& b) noexcept { return b.View() != a; }
  friend bool operator==(const XMLString& a, const char16_t* b) { return a.View() == b; }
  friend bool operator==(const char16_t* a, const XMLString& b) { return b.View() == a; }
  friend bool operator!=(const XMLString& a, const char16_t* b) { return a.View() != b; }
  friend bool operator!=(const char16_t* a, const XMLString& b) { return b.View() != a; }
  // Concatenations give a std::u16string, as they would with std::u16string itself.
  friend std::u16string operator+(std::u16string a, const XMLString& b) { return a.append(b.View()); }
  friend std::u16string operator+(const char16_t* a, const XMLString& b) {
    return std::u16string(a).append(b.View());
  }
  friend std::u16string operator+(char16_t a, const XMLString& b) { return std::u16string(1, a).append(b.View()); }
  friend std::u16string operator+(const XMLString& a, std::u16string_view b) {
    return std::u16string(a.View()).append(b);
  }
  friend std::u16string operator+(const XMLString& a, const XMLString& b) { return a + b.View(); }
  friend std::u16string operator+(const XMLString& a, const std::u16string& b) {
    return a + std::u16string_view(b);
  }
  friend std::u16string operator+(const XMLString& a, const char16_t* b) { return a + std::u16string_view(b); }
  friend std::u16string operator+(const XMLString& a, char16_t b) { return std::u16string(a.View()) + b; }

private:
#if XML_RECORD_POOL
  typedef XMLRecordAllocator<char16_t> Allocator;
#else
  typedef std::allocator<char16_t> Allocator;
#endif

  // Inside the string (local): the units, then in the last unit kLocalUnits - size, which is the
  // terminating zero when all seven are taken. With a buffer (heap): its address, its capacity
  // (units, the zero not counted) and the size with its top bit set, so that the last unit, the
  // size's top half, has that bit set as well.
  struct Heap {
    char16_t* data;
#if UINTPTR_MAX == 0xFFFFFFFFu
    uint32_t unused;
#endif
    uint32_t capacity;
    uint32_t size;
  };
  union Storage {
    Heap heap;
    char16_t local[kLocalUnits + 1];
  };
  // In the heap form's capacity: the buffer is a room the string does not own (UseRoom).
  static constexpr uint32_t kRoomFlag = 0x80000000u;
  static_assert(sizeof(Heap) == 16 && sizeof(char16_t[kLocalUnits + 1]) == 16, "both forms take 16 bytes");
  static constexpr uint32_t kHeapFlag = 0x80000000u;
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the last unit is the top half of the size");

  Storage m_;

  static size_t MaxSize() noexcept { return (kHeapFlag - 1) - 1; }
  // Copies `length` (at most kLocalUnits) units with two copies of a fixed size that overlap each
  // other; both are read before either is written, so the places may overlap.
  // GCC, inlining a call with a short literal, warns of the wider copies that the length rules out.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#endif
  static void CopyFew(char16_t* target, const char16_t* text, size_t length) noexcept {
    if (length >= 4) {
      uint64_t head, tail;
      memcpy(&head, text, 8);
      memcpy(&tail, text + length - 4, 8);
      memcpy(target, &head, 8);
      memcpy(target + length - 4, &tail, 8);
    } else if (length >= 2) {
      uint32_t head, tail;
      memcpy(&head, text, 4);
      memcpy(&tail, text + length - 2, 4);
      memcpy(target, &head, 4);
      memcpy(target + length - 2, &tail, 4);
    } else if (length == 1) {
      target[0] = text[0];
    }
  }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
  bool IsLocal() const noexcept { return (m_.local[kLocalUnits] & 0x8000u) == 0; }
  bool IsRoom() const noexcept { return !IsLocal() && (m_.heap.capacity & kRoomFlag) != 0; }
  // A buffer the string frees (in the heap form, not a room).
  bool OwnsBuffer() const noexcept { return !IsLocal() && (m_.heap.capacity & kRoomFlag) == 0; }
  void Exchange(XMLString& other) noexcept {
    Storage t = m_;
    m_ = other.m_;
    other.m_ = t;
  }
  size_t HeapSize() const noexcept { return m_.heap.size & ~kHeapFlag; }
  std::u16string_view View() const noexcept { return std::u16string_view(data(), size()); }

  void SetLocalSize(size_t length) noexcept {
    m_.local[length] = 0;
    m_.local[kLocalUnits] = static_cast<char16_t>(kLocalUnits - length);
  }
  // Sets the size and writes the terminating zero; `length` is within the capacity.
  void SetSize(size_t length) noexcept {
    if (IsLocal()) {
      SetLocalSize(length);
    } else {
      m_.heap.data[length] = 0;
      m_.heap.size = static_cast<uint32_t>(length) | kHeapFlag;
    }
  }
  // assign for a text longer than the capacity: it is stored at its exact size, since a parsed
  // string is seldom changed afterwards.
  __attribute__((noinline)) XMLString& AssignGrown(const char16_t* text, size_t length) {
    XMLString grown;
    grown.Allocate(length);
    std::char_traits<char16_t>::copy(grown.m_.heap.data, text, length);
    grown.SetSize(length);
    Exchange(grown);
    return *this;
  }
  // Makes this uninitialised string hold a copy of `length` units of `text`.
  void Init(const char16_t* text, size_t length) {
    SetLocalSize(0);
    if (length > kLocalUnits) Allocate(length);
    std::char_traits<char16_t>::copy(data(), text, length);
    SetSize(length);
  }
  // Gives this empty local string a buffer of `units` units and the zero (its size stays to set).
  void Allocate(size_t units) {
    if (units > MaxSize()) throw std::length_error("XMLString too long");
    char16_t* buffer = Allocator().allocate(units + 1);
    m_.heap.data = buffer;
    m_.heap.capacity = static_cast<uint32_t>(units);
    m_.heap.size = kHeapFlag;
    buffer[0] = 0;
  }
  void Release() noexcept {
    if (OwnsBuffer()) {
      Allocator().deallocate(m_.heap.data, m_.heap.capacity + 1);
    }
  }
  // A string with a buffer of at least `units` (twice this one's capacity when that is more) that
  // holds the first `keep` units of this one.
  XMLString GrownCopy(size_t units, size_t keep) const {
    size_t wanted = capacity() * 2;
    if (wanted < units) wanted = units;
    if (wanted > MaxSize()) wanted = MaxSize();
    XMLString grown;
    grown.Allocate(wanted);
    std::char_traits<char16_t>::copy(grown.m_.heap.data, data(), keep);
    grown.SetSize(keep);
    return grown;
  }
};
