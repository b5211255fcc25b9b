/*
 * Checks path parsing and printing from three sides: texts that are paths, texts that are refused,
 * and paths built by append_segment. The two tables feed parameterized tests through parse<Path>;
 * accepted texts are printed again and compared with the lexed input, refused ones are judged by
 * where the error points. The remaining tests call parse<PathSegment> and the building functions
 * directly.
 */
#include "platform/syntax/path.hpp"
#include "platform/syntax/test_support.hpp"
#include "platform/syntax/types.hpp"

#include <gtest/gtest.h>

namespace velk::syntax {
namespace {

using testing::dump;
using testing::lex_text;
using tokens::Spacing;
using tokens::Span;
using tokens::TokenStream;

TokenStream print(const auto& value) {
  TokenStream out;
  to_tokens(value, out);
  return out;
}

struct PathCase {
  std::string_view text;
  bool leading_colon;
  // Identifier texts without arguments; with_arguments runs parallel to it and must have the same
  // length, since the test indexes both with one counter.
  std::vector<std::string_view> segments;
  std::vector<bool> with_arguments;
};

class ValidPath : public ::testing::TestWithParam<PathCase> {};

// Each text parses as a path of these segments and prints back exactly the tokens it was lexed
// from, spans included.
TEST_P(ValidPath, ParsesAndPrintsItsOwnTokens) {
  const PathCase& expected = GetParam();
  TokenStream input = lex_text(expected.text);
  auto result = parse<Path>(input);
  // The message reads the ParseError alternative, which is there only when the assertion fails;
  // gtest evaluates the streamed part only then.
  ASSERT_TRUE(holds_alternative<Path>(result))
      << expected.text << ": " << get<ParseError>(result).message();
  const Path& path = get<Path>(result);
  EXPECT_EQ(path.leading_colon.has_value(), expected.leading_colon);
  // A fatal check, because the loop below indexes path.segments up to the expected count.
  ASSERT_EQ(path.segments.size(), expected.segments.size());
  for (std::size_t i = 0; i < expected.segments.size(); ++i) {
    EXPECT_EQ(path.segments[i].ident.text, expected.segments[i]);
    EXPECT_EQ(path.segments[i].has_arguments(), expected.with_arguments[i]) << i;
  }
  EXPECT_EQ(print(path), input) << dump(print(path));
}

// `r#fn` is expected as `fn`, the raw mark being kept apart from the text. In the `HashMap` case
// `>>` has to close two argument lists, and the last case has comments and a line break around
// `::`, which leave no tokens in the path.
INSTANTIATE_TEST_SUITE_P(
    Paths, ValidPath,
    ::testing::Values(
        PathCase{"velk_material", false, {"velk_material"}, {false}},
        PathCase{"::velk", true, {"velk"}, {false}},
        PathCase{"velk_material::labels", false, {"velk_material", "labels"}, {false, false}},
        PathCase{"crate", false, {"crate"}, {false}}, PathCase{"self", false, {"self"}, {false}},
        PathCase{"super", false, {"super"}, {false}}, PathCase{"Self", false, {"Self"}, {false}},
        PathCase{"try", false, {"try"}, {false}}, PathCase{"r#fn", false, {"fn"}, {false}},
        PathCase{"super::super::x", false, {"super", "super", "x"}, {false, false, false}},
        PathCase{"Vec<u8>", false, {"Vec"}, {true}}, PathCase{"Vec::<u8>", false, {"Vec"}, {true}},
        PathCase{"Self<T>", false, {"Self"}, {true}},
        PathCase{"a::b<'a, T, 3, {N}, Item = u8, Output: Clone>::c",
                 false,
                 {"a", "b", "c"},
                 {false, true, false}},
        PathCase{"HashMap<Vec<Vec<u8>>, <T as Trait>::X>", false, {"HashMap"}, {true}},
        PathCase{"  velk /* note */ :: // line\n material ",
                 false,
                 {"velk", "material"},
                 {false, false}}));

struct RefusedPath {
  std::string_view text;
  std::string_view error_at; // text of the token the error points at; "" for the end
};

class InvalidPath : public ::testing::TestWithParam<RefusedPath> {};

TEST_P(InvalidPath, IsAParseErrorAtTheOffendingToken) {
  const RefusedPath& refused = GetParam();
  TokenStream input = lex_text(refused.text);
  auto result = parse<Path>(input);
  ASSERT_TRUE(holds_alternative<ParseError>(result)) << refused.text;
  const ParseError& error = get<ParseError>(result);
  if (refused.error_at.empty()) {
    // At the end of input there is no token to point at, so the span is the call site and the
    // message has to tell the reason.
    EXPECT_TRUE(error.span().is_call_site()) << error.message();
    EXPECT_NE(error.message().find("unexpected end of input"), std::string::npos)
        << error.message();
  } else {
    // The offset where the offending text last occurs: 3 for `fn` in `a::fn`, 4 for `<` in
    // `self<T>`.
    const std::size_t at = refused.text.rfind(refused.error_at);
    EXPECT_EQ(error.span().begin, at) << refused.text << ": " << error.message();
  }
}

// In `a: :b` the first `:` is not joint, so it is no separator: the path ends after `a` and the
// error falls at offset 1. `a<T` and `a::` run out of tokens instead.
INSTANTIATE_TEST_SUITE_P(
    Paths, InvalidPath,
    ::testing::Values(RefusedPath{"", ""}, RefusedPath{"   ", ""}, RefusedPath{"fn", "fn"},
                      RefusedPath{"_", "_"}, RefusedPath{"a::", ""}, RefusedPath{"::", ""},
                      RefusedPath{"velk-material", "-"}, RefusedPath{"a (x)", "(x)"},
                      RefusedPath{"a: :b", ": :b"}, RefusedPath{"self<T>", "<"},
                      RefusedPath{"a::fn", "fn"}, RefusedPath{"a<T", ""}));

TEST(PathSegment, ParsesExactlyOneSegment) {
  auto material = parse<PathSegment>(lex_text("material"));
  ASSERT_TRUE(holds_alternative<PathSegment>(material));
  EXPECT_EQ(get<PathSegment>(material).ident.text, "material");
  EXPECT_FALSE(get<PathSegment>(material).has_arguments());

  EXPECT_TRUE(holds_alternative<PathSegment>(parse<PathSegment>(lex_text("Option<T>"))));
  // A segment stops before `::`, so `a::b` leaves tokens over, while `::a` and the empty text have
  // no identifier to begin with.
  EXPECT_TRUE(holds_alternative<ParseError>(parse<PathSegment>(lex_text("a::b"))));
  EXPECT_TRUE(holds_alternative<ParseError>(parse<PathSegment>(lex_text("::a"))));
  EXPECT_TRUE(holds_alternative<ParseError>(parse<PathSegment>(lex_text(""))));
}

TEST(AppendSegment, InsertsACallSiteSeparatorOnlyWhereNeeded) {
  Path path = get<Path>(parse<Path>(lex_text("::velk")));
  append_segment(path, make_segment(tokens::Ident{"material"}));
  append_segment(path, make_segment(tokens::Ident{"labels"}));
  TokenStream printed = print(path);
  EXPECT_EQ(dump(printed), ":: velk :: material :: labels");
  // Three identifiers and three `::` of two puncts each: 3 + 3 * 2 = 9.
  ASSERT_EQ(printed.size(), 9u);
  // The item's own `::velk` keeps its spans; everything appended is at the call site, the
  // separator as a joint `:` then an alone `:`.
  EXPECT_EQ(printed.trees[0].span(), Span::outside(0, 1));
  EXPECT_EQ(printed.trees[2].span(), Span::outside(2, 6));
  // Index 3 is the first `:` after `velk`; from there on nothing came from the source text.
  for (std::size_t i = 3; i < printed.size(); ++i)
    EXPECT_TRUE(printed.trees[i].span().is_call_site());
  EXPECT_EQ(printed.trees[3].punct()->spacing, Spacing::Joint);
  EXPECT_EQ(printed.trees[4].punct()->spacing, Spacing::Alone);

  Path empty;
  append_segment(empty, make_segment(tokens::Ident{"a"}));
  EXPECT_EQ(dump(print(empty)), "a");

  // A path whose list already ends with a separator gets no second one.
  Path open = get<Path>(parse<Path>(lex_text("a")));
  // Built by hand, since parsing `a::` is an error.
  open.segments.push_punct(PathSep{});
  append_segment(open, make_segment(tokens::Ident{"b"}));
  EXPECT_EQ(dump(print(open)), "a :: b");
}

} // namespace
} // namespace velk::syntax
