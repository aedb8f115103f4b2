// The owning lists of a node (its children and its attributes): the pointers in order, in 16 bytes
// (std::vector takes 24 on 64-bit systems). A list of one entry keeps it inside itself, without a
// buffer: many elements have a single attribute or a single child. Longer lists have a buffer that,
// with the record pool (XmlPool.h), comes from the record blocks. The list only holds the pointers;
// the node deletes what they point to. It offers the part of std::vector's interface that the
// tree's users take and compares with std::vector.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "XmlPool.h"

template <class T>
class XMLPointerList {
public:
  typedef T* value_type;
  typedef T** iterator;
  typedef T* const* const_iterator;
  typedef size_t size_type;

  XMLPointerList() noexcept = default;
  XMLPointerList(const XMLPointerList& other) : XMLPointerList() { Append(other.begin(), other.size()); }
  XMLPointerList(XMLPointerList&& other) noexcept
      : m_(other.m_), m_size(other.m_size), m_capacity(other.m_capacity) {
    other.Forget();
  }
  ~XMLPointerList() { Release(); }
  XMLPointerList& operator=(XMLPointerList other) noexcept {
    swap(other);
    return *this;
  }

  T** data() noexcept { return IsLocal() ? &m_.one : m_.many; }
  T* const* data() const noexcept { return IsLocal() ? &m_.one : m_.many; }
  T** begin() noexcept { return data(); }
  T** end() noexcept { return data() + m_size; }
  T* const* begin() const noexcept { return data(); }
  T* const* end() const noexcept { return data() + m_size; }
  size_t size() const noexcept { return m_size; }
  bool empty() const noexcept { return m_size == 0; }
  size_t capacity() const noexcept { return IsLocal() ? 1 : m_capacity; }
  // No entries and no buffer: there is nothing to delete or free.
  bool HoldsNothing() const noexcept { return m_size == 0 && IsLocal(); }
  T*& operator[](size_t i) noexcept { return data()[i]; }
  T* const& operator[](size_t i) const noexcept { return data()[i]; }
  T*& front() noexcept { return data()[0]; }
  T*& back() noexcept { return data()[m_size - 1]; }

  void push_back(T* entry) {
    if (m_size == capacity()) Grow(m_size < 4 ? 4 : m_size * 2);
    data()[m_size++] = entry;
  }
  void reserve(size_t count) {
    if (count > capacity()) Grow(count);
  }
  // Removes the entry at `position`; the others keep their order.
  T** erase(T* const* position) noexcept {
    T** at = begin() + (position - begin());
    std::copy(at + 1, end(), at);
    --m_size;
    return at;
  }
  // Forgets the entries (it deletes nothing); a buffer stays for reuse.
  void clear() noexcept { m_size = 0; }
  void swap(XMLPointerList& other) noexcept {
    std::swap(m_, other.m_);
    std::swap(m_size, other.m_size);
    std::swap(m_capacity, other.m_capacity);
  }

#if XML_RECORD_POOL
  // Empties the list (it deletes nothing); its buffer is freed through `run`.
  void ReleaseInto(XMLRecordFreeRun& run) noexcept {
    if (!IsLocal()) Allocator::deallocate(m_.many, m_capacity, run);
    Forget();
  }
#endif

  template <class A>
  friend bool operator==(const XMLPointerList& a, const std::vector<T*, A>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
  }
  template <class A>
  friend bool operator==(const std::vector<T*, A>& a, const XMLPointerList& b) { return b == a; }
  friend bool operator==(const XMLPointerList& a, const XMLPointerList& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
  }

private:
#if XML_RECORD_POOL
  typedef XMLRecordAllocator<T*> Allocator;
#else
  typedef std::allocator<T*> Allocator;
#endif

  // With a capacity of 0 or 1 the one entry stands in `one`; above that `many` is the buffer.
  union Slots {
    T* one;
    T** many;
  };
  Slots m_{nullptr};
  uint32_t m_size = 0;
  uint32_t m_capacity = 0;

  bool IsLocal() const noexcept { return m_capacity <= 1; }
  void Forget() noexcept {
    m_.one = nullptr;
    m_size = 0;
    m_capacity = 0;
  }
  void Release() noexcept {
    if (!IsLocal()) Allocator().deallocate(m_.many, m_capacity);
  }
  void Grow(size_t count) {
    if (count > UINT32_MAX) throw std::bad_alloc();
    T** buffer = Allocator().allocate(count);
    std::copy(begin(), end(), buffer);
    Release();
    m_.many = buffer;
    m_capacity = static_cast<uint32_t>(count);
  }
  void Append(T* const* first, size_t count) {
    reserve(count);
    std::copy(first, first + count, data());
    m_size = static_cast<uint32_t>(count);
  }
};
