#pragma once

#include <utility>

namespace velk::syntax {

// An owning, copyable pointer to a tree node, for the places where the grammar is recursive (a
// type holds paths whose arguments hold types). The destroy operation is captured when the box is
// made, where T is complete, so a header can hold a Box<T> of a type it only declares: destroying
// a Path never needs the definition of the type nodes. Copying does need it, where the copy is
// made; capturing the copy too would compile the copy of every boxed node into every file that
// builds one, although only tests copy trees.
template <class T>
class Box {
public:
  explicit Box(T value) : ptr_(new T(std::move(value))), destroy_(&destroy) {}
  Box(const Box& other) : ptr_(new T(*other.ptr_)), destroy_(other.destroy_) {}
  Box(Box&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)), destroy_(other.destroy_) {}
  Box& operator=(Box other) noexcept {
    std::swap(ptr_, other.ptr_);
    std::swap(destroy_, other.destroy_);
    return *this;
  }
  ~Box() {
    if (ptr_ != nullptr) destroy_(ptr_);
  }

  T& operator*() { return *ptr_; }
  const T& operator*() const { return *ptr_; }
  T* operator->() { return ptr_; }
  const T* operator->() const { return ptr_; }

private:
  static void destroy(T* value) { delete value; }

  T* ptr_;
  void (*destroy_)(T*);
};

} // namespace velk::syntax
