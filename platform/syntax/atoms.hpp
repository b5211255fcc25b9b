#pragma once

#include "platform/tokens/token_stream.hpp"

#include <optional>
#include <string_view>

namespace velk::syntax {

// The small token groupings the tree keeps as they were written.

// The delimiters of a group whose contents the tree holds parsed: printing rebuilds the group
// around the printed contents with this delimiter and span.
struct Delimiters {
  tokens::Delimiter delimiter = tokens::Delimiter::Parenthesis;
  tokens::Span span;
};

// `'a`: a joint apostrophe and the identifier after it. A macro's `$l:lifetime` fragment comes
// as an invisible group holding the lifetime alone: `group` keeps it for printing.
struct Lifetime {
  tokens::Punct apostrophe;
  tokens::Ident ident;
  std::optional<Delimiters> group = std::nullopt;
};

// `::`: a joint `:` and the `:` after it. A separator that the library inserts is at the call
// site.
struct PathSep {
  tokens::Punct first{.ch = ':', .spacing = tokens::Spacing::Joint};
  tokens::Punct second{.ch = ':', .spacing = tokens::Spacing::Alone};
};

// `->`.
struct RArrow {
  tokens::Punct first;
  tokens::Punct second;
};

// Strict and reserved keywords of every edition: never an identifier unless raw.
bool is_keyword(std::string_view text);

} // namespace velk::syntax
