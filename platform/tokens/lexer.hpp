#pragma once

#include "platform/base/limits.hpp"
#include "platform/tokens/token_stream.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

// The Rust lexer: text to token trees, as rustc (edition 2021) hands them to a macro.
//
// - Identifiers are ASCII or Unicode XID; `r#name` is a raw identifier (Ident.raw, text without
//   `r#`). Keywords and `_` are identifiers. Identifiers are kept as written, not NFC-normalised.
// - A lifetime or label is a `'` punct (Joint) and an identifier, both with the lifetime's span.
// - A literal keeps its exact source text (a CR LF pair inside it is read as LF, as rustc reads
//   the file). Escapes and the literal forms are checked as rustc checks them.
// - A punct is Joint when the very next character is a punctuation character (not one that
//   opens a comment), Alone otherwise.
// - Comments and whitespace are skipped. Doc comments become attributes as rustc makes them:
//   `/// x` is `#` `[doc = " x"]`, `//!` and `/*! */` are `#` `!` `[...]`, every token with the
//   span of the comment and the literal escaped as rustc escapes it.
// - Delimiters are matched into groups on an explicit stack; more than base::max_group_depth nested
//   groups is an error, as is every other fault: the first one in the text is reported.
// - Reserved prefixes (`a"x"`, `a#b`, `'a#b`) are errors, as in edition 2021; a leading byte
//   order mark or shebang line is not removed.
namespace velk::tokens {

struct LexError {
  std::string message;
  Span span; // of the fault: the offending characters, or the delimiter or quote left open

  friend bool operator==(const LexError&, const LexError&) = default;
};

enum class SpanMode : std::uint8_t {
  Outside, // every token spans its byte range in the text; a group spans open to close delimiter
  CallSite // every token, and an error, at the call site
};

struct LexOptions {
  SpanMode spans = SpanMode::Outside;
};

using LexResult = std::variant<TokenStream, LexError>;

// Lexes a whole text (at most 4 GiB: spans hold 32-bit offsets) that must be well-formed UTF-8.
LexResult lex(std::string_view source, LexOptions options = {});

} // namespace velk::tokens
