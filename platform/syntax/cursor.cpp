/*
 * Holds the token-level machinery the grammar functions are built on: keyword lookup, cursor
 * queries, the parser's steps and its errors. A cursor query returns a reference into the stream
 * and the position after the token, and changes nothing. On top of it, a failed peek records what
 * it looked for, an accept steps over the token if it is there, and an expect throws if it is not.
 * Expectations belong to one token, so moving on makes them stale, and fail_expected turns the
 * current ones into the message.
 */
#include "platform/syntax/cursor.hpp"

#include <algorithm>
#include <array>
#include <vector>

namespace velk::syntax {

using tokens::Delimiter;
using tokens::Group;
using tokens::Ident;
using tokens::Literal;
using tokens::Punct;
using tokens::Spacing;
using tokens::Span;
using tokens::TokenStream;
using tokens::TokenTree;

namespace {

// The order is free, but a word longer than 8 characters would not fit the lists is_keyword builds
// from this table. `_` is here so that it is refused as an identifier.
constexpr std::string_view keywords[] = {
    "abstract", "as",     "async",    "await", "become", "box",    "break",  "const",  "continue",
    "crate",    "do",     "dyn",      "else",  "enum",   "extern", "false",  "final",  "fn",
    "for",      "if",     "impl",     "in",    "let",    "loop",   "macro",  "match",  "mod",
    "move",     "mut",    "override", "priv",  "pub",    "ref",    "return", "Self",   "self",
    "static",   "struct", "super",    "trait", "true",   "try",    "type",   "typeof", "unsafe",
    "unsized",  "use",    "virtual",  "where", "while",  "yield",  "_",
};

// "`c`" for every printable ASCII punctuation character, so expectations stay string views.
struct PunctNames {
  std::array<std::array<char, 3>, 128> names{};
  PunctNames() {
    for (std::size_t c = 0; c < names.size(); ++c)
      names[c] = {'`', static_cast<char>(c), '`'};
  }
  std::string_view operator[](char c) const {
    // The cast comes first because char may be signed; the mask then keeps the index within the
    // 128 entries. The names have no terminating zero, hence the explicit length of 3.
    return {names[static_cast<unsigned char>(c) & 127].data(), 3};
  }
};
// Parsers keep views into this table among their expectations, so it has to outlive them.
const PunctNames punct_names;

constexpr std::string_view pair_name(char first, char second) {
  if (first == ':' && second == ':') return "`::`";
  if (first == '-' && second == '>') return "`->`";
  if (first == '.' && second == '.') return "`..`";
  if (first == '=' && second == '=') return "`==`";
  // A pair without a name above is reported as just "operator".
  return "operator";
}

void append_escaped_debug(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
    case '"':
      out += "\\\"";
      break;
    case '\\':
      out += "\\\\";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\r':
      out += "\\r";
      break;
    case '\t':
      out += "\\t";
      break;
    default:
      out += c;
    }
  }
}

} // namespace

bool is_keyword(std::string_view text) {
  // Called for nearly every identifier, so it must be quick to say no. Every keyword is 1 to 8
  // characters and all but `Self` begin with a lowercase letter or `_`: type names, the most
  // common identifiers, leave at the first character. The others are compared with the keywords
  // of their length that begin with the same character.
  static const auto by_length = [] {
    std::array<std::vector<std::string_view>, 9> lists;
    for (std::string_view keyword : keywords)
      lists[keyword.size()].push_back(keyword);
    return lists;
  }();
  // Guards both the read of text[0] and the index into by_length, whose last list is for length 8.
  if (text.empty() || text.size() >= by_length.size()) return false;
  if (text[0] >= 'A' && text[0] <= 'Z') return text == "Self";
  for (std::string_view keyword : by_length[text.size()])
    if (keyword[0] == text[0] && keyword == text) return true;
  return false;
}

void ParseError::combine(ParseError other) {
  for (auto& message : other.messages)
    messages.push_back(std::move(message));
}

TokenStream ParseError::to_compile_error() const {
  TokenStream out;
  for (const auto& [span, text] : messages) {
    // The joint spacing is what makes two colons one `::`. The leading `::` makes the path start
    // at a crate name, so a local module called `core` is not picked up.
    out.push_back(Punct{':', Spacing::Joint, span});
    out.push_back(Punct{':', Spacing::Alone, span});
    out.push_back(Ident{"core", false, span});
    out.push_back(Punct{':', Spacing::Joint, span});
    out.push_back(Punct{':', Spacing::Alone, span});
    out.push_back(Ident{"compile_error", false, span});
    out.push_back(Punct{'!', Spacing::Alone, span});
    TokenStream argument;
    argument.push_back(Literal::string(text, span));
    out.push_back(Group{Delimiter::Parenthesis, std::move(argument), span});
    out.push_back(Punct{';', Spacing::Alone, span});
  }
  return out;
}

// One message gives `Error("a")`, two give `[Error("a"), Error("b")]`, and none gives an empty
// string.
std::string debug_string(const ParseError& error) {
  std::string out;
  const bool list = error.messages.size() > 1;
  if (list) out += '[';
  for (std::size_t i = 0; i < error.messages.size(); ++i) {
    if (i > 0) out += ", ";
    out += "Error(\"";
    append_escaped_debug(out, error.messages[i].text);
    out += "\")";
  }
  if (list) out += ']';
  return out;
}

std::optional<Cursor::Step<Literal>> Cursor::literal() const {
  if (eof()) return std::nullopt;
  if (const Literal* literal = pos_->literal()) return Step<Literal>{*literal, advance()};
  return std::nullopt;
}

std::optional<Cursor::Step<Group>> Cursor::group() const {
  if (eof()) return std::nullopt;
  if (const Group* group = pos_->group()) return Step<Group>{*group, advance()};
  return std::nullopt;
}

std::optional<Cursor::Step<Group>> Cursor::group(Delimiter delimiter) const {
  auto step = group();
  if (step && step->value.delimiter == delimiter) return step;
  return std::nullopt;
}

std::optional<CursorLifetimeStep> Cursor::lifetime() const {
  if (auto group = this->group(Delimiter::None)) {
    Cursor inner(group->value.stream, group->value.span);
    auto step = inner.lifetime();
    // The group must hold one bare lifetime and nothing else; a lifetime inside a second invisible
    // group is refused.
    if (!step || step->group != nullptr || !step->next.eof()) return std::nullopt;
    // The references point into the group's own trees, not into `inner`, so they stay valid after
    // it is gone.
    return CursorLifetimeStep{step->apostrophe, step->ident, group->next, &group->value};
  }
  auto apostrophe = punct();
  if (!apostrophe || apostrophe->value.ch != '\'' || apostrophe->value.spacing != Spacing::Joint)
    return std::nullopt;
  auto ident = apostrophe->next.ident();
  if (!ident) return std::nullopt;
  return CursorLifetimeStep{apostrophe->value, ident->value, ident->next};
}

// A null token answers false, so callers can pass the result of token() or peek() at the end of a
// level unchecked. The spacing is ignored: `:` also matches the first half of `::`.
bool is_punct(const TokenTree* token, char ch) {
  const Punct* punct = token != nullptr ? token->punct() : nullptr;
  return punct != nullptr && punct->ch == ch;
}

bool is_joint_punct(const TokenTree* token, char ch) {
  const Punct* punct = token != nullptr ? token->punct() : nullptr;
  return punct != nullptr && punct->ch == ch && punct->spacing == Spacing::Joint;
}

bool is_keyword_token(const TokenTree* token, std::string_view keyword) {
  const Ident* ident = token != nullptr ? token->ident() : nullptr;
  // An identifier marked raw never matches, whatever its text.
  return ident != nullptr && !ident->raw && ident->text == keyword;
}

void Parser::record(std::string_view description) {
  const TokenTree* here = cursor.token();
  // Tokens are told apart by address, so a second `,` further on starts a new list even though it
  // looks the same.
  if (here != expected_at_ || expected_.empty()) {
    expected_.clear();
    expected_at_ = here;
  }
  expected_.add(description);
}

void Parser::Expectations::add(std::string_view description) {
  // The descriptions are string literals and table entries, so a repeated one is nearly always
  // the very same view: that is tested first, the text only when it fails.
  for (std::size_t i = 0; i < size_; ++i)
    if ((*this)[i].data() == description.data() && (*this)[i].size() == description.size()) return;
  for (std::size_t i = 0; i < size_; ++i)
    if ((*this)[i] == description) return;
  // The first six go inline and the rest spill over; operator[] relies on the seventh being
  // spilled_[0].
  if (size_ < inline_.size())
    inline_[size_] = description;
  else
    spilled_.push_back(description);
  ++size_;
}

void Parser::expected(std::string_view description) {
  record(description);
}

bool Parser::peek_punct(char ch) {
  if (is_punct(cursor.token(), ch)) return true;
  record(punct_names[ch]);
  return false;
}

bool Parser::peek_punct2(char first, char second) {
  // Only the first punct has to be joint, so `: :` with a space between does not match, and the
  // spacing of the second does not matter.
  if (is_joint_punct(cursor.token(), first) && is_punct(cursor.peek(1), second)) return true;
  record(pair_name(first, second));
  return false;
}

bool Parser::peek_keyword(std::string_view keyword) {
  if (is_keyword_token(cursor.token(), keyword)) return true;
  // Keywords passed here are literals of the grammar functions, so the view outlives the error.
  record(keyword);
  return false;
}

bool Parser::peek_ident() {
  auto ident = cursor.ident();
  if (ident && (ident->value.raw || !is_keyword(ident->value.text))) return true;
  record("identifier");
  return false;
}

bool Parser::peek_lifetime() {
  if (cursor.lifetime()) return true;
  record("lifetime");
  return false;
}

bool Parser::peek_group(Delimiter delimiter) {
  if (cursor.group(delimiter)) return true;
  switch (delimiter) {
  case Delimiter::Parenthesis:
    record("parentheses");
    break;
  case Delimiter::Brace:
    record("curly braces");
    break;
  case Delimiter::Bracket:
    record("square brackets");
    break;
  case Delimiter::None:
    record("invisible group");
    break;
  }
  return false;
}

bool Parser::peek_literal() {
  if (cursor.literal()) return true;
  record("literal");
  return false;
}

std::optional<Punct> Parser::accept_punct(char ch) {
  if (!peek_punct(ch)) return std::nullopt;
  Punct punct = *cursor.token()->punct();
  cursor = cursor.advance();
  return punct;
}

std::optional<Ident> Parser::accept_keyword(std::string_view keyword) {
  if (!peek_keyword(keyword)) return std::nullopt;
  Ident ident = take(*cursor.token()->ident());
  cursor = cursor.advance();
  return ident;
}

std::optional<PathSep> Parser::accept_path_sep() {
  if (!peek_punct2(':', ':')) return std::nullopt;
  // Both puncts are read before the cursor moves past them.
  PathSep sep{*cursor.token()->punct(), *cursor.peek(1)->punct()};
  cursor = cursor.advance(2);
  return sep;
}

Punct Parser::expect_punct(char ch) {
  if (auto punct = accept_punct(ch)) return *punct;
  // The failed accept has already recorded its expectation. fail_expected throws, so no return
  // value is needed here.
  fail_expected();
}

PathSep Parser::expect_path_sep() {
  if (auto sep = accept_path_sep()) return *sep;
  fail_expected();
}

RArrow Parser::expect_arrow() {
  if (!peek_punct2('-', '>')) fail_expected();
  RArrow arrow{*cursor.token()->punct(), *cursor.peek(1)->punct()};
  cursor = cursor.advance(2);
  return arrow;
}

Ident Parser::expect_keyword(std::string_view keyword) {
  if (auto ident = accept_keyword(keyword)) return *ident;
  fail_expected();
}

Ident Parser::expect_ident() {
  if (!peek_ident()) fail_expected();
  return take_any_ident();
}

Ident Parser::take_any_ident() {
  auto ident = cursor.ident();
  if (!ident) {
    record("identifier");
    fail_expected();
  }
  // Moving the cursor first is fine: ident->value refers to the token in the stream, not to the
  // cursor.
  cursor = ident->next;
  return take(ident->value);
}

Lifetime Parser::expect_lifetime() {
  auto lifetime = cursor.lifetime();
  if (!lifetime) {
    record("lifetime");
    fail_expected();
  }
  cursor = lifetime->next;
  // Only the delimiter and span are kept, since the lifetime itself is stored in the other two
  // members.
  std::optional<Delimiters> group;
  if (lifetime->group != nullptr)
    group = Delimiters{lifetime->group->delimiter, lifetime->group->span};
  return Lifetime{lifetime->apostrophe, take(lifetime->ident), group};
}

Literal Parser::expect_literal() {
  if (!peek_literal()) fail_expected();
  Literal literal = take(*cursor.token()->literal());
  cursor = cursor.advance();
  return literal;
}

const Group& Parser::expect_group(Delimiter delimiter) {
  if (!peek_group(delimiter)) fail_expected();
  return take_group();
}

const Group& Parser::take_group() {
  auto group = cursor.group();
  if (!group) fail("expected a group");
  // The returned reference stays tied to the stream, so it can be handed to nested() after the
  // cursor has moved on.
  cursor = group->next;
  return group->value;
}

Group Parser::take_whole_group() {
  const Group& group = take_group();
  return take(group);
}

TokenTree Parser::take_token() {
  if (eof()) fail_expected();
  TokenTree token = take(*cursor.token());
  cursor = cursor.advance();
  return token;
}

Parser Parser::nested(const Group& group) const {
  // Shares its count with DepthGuard: a parser at depth 127 can still open a group, one at 128
  // cannot.
  if (depth_ >= max_depth) fail("nesting too deep");
  // The end of a group's contents is its closing delimiter; a span made outside the compiler
  // lets us point at that character alone.
  Span close = group.span;
  // A group spanning 10 to 16 gives 15 to 16, its last character. An invisible group has no such
  // character and keeps its whole span.
  if (close.kind == tokens::SpanKind::Outside && close.end > close.begin &&
      group.delimiter != Delimiter::None)
    close = Span::outside(close.end - 1, close.end);
  // The new parser starts with no expectations, and this one's cursor does not move: the caller
  // has to step over the group.
  return Parser(group.stream, close, depth_ + 1, use_);
}

void Parser::expect_end() {
  if (!eof()) fail("unexpected token");
}

void Parser::fail_expected() {
  std::string message;
  const bool at_end = eof();
  if (at_end) message = "unexpected end of input";
  // Expectations from an earlier token are ignored. At the end of a level with two recorded, the
  // text reads "unexpected end of input, expected one of: `,`, `>`".
  if (expected_at_ == cursor.token() && !expected_.empty()) {
    message += at_end ? ", expected " : "expected ";
    if (expected_.size() > 1) message += "one of: ";
    for (std::size_t i = 0; i < expected_.size(); ++i) {
      if (i > 0) message += ", ";
      message += expected_[i];
    }
  } else if (!at_end) {
    message = "unexpected token";
  }
  throw ParseError(span(), std::move(message));
}

void Parser::fail(std::string message) const {
  if (eof() && message == "unexpected token") message = "unexpected end of input";
  throw ParseError(span(), std::move(message));
}

Parser::DepthGuard::DepthGuard(Parser& parser) : parser_(parser) {
  // Throws before the count goes up. A constructor that throws has no destructor call, so the
  // count stays balanced.
  if (parser_.depth_ >= max_depth) parser_.fail("nesting too deep");
  ++parser_.depth_;
}

} // namespace velk::syntax
