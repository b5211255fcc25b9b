#pragma once

#include "platform/base/limits.hpp"
#include "platform/base/one_of.hpp"
#include "platform/syntax/atoms.hpp"
#include "platform/tokens/token_stream.hpp"

#include <array>
#include <cassert>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace velk::syntax {

// A failed parse: one or more messages, each at the span it is about.
struct ParseError {
  struct Message {
    tokens::Span span;
    std::string text;
  };
  std::vector<Message> messages;

  ParseError(tokens::Span span, std::string text) : messages{{span, std::move(text)}} {}

  // Adds the messages of `other` after these.
  void combine(ParseError other);
  tokens::Span span() const { return messages.front().span; }
  const std::string& message() const { return messages.front().text; }

  // One `::core::compile_error!("message");` per message, every token of it at that message's
  // span, so that the compiler reports each message where it belongs.
  tokens::TokenStream to_compile_error() const;
};

// The form Rust's `{:?}` gives an error: `Error("message")`, or a list of those.
std::string debug_string(const ParseError& error);

template <class T>
using ParseResult = base::OneOf<T, ParseError>;

// Parses the whole stream as one T: tokens left after the value are an error. The stream is only
// read: the tree copies the tokens it keeps.
class Parser;
// The customisation point of parse<T>: a node type T that a whole stream can hold declares
// `T parse_node(Parser&, std::type_identity<T>)` beside it, found by argument-dependent lookup.
template <class T>
concept Parsable = requires(Parser& parser) {
  { parse_node(parser, std::type_identity<T>{}) } -> std::same_as<T>;
};
template <Parsable T>
ParseResult<T> parse(const tokens::TokenStream& tokens);
// The same tree from a stream the caller gives away: the tokens the tree keeps (identifiers,
// literals, attribute and macro groups kept whole) are moved out of the stream instead of copied.
// What is left of the stream afterwards is unspecified but can be destroyed.
template <Parsable T>
ParseResult<T> parse(tokens::TokenStream&& tokens);

// A position in a token stream, over the trees of one level. Cheap to copy; each query answers
// with the token of the asked kind and the cursor after it, or nothing.
class Cursor;

// What a cursor query answers: the value found (a token of the stream, by reference, or the
// tokens of a lifetime) and the cursor after it.
template <class T>
struct CursorStep;
struct LifetimeTokens;

class Cursor {
public:
  template <class Token>
  using Step = CursorStep<const Token&>;

  Cursor() = default;
  // `end_span` is what an error at the end of this level points at: the enclosing group.
  Cursor(const tokens::TokenStream& stream, tokens::Span end_span)
      : pos_(stream.trees.data()), end_(stream.trees.data() + stream.trees.size()),
        end_span_(end_span) {}

  bool eof() const { return pos_ == end_; }
  const tokens::TokenTree* token() const { return eof() ? nullptr : pos_; }
  // The current token's span, or the end span at the end.
  tokens::Span span() const { return eof() ? end_span_ : pos_->span(); }
  tokens::Span end_span() const { return end_span_; }
  Cursor advance(std::size_t count = 1) const;
  // The cursor after the current token; at the end, this one.
  Cursor advance_one() const {
    Cursor next = *this;
    if (next.pos_ != end_) ++next.pos_;
    return next;
  }
  // How many trees remain at this level.
  std::size_t remaining() const { return static_cast<std::size_t>(end_ - pos_); }
  friend bool operator==(const Cursor& a, const Cursor& b) { return a.pos_ == b.pos_; }

  std::optional<Step<tokens::Ident>> ident() const;
  std::optional<Step<tokens::Punct>> punct() const;
  std::optional<Step<tokens::Literal>> literal() const;
  std::optional<Step<tokens::Group>> group() const;
  std::optional<Step<tokens::Group>> group(tokens::Delimiter delimiter) const;
  // `'a`: a joint apostrophe followed by an identifier, or an invisible group holding exactly
  // that (a macro's `$l:lifetime`), stepped past whole.
  std::optional<CursorStep<LifetimeTokens>> lifetime() const;

  // Token at `offset` from here, if any.
  const tokens::TokenTree* peek(std::size_t offset) const {
    return offset < remaining() ? pos_ + offset : nullptr;
  }

private:
  const tokens::TokenTree* pos_ = nullptr;
  const tokens::TokenTree* end_ = nullptr;
  tokens::Span end_span_;
};

template <class T>
struct CursorStep {
  T value;
  Cursor next;
};

struct LifetimeTokens {
  const tokens::Punct& apostrophe;
  const tokens::Ident& ident;
  // The invisible group around the lifetime, if it came in one.
  const tokens::Group* group = nullptr;
};

// The steps every grammar function takes at nearly every token, inline so that they cost a
// compare and a pointer move rather than a call.
inline Cursor Cursor::advance(std::size_t count) const {
  Cursor next = *this;
  next.pos_ += count < remaining() ? count : remaining();
  return next;
}

inline std::optional<Cursor::Step<tokens::Ident>> Cursor::ident() const {
  if (eof()) return std::nullopt;
  if (const tokens::Ident* ident = pos_->ident()) return Step<tokens::Ident>{*ident, advance_one()};
  return std::nullopt;
}

inline std::optional<Cursor::Step<tokens::Punct>> Cursor::punct() const {
  if (eof()) return std::nullopt;
  if (const tokens::Punct* punct = pos_->punct()) return Step<tokens::Punct>{*punct, advance_one()};
  return std::nullopt;
}

// True for `ch` at `token`; with `joint`, only when the punct is joined to the next token.
bool is_punct(const tokens::TokenTree* token, char ch);
bool is_joint_punct(const tokens::TokenTree* token, char ch);
bool is_keyword_token(const tokens::TokenTree* token, std::string_view keyword);

// Whether a parser may move the tokens it takes out of its stream into the tree: only when the
// stream is its own, given away by the caller of parse<T>.
enum class StreamUse : std::uint8_t { Borrow, Consume };

// The parse state over one level of a token stream: a cursor, the expectations recorded by the
// peeks made at the current token (for "expected one of: ..."), and the nesting depth.
//
// Grammar functions throw ParseError (the value type above) when the input does not match; only
// parse<T> catches it, so the functions read as the grammar does.
//
// A parser that consumes its stream moves a token out when it takes it and steps past it, and
// never comes back to a token it has passed: it only ever steps forward. A parser is neither
// copied nor moved; a trial parse runs on an explicit fork(), which reads without consuming (the
// parser it came from may go on from an earlier token and must find every token whole) and is
// kept with commit().
class Parser {
public:
  // A type, expression, pattern or bound inside more than this many others is refused, so
  // depth never costs more than a bounded stack. Each grammar function that can recur counts
  // one level with a DepthGuard; the group it reads the contents of counts none, so a tuple type
  // `(T,)` is one level like `Option<T>`.
  static constexpr unsigned max_depth = base::max_syntax_depth;

  // A parser that reads `stream` and copies what it keeps.
  Parser(const tokens::TokenStream& stream, tokens::Span end_span)
      : cursor_(stream, end_span), begin_(stream.trees.data()) {}
  // With StreamUse::Consume, a parser that moves what it keeps out of `stream`: the caller gives
  // its tokens away, and what is left of them afterwards can only be destroyed.
  Parser(tokens::TokenStream& stream, tokens::Span end_span, StreamUse use)
      : cursor_(stream, end_span), begin_(stream.trees.data()),
        owned_(use == StreamUse::Consume ? stream.trees.data() : nullptr) {}

  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  // A parser at this one's position, with its expectations and depth, that only reads.
  Parser fork() const;
  // Keeps the trial parse of `fork`, a fork of this parser (or of a fork of it) on this level:
  // this parser moves on to where the fork stands, with the fork's expectations, and goes on
  // using its stream as before.
  void commit(Parser&& fork);

  StreamUse stream_use() const {
    return owned_ != nullptr ? StreamUse::Consume : StreamUse::Borrow;
  }

  const Cursor& cursor() const { return cursor_; }
  // Steps forward to `next`, a cursor at or after this parser's on the same level (one that a
  // query of cursor() answered).
  void advance_to(const Cursor& next);
  void advance(std::size_t count = 1) { advance_to(cursor_.advance(count)); }

  bool eof() const { return cursor_.eof(); }
  tokens::Span span() const { return cursor_.span(); }

  // Peeks: each records what it looked for when it is not there.
  bool peek_punct(char ch);
  // Two puncts joined: `::`, `->`, `..`, `==`...
  bool peek_punct2(char first, char second);
  bool peek_keyword(std::string_view keyword);
  // A non-keyword identifier (a raw one counts).
  bool peek_ident();
  bool peek_lifetime();
  bool peek_group(tokens::Delimiter delimiter);
  bool peek_literal();
  // Records an expectation without a token test, for alternatives such as "type".
  void expected(std::string_view description);

  std::optional<tokens::Punct> accept_punct(char ch);
  std::optional<tokens::Ident> accept_keyword(std::string_view keyword);
  std::optional<PathSep> accept_path_sep();

  tokens::Punct expect_punct(char ch);
  PathSep expect_path_sep();
  RArrow expect_arrow();
  tokens::Ident expect_keyword(std::string_view keyword);
  tokens::Ident expect_ident();
  // Any identifier, keyword or not (a member name, a keyword in a path segment).
  tokens::Ident take_any_ident();
  Lifetime expect_lifetime();
  tokens::Literal expect_literal();
  // A group the tree keeps whole (a block, a macro's delimited tokens).
  tokens::Group take_whole_group();
  tokens::TokenTree take_token();
  // The current token, which must be a `Token` (Ident, Punct, Literal, Group or TokenTree),
  // stepped past: moved out of the stream when this parser consumes it, else copied.
  template <class Token>
  Token take();

  // A parser over the contents of the group at the current token, one level deeper, which it
  // steps past. With a delimiter, a group of another kind or none fails with what was expected.
  Parser enter_group();
  Parser enter_group(tokens::Delimiter delimiter);
  // The delimiter and span of the group this parser reads the contents of (at the top level,
  // no delimiter and the end span).
  Delimiters delimiters() const;
  // Fails unless the whole level has been consumed.
  void expect_end();

  // Fails with "expected one of: ..." from the expectations recorded at the current token.
  [[noreturn]] void fail_expected();
  [[noreturn]] void fail(std::string message) const;

  // Counts one level of recursion for the lifetime of the guard.
  class DepthGuard {
  public:
    explicit DepthGuard(Parser& parser);
    ~DepthGuard() { --parser_.depth_; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

  private:
    Parser& parser_;
  };

private:
  // The descriptions recorded at one token, without duplicates. Peeks fail all the time and
  // every group gets a parser of its own, so the usual handful lives inline and only a longer
  // list costs an allocation.
  class Expectations {
  public:
    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }
    std::string_view operator[](std::size_t index) const {
      return index < inline_.size() ? inline_[index] : spilled_[index - inline_.size()];
    }
    void clear() {
      size_ = 0;
      spilled_.clear();
    }
    // Adds `description` unless this very view is there already.
    void add(std::string_view description);

  private:
    std::array<std::string_view, 6> inline_{};
    std::vector<std::string_view> spilled_;
    std::size_t size_ = 0;
  };

  // A parser over the contents of `group`; `owned` is the same trees, writable, when consuming.
  Parser(const tokens::Group& group, tokens::Span end_span, unsigned depth,
         tokens::TokenTree* owned)
      : cursor_(group.stream, end_span), begin_(group.stream.trees.data()), owned_(owned),
        group_(&group), depth_(depth) {}

  struct ForkOf {};
  Parser(const Parser& origin, ForkOf)
      : cursor_(origin.cursor_), begin_(origin.begin_), group_(origin.group_),
        depth_(origin.depth_), expected_at_(origin.expected_at_), expected_(origin.expected_) {}

  // The writable tree at `at`, one of this level's, when the parser consumes its stream.
  tokens::TokenTree* owned_at(const tokens::TokenTree* at) const {
    return owned_ != nullptr ? owned_ + (at - begin_) : nullptr;
  }
  void record(std::string_view description);

  Cursor cursor_;
  // The first tree of this level: a position's index is its distance from here.
  const tokens::TokenTree* begin_ = nullptr;
  // The same trees, writable, when the parser consumes its stream; else null.
  tokens::TokenTree* owned_ = nullptr;
  const tokens::Group* group_ = nullptr;
  unsigned depth_ = 0;
  const tokens::TokenTree* expected_at_ = nullptr;
  Expectations expected_;
};

namespace detail {
// The `Token` a tree holds, which must be one (or the tree itself), const as the tree is.
template <class Tree, class Token>
using ConstAs = std::conditional_t<std::is_const_v<Tree>, const Token, Token>;
template <class Token, class Tree>
ConstAs<Tree, Token>& token_of(Tree& tree) {
  if constexpr (std::is_same_v<Token, tokens::TokenTree>) {
    return tree;
  } else {
    auto* token = base::get_if<Token>(&tree.value);
    assert(token != nullptr && "take<Token>() at a token of another kind");
    return *token;
  }
}
} // namespace detail

template <class Token>
Token Parser::take() {
  const tokens::TokenTree* at = cursor_.token();
  assert(at != nullptr && "take() needs a current token");
  cursor_ = cursor_.advance_one();
  if (tokens::TokenTree* owned = owned_at(at)) return std::move(detail::token_of<Token>(*owned));
  return detail::token_of<Token>(*at);
}

// A grammar function that one level of nesting passes through, or that such a function calls
// for one kind of node only, keeps a frame of its own: inlined, its locals (nodes of a few
// hundred bytes) would sit on the stack at every level. What one level costs is measured by
// expressions_test.cpp.
#define VELK_OWN_FRAME [[gnu::noinline]]

// Runs `grammar` on `parser` and requires the parser's level to be consumed.
template <class T, class Grammar>
ParseResult<T> parse_all(Parser& parser, Grammar& grammar) {
  try {
    T value = grammar(parser);
    parser.expect_end();
    return value;
  } catch (ParseError& error) {
    return std::move(error);
  }
}
template <class T, class Grammar>
ParseResult<T> parse_all(const tokens::TokenStream& tokens, Grammar grammar) {
  Parser parser(tokens, tokens::Span::call_site());
  return parse_all<T>(parser, grammar);
}
// As above, moving the tokens the tree keeps out of `tokens`.
template <class T, class Grammar>
ParseResult<T> parse_all(tokens::TokenStream&& tokens, Grammar grammar) {
  Parser parser(tokens, tokens::Span::call_site(), StreamUse::Consume);
  return parse_all<T>(parser, grammar);
}

template <Parsable T>
ParseResult<T> parse(const tokens::TokenStream& tokens) {
  return parse_all<T>(tokens,
                      [](Parser& parser) { return parse_node(parser, std::type_identity<T>{}); });
}
template <Parsable T>
ParseResult<T> parse(tokens::TokenStream&& tokens) {
  return parse_all<T>(std::move(tokens),
                      [](Parser& parser) { return parse_node(parser, std::type_identity<T>{}); });
}

} // namespace velk::syntax
