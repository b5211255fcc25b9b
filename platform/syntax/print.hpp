#pragma once

// Printing helpers shared by the grammar areas. Every tree node prints the tokens it holds, in
// order, through `emit`; a node with delimiters rebuilds its group around its printed contents.

#include "platform/syntax/atoms.hpp"
#include "platform/syntax/box.hpp"
#include "platform/syntax/punctuated.hpp"
#include "platform/tokens/token_stream.hpp"

#include <optional>
#include <variant>
#include <vector>

namespace velk::syntax {

// Tokens are copied into place in `out` (emplace_back), without a temporary tree between.
inline void emit(tokens::TokenStream& out, const tokens::Ident& ident) {
  out.trees.emplace_back(ident);
}
inline void emit(tokens::TokenStream& out, const tokens::Punct& punct) {
  out.trees.emplace_back(punct);
}
inline void emit(tokens::TokenStream& out, const tokens::Literal& literal) {
  out.trees.emplace_back(literal);
}
inline void emit(tokens::TokenStream& out, const tokens::Group& group) {
  out.trees.emplace_back(group);
}
inline void emit(tokens::TokenStream& out, const tokens::TokenTree& tree) {
  out.trees.push_back(tree);
}
inline void emit(tokens::TokenStream& out, const Lifetime& lifetime) {
  emit(out, lifetime.apostrophe);
  emit(out, lifetime.ident);
}
inline void emit(tokens::TokenStream& out, const PathSep& sep) {
  emit(out, sep.first);
  emit(out, sep.second);
}
inline void emit(tokens::TokenStream& out, const RArrow& arrow) {
  emit(out, arrow.first);
  emit(out, arrow.second);
}

// Any tree node: its own printer, found by argument-dependent lookup.
template <class T>
requires requires(const T& value, tokens::TokenStream& out) {
  to_tokens(value, out);
}
void emit(tokens::TokenStream& out, const T& value) {
  to_tokens(value, out);
}

template <class T>
void emit(tokens::TokenStream& out, const std::optional<T>& value) {
  if (value) emit(out, *value);
}
template <class T>
void emit(tokens::TokenStream& out, const Box<T>& value) {
  emit(out, *value);
}
template <class T>
void emit(tokens::TokenStream& out, const std::vector<T>& values) {
  for (const auto& value : values)
    emit(out, value);
}
template <class T, class P>
void emit(tokens::TokenStream& out, const Punctuated<T, P>& list) {
  for (const auto& pair : list) {
    emit(out, pair.value);
    if (pair.punct) emit(out, *pair.punct);
  }
}
inline void emit(tokens::TokenStream&, const std::monostate&) {}
template <class... T>
void emit(tokens::TokenStream& out, const std::variant<T...>& value) {
  std::visit([&out](const auto& alternative) { emit(out, alternative); }, value);
}

template <class... T>
void emit_all(tokens::TokenStream& out, const T&... values) {
  (emit(out, values), ...);
}

// The group `delimiters` describes, around what `contents` prints.
template <class F>
void emit_group(tokens::TokenStream& out, const Delimiters& delimiters, F contents) {
  tokens::TokenStream inner;
  contents(inner);
  out.push_back(tokens::Group{delimiters.delimiter, std::move(inner), delimiters.span});
}

inline Delimiters delimiters_of(const tokens::Group& group) {
  return {group.delimiter, group.span};
}

} // namespace velk::syntax
