#pragma once

#include <utility>

namespace velk::syntax {

// An owning, copyable pointer to a tree node, for the places where the grammar is recursive (a
// type holds paths whose arguments hold types). The copy and destroy operations are captured
// when the box is made, where T is complete, so a header can hold a Box<T> of a type it only
// declares: destroying or copying a Path never needs the definition of the type nodes.
template <class T>
class Box {
public:
  explicit Box(T value) : ptr_(new T(std::move(value))), ops_(&ops_for) {}
  Box(const Box& other) : ptr_(other.ops_->copy(other.ptr_)), ops_(other.ops_) {}
  Box(Box&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)), ops_(other.ops_) {}
  Box& operator=(Box other) noexcept {
    std::swap(ptr_, other.ptr_);
    std::swap(ops_, other.ops_);
    return *this;
  }
  ~Box() {
    if (ptr_ != nullptr) ops_->destroy(ptr_);
  }

  T& operator*() { return *ptr_; }
  const T& operator*() const { return *ptr_; }
  T* operator->() { return ptr_; }
  const T* operator->() const { return ptr_; }

private:
  struct Ops {
    T* (*copy)(const T*);
    void (*destroy)(T*);
  };
  static constexpr Ops ops_for{
      .copy = [](const T* value) { return new T(*value); },
      .destroy = [](T* value) { delete value; },
  };

  T* ptr_;
  const Ops* ops_;
};

} // namespace velk::syntax
