#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// UTF-8 as every layer reads and writes it. Well-formed means what Unicode says: no overlong
// forms, no surrogates (U+D800..U+DFFF), nothing above U+10FFFF.
namespace velk::base {

inline bool is_scalar_value(char32_t code_point) {
  return code_point <= 0x10FFFF && (code_point < 0xD800 || code_point > 0xDFFF);
}

// What a text starts with: a well-formed sequence of `length` bytes, or an ill-formed subpart of
// `length` bytes (at least one): the longest prefix of some well-formed sequence, or the first
// byte alone where none starts (Unicode's "maximal subpart", which a lossy reading replaces by
// one U+FFFD).
struct Utf8Sequence {
  std::size_t length = 0;
  bool well_formed = false;
};

// Precondition: `text` is not empty.
Utf8Sequence utf8_sequence(std::string_view text);

// The offset of the first byte that does not belong to a well-formed sequence, or nothing when
// the whole text is well-formed.
std::optional<std::size_t> find_invalid_utf8(std::string_view text);

inline bool is_valid_utf8(std::string_view text) {
  return !find_invalid_utf8(text);
}

// `bytes` with each maximal ill-formed subpart replaced by U+FFFD; well-formed text unchanged.
std::string replace_invalid_utf8(std::string_view bytes);

struct Decoded {
  char32_t code_point = 0;
  std::size_t length = 0; // bytes
};

// The code point that starts at `at`. Precondition: `text` is well-formed (checked once, up
// front) and `at` is the start of a character.
inline Decoded decode_utf8(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) -> char32_t {
    return static_cast<unsigned char>(text[at + i]);
  };
  const char32_t lead = byte(0);
  if (lead < 0x80) return {lead, 1};
  if (lead < 0xE0) return {(lead & 0x1F) << 6 | (byte(1) & 0x3F), 2};
  if (lead < 0xF0) return {(lead & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F), 3};
  return {(lead & 0x07) << 18 | (byte(1) & 0x3F) << 12 | (byte(2) & 0x3F) << 6 | (byte(3) & 0x3F),
          4};
}

// Appends the UTF-8 form of a scalar value. Precondition: is_scalar_value(code_point).
void append_utf8(std::string& out, char32_t code_point);

} // namespace velk::base
