/*
 * Reads paths such as `a::b<T>` from a token cursor and prints them back as the tokens they came
 * from. parse_path takes the optional leading `::` and lets parse_segment read the segments one by
 * one, with the PathStyle deciding at each segment whether `<` or `(` belongs to the path or stays
 * for the caller. Separators, the `::` before `<` and an enclosing invisible group are kept in the
 * tree, because to_tokens has no other source for them.
 */
#include "platform/syntax/path.hpp"

#include "platform/syntax/parse_lists.hpp"
#include "platform/syntax/print.hpp"
#include "platform/syntax/types.hpp"

namespace velk::syntax {

using tokens::Ident;
using tokens::TokenStream;

namespace {

// Keywords that stand alone as a segment and never take generic arguments.
bool is_segment_keyword(const Ident& ident) {
  const std::string_view text = ident.text;
  // The text of `r#try` is held without its prefix, so the raw flag is what tells that ordinary
  // name from the keyword `try`.
  return !ident.raw && (text == "super" || text == "self" || text == "crate" || text == "try" ||
                        text == "$crate");
}

bool can_start_segment(const Ident& ident) {
  // `Self` is tested apart from the segment keywords because it may start a segment and still take
  // arguments, as in `Self<T>`.
  return ident.raw || is_segment_keyword(ident) || std::string_view(ident.text) == "Self" ||
         !is_keyword(ident.text);
}

// `::` directly followed by `<`: the turbofish form of generic arguments.
bool at_turbofish(const Cursor& cursor) {
  // Three tokens of lookahead and nothing consumed: for `a::b` the third is not `<`, so the `::`
  // stays for the separator parser.
  return is_joint_punct(cursor.token(), ':') && is_punct(cursor.peek(1), ':') &&
         is_punct(cursor.peek(2), '<');
}

// The segments after an optional leading `::`: one, then any number after a `::` each.
void parse_segments(Parser& parser, PathStyle style, Path& path) {
  parse_separated_nonempty(parser, path.segments, path_separator,
                           [style](Parser& at) { return parse_segment(at, style); });
}

} // namespace

PathSegment make_segment(Ident ident) {
  return PathSegment{std::move(ident), NoArguments{}};
}

void append_segment(Path& path, PathSegment segment) {
  path.segments.push(std::move(segment), PathSep{});
}

void to_tokens(const PathSegment& segment, TokenStream& out) {
  emit_all(out, segment.ident, segment.arguments);
}

namespace {

// A macro's `$p:path`, printed in its invisible group; rare, so out of the way of the common
// path.
[[gnu::noinline]] void emit_path_in_group(const Path& path, TokenStream& out) {
  emit_group(out, *path.group,
             [&](TokenStream& inner) { emit_all(inner, path.leading_colon, path.segments); });
}

} // namespace

void to_tokens(const Path& path, TokenStream& out) {
  if (path.group) return emit_path_in_group(path, out);
  emit_all(out, path.leading_colon, path.segments);
}

bool peek_path_start(Parser& parser) {
  const auto* token = parser.cursor().token();
  if (is_joint_punct(token, ':') && is_punct(parser.cursor().peek(1), ':')) return true;
  const Ident* ident = token != nullptr ? token->ident() : nullptr;
  return ident != nullptr && can_start_segment(*ident);
}

PathSegment parse_segment(Parser& parser, PathStyle style) {
  auto step = parser.cursor().ident();
  // Checked before anything is taken, so the error falls on the token that cannot start a segment,
  // `fn` in `a::fn`.
  if (!step || !can_start_segment(step->value)) {
    parser.expected("identifier");
    parser.fail_expected();
  }
  PathSegment segment{parser.take<Ident>(), NoArguments{}};
  // Returning before the look at `<` leaves `self<T>` with an unread `<`, which ends the path
  // there.
  if (is_segment_keyword(segment.ident) || style == PathStyle::Mod) return segment;

  if (style != PathStyle::Expr && peek_generic_open(parser)) {
    segment.arguments = Box(parse_angle_bracketed(parser, std::nullopt));
  } else if (at_turbofish(parser.cursor())) {
    // Taken here and stored with the arguments, so that `Vec::<u8>` and `Vec<u8>` print back
    // differently.
    PathSep colon2 = parser.expect_path_sep();
    segment.arguments = Box(parse_angle_bracketed(parser, colon2));
  } else if (style == PathStyle::Type) {
    if (parser.cursor().group(tokens::Delimiter::Parenthesis))
      segment.arguments = Box(parse_parenthesized(parser));
  }
  return segment;
}

Path parse_path(Parser& parser, PathStyle style) {
  const tokens::TokenTree* first = parser.cursor().token();
  if (first != nullptr && first->group() != nullptr &&
      first->group()->delimiter == tokens::Delimiter::None) {
    Parser::DepthGuard guard(parser);
    Parser inner = parser.enter_group();
    Path path = parse_path(inner, style);
    // The invisible group has to hold the path alone; a token left after it is an error.
    inner.expect_end();
    path.group = inner.delimiters();
    return path;
  }
  Path path;
  path.leading_colon = parser.accept_path_sep();
  parse_segments(parser, style, path);
  return path;
}

// The path after a qualified self type: `::` and segments.
Path parse_path_after_qself(Parser& parser, PathStyle style) {
  Path path;
  path.leading_colon = parser.expect_path_sep();
  parse_segments(parser, style, path);
  return path;
}

Path parse_node(Parser& parser, std::type_identity<Path>) {
  return parse_path(parser, PathStyle::Plain);
}

PathSegment parse_node(Parser& parser, std::type_identity<PathSegment>) {
  return parse_segment(parser, PathStyle::Plain);
}

} // namespace velk::syntax
