#include "platform/base/utf8.hpp"

#include <cstdint>
#include <gtest/gtest.h>

namespace velk::base {
namespace {

struct LossyCase {
  std::string bytes;
  std::string shown;
};

// The cases of the Unicode Standard's own table for maximal subparts (chapter 3, "U+FFFD
// Substitution of Maximal Subparts"), and the classes of ill-formed input around them.
TEST(ReplaceInvalidUtf8, ReplacesEachMaximalSubpartByOneReplacementCharacter) {
  const std::string fffd = "\xEF\xBF\xBD";
  const LossyCase cases[] = {
      {"", ""},
      {"/tmp/pkg/Cargo.toml", "/tmp/pkg/Cargo.toml"},
      {"caf\xC3\xA9/\xF0\x9F\xA6\x80", "caf\xC3\xA9/\xF0\x9F\xA6\x80"}, // valid, kept as is
      {"\xEF\xBF\xBF\xF4\x8F\xBF\xBF", "\xEF\xBF\xBF\xF4\x8F\xBF\xBF"}, // U+FFFF, U+10FFFF
      {"a\xFF"
       "b",
       "a" + fffd + "b"},                              // never a lead byte
      {"\x80\x80", fffd + fffd},                       // lone continuations
      {"\xC0\xAF", fffd + fffd},                       // overlong lead
      {"\xE0\x80\xAF", fffd + fffd + fffd},            // overlong 3-byte
      {"\xF0\x8F\xBF\xBF", fffd + fffd + fffd + fffd}, // overlong 4-byte
      {"\xED\xA0\x80", fffd + fffd + fffd},            // surrogate
      {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd}, // above U+10FFFF
      {"\xE1\x80", fffd},                              // truncated, one
      {"\xF1\x80\x80"
       "z",
       fffd + "z"}, // truncated, one
      {"\xE1\x80\xE2\xF0\x91\x92\xF1\xBF\x41",
       fffd + fffd + fffd + fffd + "A"}, // Unicode's example
      {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
       "a" + fffd + fffd + fffd + "b" + fffd + "c" + fffd + fffd + "d"}, // Unicode's table 3-8
  };
  for (const auto& c : cases) {
    EXPECT_EQ(replace_invalid_utf8(c.bytes), c.shown) << testing::PrintToString(c.bytes);
    EXPECT_EQ(is_valid_utf8(c.bytes), c.bytes == c.shown) << testing::PrintToString(c.bytes);
  }
}

TEST(FindInvalidUtf8, GivesTheOffsetOfTheFirstIllFormedByte) {
  struct Case {
    std::string text;
    std::optional<std::size_t> offset;
  };
  const Case cases[] = {
      {"", std::nullopt},
      {"plain ASCII, longer than one eight-byte step", std::nullopt},
      {"\xFF", 0},
      {"abcdefgh\xFF", 8},                  // just after a whole ASCII step
      {"abcdefghij\xC3\xA9klmnop\xC3", 18}, // a cut sequence at the very end
      {"abcdefg\xC3\xA9\xED\xA0\x80", 9},   // a step that ends inside a character
      {"\xF0\x9F\xA6\x80\x80", 4},          // a continuation byte too many
  };
  for (const auto& c : cases)
    EXPECT_EQ(find_invalid_utf8(c.text), c.offset) << testing::PrintToString(c.text);
}

// Encoding and decoding agree at every boundary of the encoded lengths, and what is encoded is
// well-formed, one sequence long.
TEST(Utf8, EncodesAndDecodesAtEachLengthBoundary) {
  const std::pair<char32_t, std::size_t> cases[] = {
      {0, 1},      {0x7F, 1},   {0x80, 2},   {0x7FF, 2},   {0x800, 3},
      {0xD7FF, 3}, {0xE000, 3}, {0xFFFF, 3}, {0x10000, 4}, {0x10FFFF, 4},
  };
  for (const auto& [code_point, length] : cases) {
    std::string text;
    append_utf8(text, code_point);
    EXPECT_EQ(text.size(), length) << std::hex << std::uint32_t{code_point};
    const Utf8Sequence sequence = utf8_sequence(text);
    EXPECT_TRUE(sequence.well_formed) << std::hex << std::uint32_t{code_point};
    EXPECT_EQ(sequence.length, length) << std::hex << std::uint32_t{code_point};
    const Decoded decoded = decode_utf8(text, 0);
    EXPECT_EQ(std::uint32_t{decoded.code_point}, std::uint32_t{code_point});
    EXPECT_EQ(decoded.length, length) << std::hex << std::uint32_t{code_point};
  }
}

TEST(Utf8, ScalarValuesExcludeSurrogatesAndValuesAboveTheLast) {
  EXPECT_TRUE(is_scalar_value(0xD7FF));
  EXPECT_FALSE(is_scalar_value(0xD800));
  EXPECT_FALSE(is_scalar_value(0xDFFF));
  EXPECT_TRUE(is_scalar_value(0xE000));
  EXPECT_TRUE(is_scalar_value(0x10FFFF));
  EXPECT_FALSE(is_scalar_value(0x110000));
}

} // namespace
} // namespace velk::base
