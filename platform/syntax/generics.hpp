#pragma once

#include "platform/base/one_of.hpp"
#include "platform/syntax/attributes.hpp"
#include "platform/syntax/bounds.hpp"
#include "platform/syntax/expressions.hpp"
#include "platform/syntax/types.hpp"

#include <concepts>
#include <optional>
#include <vector>

namespace velk::syntax {

// `T: Bound = Default`.
struct TypeParam {
  std::vector<Attribute> attrs;
  tokens::Ident ident;
  std::optional<tokens::Punct> colon;
  Bounds bounds;
  std::optional<tokens::Punct> eq;
  std::optional<Type> default_type;
};

// `const N: usize = 3`.
struct ConstParam {
  std::vector<Attribute> attrs;
  tokens::Ident const_token;
  tokens::Ident ident;
  tokens::Punct colon;
  Type type;
  std::optional<tokens::Punct> eq;
  std::optional<Expr> default_value;
};

// Its special members are Type's (see there).
struct GenericParam {
  using Kind = base::OneOf<LifetimeParam, TypeParam, ConstParam>;
  Kind kind;

  GenericParam() = default;
  template <class Alternative>
  requires std::constructible_from<Kind, Alternative&&> GenericParam(Alternative&& alternative)
      : kind(std::forward<Alternative>(alternative)) {}
  GenericParam(const GenericParam& other) = default;
  GenericParam(GenericParam&& other) noexcept = default;
  GenericParam& operator=(const GenericParam& other) = default;
  GenericParam& operator=(GenericParam&& other) noexcept = default;
  ~GenericParam() = default;
};

// `'a: 'b + 'c`.
struct PredicateLifetime {
  Lifetime lifetime;
  tokens::Punct colon;
  Punctuated<Lifetime, tokens::Punct> bounds;
};

// `for<'a> T: Bound + 'a`.
struct PredicateType {
  std::optional<BoundLifetimes> lifetimes;
  Type bounded_type;
  tokens::Punct colon;
  Bounds bounds;
};

// Its special members are Type's (see there).
struct WherePredicate {
  using Kind = base::OneOf<PredicateLifetime, PredicateType>;
  Kind kind;

  template <class Alternative>
  requires std::constructible_from<Kind, Alternative&&> WherePredicate(Alternative&& alternative)
      : kind(std::forward<Alternative>(alternative)) {}
  WherePredicate(const WherePredicate& other) = default;
  WherePredicate(WherePredicate&& other) noexcept = default;
  WherePredicate& operator=(const WherePredicate& other) = default;
  WherePredicate& operator=(WherePredicate&& other) noexcept = default;
  ~WherePredicate() = default;
};

struct WhereClause {
  tokens::Ident where_token{.text = "where"};
  Punctuated<WherePredicate, tokens::Punct> predicates;
};

// The generic parameters of an item, with its angle brackets where it wrote them, and its where
// clause wherever the item placed it.
struct Generics {
  std::optional<tokens::Punct> lt;
  Punctuated<GenericParam, tokens::Punct> params;
  std::optional<tokens::Punct> gt;
  std::optional<WhereClause> where_clause;
};

// The three pieces an implementation of a trait for the item takes from its generics. Each is a
// view of the generics and prints on its own.
//
// Parameters, as `impl<...>` takes them: nothing when there are no parameters (also for `<>`);
// else `<`, the lifetimes with their attributes and bounds, then the type and const parameters
// in order without their defaults (a type parameter's `:` only when it has bounds), each with the
// comma it was written with, a call-site comma after the last lifetime where one is missing and
// other parameters follow, then `>`.
struct ImplGenerics {
  const Generics* generics;
};
// Arguments, as the type takes them after its name: nothing when there are no parameters; else
// `<`, the lifetimes alone, then the names of the type and const parameters, commas as above,
// `>`.
struct TypeGenerics {
  const Generics* generics;
};

struct SplitGenerics {
  ImplGenerics impl_generics;
  TypeGenerics type_generics;
  const WhereClause* where_clause; // null when the item has none
};

SplitGenerics split_for_impl(const Generics& generics);

// The where clause of `generics`, created empty (its `where` at the call site) when the item has
// none.
WhereClause& make_where_clause(Generics& generics);
// Appends `predicate`, inserting a call-site comma unless the list is empty or ends with one.
void append_predicate(WhereClause& clause, WherePredicate predicate);

void to_tokens(const ImplGenerics& generics, tokens::TokenStream& out);
void to_tokens(const TypeGenerics& generics, tokens::TokenStream& out);
// `where` and the predicates with their commas; nothing at all when there is no predicate.
void to_tokens(const WhereClause& clause, tokens::TokenStream& out);
void to_tokens(const WherePredicate& predicate, tokens::TokenStream& out);
void to_tokens(const GenericParam& param, tokens::TokenStream& out);
// The parameter list as written, `<` to `>` with defaults; the where clause is not part of it.
void to_tokens(const Generics& generics, tokens::TokenStream& out);

// `<...>` if the parser stands at one; the where clause is left to the item's grammar.
Generics parse_generics(Parser& parser);
// `where` and predicates up to the item's body or `;`; nothing when there is no `where`.
std::optional<WhereClause> parse_where_clause(Parser& parser);
WherePredicate parse_where_predicate(Parser& parser);

// A whole stream holds one predicate, or generic parameters and the where clause after them.
WherePredicate parse_node(Parser& parser, std::type_identity<WherePredicate>);
Generics parse_node(Parser& parser, std::type_identity<Generics>);

} // namespace velk::syntax
