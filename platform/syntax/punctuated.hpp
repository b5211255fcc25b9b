#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <span>
#include <utility>

namespace velk::syntax {

namespace punctuated_detail {
// Moves `count` elements from `from` to `to`, destroying the originals.
using Relocate = void (*)(void* to, void* from, std::size_t count) noexcept;

// Room for one more element: a new block of twice the capacity (a few elements at first), the
// `size` elements relocated into it, the old block freed. One function for every list type, so
// that growing is compiled once rather than once per element type.
void* grow(void* data, std::size_t size, std::uint32_t& capacity, std::size_t element_size,
           Relocate relocate);
} // namespace punctuated_detail

// A list of values with the separators between them, kept as the input wrote them: every value
// but the last has its separator; the last may have one (a trailing separator) or not.
template <class T, class P>
class Punctuated {
public:
  // T may be incomplete where the list is declared (a type's arguments hold types); it must be
  // complete where values are added or the list is destroyed.
  struct Pair {
    T value;
    std::optional<P> punct;

    // So that a pair is built in place in the list: nodes are large, and a temporary pair
    // would move the value once more.
    Pair(T value, std::optional<P> punct) : value(std::move(value)), punct(std::move(punct)) {}
  };

  Punctuated() = default;
  Punctuated(Punctuated&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)) {}
  Punctuated& operator=(Punctuated&& other) noexcept {
    if (this != &other) {
      release();
      data_ = std::exchange(other.data_, nullptr);
      size_ = std::exchange(other.size_, 0);
      capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
  }
  // Defined here, so that only a program that copies a tree compiles the copies. Delegating
  // makes the list whole before the first pair is copied: if a copy throws, the destructor
  // frees the pairs copied so far.
  Punctuated(const Punctuated& other) : Punctuated() {
    for (const Pair& pair : other)
      new (room()) Pair(pair.value, pair.punct), ++size_;
  }
  Punctuated& operator=(const Punctuated& other) {
    if (this != &other) *this = Punctuated(other);
    return *this;
  }
  ~Punctuated() { release(); }

  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }
  std::span<const Pair> pairs() const { return {data_, size_}; }
  std::span<Pair> pairs() { return {data_, size_}; }
  const T& operator[](std::size_t index) const { return data_[index].value; }
  const T& back() const { return data_[size_ - 1].value; }

  // True when the list is empty or its last value has a separator: the next value can follow
  // without one being inserted.
  bool empty_or_trailing() const { return size_ == 0 || data_[size_ - 1].punct.has_value(); }
  bool trailing_punct() const { return size_ != 0 && data_[size_ - 1].punct.has_value(); }

  void push_value(T value) {
    assert(empty_or_trailing() && "a value must follow a separator");
    new (room()) Pair(std::move(value), std::nullopt);
    ++size_;
  }
  void push_punct(P punct) {
    assert(size_ != 0 && !data_[size_ - 1].punct && "a separator must follow a value");
    data_[size_ - 1].punct = std::move(punct);
  }
  // Appends a value, inserting `separator` first unless the list is empty or already ends with
  // a separator.
  void push(T value, P separator) {
    if (!empty_or_trailing()) push_punct(std::move(separator));
    push_value(std::move(value));
  }

  const Pair* begin() const { return data_; }
  const Pair* end() const { return data_ + size_; }

private:
  static void relocate(void* to, void* from, std::size_t count) noexcept {
    Pair* source = static_cast<Pair*>(from);
    Pair* target = static_cast<Pair*>(to);
    for (std::size_t i = 0; i < count; ++i) {
      new (target + i) Pair(std::move(source[i]));
      source[i].~Pair();
    }
  }
  // Where the next pair goes.
  void* room() {
    static_assert(alignof(Pair) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
    if (size_ == capacity_)
      data_ = static_cast<Pair*>(
          punctuated_detail::grow(data_, size_, capacity_, sizeof(Pair), &relocate));
    return data_ + size_;
  }
  void release() noexcept {
    if (data_ == nullptr) return;
    for (std::uint32_t i = 0; i < size_; ++i)
      data_[i].~Pair();
    ::operator delete(data_);
  }

  Pair* data_ = nullptr;
  std::uint32_t size_ = 0;
  std::uint32_t capacity_ = 0;
};

} // namespace velk::syntax
