#pragma once

#include "platform/toml/document.hpp"

#include <memory_resource>
#include <string>

namespace velk::toml::detail {

// What a Document owns, at one fixed address. Items, table entries, arrays and decoded strings
// live in `memory` and are never destroyed one by one: every member of an item either is
// trivially destructible or draws from `memory`, which releases everything at once.
struct Storage {
  std::string text; // never modified after the parse: string views point into it
  std::pmr::monotonic_buffer_resource memory;
  Table root;

  explicit Storage(std::string source)
      : text(std::move(source)), memory(initial_block(text.size())), root(&memory) {}

private:
  static std::size_t initial_block(std::size_t text_size) {
    // Items take about as many bytes as the text they come from. Blocks stay moderate: the
    // resource grows geometrically anyway, and a first block of megabytes would be fresh pages,
    // faulted in again on every parse of a big text.
    return text_size < 1024 ? 1024 : (text_size > 65536 ? 65536 : text_size);
  }
};

} // namespace velk::toml::detail
