#pragma once

// Printing helpers shared by the grammar areas. Every tree node prints the tokens it holds, in
// order, through `emit`; a node with delimiters rebuilds its group around its printed contents.

#include "platform/base/one_of.hpp"
#include "platform/syntax/atoms.hpp"
#include "platform/syntax/box.hpp"
#include "platform/syntax/punctuated.hpp"
#include "platform/tokens/token_stream.hpp"

#include <optional>
#include <vector>

namespace velk::syntax {

// Every token a printer writes goes through here: copied into place in `out`, without a
// temporary tree between. A printed stream starts with room for a few tokens, since printing
// appends one token at a time and growing from one would move the first tokens again and again.
template <class Token>
void emit_token(tokens::TokenStream& out, const Token& token) {
  constexpr std::size_t initial_capacity = 8;
  if (out.trees.capacity() == 0) out.trees.reserve(initial_capacity);
  out.trees.emplace_back(token);
}

inline void emit(tokens::TokenStream& out, const tokens::Ident& ident) {
  emit_token(out, ident);
}
inline void emit(tokens::TokenStream& out, const tokens::Punct& punct) {
  emit_token(out, punct);
}
inline void emit(tokens::TokenStream& out, const tokens::Literal& literal) {
  emit_token(out, literal);
}
inline void emit(tokens::TokenStream& out, const tokens::Group& group) {
  emit_token(out, group);
}
inline void emit(tokens::TokenStream& out, const tokens::TokenTree& tree) {
  emit_token(out, tree);
}
inline void emit(tokens::TokenStream& out, const Lifetime& lifetime) {
  if (!lifetime.group) {
    emit(out, lifetime.apostrophe);
    emit(out, lifetime.ident);
    return;
  }
  tokens::TokenStream inner;
  emit(inner, lifetime.apostrophe);
  emit(inner, lifetime.ident);
  out.push_back(tokens::Group{lifetime.group->delimiter, std::move(inner), lifetime.group->span});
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
template <class... T>
void emit(tokens::TokenStream& out, const base::OneOf<T...>& value) {
  visit([&out](const auto& kind) { emit(out, kind); }, value);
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
