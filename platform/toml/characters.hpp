#pragma once

#include <array>
#include <cstdint>

namespace velk::toml::detail {

// Byte classes for the scanners' fast loops: one table look-up per byte. Bytes from 0x80 are in
// no class; the scanners validate them as UTF-8.
enum CharClass : std::uint8_t {
  kBareKey = 1,      // A-Z a-z 0-9 _ -
  kBasicPlain = 2,   // what a basic string holds unescaped: tab, 0x20-0x7E but '"' and '\'
  kLiteralPlain = 4, // what a literal string holds: tab, 0x20-0x7E but '\''
  kCommentPlain = 8, // what a comment holds: tab, 0x20-0x7E
};

inline constexpr std::array<std::uint8_t, 256> kCharClasses = [] {
  std::array<std::uint8_t, 256> classes{};
  for (int c = 0x20; c <= 0x7E; ++c) {
    if (c != '"' && c != '\\') classes[c] |= kBasicPlain;
    if (c != '\'') classes[c] |= kLiteralPlain;
    classes[c] |= kCommentPlain;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
        c == '-')
      classes[c] |= kBareKey;
  }
  classes['\t'] |= kBasicPlain | kLiteralPlain | kCommentPlain;
  return classes;
}();

inline bool in_class(char c, CharClass char_class) {
  return (kCharClasses[static_cast<unsigned char>(c)] & char_class) != 0;
}

inline bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

} // namespace velk::toml::detail
