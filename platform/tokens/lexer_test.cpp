#include "platform/tokens/lexer.hpp"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

// Expected tokens below are the token trees rustc itself makes of the same text (as a derive
// sees them, or as `TokenStream::from_str` gives them).
namespace velk::tokens {
namespace {

// A token tree flattened for comparison: a group is Open, its trees, Close.
enum class Kind { Ident, Punct, Literal, Open, Close };

struct Tok {
  Kind kind;
  std::string text;
  Spacing spacing = Spacing::Alone;
  Delimiter delimiter = Delimiter::None;
  bool raw = false;

  friend bool operator==(const Tok&, const Tok&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Tok& tok) {
    static constexpr const char* kinds[] = {"Ident", "Punct", "Literal", "Open", "Close"};
    static constexpr const char* delimiters[] = {"()", "{}", "[]", "none"};
    out << kinds[static_cast<int>(tok.kind)];
    if (tok.kind == Kind::Open || tok.kind == Kind::Close) {
      return out << ' ' << delimiters[static_cast<int>(tok.delimiter)];
    }
    out << ' ' << (tok.raw ? "r#" : "") << tok.text;
    if (tok.kind == Kind::Punct) out << (tok.spacing == Spacing::Joint ? " Joint" : " Alone");
    return out;
  }
};

using enum Kind;
constexpr Spacing Joint = Spacing::Joint;
constexpr Delimiter Paren = Delimiter::Parenthesis;
constexpr Delimiter Brace = Delimiter::Brace;
constexpr Delimiter Bracket = Delimiter::Bracket;

void flatten(const TokenStream& stream, std::vector<Tok>& out) {
  for (const TokenTree& tree : stream) {
    if (const Group* group = tree.group()) {
      out.push_back({.kind = Open, .delimiter = group->delimiter});
      flatten(group->stream, out);
      out.push_back({.kind = Close, .delimiter = group->delimiter});
    } else if (const tokens::Ident* ident = tree.ident()) {
      out.push_back({.kind = Ident, .text = ident->text, .raw = ident->raw});
    } else if (const tokens::Punct* punct = tree.punct()) {
      out.push_back({.kind = Punct, .text = std::string(1, punct->ch), .spacing = punct->spacing});
    } else {
      out.push_back({.kind = Literal, .text = tree.literal()->text});
    }
  }
}

std::vector<Tok> lex_flat(std::string_view source) {
  LexResult result = lex(source);
  if (const LexError* error = std::get_if<LexError>(&result)) {
    ADD_FAILURE() << "lexing `" << source << "` failed: " << error->message;
    return {};
  }
  std::vector<Tok> out;
  flatten(std::get<TokenStream>(result), out);
  return out;
}

struct Case {
  std::string_view source;
  std::vector<Tok> tokens;
};

void check(const std::vector<Case>& cases) {
  for (const Case& c : cases)
    EXPECT_EQ(lex_flat(c.source), c.tokens) << "source: " << c.source;
}

Tok lit(std::string text) {
  return {.kind = Literal, .text = std::move(text)};
}
Tok id(std::string text) {
  return {.kind = Ident, .text = std::move(text)};
}
Tok alone(char ch) {
  return {.kind = Punct, .text = std::string(1, ch)};
}
Tok joint(char ch) {
  return {.kind = Punct, .text = std::string(1, ch), .spacing = Joint};
}

TEST(Lexer, CharacterByteAndStringLiterals) {
  check({
      {R"('a' '\'' '\n' '\u{10FFFF}' '\x7f' '🦀' 'é')",
       {lit("'a'"), lit(R"('\'')"), lit(R"('\n')"), lit(R"('\u{10FFFF}')"), lit(R"('\x7f')"),
        lit("'🦀'"), lit("'é'")}},
      {R"(b'x' b'\xff' b'\'' b'"')",
       {lit("b'x'"), lit(R"(b'\xff')"), lit(R"(b'\'')"), lit(R"(b'"')")}},
      {R"("plain" "q\"uote" "\u{1_F600}" "a\
b" "")",
       {lit(R"("plain")"), lit(R"("q\"uote")"), lit(R"("\u{1_F600}")"), lit("\"a\\\nb\""),
        lit(R"("")")}},
      {R"(b"bytes\xFF" c"c str" c"é\u{e9}\xff")",
       {lit(R"(b"bytes\xFF")"), lit(R"(c"c str")"), lit(R"(c"é\u{e9}\xff")")}},
      {R"##(r"raw\n" r#"a"b"# r##"x"#y"## br#"b"# cr"c" cr##"c"##)##",
       {lit(R"(r"raw\n")"), lit(R"##(r#"a"b"#)##"), lit(R"###(r##"x"#y"##)###"),
        lit(R"##(br#"b"#)##"), lit(R"(cr"c")"), lit(R"###(cr##"c"##)###")}},
      // Any literal takes a suffix; a string is not a prefix of what follows it.
      {R"("a"suffix 'a'x b'a'_y 1u8"x")",
       {lit(R"("a"suffix)"), lit("'a'x"), lit("b'a'_y"), lit("1u8"), lit(R"("x")")}},
  });
}

TEST(Lexer, RawStringsTakeUpTo255Hashes) {
  const std::string hashes(255, '#');
  const std::string source = "r" + hashes + "\"body\"#\"" + hashes;
  check({{source, {lit(source)}}});
}

TEST(Lexer, NumberLiterals) {
  check({
      {"0 98_222 0xff 0o77 0b1111_0000 0x_ff 0b________1 1__",
       {lit("0"), lit("98_222"), lit("0xff"), lit("0o77"), lit("0b1111_0000"), lit("0x_ff"),
        lit("0b________1"), lit("1__")}},
      {"123u32 123_u32 0xff_u8 0x01_f32 0x1e3 1f32 1foo 0b1010a",
       {lit("123u32"), lit("123_u32"), lit("0xff_u8"), lit("0x01_f32"), lit("0x1e3"), lit("1f32"),
        lit("1foo"), lit("0b1010a")}},
      {"1. 1.0 1e10 1E5 1e+5 2.5E-3_f32 1.0e-3f64 1e_3 12E+99_f64 2e5e6",
       {lit("1."), lit("1.0"), lit("1e10"), lit("1E5"), lit("1e+5"), lit("2.5E-3_f32"),
        lit("1.0e-3f64"), lit("1e_3"), lit("12E+99_f64"), lit("2e5e6")}},
      // A dot that begins `..`, a field or a method is not part of the number.
      {"1..2", {lit("1"), joint('.'), alone('.'), lit("2")}},
      {"1.foo 1._x 1.e3",
       {lit("1"), alone('.'), id("foo"), lit("1"), alone('.'), id("_x"), lit("1"), alone('.'),
        id("e3")}},
      {"1.0.0 x.0.1", {lit("1.0"), alone('.'), lit("0"), id("x"), alone('.'), lit("0.1")}},
      {"0b1..2 0x1.foo",
       {lit("0b1"), joint('.'), alone('.'), lit("2"), lit("0x1"), alone('.'), id("foo")}},
      {"-1", {alone('-'), lit("1")}},
  });
}

TEST(Lexer, IdentifiersKeywordsAndRawIdentifiers) {
  check({
      {"fn match _ _x __ x_1 Self self",
       {id("fn"), id("match"), id("_"), id("_x"), id("__"), id("x_1"), id("Self"), id("self")}},
      {"Москва 東京 ñame", {id("Москва"), id("東京"), id("ñame")}},
      {"r#match r#fn r#é",
       {{.kind = Ident, .text = "match", .raw = true},
        {.kind = Ident, .text = "fn", .raw = true},
        {.kind = Ident, .text = "é", .raw = true}}},
      // After a raw identifier `#` is a token of its own, not a reserved prefix.
      {"r#let#foo", {{.kind = Ident, .text = "let", .raw = true}, alone('#'), id("foo")}},
      // Whitespace beyond ASCII separates tokens too (U+0085, U+200E, U+2028).
      {"a\u0085b\u200Ec\u2028d", {id("a"), id("b"), id("c"), id("d")}},
  });
}

TEST(Lexer, LifetimesAndLabels) {
  check({
      {"'a 'static '_ 'é",
       {joint('\''), id("a"), joint('\''), id("static"), joint('\''), id("_"), joint('\''),
        id("é")}},
      {"'r#fn", {joint('\''), {.kind = Ident, .text = "fn", .raw = true}}},
      // The `&` before a lifetime is Alone: a quote does not make the punct before it Joint.
      {"&'a T", {alone('&'), joint('\''), id("a"), id("T")}},
      {"'outer: loop { break 'outer; }",
       {joint('\''),
        id("outer"),
        alone(':'),
        id("loop"),
        {.kind = Open, .delimiter = Brace},
        id("break"),
        joint('\''),
        id("outer"),
        alone(';'),
        {.kind = Close, .delimiter = Brace}}},
  });
}

TEST(Lexer, PunctuationSpacing) {
  check({
      {"a::b", {id("a"), joint(':'), alone(':'), id("b")}},
      {"-> => ..= ... <<=",
       {joint('-'), alone('>'), joint('='), alone('>'), joint('.'), joint('.'), alone('='),
        joint('.'), joint('.'), alone('.'), joint('<'), joint('<'), alone('=')}},
      // Joint before any punctuation character, whether or not they form an operator.
      {"#! $$ ;; ,+",
       {joint('#'), alone('!'), joint('$'), alone('$'), joint(';'), alone(';'), joint(','),
        alone('+')}},
      // Alone before a delimiter, a literal, an identifier, a comment or the end.
      {"#[x] +\"s\" +_ +/**/+ +//c\n-",
       {alone('#'),
        {.kind = Open, .delimiter = Bracket},
        id("x"),
        {.kind = Close, .delimiter = Bracket},
        alone('+'),
        lit("\"s\""),
        alone('+'),
        id("_"),
        alone('+'),
        alone('+'),
        alone('+'),
        alone('-')}},
      {"a/b/=c", {id("a"), alone('/'), id("b"), joint('/'), alone('='), id("c")}},
  });
}

TEST(Lexer, DocCommentsBecomeDocAttributes) {
  const auto doc = [](std::string literal, bool inner) {
    std::vector<Tok> tokens{alone('#')};
    if (inner) tokens.push_back(alone('!'));
    tokens.insert(tokens.end(), {{.kind = Open, .delimiter = Bracket},
                                 id("doc"),
                                 alone('='),
                                 lit(std::move(literal)),
                                 {.kind = Close, .delimiter = Bracket}});
    return tokens;
  };
  check({
      {"/// outer", doc(R"(" outer")", false)},
      {"//! inner", doc(R"(" inner")", true)},
      {"/** block\n  doc */", doc(R"(" block\n  doc ")", false)},
      {"/*! inner block */", doc(R"(" inner block ")", true)},
      {"///", doc(R"("")", false)},
      {"//!! bang", doc(R"("! bang")", true)},
      {"/*! a /** b */ c */", doc(R"(" a /** b */ c ")", true)},
      // The literal is escaped as rustc escapes it: quotes, backslash, tab, and \u{...} for
      // grapheme extenders and characters that are not printable.
      {"/// \"q\" 'sq' \\ \t é\xCC\x81 \xE2\x80\x8B\xC2\xA0 \\u{41} 🦀",
       doc(R"(" \"q\" \'sq\' \\ \t é\u{301} \u{200b}\u{a0} \\u{41} 🦀")", false)},
      // A CR LF line end is a line end.
      {"/// crlf\r\nx",
       [&] {
         std::vector<Tok> tokens = doc(R"(" crlf")", false);
         tokens.push_back(id("x"));
         return tokens;
       }()},
  });
}

TEST(Lexer, PlainCommentsAreSkipped) {
  check({
      {"//// four\n/***/ /**/ // x\n/* /* nested */ still */ a /*x*/ b", {id("a"), id("b")}},
      {"/*   /* */  /** */  /*! */  */ c", {id("c")}},
      {"x//y\ny /**/z", {id("x"), id("y"), id("z")}},
  });
}

TEST(Lexer, DelimitersNestIntoGroups) {
  check({
      {"f(a, [b]) { }",
       {id("f"),
        {.kind = Open, .delimiter = Paren},
        id("a"),
        alone(','),
        {.kind = Open, .delimiter = Bracket},
        id("b"),
        {.kind = Close, .delimiter = Bracket},
        {.kind = Close, .delimiter = Paren},
        {.kind = Open, .delimiter = Brace},
        {.kind = Close, .delimiter = Brace}}},
      {"", {}},
      {" \t\n", {}},
  });
}

TEST(Lexer, OutsideSpansAreByteRanges) {
  // The lifetime's two tokens and a doc comment's tokens all span the whole of it, as in rustc.
  const std::string_view source = "f(x: &'a u8) /// d\n\"é\"";
  const TokenStream stream = std::get<TokenStream>(lex(source));
  ASSERT_EQ(stream.size(), 5u);
  EXPECT_EQ(stream.trees[0].span(), Span::outside(0, 1));
  EXPECT_EQ(stream.trees[1].span(), Span::outside(1, 12)); // ( to )
  const TokenStream& inner = stream.trees[1].group()->stream;
  ASSERT_EQ(inner.size(), 6u);
  EXPECT_EQ(inner.trees[2].span(), Span::outside(5, 6));    // &
  EXPECT_EQ(inner.trees[3].span(), Span::outside(6, 8));    // '
  EXPECT_EQ(inner.trees[4].span(), Span::outside(6, 8));    // a
  EXPECT_EQ(inner.trees[5].span(), Span::outside(9, 11));   // u8
  EXPECT_EQ(stream.trees[2].span(), Span::outside(13, 18)); // #
  EXPECT_EQ(stream.trees[3].span(), Span::outside(13, 18)); // [doc = " d"]
  for (const TokenTree& tree : stream.trees[3].group()->stream) {
    EXPECT_EQ(tree.span(), Span::outside(13, 18));
  }
  EXPECT_EQ(stream.trees[4].span(), Span::outside(19, 23)); // "é" is four bytes
}

void expect_all_call_site(const TokenStream& stream) {
  for (const TokenTree& tree : stream) {
    EXPECT_TRUE(tree.span().is_call_site());
    if (const Group* group = tree.group()) expect_all_call_site(group->stream);
  }
}

TEST(Lexer, CallSiteModePutsEveryTokenAtTheCallSite) {
  const LexResult result =
      lex("::velk::material /// d\n{ 'a: [1] }", {.spans = SpanMode::CallSite});
  const TokenStream& stream = std::get<TokenStream>(result);
  EXPECT_EQ(stream.size(), 9u);
  expect_all_call_site(stream);
}

struct ErrorCase {
  std::string_view source;
  std::string_view message; // a part of the message
  std::uint32_t begin;
  std::uint32_t end;
};

TEST(Lexer, FaultsAreErrorsWithTheSpanOfTheFault) {
  const ErrorCase cases[] = {
      {"a ( b", "unclosed delimiter", 2, 3},
      {"{ ( }", "mismatched closing delimiter", 4, 5},
      {"x ]", "unexpected closing delimiter", 2, 3},
      {"x \"abc", "unterminated double quote string", 2, 3},
      {"b\"abc", "unterminated double quote byte string", 0, 2},
      {"r#\"abc\"", "unterminated raw string", 0, 3},
      {"'", "unterminated character literal", 0, 1},
      {"/* a /* b */", "unterminated block comment", 0, 2},
      {"a \\ b", "unknown start of token", 2, 3},
      {"a € b", "unknown start of token", 2, 5},
      {"x\xFFy", "invalid UTF-8", 1, 2},
      {"\"\\q\"", "unknown character escape", 2, 3},
      {"'\\x80'", "out of range hex escape", 1, 5},
      {"'\\u{D800}'", "invalid unicode character escape", 1, 9},
      {"\"\\u{1234567}\"", "overlong unicode escape", 1, 11},
      {"b'\\u{41}'", "unicode escape in byte string", 2, 4},
      {"b\"é\"", "non-ASCII character in byte string literal", 2, 4},
      {"c\"\\0\"", "null characters in C string literals", 2, 4},
      {"\"a\rb\"", "bare CR", 2, 3},
      {"/// a\rb", "bare CR", 5, 6},
      {"'ab'", "may only contain one codepoint", 0, 4},
      {"''", "empty character literal", 0, 2},
      {"'\t'", "must be escaped", 1, 2},
      {"'1", "lifetimes cannot start with a number", 0, 2},
      {"\"a\"_", "underscore literal suffix", 3, 4},
      {"r#_ ", "`_` cannot be a raw identifier", 0, 3},
      {"r#Self", "`Self` cannot be a raw identifier", 0, 6},
      {"'r#crate", "`crate` cannot be a raw lifetime", 0, 8},
      {"f\"x\"", "prefix `f` is unknown", 0, 1},
      {"a#b", "prefix `a` is unknown", 0, 1},
      {"c'x'", "prefix `c` is unknown", 0, 1},
      {"'a#b", "prefix `'a` is unknown", 0, 2},
      {"r##x", "only `#` is allowed in raw string delimitation", 3, 4},
      {"0b102", "invalid digit for a base 2 literal", 4, 5},
      {"0b", "no valid digits found for number", 0, 2},
      {"0x_", "no valid digits found for number", 0, 3},
      {"0x80.0", "hexadecimal float literal is not supported", 0, 5},
      {"0b101e", "binary float literal is not supported", 0, 6},
      {"2e", "expected at least one digit in exponent", 1, 2},
      {"2.0em", "expected at least one digit in exponent", 3, 4},
  };
  for (const ErrorCase& c : cases) {
    const LexResult result = lex(c.source);
    const LexError* error = std::get_if<LexError>(&result);
    ASSERT_NE(error, nullptr) << "source: " << c.source;
    EXPECT_NE(error->message.find(c.message), std::string::npos)
        << "source: " << c.source << "\nmessage: " << error->message;
    EXPECT_EQ(error->span, Span::outside(c.begin, c.end))
        << "source: " << c.source << "\nmessage: " << error->message;
  }
}

// The lexer and the quasi-quoter share one list of punctuation characters: between two
// identifiers, each printable ASCII character lexes as a punct exactly when the list holds it
// (`'` excepted: there it starts a character literal).
TEST(Lexer, ThePunctsAreTheTokenLayersPunctuationCharacters) {
  for (char c = '!'; c <= '~'; ++c) {
    if (c == '\'') continue;
    const std::string source = std::string("x ") + c + " y";
    const LexResult result = lex(source);
    const TokenStream* stream = std::get_if<TokenStream>(&result);
    if (is_punct_char(c)) {
      ASSERT_NE(stream, nullptr) << source;
      ASSERT_EQ(stream->size(), 3u) << source;
      EXPECT_TRUE(stream->trees[1].is_punct(c)) << source;
    } else if (stream != nullptr && stream->size() > 1) {
      EXPECT_EQ(stream->trees[1].punct(), nullptr) << source;
    }
  }
  EXPECT_EQ(punct_chars.size(), 22u);
}

TEST(Lexer, TooManyHashesIsAnError) {
  const std::string source = "r" + std::string(256, '#') + "\"x\"" + std::string(256, '#');
  const LexResult result = lex(source);
  ASSERT_TRUE(std::holds_alternative<LexError>(result));
  EXPECT_NE(std::get<LexError>(result).message.find("255"), std::string::npos);
}

TEST(Lexer, NestingDeeperThanTheLimitIsAnError) {
  using base::max_group_depth;
  const auto nested = [](std::size_t depth) {
    return std::string(depth, '(') + "x" + std::string(depth, ')');
  };
  const LexResult at_limit = lex(nested(max_group_depth));
  ASSERT_TRUE(std::holds_alternative<TokenStream>(at_limit));
  const TokenTree* tree = &std::get<TokenStream>(at_limit).trees[0];
  for (std::size_t depth = 1; depth < max_group_depth; ++depth) {
    ASSERT_EQ(tree->group()->stream.size(), 1u);
    tree = &tree->group()->stream.trees[0];
  }
  EXPECT_TRUE(tree->group()->stream.trees[0].is_ident("x"));

  const LexResult beyond = lex(nested(max_group_depth + 1));
  ASSERT_TRUE(std::holds_alternative<LexError>(beyond));
  EXPECT_EQ(std::get<LexError>(beyond).span, Span::outside(max_group_depth, max_group_depth + 1));

  // A doc comment's brackets count as a group.
  const LexResult doc =
      lex(std::string(max_group_depth, '{') + "/// d\n" + std::string(max_group_depth, '}'));
  EXPECT_TRUE(std::holds_alternative<LexError>(doc));

  // Far too deep is the same error, not a stack overflow.
  EXPECT_TRUE(std::holds_alternative<LexError>(lex(std::string(1'000'000, '['))));
}

} // namespace
} // namespace velk::tokens
