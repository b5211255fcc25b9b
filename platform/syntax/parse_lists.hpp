#pragma once

// The two shapes of a punctuated list, as the grammar functions read them into a lossless tree.
// Included by the grammar sources only.

#include "platform/syntax/cursor.hpp"
#include "platform/syntax/punctuated.hpp"

#include <optional>

namespace velk::syntax {

// A separator as the list parsers take it: a function that accepts one at the parser and answers
// it, or nothing.
inline auto separator(char ch) {
  return [ch](Parser& parser) { return parser.accept_punct(ch); };
}
inline std::optional<PathSep> path_separator(Parser& parser) {
  return parser.accept_path_sep();
}

// Ends of a terminated list, asked before each value.
inline bool at_end_of_level(Parser& parser) {
  return parser.eof();
}
// The closing `ch` (`>` of `<...>`), recorded as expected when it is not there.
inline auto at_punct(char ch) {
  return [ch](Parser& parser) { return parser.peek_punct(ch); };
}

// `a, b, c,`: values with a separator after each, optional after the last, appended to `list`.
// The list ends where `at_end` says so before a value, or at a value with no separator after
// it; the caller then expects what closes it. A list that already ends with a value takes a
// separator first (the rest of a list whose first value decided its kind).
//
// Both helpers are inlined into the grammar function that reads the list, as a loop written
// there would be, so that the value parser, usually a function's name, is called directly.
template <class T, class P, class Separator, class ParseValue, class AtEnd = bool (*)(Parser&)>
[[gnu::always_inline]] inline void
parse_terminated(Parser& parser, Punctuated<T, P>& list, Separator accept_separator,
                 ParseValue parse_value, AtEnd at_end = at_end_of_level) {
  if (!list.empty_or_trailing()) {
    auto separator = accept_separator(parser);
    if (!separator) return;
    list.push_punct(std::move(*separator));
  }
  while (!at_end(parser)) {
    list.push_value(parse_value(parser));
    auto separator = accept_separator(parser);
    if (!separator) return;
    list.push_punct(std::move(*separator));
  }
}

// `a::b::c`: one value or more, with a separator between each two and none after the last,
// appended to an empty `list`.
template <class T, class P, class Separator, class ParseValue>
[[gnu::always_inline]] inline void parse_separated_nonempty(Parser& parser, Punctuated<T, P>& list,
                                                            Separator accept_separator,
                                                            ParseValue parse_value) {
  list.push_value(parse_value(parser));
  while (auto separator = accept_separator(parser)) {
    list.push_punct(std::move(*separator));
    list.push_value(parse_value(parser));
  }
}

} // namespace velk::syntax
