#pragma once

#include "platform/base/one_of.hpp"
#include "platform/syntax/attributes.hpp"
#include "platform/syntax/bounds.hpp"
#include "platform/syntax/box.hpp"
#include "platform/syntax/path.hpp"

#include <array>
#include <concepts>
#include <optional>
#include <utility>
#include <vector>

namespace velk::syntax {

struct Type;
struct Expr; // expressions.hpp

struct ReturnType {
  RArrow arrow;
  Box<Type> type;
};

// `Item = T`, `N = 3` (the value a type or a const expression), with optional generic
// arguments of the associated item (`Item<'a> = &'a T`).
struct AssocItem {
  tokens::Ident ident;
  std::optional<Box<AngleBracketedArgs>> generics;
  tokens::Punct eq;
  base::OneOf<Box<Type>, Box<Expr>> value;
};

// `Item: Bound`.
struct AssocConstraint {
  tokens::Ident ident;
  std::optional<Box<AngleBracketedArgs>> generics;
  tokens::Punct colon;
  Bounds bounds;
};

// Its special members are Type's (see there).
struct GenericArgument {
  using Kind = base::OneOf<Lifetime, Box<Type>, Box<Expr>, AssocItem, AssocConstraint>;
  Kind kind;

  GenericArgument() = default;
  template <class Alternative>
  requires std::constructible_from<Kind, Alternative&&> GenericArgument(Alternative&& alternative)
      : kind(std::forward<Alternative>(alternative)) {}
  GenericArgument(const GenericArgument& other) = default;
  GenericArgument(GenericArgument&& other) noexcept = default;
  GenericArgument& operator=(const GenericArgument& other) = default;
  GenericArgument& operator=(GenericArgument&& other) noexcept = default;
  ~GenericArgument() = default;
};

struct AngleBracketedArgs {
  std::optional<PathSep> colon2; // the `::` of `a::<T>`
  tokens::Punct lt;
  Punctuated<GenericArgument, tokens::Punct> args;
  tokens::Punct gt;
};

// `(A, B) -> C` of `Fn(A, B) -> C`.
struct ParenthesizedArgs {
  Delimiters paren;
  Punctuated<Type, tokens::Punct> inputs;
  std::optional<ReturnType> output;
};

// `<T as Trait>` of `<T as Trait>::X`; the path after it starts with `::`.
struct QSelf {
  tokens::Punct lt;
  Box<Type> type;
  std::optional<tokens::Ident> as_token;
  std::optional<Path> trait_path;
  tokens::Punct gt;
};

// `path!(...)`, `path![...]`, `path!{...}`: the delimited tokens kept whole.
struct Macro {
  Path path;
  tokens::Punct bang;
  tokens::Group group;
};

struct TypePath {
  std::optional<QSelf> qself;
  Path path;
};
struct TypeReference {
  tokens::Punct and_token;
  std::optional<Lifetime> lifetime;
  std::optional<tokens::Ident> mutability;
  Box<Type> elem;
};
struct TypePtr {
  tokens::Punct star;
  tokens::Ident const_or_mut;
  Box<Type> elem;
};
struct TypeSlice {
  Delimiters bracket;
  Box<Type> elem;
};
struct TypeArray {
  Delimiters bracket;
  Box<Type> elem;
  tokens::Punct semi;
  Box<Expr> len;
};
struct TypeTuple {
  Delimiters paren;
  Punctuated<Type, tokens::Punct> elems;
};
struct TypeParen {
  Delimiters paren;
  Box<Type> elem;
};
// A type the compiler hands over in an invisible group (a macro's `$t:ty`).
struct TypeGroup {
  Delimiters group;
  Box<Type> elem;
};
struct BareFnArg {
  std::vector<Attribute> attrs;
  std::optional<std::pair<tokens::Ident, tokens::Punct>> name;
  Box<Type> type;
};
// `...` closing the parameters of an `extern "C" fn`.
struct BareVariadic {
  std::vector<Attribute> attrs;
  std::optional<std::pair<tokens::Ident, tokens::Punct>> name;
  std::array<tokens::Punct, 3> dots;
  std::optional<tokens::Punct> comma;
};
struct Abi {
  tokens::Ident extern_token;
  std::optional<tokens::Literal> name;
};
struct TypeBareFn {
  std::optional<BoundLifetimes> lifetimes;
  std::optional<tokens::Ident> unsafety;
  std::optional<Abi> abi;
  tokens::Ident fn_token;
  Delimiters paren;
  Punctuated<BareFnArg, tokens::Punct> inputs;
  std::optional<BareVariadic> variadic;
  std::optional<ReturnType> output;
};
struct TypeImplTrait {
  tokens::Ident impl_token;
  Bounds bounds;
};
// `dyn A + B`, or without `dyn` the edition-2015 bare form `A + B`.
struct TypeTraitObject {
  std::optional<tokens::Ident> dyn_token;
  Bounds bounds;
};
struct TypeNever {
  tokens::Punct bang;
};
struct TypeInfer {
  tokens::Ident underscore;
};
struct TypeMacro {
  Macro mac;
};

// The special members are defined where they are used, and only there: moving and destroying
// are on the path of every parse, while only tests copy a tree. A copy defined out of line would
// be compiled into the library, with the whole tree's copy code below it, whether used or not.
struct Type {
  using Kind = base::OneOf<TypePath, TypeReference, TypePtr, TypeSlice, TypeArray, TypeTuple,
                            TypeParen, TypeGroup, TypeBareFn, TypeImplTrait, TypeTraitObject,
                            TypeNever, TypeInfer, TypeMacro>;
  Kind kind;

  Type() = default;
  template <class Alternative>
  requires std::constructible_from<Kind, Alternative&&> Type(Alternative&& alternative)
      : kind(std::forward<Alternative>(alternative)) {}
  Type(const Type& other) = default;
  Type(Type&& other) noexcept = default;
  Type& operator=(const Type& other) = default;
  Type& operator=(Type&& other) noexcept = default;
  ~Type() = default;
};

void to_tokens(const Type& type, tokens::TokenStream& out);
void to_tokens(const GenericArgument& argument, tokens::TokenStream& out);
void to_tokens(const AngleBracketedArgs& arguments, tokens::TokenStream& out);
void to_tokens(const ParenthesizedArgs& arguments, tokens::TokenStream& out);
void to_tokens(const ReturnType& output, tokens::TokenStream& out);
void to_tokens(const QSelf& qself, tokens::TokenStream& out);
void to_tokens(const Macro& mac, tokens::TokenStream& out);

// With `allow_plus` false a type ends before `+` (the referent of `&`, a fn's return type).
Type parse_type(Parser& parser, bool allow_plus = true);
AngleBracketedArgs parse_angle_bracketed(Parser& parser, std::optional<PathSep> colon2);
// `(A, B) -> C`, the parser at the parentheses.
ParenthesizedArgs parse_parenthesized(Parser& parser);
QSelf parse_qself(Parser& parser);
// True at the `<` of generic arguments (not `<=` nor `<-`).
bool peek_generic_open(Parser& parser);

// A whole stream holds one type, `+` allowed.
Type parse_node(Parser& parser, std::type_identity<Type>);

} // namespace velk::syntax
