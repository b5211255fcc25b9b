#pragma once

#include <cstddef>
#include <string>

namespace velk::toml::detail {

// The length of the well-formed UTF-8 sequence that starts at `at` (whose first byte is 0x80 or
// above), or 0 when it is ill-formed: a stray continuation byte, an overlong form, a surrogate,
// a code point above U+10FFFF, or a sequence cut short by `end`.
std::size_t utf8_sequence_length(const char* at, const char* end);

// Appends the UTF-8 form of a Unicode scalar value (the caller has excluded surrogates and
// values above U+10FFFF).
void append_utf8(char32_t code_point, std::string& out);

inline bool is_scalar_value(char32_t code_point) {
  return code_point <= 0x10FFFF && (code_point < 0xD800 || code_point > 0xDFFF);
}

} // namespace velk::toml::detail
