#pragma once

#include <cstddef>
#include <variant>

namespace velk::toml::detail {

// What the reader's recognisers and evaluators answer when the text is wrong: where, counted
// from the start of the text they were given, and why. The parser turns it into the Error of
// the document, with a line and a column.
struct Fault {
  std::size_t offset = 0;
  const char* message = "";
};

// A value read from the text, or the fault that stopped the reading.
template <typename T>
using Outcome = std::variant<T, Fault>;

} // namespace velk::toml::detail
