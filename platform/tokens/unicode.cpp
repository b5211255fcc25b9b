/*
 * Classifies code points by Unicode property and checks, decodes and encodes UTF-8. The
 * classifiers answer ASCII, or everything below U+0300 for grapheme extenders, with plain
 * comparisons and search a sorted range table for the rest. decode_utf8 does no checking of its
 * own, so text has to pass find_invalid_utf8 before it is decoded. append_utf8 is the reverse of
 * decode_utf8. Nothing here keeps state between calls.
 */
#include "platform/tokens/unicode.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace velk::tokens {

namespace {

struct CodePointRange {
  char32_t first;
  char32_t last;
};

#include "platform/tokens/unicode_tables.inc"

// The table must be in ascending order without overlaps, or the binary search misses ranges. With
// ranges 10-20 and 30-40, the value 25 finds 30-40, whose first is above 25, so the answer is
// false.
template <std::size_t N>
bool in_table(const CodePointRange (&table)[N], char32_t code_point) {
  // The first range that ends at or after the code point; it holds the code point or nothing does.
  const CodePointRange* found = std::lower_bound(
      table, table + N, code_point,
      [](const CodePointRange& range, char32_t value) { return range.last < value; });
  return found != table + N && found->first <= code_point;
}

} // namespace

bool is_xid_start(char32_t code_point) {
  if (code_point < 0x80) {
    return (code_point >= 'a' && code_point <= 'z') || (code_point >= 'A' && code_point <= 'Z');
  }
  return in_table(xid_start, code_point);
}

bool is_xid_continue(char32_t code_point) {
  if (code_point < 0x80) {
    // Unlike is_xid_start, this also takes digits and '_', so a caller that lets a name begin with
    // '_' has to test for that itself.
    return (code_point >= 'a' && code_point <= 'z') || (code_point >= 'A' && code_point <= 'Z') ||
           (code_point >= '0' && code_point <= '9') || code_point == '_';
  }
  return in_table(xid_continue, code_point);
}

bool is_grapheme_extend(char32_t code_point) {
  return code_point >= 0x300 && in_table(grapheme_extend, code_point);
}

bool is_printable(char32_t code_point) {
  if (code_point < 0x80) return code_point >= 0x20 && code_point < 0x7F;
  // The table lists the exceptions, so a code point found in no range counts as printable.
  return !in_table(not_printable, code_point);
}

// `at` must be the index of the lead byte of a complete, valid sequence: the following bytes are
// read without a bounds check. For C3 A9, the lead gives 3 << 6 = 0xC0 and the second byte 0x29,
// together U+00E9.
Decoded decode_utf8(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {lead, 1};
  if (lead < 0xE0) return {static_cast<char32_t>((lead & 0x1F) << 6 | (byte(1) & 0x3F)), 2};
  if (lead < 0xF0) {
    return {static_cast<char32_t>((lead & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F)),
            3};
  }
  return {static_cast<char32_t>((lead & 0x07) << 18 | (byte(1) & 0x3F) << 12 |
                                (byte(2) & 0x3F) << 6 | (byte(3) & 0x3F)),
          4};
}

// Returns the index of the lead byte of the first bad sequence, not of the byte inside it that
// broke the rule, and npos when the whole text is valid, as an empty one is.
std::size_t find_invalid_utf8(std::string_view text) {
  const std::size_t size = text.size();
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  std::size_t i = 0;
  while (i < size) {
    // Source text is mostly ASCII: step over eight ASCII bytes at a time.
    if (i + 8 <= size) {
      std::uint64_t word;
      // memcpy reads the word at any alignment. The mask tests the top bit of each byte, so the
      // byte order of the machine does not matter.
      std::memcpy(&word, text.data() + i, 8);
      if ((word & 0x8080808080808080ull) == 0) {
        i += 8;
        continue;
      }
    }
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
    // C0 and C1 are left out because they could only encode values below 0x80, which take one
    // byte. They end in the last branch, as do stray continuation bytes and F5 to FF.
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;  // overlong
      if (lead == 0xED) high = 0x9F; // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;  // overlong
      if (lead == 0xF4) high = 0x8F; // past U+10FFFF
    } else {
      return i;
    }
    // A sequence cut off by the end of the text is refused here, before its later bytes are read.
    if (i + length > size) return i;
    // The narrowed range does its work here: E0 9F 80 would decode to 0x7C0, which fits in two
    // bytes, and ED A0 80 to the surrogate 0xD800.
    if (byte(i + 1) < low || byte(i + 1) > high) return i;
    for (std::size_t k = 2; k < length; ++k) {
      if ((byte(i + k) & 0xC0) != 0x80) return i;
    }
    i += length;
  }
  return std::string_view::npos;
}

// Picks the shortest form, as find_invalid_utf8 demands. U+0301 gives 0xC0 | 0xC and 0x80 | 1, the
// bytes CC 81. The value must be no surrogate and at most U+10FFFF; neither is checked here.
void append_utf8(std::string& out, char32_t code_point) {
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code_point >> 18));
    out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

} // namespace velk::tokens
