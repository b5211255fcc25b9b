/*
 * Reads and prints the attributes and the visibility that can stand before an item or a field. The
 * parser moves on only over tokens already recognised, so whatever is neither an attribute nor a
 * visibility stays for the caller. Printing is the inverse: it emits the stored tokens in source
 * order and rebuilds each opened group from the delimiter and span kept for it.
 */
#include "platform/syntax/attributes.hpp"

#include "platform/syntax/print.hpp"

namespace velk::syntax {

using tokens::Delimiter;
using tokens::TokenStream;

namespace {

// `crate`, `self` or `super` alone, or `in` and a path: what makes `pub(...)` a restriction
// rather than `pub` followed by a parenthesized tuple type.
bool is_restriction(const tokens::Group& group) {
  const auto& trees = group.stream.trees;
  if (trees.empty()) return false;
  // A lone `crate` counts, but `(crate::A, B)` has more trees and does not start with `in`, so it
  // stays a tuple type.
  if (trees.size() == 1)
    return is_keyword_token(&trees[0], "crate") || is_keyword_token(&trees[0], "self") ||
           is_keyword_token(&trees[0], "super");
  return is_keyword_token(&trees[0], "in");
}

void emit_visibility_body(const Visibility& visibility, TokenStream& out) {
  emit(out, visibility.pub_token);
  if (visibility.paren)
    emit_group(out, *visibility.paren,
               [&](TokenStream& inner) { emit_all(inner, visibility.in_token, visibility.path); });
}

} // namespace

void to_tokens(const Attribute& attribute, TokenStream& out) {
  emit_all(out, attribute.pound, attribute.bracket);
}

void to_tokens(const Visibility& visibility, TokenStream& out) {
  // The group is printed even with no `pub` inside, since parse_visibility keeps an empty one too.
  if (visibility.group)
    emit_group(out, *visibility.group,
               [&](TokenStream& inner) { emit_visibility_body(visibility, inner); });
  else
    emit_visibility_body(visibility, out);
}

namespace {

// `#` and a bracket group at `offset` from the cursor: an outer attribute.
bool at_outer_attribute(const Cursor& cursor, std::size_t offset) {
  const auto* next = cursor.peek(offset + 1);
  return is_punct(cursor.peek(offset), '#') && next != nullptr && next->group() != nullptr &&
         next->group()->delimiter == Delimiter::Bracket;
}

} // namespace

std::vector<Attribute> parse_outer_attributes(Parser& parser) {
  // Counted first, so that the list is allocated once at its size (doc comments make several).
  std::size_t count = 0;
  // An attribute is two trees: for `#[a] #[b] x`, offsets 0 and 2 match, 4 does not, and the count
  // is 2.
  while (at_outer_attribute(parser.cursor(), 2 * count))
    ++count;
  std::vector<Attribute> attrs;
  if (count == 0) return attrs;
  attrs.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    tokens::Punct pound = parser.take<tokens::Punct>();
    attrs.push_back(Attribute{pound, parser.take<tokens::Group>()});
  }
  return attrs;
}

Visibility parse_visibility(Parser& parser) {
  if (auto group = parser.cursor().group(Delimiter::None)) {
    const auto& trees = group->value.stream.trees;
    // Empty means a `$vis` that matched nothing. A group starting with anything but `pub`, such as
    // a type fragment, is left unread for the caller.
    if (trees.empty() || is_keyword_token(&trees[0], "pub")) {
      Parser inner = parser.enter_group();
      Visibility visibility = parse_visibility(inner);
      inner.expect_end();
      visibility.group = inner.delimiters();
      return visibility;
    }
  }
  Visibility visibility;
  auto pub_token = parser.accept_keyword("pub");
  if (!pub_token) return visibility;
  visibility.kind = Visibility::Kind::Public;
  visibility.pub_token = std::move(pub_token);
  auto group = parser.cursor().group(Delimiter::Parenthesis);
  // In `pub (A, B)` the parentheses are not entered, so the caller still finds the tuple type
  // there.
  if (!group || !is_restriction(group->value)) return visibility;

  visibility.kind = Visibility::Kind::Restricted;
  Parser inner = parser.enter_group();
  visibility.paren = inner.delimiters();
  // Absent in `pub(crate)`, where `crate` itself is read as the path.
  visibility.in_token = inner.accept_keyword("in");
  visibility.path = parse_path(inner, PathStyle::Mod);
  inner.expect_end();
  return visibility;
}

tokens::Span first_span(const Visibility& visibility) {
  // Tested first because the group encloses `pub`, and may be there without one.
  if (visibility.group) return visibility.group->span;
  return visibility.pub_token ? visibility.pub_token->span : tokens::Span::call_site();
}

} // namespace velk::syntax
