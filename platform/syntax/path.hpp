#pragma once

#include "platform/base/one_of.hpp"
#include "platform/syntax/atoms.hpp"
#include "platform/syntax/box.hpp"
#include "platform/syntax/cursor.hpp"
#include "platform/syntax/punctuated.hpp"
#include "platform/tokens/token_stream.hpp"

#include <optional>

namespace velk::syntax {

// Defined with the types (types.hpp): generic arguments hold types, which hold paths.
struct AngleBracketedArgs;
struct ParenthesizedArgs;

// A segment without generic arguments.
struct NoArguments {};
inline void to_tokens(const NoArguments&, tokens::TokenStream&) {}

// `<...>` (after an optional `::`) or `(A, B) -> C`, or nothing.
using PathArguments = base::OneOf<NoArguments, Box<AngleBracketedArgs>, Box<ParenthesizedArgs>>;

struct PathSegment {
  tokens::Ident ident;
  PathArguments arguments;

  bool has_arguments() const { return !holds_alternative<NoArguments>(arguments); }
};

// An optional leading `::`, then segments with the `::` between them.
struct Path {
  std::optional<PathSep> leading_colon;
  Punctuated<PathSegment, PathSep> segments;
  // The invisible group a macro's `$p:path` arrives in, where the grammar takes a path alone
  // (`pub(in $p)`, `<T as $p>::X`).
  std::optional<Delimiters> group = std::nullopt;
};

// A segment without generic arguments.
PathSegment make_segment(tokens::Ident ident);

// Appends `segment`, inserting a `::` at the call site unless the path is empty or already
// ends with a separator.
void append_segment(Path& path, PathSegment segment);

void to_tokens(const PathSegment& segment, tokens::TokenStream& out);
void to_tokens(const Path& path, tokens::TokenStream& out);

// How a path stands where it is parsed:
// - Plain: generic arguments `<...>` directly after a segment or after `::`, no parentheses;
//   what parse<Path> and parse<PathSegment> read.
// - Type: as Plain, and `Fn(A) -> B` parenthesized arguments.
// - Expr: generic arguments only after `::` (`a::<T>`), since `a < b` is a comparison.
// - Mod: no generic arguments at all (`pub(in a::b)`).
enum class PathStyle { Plain, Type, Expr, Mod };

Path parse_path(Parser& parser, PathStyle style);
PathSegment parse_segment(Parser& parser, PathStyle style);
// The `::` and segments that follow a qualified self type `<T as Trait>`.
Path parse_path_after_qself(Parser& parser, PathStyle style);
// True when the parser stands at something that begins a path: `::` or a segment's identifier.
bool peek_path_start(Parser& parser);

// A whole stream holds a path or a segment in the plain style.
Path parse_node(Parser& parser, std::type_identity<Path>);
PathSegment parse_node(Parser& parser, std::type_identity<PathSegment>);

} // namespace velk::syntax
