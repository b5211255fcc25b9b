#include "platform/syntax/punctuated.hpp"

namespace velk::syntax::punctuated_detail {

void* grow(void* data, std::size_t size, std::uint32_t& capacity, std::size_t element_size,
           Relocate relocate) {
  // The lists of an item are short (path segments, bounds, parameters, fields): room for a few
  // on the first value saves the reallocations of growing one by one.
  constexpr std::uint32_t initial_capacity = 4;
  std::uint32_t wanted = capacity == 0 ? initial_capacity : capacity * 2;
  void* room = ::operator new(wanted* element_size);
  if (data != nullptr) {
    relocate(room, data, size);
    ::operator delete(data);
  }
  capacity = wanted;
  return room;
}

} // namespace velk::syntax::punctuated_detail
