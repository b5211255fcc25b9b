/*
 * Turns a struct, enum or union item into a syntax tree and writes such a tree back out as tokens.
 * Parsing reads attributes, visibility, keyword, name and generics in source order, then branches
 * on the keyword for the body; one shared parser only steps forward, so the order of calls is the
 * grammar. A mismatch throws ParseError, which passes through these functions uncaught. The where
 * clause is kept with the generics wherever it was written, so printing has to choose its place
 * again from the kind of body.
 */
#include "platform/syntax/derive_input.hpp"

#include "platform/syntax/parse_lists.hpp"
#include "platform/syntax/print.hpp"

namespace velk::syntax {

using tokens::Delimiter;
using tokens::Group;
using tokens::Span;
using tokens::TokenStream;

namespace {

// With `named` false, `ident` and `colon` stay empty and the field begins its type right after the
// visibility.
Field parse_field(Parser& parser, bool named) {
  Field field;
  field.attrs = parse_outer_attributes(parser);
  field.vis = parse_visibility(parser);
  if (named) {
    field.ident = parser.expect_ident();
    field.colon = parser.expect_punct(':');
  }
  field.type = parse_type(parser);
  return field;
}

// `{ a: A, b: B }`, the parser at the braces.
FieldsNamed parse_named_fields(Parser& parser) {
  Parser inner = parser.enter_group(Delimiter::Brace);
  FieldsNamed fields{inner.delimiters(), {}};
  parse_terminated(inner, fields.named, separator(','),
                   [](Parser& at) { return parse_field(at, true); });
  // The outer parser stepped past the braces when `inner` was made, so tokens left over in here
  // would go unnoticed without this check.
  inner.expect_end();
  return fields;
}

// `(A, B)`, the parser at the parentheses.
FieldsUnnamed parse_unnamed_fields(Parser& parser) {
  Parser inner = parser.enter_group(Delimiter::Parenthesis);
  FieldsUnnamed fields{inner.delimiters(), {}};
  parse_terminated(inner, fields.unnamed, separator(','),
                   [](Parser& at) { return parse_field(at, false); });
  inner.expect_end();
  return fields;
}

Variant parse_variant(Parser& parser) {
  Variant variant;
  variant.attrs = parse_outer_attributes(parser);
  variant.ident = parser.expect_ident();
  // These tests go through the cursor, not a peek, and so record no expectation: a variant without
  // fields is valid. `A(u8) = 3` gets unnamed fields and a discriminant, while a bare `B` takes
  // neither branch and keeps the default fields.
  if (parser.cursor().group(Delimiter::Brace))
    variant.fields = {parse_named_fields(parser)};
  else if (parser.cursor().group(Delimiter::Parenthesis))
    variant.fields = {parse_unnamed_fields(parser)};
  variant.eq = parser.accept_punct('=');
  if (variant.eq) variant.discriminant = parse_expr(parser);
  return variant;
}

// `generics` is passed by reference because the where clause found here is stored in it. `struct
// P<T>(T) where T: Copy;` returns from the first branch, `struct S { a: u8 }` from the second, and
// `struct U;` reaches the end. Only the braced form leaves `semi` empty, which last_span relies
// on.
DataStruct parse_struct_body(Parser& parser, tokens::Ident struct_token, Generics& generics) {
  DataStruct data{std::move(struct_token), {}, std::nullopt};
  // A tuple struct writes its where clause after the fields; the others before the body. Each
  // alternative is tested with a peek, so that a token that fits none is refused with all of
  // them: "expected one of: parentheses, where, curly braces, `;`".
  if (parser.peek_group(Delimiter::Parenthesis)) {
    data.fields = {parse_unnamed_fields(parser)};
    generics.where_clause = parse_where_clause(parser);
    data.semi = parser.expect_punct(';');
    return data;
  }
  generics.where_clause = parse_where_clause(parser);
  if (parser.peek_group(Delimiter::Brace)) {
    data.fields = {parse_named_fields(parser)};
    return data;
  }
  data.semi = parser.expect_punct(';');
  return data;
}

void emit_fields(TokenStream& out, const FieldsNamed& fields) {
  emit_group(out, fields.brace, [&](TokenStream& inner) { emit(inner, fields.named); });
}
void emit_fields(TokenStream& out, const FieldsUnnamed& fields) {
  emit_group(out, fields.paren, [&](TokenStream& inner) { emit(inner, fields.unnamed); });
}
// Prints nothing, but must exist because the visit over the field kinds needs an overload for
// each.
void emit_fields(TokenStream&, const FieldsUnit&) {}

// The where clause as the item wrote it, a bare `where` included.
void emit_own_where(TokenStream& out, const Generics& generics) {
  if (generics.where_clause)
    emit_all(out, generics.where_clause->where_token, generics.where_clause->predicates);
}

Span last_span(const DeriveInput& input) {
  if (const auto* data = get_if<DataStruct>(&input.data)) {
    // The semicolon is tested first because it follows the fields of a tuple struct.
    if (data->semi) return data->semi->span;
    if (const auto* named = get_if<FieldsNamed>(&data->fields.kind)) return named->brace.span;
  }
  if (const auto* data = get_if<DataEnum>(&input.data)) return data->brace.span;
  if (const auto* data = get_if<DataUnion>(&input.data)) return data->fields.brace.span;
  // parse_struct_body gives every struct a semicolon or named fields, so this fallback is for a
  // struct built by hand with neither.
  return input.ident.span;
}

// The reference points into `input` and is valid only as long as its data is unchanged.
const tokens::Ident& keyword_of(const DeriveInput& input) {
  if (const auto* data = get_if<DataStruct>(&input.data)) return data->struct_token;
  if (const auto* data = get_if<DataEnum>(&input.data)) return data->enum_token;
  return get<DataUnion>(input.data).union_token;
}

} // namespace

void to_tokens(const Field& field, TokenStream& out) {
  emit_all(out, field.attrs, field.vis, field.ident, field.colon, field.type);
}

void to_tokens(const Fields& fields, TokenStream& out) {
  visit([&out](const auto& kind) { emit_fields(out, kind); }, fields.kind);
}

void to_tokens(const Variant& variant, TokenStream& out) {
  emit_all(out, variant.attrs, variant.ident, variant.fields, variant.eq, variant.discriminant);
}

void to_tokens(const DeriveInput& input, TokenStream& out) {
  emit_all(out, input.attrs, input.vis, keyword_of(input), input.ident, input.generics);
  if (const auto* data = get_if<DataStruct>(&input.data)) {
    // For `struct P<T>(T) where T: Copy;` the clause goes between the fields and the semicolon;
    // braced and unit structs have it before the body.
    if (holds_alternative<FieldsUnnamed>(data->fields.kind)) {
      emit_all(out, data->fields);
      emit_own_where(out, input.generics);
    } else {
      emit_own_where(out, input.generics);
      emit(out, data->fields);
    }
    emit(out, data->semi);
  } else if (const auto* data = get_if<DataEnum>(&input.data)) {
    emit_own_where(out, input.generics);
    emit_group(out, data->brace, [&](TokenStream& inner) { emit(inner, data->variants); });
  } else {
    emit_own_where(out, input.generics);
    emit_fields(out, get<DataUnion>(input.data).fields);
  }
}

DeriveInput::DeriveInput() = default;

Span span_of(const DeriveInput& input) {
  // A visibility of kind Inherited can still carry a group, and then the item starts at that
  // group, not at the keyword.
  Span first = !input.attrs.empty() ? input.attrs.front().pound.span
               : input.vis.kind != Visibility::Kind::Inherited || input.vis.group
                   ? first_span(input.vis)
                   : keyword_of(input).span;
  return join(first, last_span(input)).value_or(first);
}

DeriveInput parse_derive_input(Parser& parser) {
  DeriveInput input;
  input.attrs = parse_outer_attributes(parser);
  input.vis = parse_visibility(parser);

  enum class Kind { Struct, Enum, Union } kind;
  tokens::Ident keyword;
  if (parser.peek_keyword("struct")) {
    kind = Kind::Struct;
  } else if (parser.peek_keyword("enum")) {
    kind = Kind::Enum;
  } else if (parser.peek_keyword("union") && parser.cursor().advance().ident()) {
    // `union` is a keyword only before the item's name.
    kind = Kind::Union;
  } else {
    // This call does not return, so `kind` is set whenever the switch is reached. For `fn` the
    // message includes all three keywords; for `union` with no name after it, that peek succeeded
    // and recorded nothing.
    parser.fail_expected();
  }
  keyword = parser.take_any_ident();
  input.ident = parser.expect_ident();
  input.generics = parse_generics(parser);

  switch (kind) {
  case Kind::Struct:
    input.data = parse_struct_body(parser, std::move(keyword), input.generics);
    break;
  case Kind::Enum: {
    // Read before the braces are entered, since an enum's where clause stands between its generics
    // and its body.
    input.generics.where_clause = parse_where_clause(parser);
    Parser inner = parser.enter_group(Delimiter::Brace);
    DataEnum data{std::move(keyword), inner.delimiters(), {}};
    parse_terminated(inner, data.variants, separator(','), parse_variant);
    inner.expect_end();
    input.data = std::move(data);
    break;
  }
  case Kind::Union: {
    input.generics.where_clause = parse_where_clause(parser);
    input.data = DataUnion{std::move(keyword), parse_named_fields(parser)};
    break;
  }
  }
  return input;
}

// Lets parse<DeriveInput> find this grammar; tokens after the item are refused by parse_all, not
// here.
DeriveInput parse_node(Parser& parser, std::type_identity<DeriveInput>) {
  return parse_derive_input(parser);
}

} // namespace velk::syntax
