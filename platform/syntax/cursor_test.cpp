#include "platform/syntax/cursor.hpp"
#include "platform/syntax/test_support.hpp"

#include <gtest/gtest.h>
#include <string>
#include <type_traits>

namespace velk::syntax {
namespace {

using testing::lex_text;
using tokens::Delimiter;
using tokens::TokenStream;

// Every keyword of every edition, and names that differ from one by a character, a case or
// a length.
TEST(Keywords, AreRecognisedExactly) {
  for (std::string_view keyword :
       {"abstract", "as",      "become",   "box",     "break", "const", "continue", "crate",
        "do",       "else",    "enum",     "extern",  "false", "final", "fn",       "for",
        "if",       "impl",    "in",       "let",     "loop",  "macro", "match",    "mod",
        "move",     "mut",     "override", "priv",    "pub",   "ref",   "return",   "Self",
        "self",     "static",  "struct",   "super",   "trait", "true",  "type",     "typeof",
        "unsafe",   "unsized", "use",      "virtual", "where", "while", "yield",    "_"})
    EXPECT_TRUE(is_keyword(keyword)) << keyword;
  for (std::string_view name :
       {"",     "a",   "__",    "abstrac",   "abstracts", "SELF",   "sElf",  "selff",
        "Type", "mat", "matc",  "continues", "u",         "yields", "async", "await",
        "dyn",  "try", "union", "\xC3\xA9",  "name",      "items",  "order", "T"})
    EXPECT_FALSE(is_keyword(name)) << name;
}

// What a grammar read from `#[attr] name "text" {}` with one parser, every token it takes.
struct Taken {
  std::string attribute;
  std::string name;
  std::string literal;
  std::size_t block_size = 0;
};

Taken take_all(Parser& parser) {
  Taken taken;
  parser.expect_punct('#');
  taken.attribute = testing::dump(parser.take_whole_group().stream);
  taken.name = parser.expect_ident().text;
  taken.literal = parser.expect_literal().text;
  taken.block_size = parser.take_whole_group().stream.size();
  return taken;
}

constexpr std::string_view text = R"(#[attr(x)] name "text" { a b })";

// A copy would fork a parser behind its back and drop its use of the stream: forks are explicit.
static_assert(!std::is_copy_constructible_v<Parser> && !std::is_copy_assignable_v<Parser>);
static_assert(!std::is_move_constructible_v<Parser> && !std::is_move_assignable_v<Parser>);

// A fork of a parser that consumes its stream goes ahead over tokens the parser it came from
// reads again afterwards: they must still be whole.
TEST(Parser, AForkOfAConsumingParserLeavesEveryTokenWhole) {
  auto result = parse_all<Taken>(lex_text(text), [](Parser& parser) {
    EXPECT_EQ(parser.stream_use(), StreamUse::Consume);
    Parser fork = parser.fork();
    EXPECT_EQ(fork.stream_use(), StreamUse::Borrow);
    const Taken by_fork = take_all(fork);
    EXPECT_TRUE(fork.eof());

    Taken taken = take_all(parser);
    EXPECT_EQ(taken.attribute, by_fork.attribute);
    EXPECT_EQ(taken.name, by_fork.name);
    EXPECT_EQ(taken.literal, by_fork.literal);
    EXPECT_EQ(taken.block_size, by_fork.block_size);
    return taken;
  });
  ASSERT_TRUE(holds_alternative<Taken>(result)) << get<ParseError>(result).message();
  const Taken& taken = get<Taken>(result);
  EXPECT_EQ(taken.attribute, "attr ( x )");
  EXPECT_EQ(taken.name, "name");
  EXPECT_EQ(taken.literal, "\"text\"");
  EXPECT_EQ(taken.block_size, 2u);
}

// Committing a fork's trial parse moves the parser to the fork's position, with what the fork
// expected there; the parser still consumes what follows, and a fork left uncommitted moves
// nothing.
TEST(Parser, CommittingAForkKeepsItsPositionAndTheParsersOwnUseOfItsStream) {
  auto result = parse_all<std::string>(lex_text("a b c"), [](Parser& parser) {
    {
      Parser abandoned = parser.fork();
      abandoned.expect_ident();
      abandoned.expect_ident();
    }
    Parser fork = parser.fork();
    fork.expect_ident();
    fork.peek_punct(',');
    parser.commit(std::move(fork));
    EXPECT_EQ(parser.stream_use(), StreamUse::Consume);
    EXPECT_FALSE(parser.peek_punct(';'));
    try {
      parser.fail_expected();
    } catch (const ParseError& error) {
      EXPECT_EQ(error.message(), "expected one of: `,`, `;`");
    }
    std::string rest = parser.expect_ident().text;
    return rest + parser.expect_ident().text;
  });
  ASSERT_TRUE(holds_alternative<std::string>(result));
  EXPECT_EQ(get<std::string>(result), "bc");
}

// Entering a group steps past it and answers its delimiters; a group of another kind is an
// error naming the expected one.
TEST(Parser, EnteringAGroupStepsPastItWithItsDelimiters) {
  auto result = parse_all<std::string>(lex_text("[a] b"), [](Parser& parser) {
    {
      Parser look = parser.fork();
      try {
        look.enter_group(Delimiter::Parenthesis);
        ADD_FAILURE() << "a bracket group entered as parentheses";
      } catch (const ParseError& error) {
        EXPECT_EQ(error.message(), "expected parentheses");
      }
    }
    Parser inner = parser.enter_group(Delimiter::Bracket);
    EXPECT_EQ(inner.delimiters().delimiter, Delimiter::Bracket);
    EXPECT_EQ(inner.delimiters().span, tokens::Span::outside(0, 3));
    std::string name = inner.expect_ident().text;
    inner.expect_end();
    return name + parser.expect_ident().text;
  });
  ASSERT_TRUE(holds_alternative<std::string>(result)) << get<ParseError>(result).message();
  EXPECT_EQ(get<std::string>(result), "ab");
}

// The groups of a consumed stream are consumed too; a borrowed stream is left as it was.
TEST(Parser, NestedParsersShareTheirParentsUseOfTheStream) {
  auto nested_use = [](Parser& parser) {
    Parser inner = parser.enter_group(Delimiter::Parenthesis);
    inner.expect_ident();
    inner.expect_end();
    return inner.stream_use();
  };
  auto consumed = parse_all<StreamUse>(lex_text("(a)"), nested_use);
  ASSERT_TRUE(holds_alternative<StreamUse>(consumed));
  EXPECT_EQ(get<StreamUse>(consumed), StreamUse::Consume);

  const TokenStream borrowed_stream = lex_text("(a)");
  const TokenStream before = borrowed_stream;
  auto borrowed = parse_all<StreamUse>(borrowed_stream, nested_use);
  ASSERT_TRUE(holds_alternative<StreamUse>(borrowed));
  EXPECT_EQ(get<StreamUse>(borrowed), StreamUse::Borrow);
  EXPECT_EQ(borrowed_stream, before);
}

} // namespace
} // namespace velk::syntax
