#include "platform/toml/utf8.hpp"

namespace velk::toml::detail {
namespace {

bool in(unsigned char byte, unsigned char low, unsigned char high) {
  return byte >= low && byte <= high;
}

} // namespace

std::size_t utf8_sequence_length(const char* at, const char* end) {
  const auto byte = [&](std::size_t i) -> unsigned char {
    return at + i < end ? static_cast<unsigned char>(at[i]) : 0;
  };
  const unsigned char lead = byte(0);
  // The second byte's range depends on the lead byte: that is what excludes overlong forms,
  // surrogates (ED A0..BF) and values above U+10FFFF (F4 90..BF). A byte past `end` reads as 0,
  // which is no continuation byte.
  unsigned char low = 0x80, high = 0xBF;
  std::size_t length;
  if (in(lead, 0xC2, 0xDF)) {
    length = 2;
  } else if (in(lead, 0xE0, 0xEF)) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (in(lead, 0xF0, 0xF4)) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (!in(byte(1), low, high)) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (!in(byte(i), 0x80, 0xBF)) return 0;
  return length;
}

void append_utf8(char32_t code_point, std::string& out) {
  const auto put = [&](unsigned value) { out.push_back(static_cast<char>(value)); };
  if (code_point < 0x80) {
    put(code_point);
  } else if (code_point < 0x800) {
    put(0xC0 | (code_point >> 6));
    put(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    put(0xE0 | (code_point >> 12));
    put(0x80 | ((code_point >> 6) & 0x3F));
    put(0x80 | (code_point & 0x3F));
  } else {
    put(0xF0 | (code_point >> 18));
    put(0x80 | ((code_point >> 12) & 0x3F));
    put(0x80 | ((code_point >> 6) & 0x3F));
    put(0x80 | (code_point & 0x3F));
  }
}

} // namespace velk::toml::detail
