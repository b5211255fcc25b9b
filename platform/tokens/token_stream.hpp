#pragma once

#include "platform/base/one_of.hpp"
#include "platform/tokens/span.hpp"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace velk::tokens {

enum class Spacing : std::uint8_t { Alone, Joint };
enum class Delimiter : std::uint8_t { Parenthesis, Brace, Bracket, None };

// An identifier or keyword: its text (without `r#` for a raw one), whether it is raw, its span.
struct Ident {
  std::string text;
  bool raw = false;
  Span span;

  friend bool operator==(const Ident&, const Ident&) = default;
};

// Whether `name` may follow `r#`: the path keywords and `_` cannot, as raw identifiers or as raw
// lifetimes.
inline bool can_be_raw(std::string_view name) {
  return name != "_" && name != "crate" && name != "self" && name != "super" && name != "Self";
}

// The characters a punct can be, in ASCII order.
inline constexpr std::string_view punct_chars = "!#$%&'*+,-./:;<=>?@^|~";

inline bool is_punct_char(char ch) {
  return punct_chars.find(ch) != std::string_view::npos;
}

// One punctuation character. A multi-character operator is several puncts, Joint on every
// character but the last.
struct Punct {
  char ch = 0;
  Spacing spacing = Spacing::Alone;
  Span span;

  friend bool operator==(const Punct&, const Punct&) = default;
};

// A literal keeps its exact source text and nothing else.
struct Literal {
  std::string text;
  Span span;

  // A string literal whose value is `value` (well-formed UTF-8), escaped as the compiler does.
  static Literal string(std::string_view value, Span span = Span::call_site());
  // Integers without suffix.
  static Literal integer(std::int64_t value, Span span = Span::call_site());
  static Literal unsigned_integer(std::uint64_t value, Span span = Span::call_site());

  friend bool operator==(const Literal&, const Literal&) = default;
};

struct TokenTree;

// A sequence of token trees. Moving is cheap; copying copies every tree.
struct TokenStream {
  std::vector<TokenTree> trees;

  // Defined below TokenTree: clang instantiates these eagerly and needs the complete type.
  bool empty() const;
  std::size_t size() const;
  std::vector<TokenTree>::const_iterator begin() const;
  std::vector<TokenTree>::const_iterator end() const;

  void push_back(TokenTree tree);
  // Appends the trees of `other` loose, with no group around them.
  void extend(TokenStream other);

  friend bool operator==(const TokenStream&, const TokenStream&) = default;
};

// A delimited group. Delimiter::None is the invisible group the compiler makes around an
// interpolated fragment.
struct Group {
  Delimiter delimiter = Delimiter::None;
  TokenStream stream;
  Span span;

  friend bool operator==(const Group&, const Group&) = default;
};

struct PrintedRun;

// Call-site tokens fixed for the life of the process, printed once as the text the compiler's
// lexer reads back as exactly those tokens (Template::expand_printed makes them): a tree that
// stands for its tokens, loose, in place, so that an answer to the compiler writes them as text
// without walking them. Only such an answer holds one; nothing parses it. It refers to the run,
// which its maker keeps for as long as such answers live: a template, or a cache kept for the
// thread's life.
struct Printed {
  const PrintedRun* run = nullptr;

  friend bool operator==(const Printed&, const Printed&) = default;
};

struct TokenTree {
  base::OneOf<Group, Ident, Punct, Literal, Printed> value;

  // Each token is copied or moved straight into the tree, built once.
  TokenTree(const Group& group) : value(group) {}
  TokenTree(Group&& group) : value(std::move(group)) {}
  TokenTree(const Ident& ident) : value(ident) {}
  TokenTree(Ident&& ident) : value(std::move(ident)) {}
  TokenTree(Punct punct) : value(punct) {}
  TokenTree(const Literal& literal) : value(literal) {}
  TokenTree(Literal&& literal) : value(std::move(literal)) {}
  TokenTree(Printed printed) : value(printed) {}

  const Group* group() const { return base::get_if<Group>(&value); }
  const Ident* ident() const { return base::get_if<Ident>(&value); }
  const Punct* punct() const { return base::get_if<Punct>(&value); }
  const Literal* literal() const { return base::get_if<Literal>(&value); }
  const Printed* printed() const { return base::get_if<Printed>(&value); }
  Group* group() { return base::get_if<Group>(&value); }

  // True for an identifier with this text (raw or not).
  bool is_ident(std::string_view text) const;
  // True for a punct with this character.
  bool is_punct(char ch) const;

  Span span() const; // a printed run's is the call site
  // A printed run's tokens stay at the call site: any other span is a std::logic_error.
  void set_span(Span span);

  friend bool operator==(const TokenTree&, const TokenTree&) = default;
};

inline bool TokenStream::empty() const {
  return trees.empty();
}
inline std::size_t TokenStream::size() const {
  return trees.size();
}
inline std::vector<TokenTree>::const_iterator TokenStream::begin() const {
  return trees.begin();
}
inline std::vector<TokenTree>::const_iterator TokenStream::end() const {
  return trees.end();
}

inline void TokenStream::push_back(TokenTree tree) {
  trees.push_back(std::move(tree));
}

inline void TokenStream::extend(TokenStream other) {
  if (trees.empty()) {
    trees = std::move(other.trees);
    return;
  }
  trees.insert(trees.end(), std::make_move_iterator(other.trees.begin()),
               std::make_move_iterator(other.trees.end()));
}

// Where a text of tokens stands after one, which decides whether the next needs a space before
// it: only where the lexer would otherwise read other tokens. Two words would be one, a punct
// after an Alone one would join it, `#` or `'` after a word would make a reserved prefix, and a
// literal after a word would take it as a prefix (`r"x"`); anything after a literal could
// extend it (`1.`, a suffix). A delimiter needs no space, nor a token after a Joint punct.
enum class TextEnd : std::uint8_t { Nothing, Word, Literal, Punct };

inline bool space_before_word(TextEnd end) {
  return end == TextEnd::Word || end == TextEnd::Literal;
}
inline bool space_before_punct(TextEnd end, char ch) {
  return end == TextEnd::Punct || end == TextEnd::Literal ||
         (end == TextEnd::Word && (ch == '#' || ch == '\''));
}
inline bool space_before_literal(TextEnd end) {
  return end != TextEnd::Nothing;
}

// A printed run: its tokens, all at the call site, and the text that lexes back into them with
// spaces only where they are needed.
struct PrintedRun {
  TokenStream tokens; // never empty
  std::string text;
  TextEnd end = TextEnd::Nothing; // after its last token
};

// Whether `next`, written after `end`, needs a space before it.
inline bool space_before(TextEnd end, const TokenTree& next) {
  if (next.ident() != nullptr) return space_before_word(end);
  if (const Punct* punct = next.punct()) return space_before_punct(end, punct->ch);
  if (next.literal() != nullptr) return space_before_literal(end);
  if (const Printed* printed = next.printed())
    return space_before(end, printed->run->tokens.trees.front());
  return false;
}

// Rust source text (printer.hpp), so that tests and messages show tokens readably.
std::ostream& operator<<(std::ostream& out, const TokenStream& stream);
std::ostream& operator<<(std::ostream& out, const TokenTree& tree);

} // namespace velk::tokens
