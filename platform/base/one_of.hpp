#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

namespace velk::base {

namespace one_of_detail {
template <class First, class...>
struct first_of {
  using type = First;
};
template <class... Kinds>
constexpr std::size_t largest_size() {
  std::size_t largest = 0;
  ((largest = sizeof(Kinds) > largest ? sizeof(Kinds) : largest), ...);
  return largest;
}
template <class R, class F, class T, class Storage>
R call_as(F& visitor, Storage* value) {
  return visitor(*std::launder(static_cast<T*>(value)));
}
} // namespace one_of_detail

// One of several kinds: a tagged union, the project's own small variant, for token trees and
// syntax tree nodes. std::variant compiles code per alternative whose volume grows with the
// square of the alternatives (its constructors and accessors recurse through them, inlined at
// every move), and an expression has dozens of kinds. Here each operation is one table with one
// small function per kind, built once per type: moving or destroying a value anywhere is an
// indexed call.
//
// Construction picks the kind by the exact type given (after removing references and const);
// there is no valueless state, since moving a node cannot throw.
template <class... Kinds>
class OneOf {
  static_assert(sizeof...(Kinds) > 0 && sizeof...(Kinds) < 256);

public:
  using first_kind = typename one_of_detail::first_of<Kinds...>::type;

  template <class T>
  static constexpr std::size_t index_of = [] {
    constexpr bool matches[] = {std::is_same_v<T, Kinds>...};
    for (std::size_t i = 0; i < sizeof...(Kinds); ++i)
      if (matches[i]) return i;
    return sizeof...(Kinds);
  }();
  template <class T>
  static constexpr bool holds_kind = index_of<T> < sizeof...(Kinds);

  // The first kind, as a default.
  OneOf() requires std::is_default_constructible_v<first_kind> { ::new (storage_) first_kind(); }
  template <class T, class Kind = std::remove_cvref_t<T>>
  requires holds_kind<Kind> OneOf(T&& value) : index_(index_of<Kind>) {
    ::new (storage_) Kind(std::forward<T>(value));
  }
  OneOf(OneOf&& other) noexcept : index_(other.index_) { movers[index_](storage_, other.storage_); }
  // Defined here, so that only a program that copies compiles the copies.
  OneOf(const OneOf& other) : index_(other.index_) {
    static constexpr void (*copiers[])(void*, const void*) = {&copy_as<Kinds>...};
    copiers[index_](storage_, other.storage_);
  }
  OneOf& operator=(OneOf&& other) noexcept {
    if (this != &other) {
      destroyers[index_](storage_);
      index_ = other.index_;
      movers[index_](storage_, other.storage_);
    }
    return *this;
  }
  OneOf& operator=(const OneOf& other) {
    if (this != &other) *this = OneOf(other);
    return *this;
  }
  template <class T, class Kind = std::remove_cvref_t<T>>
  requires holds_kind<Kind> OneOf& operator=(T&& value) {
    return *this = OneOf(std::forward<T>(value));
  }
  ~OneOf() { destroyers[index_](storage_); }

  std::size_t index() const { return index_; }

  // Defined here, so that only kinds that are compared need an equality.
  friend bool operator==(const OneOf& left, const OneOf& right) {
    static constexpr bool (*equals[])(const void*, const void*) = {&equal_as<Kinds>...};
    return left.index_ == right.index_ && equals[left.index_](left.storage_, right.storage_);
  }

  // The node as kind T, which it must hold.
  template <class T>
  T& as() {
    assert(index_ == index_of<T>);
    return *std::launder(reinterpret_cast<T*>(storage_));
  }
  template <class T>
  const T& as() const {
    assert(index_ == index_of<T>);
    return *std::launder(reinterpret_cast<const T*>(storage_));
  }

  void* storage() { return storage_; }
  const void* storage() const { return storage_; }

private:
  template <class T>
  static void move_as(void* to, void* from) noexcept {
    ::new (to) T(std::move(*std::launder(static_cast<T*>(from))));
  }
  template <class T>
  static void copy_as(void* to, const void* from) {
    ::new (to) T(*std::launder(static_cast<const T*>(from)));
  }
  template <class T>
  static bool equal_as(const void* left, const void* right) {
    return *std::launder(static_cast<const T*>(left)) ==
           *std::launder(static_cast<const T*>(right));
  }
  template <class T>
  static void destroy_as(void* value) noexcept {
    std::launder(static_cast<T*>(value))->~T();
  }
  static constexpr void (*movers[])(void*, void*) noexcept = {&move_as<Kinds>...};
  static constexpr void (*destroyers[])(void*) noexcept = {&destroy_as<Kinds>...};

  alignas(Kinds...) unsigned char storage_[one_of_detail::largest_size<Kinds...>()];
  std::uint8_t index_ = 0;
};

template <class T, class... Kinds>
bool holds_alternative(const OneOf<Kinds...>& node) {
  static_assert(OneOf<Kinds...>::template holds_kind<T>);
  return node.index() == OneOf<Kinds...>::template index_of<T>;
}
template <class T, class... Kinds>
T* get_if(OneOf<Kinds...>* node) {
  return node != nullptr && holds_alternative<T>(*node) ? &node->template as<T>() : nullptr;
}
template <class T, class... Kinds>
const T* get_if(const OneOf<Kinds...>* node) {
  return node != nullptr && holds_alternative<T>(*node) ? &node->template as<T>() : nullptr;
}
template <class T, class... Kinds>
T& get(OneOf<Kinds...>& node) {
  return node.template as<T>();
}
template <class T, class... Kinds>
const T& get(const OneOf<Kinds...>& node) {
  return node.template as<T>();
}
template <class T, class... Kinds>
T&& get(OneOf<Kinds...>&& node) {
  return std::move(node.template as<T>());
}

// Calls `visitor` with the kind the node holds; every kind's call has the first kind's result.
template <class F, class... Kinds>
decltype(auto) visit(F&& visitor, const OneOf<Kinds...>& node) {
  using R = decltype(visitor(std::declval<const typename OneOf<Kinds...>::first_kind&>()));
  static constexpr R (*calls[])(F&, const void*) = {
      &one_of_detail::call_as<R, F, const Kinds, const void>...};
  return calls[node.index()](visitor, node.storage());
}
template <class F, class... Kinds>
decltype(auto) visit(F&& visitor, OneOf<Kinds...>& node) {
  using R = decltype(visitor(std::declval<typename OneOf<Kinds...>::first_kind&>()));
  static constexpr R (*calls[])(F&, void*) = {&one_of_detail::call_as<R, F, Kinds, void>...};
  return calls[node.index()](visitor, node.storage());
}

} // namespace velk::base
