/*
 * Checks the printer from three sides: lexing printed text again must give equal tokens, chosen
 * sources must print to exact text, and hand-built streams must print sensibly where no source
 * text could produce them. The first two get their streams from at_call_site, which gives tokens
 * the same span whatever their position in the text.
 */
#include "platform/tokens/lexer.hpp"
#include "platform/tokens/printer.hpp"
#include "platform/tokens/quote.hpp"

#include <gtest/gtest.h>

namespace velk::tokens {
namespace {

TokenStream at_call_site(std::string_view source) {
  LexResult result = lex(source, {.spans = SpanMode::CallSite});
  if (const LexError* error = std::get_if<LexError>(&result)) {
    ADD_FAILURE() << "`" << source << "` does not lex: " << error->message;
    // The failure is already recorded, so the empty stream only lets the remaining sources run.
    return {};
  }
  return std::move(std::get<TokenStream>(result));
}

TEST(Printer, PrintedTextLexesBackIntoTheSameTokens) {
  const std::string_view sources[] = {
      "::core::clone::Clone + 'static",
      "impl<'a, T: ?Sized> r#Trait for &'a mut T where T: 'a + Clone {}",
      "a -> b => c ..= d ... e .. f :: g <<= h >>= i != j",
      "x = -1; y = !z; #[attr] #![inner] $v @ ~ ^ | & *",
      "1 1. 1.0 1e10 1.0e-3f64 0x1e3 0b1010u8 1f32 1..2 1.foo x.0.1 1u8\"x\"",
      R"##("s\"q" 'c' '\'' b'b' b"bytes" c"c" r"raw" r#"ra"w"# br#"b"# cr"c" "a"suffix 'a'x)##",
      "/// outer\n//! inner\n/** block */\n/*! inner block */ item",
      "'a: loop { break 'a; } 'r#fn '_",
      "a/b /= c // comment\n+/* c */+",
      "f(a, [b, {c}], (d))",
      "Москва r#é _ __x",
      "",
  };
  for (std::string_view source : sources) {
    const TokenStream lexed = at_call_site(source);
    const std::string printed = to_string(lexed);
    // Token equality includes spans. Printing moves tokens to other byte positions, so byte-range
    // spans would differ here even for a perfect round trip.
    EXPECT_EQ(at_call_site(printed), lexed) << "source: " << source << "\nprinted: " << printed;
  }
}

TEST(Printer, SpacesGoBetweenTokensButNotAfterJointPunctsOrInsideDelimiters) {
  struct Case {
    std::string_view source;
    std::string_view printed;
  };
  // In `f(x,y)`, `(` follows a token and gets a space, x follows an opening delimiter and gets
  // none, and the Alone `,` gets one on both sides: `f (x , y)`.
  const Case cases[] = {
      {"::core::clone::Clone", ":: core :: clone :: Clone"},
      {"&'a T", "& 'a T"},
      {"f(x,y)[0]{ }", "f (x , y) [0] {}"},
      {"r#match", "r#match"},
      {"a->b", "a -> b"},
      {"/// doc", "# [doc = \" doc\"]"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(to_string(at_call_site(c.source)), c.printed);
}

TEST(Printer, StreamsTheLexerNeverMakes) {
  TokenStream stream;
  append_punct(stream, '/', Spacing::Joint);
  append_punct(stream, '/', Spacing::Joint);
  append_punct(stream, '*', Spacing::Alone);
  // Written apart, so that the text opens no comment.
  EXPECT_EQ(to_string(stream), "/ / *");

  TokenStream loose;
  append_group(loose, Delimiter::None, at_call_site("a + b"));
  append_punct(loose, '*', Spacing::Alone);
  // Prints nothing and leaves the state set by `*`, so a single space stands before c.
  append_group(loose, Delimiter::None, {});
  append_ident(loose, "c");
  EXPECT_EQ(to_string(loose), "a + b * c");
  EXPECT_EQ(to_string(loose.trees[0]), "a + b");
}

} // namespace
} // namespace velk::tokens
