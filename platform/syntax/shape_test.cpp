// How the parser groups types and bounds: each text against its print with every compound node
// in parentheses (shape_print.hpp). A round trip cannot tell these apart.

#include "platform/syntax/generics.hpp"
#include "platform/syntax/shape_print.hpp"
#include "platform/syntax/test_support.hpp"
#include "platform/syntax/types.hpp"

#include <gtest/gtest.h>
#include <string_view>

namespace velk::syntax {
namespace {

using testing::expect_shape;
using testing::lex_text;
using testing::ShapeCase;

class TypeShape : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(TypeShape, GroupsAsTheCompilerDoes) {
  expect_shape<Type>(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Types, TypeShape,
    ::testing::Values(
        // A referent, a pointee and a fn pointer's return type end before `+`.
        ShapeCase{"&dyn A", "&(dyn A)"}, ShapeCase{"&'a mut dyn A", "&'a mut (dyn A)"},
        ShapeCase{"&(dyn A + B)", "&((dyn A + B))"}, ShapeCase{"&&T", "&(&T)"},
        ShapeCase{"&mut *const T", "&mut (*const T)"}, ShapeCase{"*mut &T", "*mut (&T)"},
        ShapeCase{"fn() -> &T", "fn() -> (&T)"},
        ShapeCase{"fn(&u8, x: *const u8) -> u8", "fn((&u8), x: (*const u8)) -> u8"},
        ShapeCase{"for<'a> fn(&'a u8)", "for<'a> fn((&'a u8))"},
        ShapeCase{"unsafe extern \"C\" fn(u8, ...)", "unsafe extern \"C\" fn(u8, ...)"},
        // `impl` and `dyn` take every bound joined by `+`; a bound's return type takes none.
        ShapeCase{"dyn A + B + 'a", "dyn A + B + 'a"},
        ShapeCase{"impl Fn() -> T + Send", "impl (Fn() -> T) + Send"},
        ShapeCase{"Box<dyn Fn(u8) -> u8 + Send + 'static>",
                  "Box<(dyn (Fn(u8) -> u8) + Send + 'static)>"},
        ShapeCase{"impl Fn(&u8) -> &u8", "impl (Fn((&u8)) -> (&u8))"},
        ShapeCase{"dyn for<'a> Fn(&'a u8) + Send", "dyn (for<'a> Fn((&'a u8))) + Send"},
        ShapeCase{"impl ?Sized + Clone", "impl (?Sized) + Clone"},
        ShapeCase{"impl (Clone) + Send", "impl (Clone) + Send"},
        // Without `dyn`, a path followed by `+` is a trait object of every bound.
        ShapeCase{"A + B", "A + B"},
        ShapeCase{"for<'a> Fn(&'a u8) + Send", "(for<'a> Fn((&'a u8))) + Send"},
        // Delimited types hold whole types.
        ShapeCase{"(A)", "(A)"}, ShapeCase{"(A,)", "(A,)"}, ShapeCase{"(&A, B)", "((&A), B)"},
        ShapeCase{"[&T; 3]", "[(&T); 3]"}, ShapeCase{"[u8; 1 + 2 * 3]", "[u8; (1 + (2 * 3))]"},
        ShapeCase{"[dyn A + B]", "[(dyn A + B)]"},
        // Paths: qualified self types and generic arguments hold types and bounds.
        ShapeCase{"<&T as Trait>::X", "<(&T) as Trait>::X"},
        ShapeCase{"Vec<&'a dyn A>", "Vec<(&'a (dyn A))>"},
        ShapeCase{"Iterator<Item = &'a u8, Assoc: Fn() -> u8 + Send>",
                  "Iterator<Item = (&'a u8), Assoc: (Fn() -> u8) + Send>"}));

class BoundShape : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(BoundShape, GroupsAsTheCompilerDoes) {
  expect_shape<WherePredicate>(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Bounds, BoundShape,
    ::testing::Values(
        ShapeCase{"T: ?Sized + Clone", "T: (?Sized) + Clone"},
        ShapeCase{"T: Fn() -> u8 + Send", "T: (Fn() -> u8) + Send"},
        ShapeCase{"T: Fn() -> &'a dyn A", "T: (Fn() -> (&'a (dyn A)))"},
        ShapeCase{"T: for<'a> Fn(&'a u8) + 'static", "T: (for<'a> Fn((&'a u8))) + 'static"},
        ShapeCase{"T: (Clone) + Send", "T: (Clone) + Send"},
        ShapeCase{"T: Iterator<Item = &'a u8> + 'a", "T: Iterator<Item = (&'a u8)> + 'a"},
        ShapeCase{"T: A + B +", "T: A + B +"}, ShapeCase{"T:", "T:"},
        ShapeCase{"for<'a> &'a T: Trait", "for<'a> (&'a T): Trait"},
        ShapeCase{"'a: 'b + 'c", "'a: 'b + 'c"},
        ShapeCase{"<T as Trait>::X: Copy", "<T as Trait>::X: Copy"}));

// Where the compiler finds `+` ambiguous, the type ends before it and the rest is refused.
TEST(TypeShape, APlusAfterATypeThatTakesNoneIsRefused) {
  for (std::string_view text :
       {"&dyn A + B", "&'a dyn A + B", "*const dyn A + B", "fn() -> &dyn A + B", "&A + B"}) {
    auto result = parse<Type>(lex_text(text));
    ASSERT_TRUE(holds_alternative<ParseError>(result)) << text;
    const auto& error = get<ParseError>(result);
    EXPECT_EQ(error.message(), "unexpected token") << text;
    const std::size_t plus = text.find('+');
    EXPECT_EQ(error.span(), tokens::Span::outside(plus, plus + 1)) << text;
  }
}

} // namespace
} // namespace velk::syntax
