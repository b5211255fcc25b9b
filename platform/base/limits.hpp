#pragma once

#include <cstddef>

// How deep each reader lets its input nest. A bound keeps every recursive walk over what was read
// (printing, comparing, copying, destroying) within a small stack: deeper input is refused with
// an error instead of overflowing it.
namespace velk::base {

// Token groups inside one another in a text the lexer reads.
inline constexpr std::size_t max_group_depth = 256;

// Grammar levels the syntax parser descends into (types, bounds, expressions and the groups
// that hold them).
inline constexpr std::size_t max_syntax_depth = 256;

// TOML arrays, inline tables and tables below the root table; a dotted key of more parts would
// make deeper tables, so it bounds the parts of one key too.
inline constexpr std::size_t max_toml_depth = 256;

} // namespace velk::base
