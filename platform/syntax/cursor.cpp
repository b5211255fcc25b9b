#include "platform/syntax/cursor.hpp"

#include "platform/tokens/escape.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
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

// Strict and reserved keywords of every edition. `async`, `await`, `dyn` and `try` are keywords
// from edition 2018 on and names in edition 2015; the derive is not told the edition, and an
// item it is given has been parsed by the compiler, so they are names wherever a name may stand
// and keywords where only the keyword fits (`dyn Trait`, `async {}`, `x.await`).
constexpr std::string_view keywords[] = {
    "abstract", "as",      "become",   "box",     "break", "const", "continue", "crate",
    "do",       "else",    "enum",     "extern",  "false", "final", "fn",       "for",
    "if",       "impl",    "in",       "let",     "loop",  "macro", "match",    "mod",
    "move",     "mut",     "override", "priv",    "pub",   "ref",   "return",   "Self",
    "self",     "static",  "struct",   "super",   "trait", "true",  "type",     "typeof",
    "unsafe",   "unsized", "use",      "virtual", "where", "while", "yield",    "_",
};

// The keywords grouped by length and first character, so that a name is compared only with
// the few that could be it.
constexpr std::size_t max_keyword_length = 8;
struct KeywordIndex {
  struct Bucket {
    std::uint8_t begin = 0;
    std::uint8_t count = 0;
  };
  std::array<std::string_view, std::size(keywords)> sorted{};
  std::array<std::array<Bucket, 128>, max_keyword_length + 1> buckets{};

  constexpr KeywordIndex() {
    std::uint8_t next = 0;
    for (std::size_t length = 1; length <= max_keyword_length; ++length)
      for (std::size_t first = 0; first < 128; ++first) {
        Bucket& bucket = buckets[length][first];
        bucket.begin = next;
        for (std::string_view keyword : keywords)
          if (keyword.size() == length && static_cast<unsigned char>(keyword[0]) == first)
            sorted[next++] = keyword, ++bucket.count;
      }
  }
};
constexpr KeywordIndex keyword_index;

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

} // namespace

bool is_keyword(std::string_view text) {
  // Called for nearly every identifier, so it must be quick to say no: every keyword is 1 to 8
  // characters of ASCII, and it is compared only with the keywords of its length and first
  // character (none, for most names).
  if (text.empty() || text.size() > max_keyword_length) return false;
  const auto first = static_cast<unsigned char>(text[0]);
  if (first >= 128) return false;
  const KeywordIndex::Bucket bucket = keyword_index.buckets[text.size()][first];
  for (std::uint8_t i = bucket.begin; i < bucket.begin + bucket.count; ++i)
    if (keyword_index.sorted[i] == text) return true;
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

std::string debug_string(const ParseError& error) {
  std::string out;
  const bool list = error.messages.size() > 1;
  if (list) out += '[';
  for (std::size_t i = 0; i < error.messages.size(); ++i) {
    if (i > 0) out += ", ";
    out += "Error(\"";
    out += tokens::escape_debug(error.messages[i].text, tokens::SingleQuote::Keep);
    out += "\")";
  }
  if (list) out += ']';
  return out;
}

std::optional<Cursor::Step<Literal>> Cursor::literal() const {
  if (eof()) return std::nullopt;
  if (const Literal* literal = pos_->literal()) return Step<Literal>{*literal, advance_one()};
  return std::nullopt;
}

std::optional<Cursor::Step<Group>> Cursor::group() const {
  if (eof()) return std::nullopt;
  if (const Group* group = pos_->group()) return Step<Group>{*group, advance_one()};
  return std::nullopt;
}

std::optional<Cursor::Step<Group>> Cursor::group(Delimiter delimiter) const {
  auto step = group();
  if (step && step->value.delimiter == delimiter) return step;
  return std::nullopt;
}

std::optional<CursorStep<LifetimeTokens>> Cursor::lifetime() const {
  if (auto group = this->group(Delimiter::None)) {
    Cursor inner(group->value.stream, group->value.span);
    auto step = inner.lifetime();
    if (!step || step->value.group != nullptr || !step->next.eof()) return std::nullopt;
    return CursorStep<LifetimeTokens>{{step->value.apostrophe, step->value.ident, &group->value},
                                      group->next};
  }
  auto apostrophe = punct();
  if (!apostrophe || apostrophe->value.ch != '\'' || apostrophe->value.spacing != Spacing::Joint)
    return std::nullopt;
  auto ident = apostrophe->next.ident();
  if (!ident) return std::nullopt;
  return CursorStep<LifetimeTokens>{{apostrophe->value, ident->value}, ident->next};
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
  const TokenTree* here = cursor_.token();
  if (here != expected_at_ || expected_.empty()) {
    expected_.clear();
    expected_at_ = here;
  }
  expected_.add(description);
}

void Parser::Expectations::add(std::string_view description) {
  // The descriptions are string literals and table entries, so a repeated one is nearly always
  // the very same view: only that is tested here, and a message lists a text once (fail_expected).
  for (std::size_t i = 0; i < size_; ++i)
    if ((*this)[i].data() == description.data()) return;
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
  if (is_punct(cursor_.token(), ch)) return true;
  record(punct_names[ch]);
  return false;
}

bool Parser::peek_punct2(char first, char second) {
  if (is_joint_punct(cursor_.token(), first) && is_punct(cursor_.peek(1), second)) return true;
  record(pair_name(first, second));
  return false;
}

bool Parser::peek_keyword(std::string_view keyword) {
  if (is_keyword_token(cursor_.token(), keyword)) return true;
  // Keywords passed here are literals of the grammar functions, so the view outlives the error.
  record(keyword);
  return false;
}

bool Parser::peek_ident() {
  auto ident = cursor_.ident();
  if (ident && (ident->value.raw || !is_keyword(ident->value.text))) return true;
  record("identifier");
  return false;
}

bool Parser::peek_lifetime() {
  if (cursor_.lifetime()) return true;
  record("lifetime");
  return false;
}

bool Parser::peek_group(Delimiter delimiter) {
  if (cursor_.group(delimiter)) return true;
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
  if (cursor_.literal()) return true;
  record("literal");
  return false;
}

std::optional<Punct> Parser::accept_punct(char ch) {
  if (!peek_punct(ch)) return std::nullopt;
  Punct punct = *cursor_.token()->punct();
  cursor_ = cursor_.advance();
  return punct;
}

std::optional<Ident> Parser::accept_keyword(std::string_view keyword) {
  if (!peek_keyword(keyword)) return std::nullopt;
  return take<Ident>();
}

std::optional<PathSep> Parser::accept_path_sep() {
  if (!peek_punct2(':', ':')) return std::nullopt;
  PathSep sep{*cursor_.token()->punct(), *cursor_.peek(1)->punct()};
  cursor_ = cursor_.advance(2);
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
  RArrow arrow{*cursor_.token()->punct(), *cursor_.peek(1)->punct()};
  cursor_ = cursor_.advance(2);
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
  auto ident = cursor_.ident();
  if (!ident) {
    record("identifier");
    fail_expected();
  }
  return take<Ident>();
}

Lifetime Parser::expect_lifetime() {
  auto lifetime = cursor_.lifetime();
  if (!lifetime) {
    record("lifetime");
    fail_expected();
  }
  const TokenTree* at = cursor_.token();
  cursor_ = lifetime->next;
  const Group* group = lifetime->value.group;
  // The identifier, moved from where it stands when the stream is this parser's: after the
  // apostrophe, or second in the invisible group.
  auto take_ident = [&]() -> Ident {
    TokenTree* owned = owned_at(at);
    if (owned == nullptr) return lifetime->value.ident;
    TokenTree& ident = group == nullptr ? owned[1] : owned->group()->stream.trees[1];
    return std::move(*base::get_if<Ident>(&ident.value));
  };
  if (group == nullptr) return Lifetime{lifetime->value.apostrophe, take_ident()};
  return Lifetime{lifetime->value.apostrophe, take_ident(),
                  Delimiters{group->delimiter, group->span}};
}

Literal Parser::expect_literal() {
  if (!peek_literal()) fail_expected();
  return take<Literal>();
}

Group Parser::take_whole_group() {
  if (!cursor_.group()) fail("expected a group");
  return take<Group>();
}

TokenTree Parser::take_token() {
  if (eof()) fail_expected();
  return take<TokenTree>();
}

Parser Parser::fork() const {
  return Parser(*this, ForkOf{});
}

void Parser::commit(Parser&& fork) {
  assert(fork.begin_ == begin_ && fork.cursor_.remaining() <= cursor_.remaining() &&
         "commit() takes a fork of this parser that has not gone back");
  cursor_ = fork.cursor_;
  depth_ = fork.depth_;
  expected_at_ = fork.expected_at_;
  expected_ = std::move(fork.expected_);
}

void Parser::advance_to(const Cursor& next) {
  assert(next.remaining() <= cursor_.remaining() && next.end_span() == cursor_.end_span() &&
         "a parser only steps forward on its own level");
  cursor_ = next;
}

Parser Parser::enter_group() {
  const TokenTree* at = cursor_.token();
  const Group* group = at != nullptr ? at->group() : nullptr;
  if (group == nullptr) fail("expected a group");
  // The end of a group's contents is its closing delimiter; a span made outside the compiler
  // lets us point at that character alone.
  Span close = group->span;
  if (close.kind == tokens::SpanKind::Outside && close.end > close.begin &&
      group->delimiter != Delimiter::None)
    close = Span::outside(close.end - 1, close.end);
  TokenTree* owned = owned_at(at);
  cursor_ = cursor_.advance();
  // A group is no level of its own: the grammar function that reads its contents counts one.
  return Parser(*group, close, depth_,
                owned != nullptr ? owned->group()->stream.trees.data() : nullptr);
}

Parser Parser::enter_group(Delimiter delimiter) {
  if (!peek_group(delimiter)) fail_expected();
  return enter_group();
}

Delimiters Parser::delimiters() const {
  if (group_ == nullptr) return Delimiters{Delimiter::None, cursor_.end_span()};
  return Delimiters{group_->delimiter, group_->span};
}

void Parser::expect_end() {
  if (!eof()) fail("unexpected token");
}

void Parser::fail_expected() {
  std::string message;
  const bool at_end = eof();
  if (at_end) message = "unexpected end of input";
  if (expected_at_ == cursor_.token() && !expected_.empty()) {
    // The same text can come from two places (a literal of two files) as two views.
    std::vector<std::string_view> texts;
    for (std::size_t i = 0; i < expected_.size(); ++i)
      if (std::find(texts.begin(), texts.end(), expected_[i]) == texts.end())
        texts.push_back(expected_[i]);
    message += at_end ? ", expected " : "expected ";
    if (texts.size() > 1) message += "one of: ";
    for (std::size_t i = 0; i < texts.size(); ++i) {
      if (i > 0) message += ", ";
      message += texts[i];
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
  if (parser_.depth_ > max_depth) parser_.fail("nesting too deep");
  ++parser_.depth_;
}

} // namespace velk::syntax
