/*
 * Reads and prints what may follow the colon of a generic parameter or stand in an `impl Trait`:
 * lifetimes, trait bounds and `use<...>` captures. parse_bounds asks peek_bound_start whether a
 * bound begins, then has parse_bound choose the kind by looking ahead, and goes on over each `+`.
 * The nodes keep their punctuation and group delimiters, so the to_tokens functions can emit the
 * same tokens again in order.
 */
#include "platform/syntax/bounds.hpp"

#include "platform/syntax/parse_lists.hpp"
#include "platform/syntax/print.hpp"
#include "platform/syntax/types.hpp"

namespace velk::syntax {

using tokens::Delimiter;
using tokens::Ident;
using tokens::TokenStream;

void to_tokens(const LifetimeParam& param, TokenStream& out) {
  emit_all(out, param.attrs, param.lifetime, param.colon, param.bounds);
}

void to_tokens(const BoundLifetimes& lifetimes, TokenStream& out) {
  emit_all(out, lifetimes.for_token, lifetimes.lt, lifetimes.lifetimes, lifetimes.gt);
}

void to_tokens(const TraitBound& bound, TokenStream& out) {
  // `?` and `for<...>` belong inside the parentheses, because parse_bound enters the group before
  // it reads them.
  auto body = [&](TokenStream& inner) {
    emit_all(inner, bound.maybe, bound.lifetimes, bound.path);
  };
  if (bound.paren)
    emit_group(out, *bound.paren, body);
  else
    body(out);
}

void to_tokens(const PreciseCapture& capture, TokenStream& out) {
  emit_all(out, capture.use_token, capture.lt, capture.params, capture.gt);
}

void to_tokens(const TypeParamBound& bound, TokenStream& out) {
  emit(out, bound.kind);
}

Punctuated<Lifetime, tokens::Punct> parse_lifetime_bounds(Parser& parser) {
  Punctuated<Lifetime, tokens::Punct> bounds;
  // The last function is the end test: the list stops where no lifetime stands, so `'a:` with
  // nothing after it gives an empty list.
  parse_terminated(
      parser, bounds, separator('+'), [](Parser& at) { return at.expect_lifetime(); },
      [](Parser& at) { return !at.peek_lifetime(); });
  return bounds;
}

LifetimeParam parse_lifetime_param(Parser& parser) {
  LifetimeParam param;
  param.attrs = parse_outer_attributes(parser);
  param.lifetime = parser.expect_lifetime();
  // Kept apart from the bounds, so that `'a:` without bounds still prints its colon.
  param.colon = parser.accept_punct(':');
  if (param.colon) param.bounds = parse_lifetime_bounds(parser);
  return param;
}

std::optional<BoundLifetimes> parse_bound_lifetimes(Parser& parser) {
  // Both tokens are tested before either is taken: a `for` without `<` consumes nothing and is no
  // error here.
  if (!is_keyword_token(parser.cursor().token(), "for") || !is_punct(parser.cursor().peek(1), '<'))
    return std::nullopt;
  BoundLifetimes lifetimes;
  lifetimes.for_token = parser.expect_keyword("for");
  lifetimes.lt = parser.expect_punct('<');
  parse_terminated(parser, lifetimes.lifetimes, separator(','), parse_lifetime_param,
                   at_punct('>'));
  lifetimes.gt = parser.expect_punct('>');
  return lifetimes;
}

bool peek_bound_start(Parser& parser) {
  const Cursor& cursor = parser.cursor();
  const auto* token = cursor.token();
  // A group is accepted by its delimiter alone; whether it holds a trait is found out in
  // parse_bound, which throws if it does not.
  return cursor.lifetime() || is_punct(token, '?') || is_keyword_token(token, "for") ||
         cursor.group(Delimiter::Parenthesis) || cursor.group(Delimiter::None) ||
         is_keyword_token(token, "use") || peek_path_start(parser);
}

namespace {

TraitBound parse_trait_bound(Parser& parser) {
  TraitBound bound;
  bound.maybe = parser.accept_punct('?');
  bound.lifetimes = parse_bound_lifetimes(parser);
  // Tested before parse_path so that the error names a trait as what was expected; fail_expected
  // throws, so nothing after it runs.
  if (!peek_path_start(parser)) {
    parser.expected("trait");
    parser.fail_expected();
  }
  bound.path = parse_path(parser, PathStyle::Type);
  return bound;
}

PreciseCapture parse_precise_capture(Parser& parser) {
  PreciseCapture capture;
  capture.use_token = parser.expect_keyword("use");
  capture.lt = parser.expect_punct('<');
  parse_terminated(
      parser, capture.params, separator(','),
      [](Parser& at) -> base::OneOf<Lifetime, Ident> {
        if (at.peek_lifetime()) return at.expect_lifetime();
        // `Self` is a keyword, which expect_ident would refuse, so it is taken without the keyword
        // check.
        if (at.peek_keyword("Self")) return at.take_any_ident();
        return at.expect_ident();
      },
      at_punct('>'));
  capture.gt = parser.expect_punct('>');
  return capture;
}

} // namespace

TypeParamBound parse_bound(Parser& parser) {
  // Bounds nest through the arguments of their paths, so each counts a level, and input nested too
  // deep throws instead of exhausting the stack.
  Parser::DepthGuard guard(parser);
  // This goes before the group test: a macro's lifetime also comes in an invisible group, which
  // would otherwise be read as a trait.
  if (parser.peek_lifetime()) return {parser.expect_lifetime()};
  if (parser.peek_keyword("use") && is_punct(parser.cursor().peek(1), '<'))
    return {parse_precise_capture(parser)};
  // `(Trait)`, or a macro's `$b:path` fragment, which comes as an invisible group.
  auto group = parser.cursor().group();
  if (group && (group->value.delimiter == Delimiter::Parenthesis ||
                group->value.delimiter == Delimiter::None)) {
    Parser inner = parser.enter_group();
    TraitBound bound = parse_trait_bound(inner);
    // Only one trait bound fits in the group: `(A + B)` fails here at the `+`.
    inner.expect_end();
    bound.paren = inner.delimiters();
    return {std::move(bound)};
  }
  return {parse_trait_bound(parser)};
}

Bounds parse_bounds(Parser& parser, bool allow_plus, bool allow_empty) {
  Bounds bounds;
  if (!peek_bound_start(parser)) {
    if (allow_empty) return bounds;
    parser.expected("bound");
    parser.fail_expected();
  }
  // Read outside the loop, so that with `allow_plus` false `A + B` yields `A` and leaves `+ B` to
  // the caller.
  bounds.push_value(parse_bound(parser));
  if (allow_plus)
    parse_terminated(parser, bounds, separator('+'), parse_bound,
                     [](Parser& at) { return !peek_bound_start(at); });
  return bounds;
}

} // namespace velk::syntax
