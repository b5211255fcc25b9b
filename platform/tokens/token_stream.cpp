/*
 * Makes literals from values and gives token trees one way to ask about their text and span,
 * whichever token they hold. Span access visits the held token; a printed run has no span field,
 * so it is handled apart as a tree fixed at the call site.
 */
#include "platform/tokens/token_stream.hpp"

#include "platform/tokens/escape.hpp"

#include <charconv>
#include <stdexcept>
#include <type_traits>

namespace velk::tokens {

Literal Literal::string(std::string_view value, Span span) {
  // As the compiler writes a string literal: escapes for quotes, backslashes, controls, grapheme
  // extenders and unprintable characters; `'` and every other character as it is.
  return {'"' + escape_debug(value, SingleQuote::Keep) + '"', span};
}

// A negative value keeps its sign inside the one literal, as "-1", and print_run refuses such a
// literal.
Literal Literal::integer(std::int64_t value, Span span) {
  // The longest 64-bit values take 20 characters, sign included, so the conversion cannot run out
  // of room.
  char buffer[24];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return {std::string(buffer, end), span};
}

Literal Literal::unsigned_integer(std::uint64_t value, Span span) {
  char buffer[24];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return {std::string(buffer, end), span};
}

bool TokenTree::is_ident(std::string_view text) const {
  const Ident* id = ident();
  return id != nullptr && id->text == text;
}

bool TokenTree::is_punct(char ch) const {
  const Punct* p = punct();
  return p != nullptr && p->ch == ch;
}

Span TokenTree::span() const {
  return base::visit(
      [](const auto& token) {
        // Decided at compile time, as `token.span` would not compile for Printed.
        if constexpr (std::is_same_v<std::decay_t<decltype(token)>, Printed>) {
          return Span::call_site();
        } else {
          return token.span;
        }
      },
      value);
}

void TokenTree::set_span(Span span) {
  base::visit(
      [span](auto& token) {
        if constexpr (std::is_same_v<std::decay_t<decltype(token)>, Printed>) {
          if (!span.is_call_site())
            throw std::logic_error("a printed run's tokens stay at the call site");
        } else {
          // For a group this is its own span only; the trees inside keep theirs.
          token.span = span;
        }
      },
      value);
}

} // namespace velk::tokens
