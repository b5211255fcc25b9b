/*
 * Turns generic parameter lists and where clauses into syntax values and prints those values back
 * as tokens. Parsing fills a Generics in two steps: the bracketed list first, then the where
 * clause, which an item's grammar may instead read later and elsewhere. Printing either reproduces
 * the stored list or, through the views from split_for_impl, derives the parameter and argument
 * lists of an implementation. Both views run through one shared routine that puts lifetimes first
 * and differ only in what they print per parameter. The views point into the Generics they came
 * from, so it has to outlive them.
 */
#include "platform/syntax/generics.hpp"

#include "platform/syntax/parse_lists.hpp"
#include "platform/syntax/print.hpp"

namespace velk::syntax {

using tokens::Delimiter;
using tokens::Ident;
using tokens::Punct;
using tokens::TokenStream;

namespace {

bool is_lifetime(const GenericParam& param) {
  return holds_alternative<LifetimeParam>(param.kind);
}

const Punct call_site_comma{.ch = ','};

// The frame both split printers share: `<`, lifetimes, a comma where one is missing between the
// last lifetime and what follows, the other parameters, `>`. Nothing at all without parameters.
template <class Lifetimes, class Others>
void emit_split(TokenStream& out, const Generics& generics, Lifetimes emit_lifetime,
                Others emit_other) {
  // Tests the parameters and not the brackets, so a parsed `<>`, which has both brackets stored,
  // still prints nothing.
  if (generics.params.empty()) return;
  emit(out, generics.lt ? *generics.lt : Punct{.ch = '<'});
  // True while no comma is owed: at the start, or when the last lifetime printed brought its own.
  // Starting at true keeps a list without lifetimes from opening with a comma.
  bool trailing_or_empty = true;
  for (const auto& pair : generics.params) {
    if (!is_lifetime(pair.value)) continue;
    emit_lifetime(get<LifetimeParam>(pair.value.kind));
    emit(out, pair.punct);
    trailing_or_empty = pair.punct.has_value();
  }
  // The second pass moves the remaining parameters behind the lifetimes, each with its own comma.
  // For `<T, 'a>` the first pass prints `'a` without a comma, so one is inserted here before `T`
  // and its stored comma: `<'a, T,>`.
  for (const auto& pair : generics.params) {
    if (is_lifetime(pair.value)) continue;
    if (!trailing_or_empty) {
      emit(out, call_site_comma);
      trailing_or_empty = true;
    }
    emit_other(pair.value);
    emit(out, pair.punct);
  }
  emit(out, generics.gt ? *generics.gt : Punct{.ch = '>'});
}

void emit_param(TokenStream& out, const TypeParam& param) {
  emit_all(out, param.attrs, param.ident, param.colon, param.bounds, param.eq, param.default_type);
}
void emit_param(TokenStream& out, const ConstParam& param) {
  emit_all(out, param.attrs, param.const_token, param.ident, param.colon, param.type, param.eq,
           param.default_value);
}
void emit_param(TokenStream& out, const LifetimeParam& param) {
  emit(out, param);
}

void emit_predicate(TokenStream& out, const PredicateLifetime& predicate) {
  emit_all(out, predicate.lifetime, predicate.colon, predicate.bounds);
}
void emit_predicate(TokenStream& out, const PredicateType& predicate) {
  emit_all(out, predicate.lifetimes, predicate.bounded_type, predicate.colon, predicate.bounds);
}

// Attributes are read first because they precede all three kinds; the next token then decides
// between lifetime, const and type.
GenericParam parse_generic_param(Parser& parser) {
  std::vector<Attribute> attrs = parse_outer_attributes(parser);
  if (parser.peek_lifetime()) {
    LifetimeParam param = parse_lifetime_param(parser);
    param.attrs = std::move(attrs);
    return {std::move(param)};
  }
  if (parser.peek_keyword("const")) {
    Ident const_token = parser.expect_keyword("const");
    Ident ident = parser.expect_ident();
    Punct colon = parser.expect_punct(':');
    // The type is parsed inside the initializer, after the statements above have consumed `const`,
    // the name and the colon.
    ConstParam param{std::move(attrs),   std::move(const_token), std::move(ident), colon,
                     parse_type(parser), std::nullopt,           std::nullopt};
    param.eq = parser.accept_punct('=');
    if (param.eq) param.default_value = parse_const_argument(parser);
    return {std::move(param)};
  }
  if (!parser.peek_ident()) parser.fail_expected();
  TypeParam param{std::move(attrs), parser.expect_ident(), std::nullopt, {},
                  std::nullopt,     std::nullopt};
  param.colon = parser.accept_punct(':');
  if (param.colon) param.bounds = parse_bounds(parser, true, true);
  param.eq = parser.accept_punct('=');
  if (param.eq) param.default_type = parse_type(parser);
  return {std::move(param)};
}

} // namespace

// The where clause pointer is taken once: if the item has no clause now, it stays null even when
// make_where_clause adds one later.
SplitGenerics split_for_impl(const Generics& generics) {
  return {ImplGenerics{&generics}, TypeGenerics{&generics},
          generics.where_clause ? &*generics.where_clause : nullptr};
}

WhereClause& make_where_clause(Generics& generics) {
  if (!generics.where_clause) generics.where_clause.emplace();
  return *generics.where_clause;
}

void append_predicate(WhereClause& clause, WherePredicate predicate) {
  clause.predicates.push(std::move(predicate), call_site_comma);
}

void to_tokens(const ImplGenerics& view, TokenStream& out) {
  emit_split(
      out, *view.generics,
      [&](const LifetimeParam& param) {
        emit_all(out, param.attrs, param.lifetime);
        // The colon comes from the stored field, so code that gives a parameter bounds must set
        // its colon too.
        if (!param.bounds.empty()) emit_all(out, param.colon, param.bounds);
      },
      [&](const GenericParam& param) {
        if (const auto* type = get_if<TypeParam>(&param.kind)) {
          emit_all(out, type->attrs, type->ident);
          if (!type->bounds.empty()) emit_all(out, type->colon, type->bounds);
        } else {
          // Lifetimes were filtered out by emit_split, so what is not a type parameter is a const
          // one. A further alternative in the variant would need its own branch here and in
          // TypeGenerics.
          const auto& constant = get<ConstParam>(param.kind);
          emit_all(out, constant.attrs, constant.const_token, constant.ident, constant.colon,
                   constant.type);
        }
      });
}

void to_tokens(const TypeGenerics& view, TokenStream& out) {
  emit_split(
      out, *view.generics, [&](const LifetimeParam& param) { emit(out, param.lifetime); },
      [&](const GenericParam& param) {
        if (const auto* type = get_if<TypeParam>(&param.kind))
          emit(out, type->ident);
        else
          emit(out, get<ConstParam>(param.kind).ident);
      });
}

void to_tokens(const WhereClause& clause, TokenStream& out) {
  // Lets a caller use make_where_clause up front and add no predicate, without a lone `where` in
  // the output.
  if (clause.predicates.empty()) return;
  emit_all(out, clause.where_token, clause.predicates);
}

void to_tokens(const WherePredicate& predicate, TokenStream& out) {
  // The alternative held picks the emit_predicate overload at compile time, so a new kind of
  // predicate needs an overload as well.
  visit([&out](const auto& kind) { emit_predicate(out, kind); }, predicate.kind);
}

void to_tokens(const GenericParam& param, TokenStream& out) {
  visit([&out](const auto& kind) { emit_param(out, kind); }, param.kind);
}

void to_tokens(const Generics& generics, TokenStream& out) {
  // Keeps the stored order and, unlike emit_split, supplies no missing brackets, so generics
  // assembled in code need `lt` and `gt` set.
  emit_all(out, generics.lt, generics.params, generics.gt);
}

Generics parse_generics(Parser& parser) {
  Generics generics;
  if (!parser.peek_punct('<')) return generics;
  generics.lt = parser.expect_punct('<');
  parse_terminated(parser, generics.params, separator(','), parse_generic_param, at_punct('>'));
  generics.gt = parser.expect_punct('>');
  return generics;
}

// The first token decides: `'a: 'b` is a lifetime predicate, while `for<'a> T: Bound` starts with
// a keyword and goes the type way. Both forms require the colon.
WherePredicate parse_where_predicate(Parser& parser) {
  if (parser.peek_lifetime()) {
    Lifetime lifetime = parser.expect_lifetime();
    Punct colon = parser.expect_punct(':');
    return {PredicateLifetime{std::move(lifetime), colon, parse_lifetime_bounds(parser)}};
  }
  PredicateType predicate;
  predicate.lifetimes = parse_bound_lifetimes(parser);
  predicate.bounded_type = parse_type(parser);
  predicate.colon = parser.expect_punct(':');
  predicate.bounds = parse_bounds(parser, true, true);
  return {std::move(predicate)};
}

std::optional<WhereClause> parse_where_clause(Parser& parser) {
  auto where_token = parser.accept_keyword("where");
  if (!where_token) return std::nullopt;
  WhereClause clause{std::move(*where_token), {}};
  // The clause ends at the item's body or its `;`.
  parse_terminated(parser, clause.predicates, separator(','), parse_where_predicate,
                   [](Parser& at) {
                     // End of input counts as an end too, since parse_node may be given a stream
                     // with nothing after the predicates.
                     return at.eof() || at.cursor().group(Delimiter::Brace) ||
                            is_punct(at.cursor().token(), ';');
                   });
  return clause;
}

WherePredicate parse_node(Parser& parser, std::type_identity<WherePredicate>) {
  return parse_where_predicate(parser);
}

Generics parse_node(Parser& parser, std::type_identity<Generics>) {
  Generics generics = parse_generics(parser);
  generics.where_clause = parse_where_clause(parser);
  return generics;
}

} // namespace velk::syntax
