#pragma once

#include <array>
#include <cstdint>

namespace velk::toml::detail {

// Byte classes for the scanners' fast loops: one table look-up per byte. Bytes from 0x80 are in
// no class; the scanners validate them as UTF-8.
// Each class is one bit of a byte's entry in `char_classes`.
enum class CharClass : std::uint8_t {
  BareKey = 1,      // A-Z a-z 0-9 _ -
  BasicPlain = 2,   // what a basic string holds unescaped: tab, 0x20-0x7E but '"' and '\'
  LiteralPlain = 4, // what a literal string holds: tab, 0x20-0x7E but '\''
  CommentPlain = 8, // what a comment holds: tab, 0x20-0x7E
};

inline constexpr std::array<std::uint8_t, 256> char_classes = [] {
  std::array<std::uint8_t, 256> classes{};
  const auto add = [&](int c, CharClass char_class) {
    classes[c] |= static_cast<std::uint8_t>(char_class);
  };
  for (int c = 0x20; c <= 0x7E; ++c) {
    if (c != '"' && c != '\\') add(c, CharClass::BasicPlain);
    if (c != '\'') add(c, CharClass::LiteralPlain);
    add(c, CharClass::CommentPlain);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
        c == '-')
      add(c, CharClass::BareKey);
  }
  add('\t', CharClass::BasicPlain);
  add('\t', CharClass::LiteralPlain);
  add('\t', CharClass::CommentPlain);
  return classes;
}();

inline bool in_class(char c, CharClass char_class) {
  return (char_classes[static_cast<unsigned char>(c)] & static_cast<std::uint8_t>(char_class)) != 0;
}

inline bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// The value of each byte as a hexadecimal digit, either case; -1 for any other byte.
inline constexpr std::array<std::int8_t, 256> hex_digit_values = [] {
  std::array<std::int8_t, 256> values{};
  values.fill(-1);
  for (int c = 0; c < 10; ++c)
    values['0' + c] = static_cast<std::int8_t>(c);
  for (int c = 0; c < 6; ++c)
    values['a' + c] = values['A' + c] = static_cast<std::int8_t>(10 + c);
  return values;
}();

inline int hex_digit_value(char c) {
  return hex_digit_values[static_cast<unsigned char>(c)];
}

} // namespace velk::toml::detail
