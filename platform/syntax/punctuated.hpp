#pragma once

#include <cassert>
#include <optional>
#include <utility>
#include <vector>

namespace velk::syntax {

// A list of values with the separators between them, kept as the input wrote them: every value
// but the last has its separator; the last may have one (a trailing separator) or not.
template <class T, class P>
class Punctuated {
public:
  struct Pair {
    T value;
    std::optional<P> punct;

    // So that a pair is built in place in the list (emplace_back): nodes are large, and a
    // temporary pair would move the value once more.
    Pair(T value, std::optional<P> punct) : value(std::move(value)), punct(std::move(punct)) {}
  };

  bool empty() const { return pairs_.empty(); }
  std::size_t size() const { return pairs_.size(); }
  const std::vector<Pair>& pairs() const { return pairs_; }
  std::vector<Pair>& pairs() { return pairs_; }
  const T& operator[](std::size_t index) const { return pairs_[index].value; }
  const T& back() const { return pairs_.back().value; }

  // True when the list is empty or its last value has a separator: the next value can follow
  // without one being inserted.
  bool empty_or_trailing() const { return pairs_.empty() || pairs_.back().punct.has_value(); }
  bool trailing_punct() const { return !pairs_.empty() && pairs_.back().punct.has_value(); }

  void push_value(T value) {
    assert(empty_or_trailing() && "a value must follow a separator");
    // The lists of an item are short (path segments, bounds, parameters, fields): room for a
    // few on the first value saves the reallocations of growing one by one.
    if (pairs_.capacity() == 0) pairs_.reserve(initial_capacity);
    pairs_.emplace_back(std::move(value), std::nullopt);
  }
  void push_punct(P punct) {
    assert(!pairs_.empty() && !pairs_.back().punct && "a separator must follow a value");
    pairs_.back().punct = std::move(punct);
  }
  // Appends a value, inserting `separator` first unless the list is empty or already ends with
  // a separator.
  void push(T value, P separator) {
    if (!empty_or_trailing()) push_punct(std::move(separator));
    push_value(std::move(value));
  }

  auto begin() const { return pairs_.begin(); }
  auto end() const { return pairs_.end(); }

private:
  static constexpr std::size_t initial_capacity = 4;

  std::vector<Pair> pairs_;
};

} // namespace velk::syntax
