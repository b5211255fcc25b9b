#pragma once

#include "platform/syntax/atoms.hpp"
#include "platform/syntax/punctuated.hpp"
#include "platform/tokens/token_stream.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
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
using ParseResult = std::variant<T, ParseError>;

// Parses the whole stream as one T: tokens left after the value are an error. The stream is
// only read: the tree copies the tokens it keeps, so a caller need not give its stream away, and
// a stream passed by value would cost a deep copy of every tree before parsing starts.
template <class T>
ParseResult<T> parse(const tokens::TokenStream& tokens);
// The same tree from a stream the caller gives away: the tokens the tree keeps (identifiers,
// literals, attribute and macro groups kept whole) are moved out of the stream instead of copied.
// What is left of the stream afterwards is unspecified but can be destroyed.
template <class T>
ParseResult<T> parse(tokens::TokenStream&& tokens);

// A position in a token stream, over the trees of one level. Cheap to copy; each query answers
// with the token of the asked kind and the cursor after it, or nothing.
class Cursor;

// A token of the asked kind and the cursor after it.
template <class T>
struct CursorStep;
struct CursorLifetimeStep;

class Cursor {
public:
  template <class T>
  using Step = CursorStep<T>;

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
  std::optional<CursorLifetimeStep> lifetime() const;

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
  const T& value;
  Cursor next;
};

struct CursorLifetimeStep {
  const tokens::Punct& apostrophe;
  const tokens::Ident& ident;
  Cursor next;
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
  if (const tokens::Ident* ident = pos_->ident()) return Step<tokens::Ident>{*ident, advance()};
  return std::nullopt;
}

inline std::optional<Cursor::Step<tokens::Punct>> Cursor::punct() const {
  if (eof()) return std::nullopt;
  if (const tokens::Punct* punct = pos_->punct()) return Step<tokens::Punct>{*punct, advance()};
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
// A fork for a trial parse is a copy. A parser that consumes its stream moves a token out only
// when it takes it and steps past it, and never comes back to a token it has passed; a fork
// does not consume, since the parser it was copied from may go on from an earlier token than
// the fork's and must find every token whole.
class Parser {
public:
  // Nesting beyond this many types, expressions, bounds or groups is refused, so depth never
  // costs more than a bounded stack.
  static constexpr unsigned max_depth = 128;

  // A parser that reads `stream` and copies what it keeps.
  Parser(const tokens::TokenStream& stream, tokens::Span end_span, unsigned depth = 0)
      : cursor(stream, end_span), depth_(depth) {}
  // A parser that consumes `stream`: the caller gives its tokens away.
  Parser(tokens::TokenStream& stream, tokens::Span end_span, StreamUse use)
      : cursor(stream, end_span), use_(use) {}

  // A copy is a fork and only reads (see above); assigning a fork back moves the target to the
  // fork's position and keeps the target's own use of its stream.
  Parser(const Parser& other)
      : cursor(other.cursor), depth_(other.depth_), expected_at_(other.expected_at_),
        expected_(other.expected_) {}
  Parser& operator=(const Parser& other) {
    cursor = other.cursor;
    depth_ = other.depth_;
    expected_at_ = other.expected_at_;
    expected_ = other.expected_;
    return *this;
  }

  StreamUse stream_use() const { return use_; }

  Cursor cursor;

  bool eof() const { return cursor.eof(); }
  tokens::Span span() const { return cursor.span(); }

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
  // A group whose contents are parsed in place with nested(): the group stays in the stream.
  const tokens::Group& expect_group(tokens::Delimiter delimiter);
  const tokens::Group& take_group();
  // A group the tree keeps whole (a block, a macro's delimited tokens).
  tokens::Group take_whole_group();
  tokens::TokenTree take_token();
  // `token`, the current token or one just ahead of it that the caller takes and steps past:
  // moved out of the stream when the parser consumes it, else copied.
  template <class Token>
  Token take(const Token& token) const;

  // A parser over the contents of `group`, one level deeper.
  Parser nested(const tokens::Group& group) const;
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
    // Adds `description` unless it is there already.
    void add(std::string_view description);

  private:
    std::array<std::string_view, 6> inline_{};
    std::vector<std::string_view> spilled_;
    std::size_t size_ = 0;
  };

  // A parser over a group of this parser's stream, with this parser's use of it.
  Parser(const tokens::TokenStream& stream, tokens::Span end_span, unsigned depth, StreamUse use)
      : cursor(stream, end_span), use_(use), depth_(depth) {}

  void record(std::string_view description);

  StreamUse use_ = StreamUse::Borrow;
  unsigned depth_ = 0;
  const tokens::TokenTree* expected_at_ = nullptr;
  Expectations expected_;
};

template <class Token>
Token Parser::take(const Token& token) const {
  // Only a parser made over a stream its caller gave away consumes (the public constructor takes
  // that stream as non-const, nested() passes the use on to the stream's own groups), so the
  // token is not const here and may be moved from.
  if (use_ == StreamUse::Consume) return std::move(const_cast<Token&>(token));
  return token;
}

// The rest of a comma-separated list, to the end of `parser`, after the first value that `list`
// already holds: each `,` and the value after it, and a trailing `,`.
template <class T, class ParseValue>
void parse_rest_of_comma_list(Parser& parser, Punctuated<T, tokens::Punct>& list,
                              ParseValue parse_value) {
  while (auto comma = parser.accept_punct(',')) {
    list.push_punct(*comma);
    if (parser.eof()) break;
    list.push_value(parse_value(parser));
  }
  parser.expect_end();
}

// Runs `grammar` on `parser`, which stands at the start of a whole stream, and requires the
// stream to be consumed.
template <class T, class Grammar>
ParseResult<T> parse_with(Parser parser, Grammar grammar) {
  try {
    T value = grammar(parser);
    parser.expect_end();
    return value;
  } catch (ParseError& error) {
    return std::move(error);
  }
}

// Runs `grammar` on a parser over the whole stream and requires the stream to be consumed.
template <class T, class Grammar>
ParseResult<T> parse_all(const tokens::TokenStream& tokens, Grammar grammar) {
  return parse_with<T>(Parser(tokens, tokens::Span::call_site()), grammar);
}
// As above, moving the tokens the tree keeps out of `tokens`.
template <class T, class Grammar>
ParseResult<T> parse_all(tokens::TokenStream&& tokens, Grammar grammar) {
  return parse_with<T>(Parser(tokens, tokens::Span::call_site(), StreamUse::Consume), grammar);
}

} // namespace velk::syntax
