#pragma once

#include "platform/syntax/atoms.hpp"
#include "platform/syntax/cursor.hpp"
#include "platform/syntax/path.hpp"

#include <optional>
#include <vector>

namespace velk::syntax {

// `#[...]`, a doc comment included (the compiler hands those over as `#[doc = "..."]`). The
// bracket group is kept whole: a derive has no use for the meta's structure.
struct Attribute {
  tokens::Punct pound;
  tokens::Group bracket;
};

// Visibility: nothing, `pub`, or `pub(crate)`, `pub(self)`, `pub(super)`, `pub(in path)`.
struct Visibility {
  enum class Kind { Inherited, Public, Restricted };
  Kind kind = Kind::Inherited;
  std::optional<tokens::Ident> pub_token;
  std::optional<Delimiters> paren;
  std::optional<tokens::Ident> in_token;
  std::optional<Path> path;
  // The invisible group a macro's `$vis:vis` arrives in, when it did.
  std::optional<Delimiters> group;
};

void to_tokens(const Attribute& attribute, tokens::TokenStream& out);
void to_tokens(const Visibility& visibility, tokens::TokenStream& out);

std::vector<Attribute> parse_outer_attributes(Parser& parser);
Visibility parse_visibility(Parser& parser);

// The span of the first token of a non-inherited visibility.
tokens::Span first_span(const Visibility& visibility);

} // namespace velk::syntax
