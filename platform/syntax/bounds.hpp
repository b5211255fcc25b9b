#pragma once

#include "platform/base/one_of.hpp"
#include "platform/syntax/attributes.hpp"
#include "platform/syntax/path.hpp"

#include <optional>
#include <vector>

namespace velk::syntax {

// `'a: 'b + 'c` in a generic list or a `for<...>`.
struct LifetimeParam {
  std::vector<Attribute> attrs;
  Lifetime lifetime;
  std::optional<tokens::Punct> colon;
  Punctuated<Lifetime, tokens::Punct> bounds;
};

// `for<'a, 'b>`.
struct BoundLifetimes {
  tokens::Ident for_token;
  tokens::Punct lt;
  Punctuated<LifetimeParam, tokens::Punct> lifetimes;
  tokens::Punct gt;
};

// `?Sized`, `for<'a> Fn(&'a T)`, `Trait`, or one of these in parentheses or in an invisible
// group (a macro's `$b:path`): `paren` keeps that group.
struct TraitBound {
  std::optional<Delimiters> paren;
  std::optional<tokens::Punct> maybe; // `?`
  std::optional<BoundLifetimes> lifetimes;
  Path path;
};

// `use<'a, T>`: the lifetimes and type parameters an `impl Trait` captures.
struct PreciseCapture {
  tokens::Ident use_token;
  tokens::Punct lt;
  Punctuated<base::OneOf<Lifetime, tokens::Ident>, tokens::Punct> params;
  tokens::Punct gt;
};

struct TypeParamBound {
  base::OneOf<TraitBound, Lifetime, PreciseCapture> kind;
};

using Bounds = Punctuated<TypeParamBound, tokens::Punct>;

void to_tokens(const LifetimeParam& param, tokens::TokenStream& out);
void to_tokens(const BoundLifetimes& lifetimes, tokens::TokenStream& out);
void to_tokens(const TraitBound& bound, tokens::TokenStream& out);
void to_tokens(const PreciseCapture& capture, tokens::TokenStream& out);
void to_tokens(const TypeParamBound& bound, tokens::TokenStream& out);

LifetimeParam parse_lifetime_param(Parser& parser);
std::optional<BoundLifetimes> parse_bound_lifetimes(Parser& parser);
TypeParamBound parse_bound(Parser& parser);
// Bounds joined by `+`, a trailing `+` allowed. With `allow_plus` false, one bound only. With
// `allow_empty`, none at all is fine (`T:` in a where clause).
Bounds parse_bounds(Parser& parser, bool allow_plus, bool allow_empty);
bool peek_bound_start(Parser& parser);
// Lifetimes joined by `+`, possibly none: the bounds of a lifetime.
Punctuated<Lifetime, tokens::Punct> parse_lifetime_bounds(Parser& parser);

} // namespace velk::syntax
