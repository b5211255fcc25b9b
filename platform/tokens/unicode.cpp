/*
 * Answers which characters can start or continue an identifier, extend a grapheme or be printed.
 * ASCII is mostly decided by direct comparison, and other code points by binary search in range
 * tables.
 */
#include "platform/tokens/unicode.hpp"

#include <algorithm>

namespace velk::tokens {

namespace {

// Both ends belong to the range. The search needs each table sorted and free of overlaps.
struct CodePointRange {
  char32_t first;
  char32_t last;
};

#include "platform/tokens/unicode_tables.inc"

template <std::size_t N>
bool in_table(const CodePointRange (&table)[N], char32_t code_point) {
  // The first range that ends at or after the code point; it holds the code point or nothing does.
  const CodePointRange* found = std::lower_bound(
      table, table + N, code_point,
      [](const CodePointRange& range, char32_t value) { return range.last < value; });
  // With ranges 5-9 and 20-30, the value 12 finds 20-30, whose first is above 12, so it is not in
  // the table.
  return found != table + N && found->first <= code_point;
}

} // namespace

bool is_xid_start(char32_t code_point) {
  if (code_point < 0x80) {
    // `_` is no start character here, though it can continue a name.
    return (code_point >= 'a' && code_point <= 'z') || (code_point >= 'A' && code_point <= 'Z');
  }
  return in_table(xid_start, code_point);
}

bool is_xid_continue(char32_t code_point) {
  if (code_point < 0x80) {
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
  // This table lists the exceptions, so a code point in no range is printable.
  return !in_table(not_printable, code_point);
}

} // namespace velk::tokens
