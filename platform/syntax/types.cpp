/*
 * Reads a type from tokens into a `Type` tree and prints that tree back as tokens. `parse_type`
 * looks at the first token and hands over to one function per kind of type; those call
 * `parse_type` again for the types nested inside. The `allow_plus` flag travels down with these
 * calls and decides who owns a `+`: a position that passes false ends its type there and leaves
 * the `+` to its caller. Printing goes through `to_tokens`, which picks an `emit_type` overload by
 * kind and writes the stored tokens in the order they were read.
 */
#include "platform/syntax/types.hpp"

#include "platform/syntax/expressions.hpp"
#include "platform/syntax/parse_lists.hpp"
#include "platform/syntax/print.hpp"

namespace velk::syntax {

using tokens::Delimiter;
using tokens::Group;
using tokens::Ident;
using tokens::Punct;
using tokens::TokenStream;

namespace {

// The name and its `:` are stored as one pair, so both are printed or neither is.
void emit_name(TokenStream& out, const std::optional<std::pair<Ident, Punct>>& name) {
  if (name) emit_all(out, name->first, name->second);
}

void emit_bare_fn_arg(TokenStream& out, const BareFnArg& arg) {
  emit(out, arg.attrs);
  emit_name(out, arg.name);
  emit(out, arg.type);
}

// The self type prints up to and including its `>`, and the path supplies the rest: `<T as
// Trait>::X` is `<T as Trait>` from `qself`, then `::X` from `path`.
void emit_type(TokenStream& out, const TypePath& type) {
  emit_all(out, type.qself, type.path);
}
void emit_type(TokenStream& out, const TypeReference& type) {
  emit_all(out, type.and_token, type.lifetime, type.mutability, type.elem);
}
void emit_type(TokenStream& out, const TypePtr& type) {
  emit_all(out, type.star, type.const_or_mut, type.elem);
}
void emit_type(TokenStream& out, const TypeSlice& type) {
  emit_group(out, type.bracket, [&](TokenStream& inner) { emit(inner, type.elem); });
}
void emit_type(TokenStream& out, const TypeArray& type) {
  emit_group(out, type.bracket,
             [&](TokenStream& inner) { emit_all(inner, type.elem, type.semi, type.len); });
}
// The list prints its own commas. The one in `(A,)` has to survive, since `(A)` would read back as
// a parenthesized type.
void emit_type(TokenStream& out, const TypeTuple& type) {
  emit_group(out, type.paren, [&](TokenStream& inner) { emit(inner, type.elems); });
}
void emit_type(TokenStream& out, const TypeParen& type) {
  emit_group(out, type.paren, [&](TokenStream& inner) { emit(inner, type.elem); });
}
void emit_type(TokenStream& out, const TypeGroup& type) {
  emit_group(out, type.group, [&](TokenStream& inner) { emit(inner, type.elem); });
}
void emit_type(TokenStream& out, const TypeBareFn& type) {
  emit_all(out, type.lifetimes, type.unsafety);
  if (type.abi) emit_all(out, type.abi->extern_token, type.abi->name);
  emit(out, type.fn_token);
  emit_group(out, type.paren, [&](TokenStream& inner) {
    // The last parameter may have no comma after it, so the separator is printed per pair and not
    // assumed.
    for (const auto& pair : type.inputs) {
      emit_bare_fn_arg(inner, pair.value);
      emit(inner, pair.punct);
    }
    // Printed without adding a comma before it: the parser accepts a variadic only when the list
    // is empty or already ends in a comma.
    if (type.variadic) {
      emit(inner, type.variadic->attrs);
      emit_name(inner, type.variadic->name);
      for (const auto& dot : type.variadic->dots)
        emit(inner, dot);
      emit(inner, type.variadic->comma);
    }
  });
  emit(out, type.output);
}
void emit_type(TokenStream& out, const TypeImplTrait& type) {
  emit_all(out, type.impl_token, type.bounds);
}
// `dyn_token` is empty for an object written without `dyn`, such as `A + B`, which then prints as
// bounds alone.
void emit_type(TokenStream& out, const TypeTraitObject& type) {
  emit_all(out, type.dyn_token, type.bounds);
}
void emit_type(TokenStream& out, const TypeNever& type) {
  emit(out, type.bang);
}
void emit_type(TokenStream& out, const TypeInfer& type) {
  emit(out, type.underscore);
}
void emit_type(TokenStream& out, const TypeMacro& type) {
  emit(out, type.mac);
}

// A type where `+` may join bounds: a list's element.
Type parse_any_type(Parser& parser) {
  // The list readers call an element function with the parser alone, and a default argument is
  // lost when a function is passed by name, so this wrapper supplies it.
  return parse_type(parser);
}

// `dyn` before a bound makes a trait object. Anywhere else it is the edition-2015 name: before
// `::` or `<` (a path `dyn::T`, a generic type `dyn<T>`), and before what ends a type.
bool dyn_begins_trait_object(const Cursor& at) {
  // `at` stands on the `dyn` itself; the decision rests on the token after it.
  const Cursor next = at.advance();
  const auto* token = next.token();
  if (token == nullptr) return false;
  // `dyn 'a + A`, `dyn ?Sized` and `dyn (Clone)`: none of these could continue a path named `dyn`.
  if (next.lifetime() || is_punct(token, '?') || token->group() != nullptr) return true;
  const Ident* ident = token->ident();
  // Other punctuation, including `::`, `<`, `,` and `>`, leaves `dyn` to be read as a path.
  if (ident == nullptr) return false;
  // `for<'a> Fn(&'a u8)`, or a path that does not begin with `::`.
  return ident->raw || std::string_view(ident->text) == "for" || !is_keyword(ident->text) ||
         std::string_view(ident->text) == "self" || std::string_view(ident->text) == "super" ||
         std::string_view(ident->text) == "crate" || std::string_view(ident->text) == "Self" ||
         std::string_view(ident->text) == "$crate";
}

// `ident:` where `:` does not begin a `::`: a named parameter of a fn pointer.
bool at_named_parameter(const Cursor& cursor) {
  const auto* token = cursor.token();
  if (token == nullptr || token->ident() == nullptr) return false;
  const auto* colon = cursor.peek(1);
  if (!is_punct(colon, ':')) return false;
  // In `x: *const u8` the colon stands alone, so `x` is a name. In `std::T` the first colon is
  // joint with a second one, so `std` begins the type.
  return !(is_joint_punct(colon, ':') && is_punct(cursor.peek(2), ':'));
}

// The first two dots must be joint with what follows them, so `. . .` is no ellipsis. The spacing
// of the third does not matter.
bool at_ellipsis(const Cursor& cursor) {
  return is_joint_punct(cursor.token(), '.') && is_joint_punct(cursor.peek(1), '.') &&
         is_punct(cursor.peek(2), '.');
}

// Consumes nothing when no name is present, so callers can go straight on to the type or the
// `...`.
std::optional<std::pair<Ident, Punct>> parse_parameter_name(Parser& parser) {
  if (!at_named_parameter(parser.cursor())) return std::nullopt;
  Ident name = parser.take_any_ident();
  return std::pair{std::move(name), parser.expect_punct(':')};
}

// parse_type recurs once per level of nesting, so each kind of type is read by a function of
// its own (VELK_OWN_FRAME): its locals are on the stack only while that kind is read.
VELK_OWN_FRAME TypeBareFn parse_bare_fn(Parser& parser, std::optional<BoundLifetimes> lifetimes) {
  TypeBareFn type;
  type.lifetimes = std::move(lifetimes);
  // The qualifiers are taken in their fixed order, `unsafe`, `extern`, `fn`; each of the first two
  // may be missing.
  type.unsafety = parser.accept_keyword("unsafe");
  if (auto extern_token = parser.accept_keyword("extern")) {
    Abi abi{std::move(*extern_token), std::nullopt};
    // A plain `extern` without a literal is kept with an empty name, so it prints back without
    // one.
    if (parser.cursor().literal()) abi.name = parser.expect_literal();
    type.abi = std::move(abi);
  }
  type.fn_token = parser.expect_keyword("fn");
  Parser inner = parser.enter_group(Delimiter::Parenthesis);
  type.paren = inner.delimiters();
  // The parameters, up to the end or to a `...` after attributes and a name.
  auto at_variadic = [](Parser& at) {
    if (at.eof()) return true;
    // Attributes and a name may precede either a parameter or the `...`, so the way past them is
    // tried on a fork. The real parser stays put, and whoever reads the item next still finds
    // them.
    Parser look = at.fork();
    parse_outer_attributes(look);
    parse_parameter_name(look);
    return at_ellipsis(look.cursor());
  };
  parse_terminated(
      inner, type.inputs, separator(','),
      [](Parser& at) {
        std::vector<Attribute> attrs = parse_outer_attributes(at);
        auto name = parse_parameter_name(at);
        Type type = parse_type(at);
        return BareFnArg{std::move(attrs), std::move(name), Box(std::move(type))};
      },
      at_variadic);
  // For `fn(u8, ...)` the list stops after the comma, `inputs` ends in a separator, and the dots
  // are read here. Without that comma the variadic is not taken, and `expect_end` refuses what is
  // left.
  if (!inner.eof() && type.inputs.empty_or_trailing()) {
    BareVariadic variadic;
    variadic.attrs = parse_outer_attributes(inner);
    variadic.name = parse_parameter_name(inner);
    for (auto& dot : variadic.dots)
      dot = inner.expect_punct('.');
    variadic.comma = inner.accept_punct(',');
    type.variadic = std::move(variadic);
  }
  inner.expect_end();
  if (parser.peek_punct2('-', '>')) {
    RArrow arrow = parser.expect_arrow();
    // The return type may not take a `+`: in `fn() -> &dyn A + B` it ends after `A`.
    type.output = ReturnType{arrow, Box(parse_type(parser, false))};
  }
  return type;
}

// A bare trait object whose first bound has been read: `Trait + Send`, `for<'a> Fn(&'a T) + X`.
VELK_OWN_FRAME Type continue_trait_object(Parser& parser, TraitBound first, bool allow_plus) {
  TypeTraitObject object;
  // The first bound is already in the list when the loop below starts, so for `A + B` the parser
  // stands at the `+`, not at a bound.
  object.bounds.push_value(TypeParamBound{std::move(first)});
  // Where `+` is not allowed the object keeps its single bound, as in `&for<'a> Fn(&'a u8)`.
  // Otherwise a trailing `+` with no bound after it ends the list.
  if (allow_plus)
    parse_terminated(parser, object.bounds, separator('+'), parse_bound,
                     [](Parser& at) { return !peek_bound_start(at); });
  return {std::move(object)};
}

// The type in the group at the parser: `(T)`, a tuple, an array or a slice, or an invisible group.
VELK_OWN_FRAME Type parse_invisible_group_type(Parser& inner) {
  Box<Type> elem(parse_type(inner));
  inner.expect_end();
  return {TypeGroup{inner.delimiters(), std::move(elem)}};
}

// One type without a comma is a parenthesized type; anything else is a tuple.
VELK_OWN_FRAME Type parse_paren_type(Parser& inner) {
  TypeTuple tuple{inner.delimiters(), {}};
  parse_terminated(inner, tuple.elems, separator(','), parse_any_type);
  inner.expect_end();
  // `(A)` has one element and no comma, so its value is moved out into a `TypeParen`. `(A,)` and
  // the empty `()` stay tuples.
  if (tuple.elems.size() == 1 && !tuple.elems.trailing_punct())
    return {TypeParen{tuple.paren, Box(std::move(tuple.elems.pairs()[0].value))}};
  return {std::move(tuple)};
}

// A slice, or an array `[T; N]`.
VELK_OWN_FRAME Type parse_bracket_type(Parser& inner) {
  Box<Type> elem(parse_type(inner));
  if (auto semi = inner.accept_punct(';')) {
    // The length is a whole expression up to the closing bracket: `[u8; 1 + 2 * 3]` holds `1 + (2
    // * 3)`.
    Box<Expr> len(parse_expr(inner));
    inner.expect_end();
    return {TypeArray{inner.delimiters(), std::move(elem), *semi, std::move(len)}};
  }
  inner.expect_end();
  return {TypeSlice{inner.delimiters(), std::move(elem)}};
}

VELK_OWN_FRAME Type parse_group_type(Parser& parser) {
  // Braces are refused before the group is entered, which leaves brackets as the only delimiter
  // for the `default` case below.
  if (parser.cursor().group(Delimiter::Brace)) {
    parser.expected("type");
    parser.fail_expected();
  }
  Parser inner = parser.enter_group();
  switch (inner.delimiters().delimiter) {
  case Delimiter::None:
    return parse_invisible_group_type(inner);
  case Delimiter::Parenthesis:
    return parse_paren_type(inner);
  default:
    return parse_bracket_type(inner);
  }
}

// A path can turn out to be a macro call, the first bound of a trait object, or a plain path type;
// only the token after it tells.
VELK_OWN_FRAME Type parse_path_type(Parser& parser, bool allow_plus) {
  Path path = parse_path(parser, PathStyle::Type);
  const auto* token = parser.cursor().token();
  if (is_punct(token, '!') && !is_joint_punct(token, '!')) {
    // Looks past the `!` before taking it, so a `!` without a visible group after it is left
    // unread.
    if (auto group = parser.cursor().advance().group();
        group && group->value.delimiter != Delimiter::None) {
      Punct bang = parser.take<Punct>();
      return {TypeMacro{Macro{std::move(path), bang, parser.take<Group>()}}};
    }
  }
  // For `&A + B` the flag is false: the path ends at `A`, and the `+` is left for the caller to
  // deal with.
  if (allow_plus && is_punct(token, '+'))
    return continue_trait_object(
        parser, TraitBound{std::nullopt, std::nullopt, std::nullopt, std::move(path)}, allow_plus);
  return {TypePath{std::nullopt, std::move(path)}};
}

} // namespace

// Each kind held by `Type` needs an `emit_type` overload above, chosen here at compile time.
void to_tokens(const Type& type, TokenStream& out) {
  visit([&out](const auto& kind) { emit_type(out, kind); }, type.kind);
}

void to_tokens(const GenericArgument& argument, TokenStream& out) {
  emit(out, argument.kind);
}

void to_tokens(const AngleBracketedArgs& arguments, TokenStream& out) {
  emit_all(out, arguments.colon2, arguments.lt, arguments.args, arguments.gt);
}

void to_tokens(const ParenthesizedArgs& arguments, TokenStream& out) {
  emit_group(out, arguments.paren, [&](TokenStream& inner) { emit(inner, arguments.inputs); });
  emit(out, arguments.output);
}

void to_tokens(const ReturnType& output, TokenStream& out) {
  emit_all(out, output.arrow, output.type);
}

// `as` and the trait path are both optional; `<T>::X` has neither and prints only `<T>` here.
void to_tokens(const QSelf& qself, TokenStream& out) {
  emit_all(out, qself.lt, qself.type, qself.as_token, qself.trait_path, qself.gt);
}

void to_tokens(const Macro& mac, TokenStream& out) {
  emit_all(out, mac.path, mac.bang, mac.group);
}

// AssocItem and AssocConstraint print through GenericArgument's kinds.
void to_tokens(const AssocItem& item, TokenStream& out) {
  emit_all(out, item.ident, item.generics, item.eq, item.value);
}
void to_tokens(const AssocConstraint& constraint, TokenStream& out) {
  emit_all(out, constraint.ident, constraint.generics, constraint.colon, constraint.bounds);
}

// `<=` is a comparison and opens nothing, but `<<` does open a list: in `Vec<<T as Trait>::X>` the
// second `<` begins a qualified path.
bool peek_generic_open(Parser& parser) {
  const auto* token = parser.cursor().token();
  if (!is_punct(token, '<')) return false;
  return !(is_joint_punct(token, '<') && is_punct(parser.cursor().peek(1), '='));
}

namespace {

// `Item = T`, `Item<'a> = T` or `Item: Bound`, whose name (and generic arguments) were read as
// the one segment of `path`; the parser at the `=` or `:`.
VELK_OWN_FRAME GenericArgument parse_assoc_argument(Parser& parser, TypePath& path, bool at_eq) {
  // The caller has checked that there is exactly one segment; its name and arguments are moved
  // out, leaving `path` unfit for further use.
  PathSegment& segment = path.path.segments.pairs()[0].value;
  std::optional<Box<AngleBracketedArgs>> generics;
  if (auto* angle = get_if<Box<AngleBracketedArgs>>(&segment.arguments))
    generics = std::move(*angle);
  Punct punct = parser.take<Punct>();
  if (at_eq) {
    // The empty type only fills the slot until one of the branches below assigns the real value.
    AssocItem item{std::move(segment.ident), std::move(generics), punct, Box(Type{})};
    if (peek_const_argument(parser))
      item.value = Box(parse_const_argument(parser));
    else
      item.value = Box(parse_type(parser));
    return {std::move(item)};
  }
  return {AssocConstraint{std::move(segment.ident), std::move(generics), punct,
                          parse_bounds(parser, true, true)}};
}

VELK_OWN_FRAME GenericArgument parse_generic_argument(Parser& parser) {
  if (parser.peek_lifetime()) return {parser.expect_lifetime()};
  // Constants are tested before types, the same order `parse_assoc_argument` uses for the value
  // after `=`.
  if (peek_const_argument(parser)) return {Box(parse_const_argument(parser))};

  // `Item = T`, `Item<'a> = T` and `Item: Bound` begin like a type; read one and look at what
  // follows before deciding. The type goes straight into its box: a second one on the stack
  // would cost every level of `Option<Option<...>>`.
  Box<Type> type(parse_type(parser));
  // Points into the box, so `type` must stay alive and unmoved until `parse_assoc_argument` is
  // done with it.
  auto* path_type = get_if<TypePath>(&type->kind);
  // Only a bare name, with or without `<...>`, can be an associated item. `a::B`, `<T as
  // Trait>::X` and `Fn(u8)` are returned as ordinary types.
  const bool single_segment =
      path_type != nullptr && !path_type->qself && !path_type->path.leading_colon &&
      path_type->path.segments.size() == 1 &&
      !holds_alternative<Box<ParenthesizedArgs>>(path_type->path.segments[0].arguments);
  if (!single_segment) return {std::move(type)};

  const auto* token = parser.cursor().token();
  const bool at_eq = is_punct(token, '=') && !is_joint_punct(token, '=');
  const bool at_colon = is_punct(token, ':') &&
                        !(is_joint_punct(token, ':') && is_punct(parser.cursor().peek(1), ':'));
  if (!at_eq && !at_colon) return {std::move(type)};
  return parse_assoc_argument(parser, *path_type, at_eq);
}

} // namespace

AngleBracketedArgs parse_angle_bracketed(Parser& parser, std::optional<PathSep> colon2) {
  AngleBracketedArgs arguments;
  arguments.colon2 = colon2;
  arguments.lt = parser.expect_punct('<');
  // Stops before `>` without taking it, so an empty list and a trailing comma both end here. In
  // `Option<Option<T>>` the inner list takes one `>` and leaves the other to the outer one.
  parse_terminated(parser, arguments.args, separator(','), parse_generic_argument, at_punct('>'));
  arguments.gt = parser.expect_punct('>');
  return arguments;
}

ParenthesizedArgs parse_parenthesized(Parser& parser) {
  ParenthesizedArgs arguments;
  Parser inner = parser.enter_group(Delimiter::Parenthesis);
  arguments.paren = inner.delimiters();
  parse_terminated(inner, arguments.inputs, separator(','), parse_any_type);
  inner.expect_end();
  if (parser.peek_punct2('-', '>')) {
    RArrow arrow = parser.expect_arrow();
    // Passing false is what splits `Fn() -> T + Send` into the bounds `Fn() -> T` and `Send`;
    // otherwise the return type would swallow `+ Send`.
    arguments.output = ReturnType{arrow, Box(parse_type(parser, false))};
  }
  return arguments;
}

QSelf parse_qself(Parser& parser) {
  Punct lt = parser.expect_punct('<');
  // The self type sits between `<` and `as` or `>`, so it may be a whole type, `+` included. What
  // follows the `>` is left to the caller.
  QSelf qself{lt, Box(parse_type(parser)), std::nullopt, std::nullopt, {}};
  qself.as_token = parser.accept_keyword("as");
  if (qself.as_token) qself.trait_path = parse_path(parser, PathStyle::Type);
  qself.gt = parser.expect_punct('>');
  return qself;
}

namespace {

VELK_OWN_FRAME Type parse_reference_type(Parser& parser) {
  // Takes a single `&`. For `&&T` the second one is met by the nested `parse_type`, giving a
  // reference to a reference.
  Punct and_token = parser.take<Punct>();
  std::optional<Lifetime> lifetime;
  if (parser.cursor().lifetime()) lifetime = parser.expect_lifetime();
  auto mutability = parser.accept_keyword("mut");
  Box<Type> elem(parse_type(parser, false));
  return {TypeReference{and_token, std::move(lifetime), std::move(mutability), std::move(elem)}};
}

VELK_OWN_FRAME Type parse_pointer_type(Parser& parser) {
  Punct star = parser.take<Punct>();
  auto const_or_mut = parser.accept_keyword("const");
  if (!const_or_mut) const_or_mut = parser.accept_keyword("mut");
  // `fail_expected` does not return, so `const_or_mut` holds a value when it is dereferenced
  // below.
  if (!const_or_mut) parser.fail_expected();
  return {TypePtr{star, std::move(*const_or_mut), Box(parse_type(parser, false))}};
}

VELK_OWN_FRAME Type parse_qself_type(Parser& parser) {
  QSelf qself = parse_qself(parser);
  Path path = parse_path_after_qself(parser, PathStyle::Type);
  return {TypePath{std::move(qself), std::move(path)}};
}

// `impl Bounds` or `dyn Bounds`.
VELK_OWN_FRAME Type parse_bounds_type(Parser& parser, bool allow_plus) {
  Ident keyword = parser.take_any_ident();
  // With `allow_plus` false only one bound is read, so `&dyn A + B` refers to `dyn A` and stops at
  // the `+`.
  Bounds bounds = parse_bounds(parser, allow_plus, false);
  if (std::string_view(keyword.text) == "impl")
    return {TypeImplTrait{std::move(keyword), std::move(bounds)}};
  return {TypeTraitObject{std::move(keyword), std::move(bounds)}};
}

VELK_OWN_FRAME Type parse_bare_fn_type(Parser& parser) {
  return {parse_bare_fn(parser, std::nullopt)};
}

// `for<'a>` and a fn pointer or a trait object.
VELK_OWN_FRAME Type parse_for_type(Parser& parser, bool allow_plus) {
  auto lifetimes = parse_bound_lifetimes(parser);
  if (!lifetimes) parser.fail("expected `<` after `for`");
  const auto* next = parser.cursor().token();
  if (is_keyword_token(next, "fn") || is_keyword_token(next, "unsafe") ||
      is_keyword_token(next, "extern"))
    return {parse_bare_fn(parser, std::move(lifetimes))};
  // A trait path after `for<...>` becomes a trait object even with a single bound, because a
  // `TypePath` has no place for the lifetimes.
  Path path = parse_path(parser, PathStyle::Type);
  return continue_trait_object(
      parser, TraitBound{std::nullopt, std::nullopt, std::move(lifetimes), std::move(path)},
      allow_plus);
}

} // namespace

Type parse_type(Parser& parser, bool allow_plus) {
  // Held until this call returns, so it counts the levels currently open. Nested types of every
  // kind come back through here, which makes this the one place to bound the recursion.
  Parser::DepthGuard guard(parser);
  const auto* token = parser.cursor().token();
  if (token == nullptr) {
    parser.expected("type");
    parser.fail_expected();
  }
  // Groups are tested first, so an invisible group is read as a `TypeGroup` whatever its contents
  // begin with.
  if (token->group() != nullptr) return parse_group_type(parser);
  if (const Punct* punct = token->punct()) {
    switch (punct->ch) {
    case '&':
      return parse_reference_type(parser);
    case '*':
      return parse_pointer_type(parser);
    case '!':
      return {TypeNever{parser.take<Punct>()}};
    case '<':
      return parse_qself_type(parser);
    // Other punctuation is not refused yet: a path may begin with `::`.
    default:
      break;
    }
  }
  // A raw identifier such as `r#impl` is a name, so it skips the keyword tests and can only begin
  // a path.
  if (const Ident* ident = token->ident(); ident != nullptr && !ident->raw) {
    const std::string_view text = ident->text;
    if (text == "_") return {TypeInfer{parser.take<Ident>()}};
    if (text == "impl" || (text == "dyn" && dyn_begins_trait_object(parser.cursor())))
      return parse_bounds_type(parser, allow_plus);
    if (text == "fn" || text == "unsafe" || text == "extern") return parse_bare_fn_type(parser);
    if (text == "for") return parse_for_type(parser, allow_plus);
  }
  // Comes after the keyword tests, so a `dyn` that begins no trait object ends up here as a path.
  if (peek_path_start(parser)) return parse_path_type(parser, allow_plus);
  parser.expected("type");
  parser.fail_expected();
}

// The tag argument carries no data; it only selects the overload for `Type`. A type read this way
// may take `+`.
Type parse_node(Parser& parser, std::type_identity<Type>) {
  return parse_type(parser);
}

} // namespace velk::syntax
