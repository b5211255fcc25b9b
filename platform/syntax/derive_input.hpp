#pragma once

#include "platform/base/one_of.hpp"
#include "platform/syntax/attributes.hpp"
#include "platform/syntax/expressions.hpp"
#include "platform/syntax/generics.hpp"
#include "platform/syntax/types.hpp"

#include <optional>
#include <vector>

namespace velk::syntax {

// A named field (`name: T`) or a tuple field (`T`), with its attributes and visibility.
struct Field {
  std::vector<Attribute> attrs;
  Visibility vis;
  std::optional<tokens::Ident> ident;
  std::optional<tokens::Punct> colon;
  Type type;
};

struct FieldsNamed {
  Delimiters brace;
  Punctuated<Field, tokens::Punct> named;
};
struct FieldsUnnamed {
  Delimiters paren;
  Punctuated<Field, tokens::Punct> unnamed;
};
// No fields at all: `struct S;`, or a unit variant.
struct FieldsUnit {};

struct Fields {
  base::OneOf<FieldsUnit, FieldsNamed, FieldsUnnamed> kind;
};

struct Variant {
  std::vector<Attribute> attrs;
  tokens::Ident ident;
  Fields fields;
  std::optional<tokens::Punct> eq;
  std::optional<Expr> discriminant;
};

struct DataStruct {
  tokens::Ident struct_token;
  Fields fields;
  std::optional<tokens::Punct> semi;
};
struct DataEnum {
  tokens::Ident enum_token;
  Delimiters brace;
  Punctuated<Variant, tokens::Punct> variants;
};
struct DataUnion {
  tokens::Ident union_token;
  FieldsNamed fields;
};

// The item a derive is given: a struct, an enum or a union.
//
// The default constructor is defined in derive_input.cpp, so that a file that holds an item (a
// derive) does not instantiate those of every node below it. The other members are defined where
// they are used (see Type).
struct DeriveInput {
  std::vector<Attribute> attrs;
  Visibility vis;
  tokens::Ident ident;
  Generics generics;
  base::OneOf<DataStruct, DataEnum, DataUnion> data;

  DeriveInput();
  DeriveInput(const DeriveInput& other) = default;
  DeriveInput(DeriveInput&& other) noexcept = default;
  DeriveInput& operator=(const DeriveInput& other) = default;
  DeriveInput& operator=(DeriveInput&& other) noexcept = default;
  ~DeriveInput() = default;

  bool is_union() const { return holds_alternative<DataUnion>(data); }
};

// The span of the whole item: its first token's (the `#` of its first attribute, else its
// visibility, else its keyword) joined with its last token's where the two can be joined, else
// the first token's alone.
tokens::Span span_of(const DeriveInput& input);

// The item's own tokens, in order, with their spans.
void to_tokens(const DeriveInput& input, tokens::TokenStream& out);
void to_tokens(const Field& field, tokens::TokenStream& out);
void to_tokens(const Variant& variant, tokens::TokenStream& out);
void to_tokens(const Fields& fields, tokens::TokenStream& out);

DeriveInput parse_derive_input(Parser& parser);

DeriveInput parse_node(Parser& parser, std::type_identity<DeriveInput>);

} // namespace velk::syntax
