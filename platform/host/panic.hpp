#pragma once

#include <stdexcept>
#include <string>

namespace velk {

// An unrecoverable stop of one expansion. It carries the exact message that the compiler shows
// for the failed derive. Nothing catches it but the host layer at the compiler boundary.
struct Panic : std::runtime_error {
  explicit Panic(const std::string& message) : std::runtime_error(message) {}
};

} // namespace velk
