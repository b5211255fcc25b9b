/*
 * Checks how Literal spells strings and integers as source text, when join accepts two spans, and
 * that a span set on a group, identifier, punctuation mark or literal reads back unchanged.
 */
#include "platform/tokens/token_stream.hpp"

#include <gtest/gtest.h>

namespace velk::tokens {
namespace {

TEST(Literal, StringEscapesQuotesBackslashesAndControls) {
  struct Case {
    std::string_view value;
    std::string_view text;
  };
  // A view built from a C string ends at the first NUL, so the trailing \0 of the tab case never
  // reaches Literal::string; the case after it passes a length of 3 to keep its NUL.
  const Case cases[] = {
      {"Cannot derive ShaderLabel for unions.", "\"Cannot derive ShaderLabel for unions.\""},
      {"", "\"\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"tab\there\nnl\r\0", "\"tab\\there\\nnl\\r\""},
      {std::string_view("\0\x01\x7f", 3), "\"\\0\\u{1}\\u{7f}\""},
      {"caf\xc3\xa9 \xe2\x9c\x93", "\"caf\xc3\xa9 \xe2\x9c\x93\""},
      // What the compiler's own constructor gives: `'` kept, a combining accent and a zero-width
      // space escaped.
      {"a'b\xcc\x81" "c\xe2\x80\x8b", "\"a'b\\u{301}c\\u{200b}\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Literal::string(c.value).text, c.text) << c.value;
  }
}

TEST(Literal, Integers) {
  EXPECT_EQ(Literal::integer(0).text, "0");
  EXPECT_EQ(Literal::integer(-42).text, "-42");
  // 2^64 - 1 does not fit a signed 64-bit integer, so this case needs the unsigned path.
  EXPECT_EQ(Literal::unsigned_integer(18446744073709551615u).text, "18446744073709551615");
}

TEST(Span, OnlySpansMadeOutsideTheCompilerJoin) {
  // The result covers the gap between the two spans as well.
  EXPECT_EQ(join(Span::outside(4, 9), Span::outside(20, 31)), Span::outside(4, 31));
  EXPECT_EQ(join(Span::compiler(1), Span::compiler(2)), std::nullopt);
  EXPECT_EQ(join(Span::outside(0, 1), Span::call_site()), std::nullopt);
}

TEST(TokenTree, SpanPassesThroughEveryKind) {
  TokenStream inner;
  inner.push_back(Ident{"x"});
  TokenTree trees[] = {Group{Delimiter::Brace, inner}, Ident{"a"}, Punct{':'}, Literal{"1"}};
  for (TokenTree& tree : trees) {
    EXPECT_TRUE(tree.span().is_call_site());
    tree.set_span(Span::compiler(7));
    EXPECT_EQ(tree.span(), Span::compiler(7));
  }
}

} // namespace
} // namespace velk::tokens
