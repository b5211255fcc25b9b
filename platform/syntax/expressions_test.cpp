// The expression grammar: how it groups what it reads (each text against its print with every
// compound node in parentheses, shape_print.hpp), that it prints back the very tokens it read,
// what it refuses, and how deep it lets input nest, on a small stack.

#include "platform/syntax/derive_input.hpp"
#include "platform/syntax/expressions.hpp"
#include "platform/syntax/shape_print.hpp"
#include "platform/syntax/test_support.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace velk::syntax {
namespace {

using testing::lex_text;
using testing::expect_shape;
using testing::ShapeCase;
using tokens::Delimiter;
using tokens::Span;
using tokens::TokenStream;

class ExprShape : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(ExprShape, GroupsAsTheCompilerDoesAndPrintsBackItsTokens) {
  expect_shape<Expr>(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Operators, ExprShape,
    ::testing::Values(
        // Precedence, loosest last: `* / %`, `+ -`, `<< >>`, `&`, `^`, `|`, comparisons, `&&`,
        // `||`; each left-associative.
        ShapeCase{"1 + 2 * 3", "1 + (2 * 3)"}, ShapeCase{"1 * 2 + 3", "(1 * 2) + 3"},
        ShapeCase{"1 - 2 - 3", "(1 - 2) - 3"}, ShapeCase{"8 / 4 % 3", "(8 / 4) % 3"},
        ShapeCase{"1 << 2 + 3", "1 << (2 + 3)"}, ShapeCase{"a >> b << c", "(a >> b) << c"},
        ShapeCase{"a & b << c", "a & (b << c)"}, ShapeCase{"a ^ b & c", "a ^ (b & c)"},
        ShapeCase{"a | b ^ c", "a | (b ^ c)"}, ShapeCase{"a == b | c", "a == (b | c)"},
        ShapeCase{"a <= b && c != d", "(a <= b) && (c != d)"},
        ShapeCase{"a || b && c", "a || (b && c)"}, ShapeCase{"a && b || c", "(a && b) || c"},
        ShapeCase{"a >= -b", "a >= (-b)"},
        // Prefix operators bind tighter than `as`, which binds tighter than the binary ones;
        // postfix operators bind tightest.
        ShapeCase{"-a * b", "(-a) * b"}, ShapeCase{"!a as u8", "(!a) as u8"},
        ShapeCase{"-a.b()", "-(a.b())"}, ShapeCase{"*a?", "*(a?)"},
        ShapeCase{"&mut a[0]", "&mut (a[0])"}, ShapeCase{"&&a", "&(&a)"},
        ShapeCase{"- - a", "-(-a)"}, ShapeCase{"&raw const a.b", "&raw const (a.b)"},
        ShapeCase{"&raw mut *p", "&raw mut (*p)"},
        ShapeCase{"a as u8 as i64", "(a as u8) as i64"},
        ShapeCase{"a + b as u8", "a + (b as u8)"}, ShapeCase{"a as usize * 2", "(a as usize) * 2"},
        ShapeCase{"&a as *const u8", "(&a) as (*const u8)"},
        // Postfix chains read left to right.
        ShapeCase{"a.b.c", "(a.b).c"}, ShapeCase{"a.0.1", "a.0.1"}, ShapeCase{"t.0 .1", "(t.0).1"},
        ShapeCase{"f(x)(y)", "(f(x))(y)"}, ShapeCase{"a[1][2]", "(a[1])[2]"},
        ShapeCase{"a.b()?.c", "((a.b())?).c"},
        ShapeCase{"v.iter().map::<u8, _>(f)", "(v.iter()).map::<u8, _>(f)"},
        ShapeCase{"x.await.y", "(x.await).y"},
        ShapeCase{"<u8 as Tr>::X + 1", "<u8 as Tr>::X + 1"},
        ShapeCase{"f(a + b, c * d)", "f((a + b), (c * d))"},
        ShapeCase{"[a + b; N * 2]", "[(a + b); (N * 2)]"},
        ShapeCase{"(a + b) * c", "((a + b)) * c"}, ShapeCase{"(a, b + c,)", "(a, (b + c),)"},
        ShapeCase{"m!(1 + 2) + 3", "m!(1 + 2) + 3"}));

INSTANTIATE_TEST_SUITE_P(
    RangesAndAssignments, ExprShape,
    ::testing::Values(
        // Ranges bind looser than `||`, assignments looser still and to the right.
        ShapeCase{"a..b", "a..b"}, ShapeCase{"a + 1..b * 2", "(a + 1)..(b * 2)"},
        ShapeCase{"..", ".."}, ShapeCase{"a..", "a.."}, ShapeCase{"..b", "..b"},
        ShapeCase{"..=b", "..=b"}, ShapeCase{"a..=b || c", "a..=(b || c)"},
        ShapeCase{"x = a..b", "x = (a..b)"}, ShapeCase{"a = b = c", "a = (b = c)"},
        ShapeCase{"a += b * 2", "a += (b * 2)"}, ShapeCase{"a <<= b >> 1", "a <<= (b >> 1)"},
        ShapeCase{"a >>= 1", "a >>= 1"}, ShapeCase{"a %= b ^ c", "a %= (b ^ c)"},
        ShapeCase{"a.b -= 1", "(a.b) -= 1"}, ShapeCase{"*p |= a || b", "(*p) |= (a || b)"},
        ShapeCase{"(a, b) = (b, a)", "(a, b) = (b, a)"}, ShapeCase{"_ = f()", "_ = (f())"},
        ShapeCase{"f(..)", "f((..))"}, ShapeCase{"a[1..]", "a[(1..)]"}));

INSTANTIATE_TEST_SUITE_P(
    BlocksAndControlFlow, ExprShape,
    ::testing::Values(
        ShapeCase{"if a { 1 } else { 2 }", "if a { 1 } else { 2 }"},
        ShapeCase{"if a { 1 } else if b { 2 } else { 3 }",
                  "if a { 1 } else if b { 2 } else { 3 }"},
        ShapeCase{"if a == b { c }", "if (a == b) { c }"},
        // Where a block follows, `S {` is no struct literal; inside a group it is.
        ShapeCase{"if x == S {}", "if (x == S) {}"},
        ShapeCase{"if x == (S {}) {}", "if (x == ((S {}))) {}"},
        ShapeCase{"while i < n { i += 1; }", "while (i < n) { (i += 1); }"},
        ShapeCase{"for i in 0.. {}", "for i in (0..) {}"},
        ShapeCase{"for (i, x) in v.iter().enumerate() { s += x; }",
                  "for (i, x) in ((v.iter()).enumerate()) { (s += x); }"},
        ShapeCase{"match x { S { a } => a, _ => 0 }", "match x { S { a } => a, _ => 0 }"},
        ShapeCase{"match x.y { 0 | 1 => a + b, n if n > 2 => {} _ => () }",
                  "match (x.y) { (0 | 1) => (a + b), n if (n > 2) => {} _ => () }"},
        ShapeCase{"if let Some(x) = a.b && let [y, ..] = c && y > 1 {}",
                  "if (((let Some(x) = (a.b)) && (let [y, ..] = c)) && (y > 1)) {}"},
        ShapeCase{"if let A | B = x || y {}", "if ((let (A | B) = x) || y) {}"},
        ShapeCase{"while let Some(v) = it.next() {}", "while (let Some(v) = (it.next())) {}"},
        ShapeCase{"loop { break 1 }", "loop { (break 1) }"},
        ShapeCase{"'a: loop { continue 'a; }", "'a: loop { continue 'a; }"},
        ShapeCase{"'b: { break 'b 1 + 2; }", "'b: { (break 'b (1 + 2)); }"},
        ShapeCase{"'w: while a {}", "'w: while a {}"}, ShapeCase{"'f: for x in y {}", "'f: for x in y {}"},
        ShapeCase{"unsafe { f() }", "unsafe { (f()) }"}, ShapeCase{"const { 1 }", "const { 1 }"},
        ShapeCase{"async move { x.await }", "async move { (x.await) }"},
        ShapeCase{"return a + b", "return (a + b)"}, ShapeCase{"break", "break"},
        ShapeCase{"{ return; }", "{ return; }"},
        ShapeCase{"match x { _ => break, }", "match x { _ => break, }"},
        ShapeCase{"{ if a {} -1 }", "{ (if a {}) (-1) }"},
        ShapeCase{"{ match a {} (b) }", "{ (match a {}) (b) }"},
        ShapeCase{"{ { 1 } [2] }", "{ { 1 } [2] }"},
        ShapeCase{"{ if a { b } else { c }.d() }", "{ ((if a { b } else { c }).d()) }"},
        ShapeCase{"{ m! {} x }", "{ m! {} x }"},
        ShapeCase{"{ let x: u8 = a + b; let (p, q); let Some(y) = o else { return }; x }",
                  "{ let x: u8 = (a + b); let (p, q); let Some(y) = o else { return }; x }"},
        ShapeCase{"{ #![allow(x)] #[allow(y)] f(); ; g() }", "{ #![allow(x)] #[allow(y)] (f()); ; (g()) }"},
        ShapeCase{"{ fn f() -> u8 { 1 } struct S<const N: usize = { 1 }>; impl<T> Tr<{ 2 }> for S {} f() }",
                  "{ fn f() -> u8 { 1 } struct S<const N: usize = { 1 }>; impl<T> Tr<{ 2 }> for S {} (f()) }"},
        ShapeCase{"{ const C: u8 = { 1 }; static S: u8 = 2; use a::{b, c}; type T = u8; C }",
                  "{ const C: u8 = { 1 }; static S: u8 = 2; use a::{b, c}; type T = u8; C }"},
        ShapeCase{"{ const { 1 } }", "{ (const { 1 }) }"},
        ShapeCase{"{ macro_rules! m { () => {} } m!() }", "{ macro_rules! m { () => {} } m!() }"}));

INSTANTIATE_TEST_SUITE_P(
    LiteralsAndClosures, ExprShape,
    ::testing::Values(
        ShapeCase{"S { a: 1 + 2, b, ..base }", "S { a: (1 + 2), b, ..base }"},
        ShapeCase{"S { 0: x, ..Default::default() }", "S { 0: x, ..(Default::default()) }"},
        ShapeCase{"S { .. }", "S { .. }"}, ShapeCase{"S { a }.a", "(S { a }).a"},
        ShapeCase{"<S as Tr>::Assoc { x }", "<S as Tr>::Assoc { x }"},
        ShapeCase{"|| 1 + 2", "|| (1 + 2)"}, ShapeCase{"|x| x = 1", "|x| (x = 1)"},
        ShapeCase{"|a, (b, c): (u8, u8), &d, _: u8| a + b",
                  "|a, (b, c): (u8, u8), (&d), _: u8| (a + b)"},
        ShapeCase{"|x: u8| -> u8 { x }", "|x: u8| -> u8 { x }"},
        ShapeCase{"move || x", "move || x"}, ShapeCase{"async move |x| x", "async move |x| x"},
        ShapeCase{"async || {}", "async || {}"}, ShapeCase{"|| || 1", "|| (|| 1)"},
        ShapeCase{"f(|x| x + 1, y)", "f((|x| (x + 1)), y)"},
        ShapeCase{"a || |b| c", "a || (|b| c)"}, ShapeCase{"x = |y| y", "x = (|y| y)"},
        ShapeCase{"#[allow(x)] a + b", "(#[allow(x)] a) + b"},
        ShapeCase{"[1, #[cfg(x)] 2]", "[1, (#[cfg(x)] 2)]"}));

// An item inside a block ends at its `;` or its body, whatever angle brackets, braces and
// comparisons its signature and value hold; the statements after it are the block's own.
TEST(ExprShape, AnItemInABlockEndsWhereTheItemDoes) {
  auto result = parse<Expr>(lex_text(
      "{ const X: bool = 1 < 2; static Y: Option<[u8; 2]> = None; type T<U> = Vec<U>; "
      "struct S<T: Tr<{ 1 }>>; impl<T> A for S<T> where T: Fn() -> u8 {} "
      "fn f<const N: bool = { 1 > 2 }>() -> impl Fn() -> u8 { || 1 } use a::{b, c}; X }"));
  ASSERT_TRUE(holds_alternative<Expr>(result)) << get<ParseError>(result).message();
  const auto* block = get_if<Box<ExprBlock>>(&get<Expr>(result).kind);
  ASSERT_NE(block, nullptr);
  std::vector<std::size_t> kinds;
  for (const Stmt& stmt : (*block)->block.stmts)
    kinds.push_back(stmt.kind.index());
  const std::size_t item = 1, expr = 2;
  EXPECT_EQ(kinds, (std::vector<std::size_t>{item, item, item, item, item, item, item, expr}));
}

class PatShape : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(PatShape, GroupsAsTheCompilerDoesAndPrintsBackItsTokens) {
  expect_shape<Pat>(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, PatShape,
    ::testing::Values(
        ShapeCase{"_", "_"}, ShapeCase{"x", "x"}, ShapeCase{"ref mut x", "ref mut x"},
        ShapeCase{"x @ 1..=5", "x @ (1..=5)"}, ShapeCase{"-1 | 2", "(-1) | 2"},
        ShapeCase{"| A | B", "| A | B"}, ShapeCase{"'a'..='z'", "'a'..='z'"},
        ShapeCase{"..=-3", "..=(-3)"}, ShapeCase{"5..", "5.."}, ShapeCase{"0..10", "0..10"},
        ShapeCase{"1...2", "1...2"}, ShapeCase{"A::B..=C::D", "A::B..=C::D"},
        ShapeCase{"&(a, b)", "&(a, b)"}, ShapeCase{"&mut &x", "&mut (&x)"},
        ShapeCase{"(a,)", "(a,)"}, ShapeCase{"(a)", "(a)"}, ShapeCase{"(..)", "(..)"},
        ShapeCase{"(a | b, c)", "((a | b), c)"}, ShapeCase{"[a, .., z]", "[a, .., z]"},
        ShapeCase{"[x, rest @ ..]", "[x, (rest @ ..)]"},
        ShapeCase{"S { a, b: 1 | 2, ref c, .. }", "S { a, b: (1 | 2), (ref c), .. }"},
        ShapeCase{"S { 0: x, #[cfg(y)] .. }", "S { 0: x, #[cfg(y)] .. }"},
        ShapeCase{"E::V(x, ..)", "E::V(x, ..)"}, ShapeCase{"<T as Tr>::C", "<T as Tr>::C"},
        ShapeCase{"Self", "Self"}, ShapeCase{"m!(x)", "m!(x)"}, ShapeCase{"true", "true"},
        ShapeCase{"const { 1 }", "(const { 1 })"}, ShapeCase{"r#type", "r#type"}));

// Forms the compiler refuses, where the refusal would otherwise mean reading on past the end.
struct Refused {
  std::string_view text;
  std::string_view message;
  // The token the error points at; empty for the end of the input.
  std::string_view at;
};

void PrintTo(const Refused& refused, std::ostream* out) {
  *out << refused.text;
}

class RefusedExpr : public ::testing::TestWithParam<Refused> {};

TEST_P(RefusedExpr, IsAnErrorAtTheOffendingToken) {
  const Refused& refused = GetParam();
  auto result = parse<Expr>(lex_text(refused.text));
  ASSERT_TRUE(holds_alternative<ParseError>(result)) << refused.text;
  const ParseError& error = get<ParseError>(result);
  EXPECT_EQ(error.message(), refused.message) << refused.text;
  if (!refused.at.empty()) {
    const std::size_t at = refused.text.rfind(refused.at);
    EXPECT_EQ(error.span(), Span::outside(at, at + refused.at.size())) << refused.text;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Expressions, RefusedExpr,
    ::testing::Values(
        Refused{"a < b < c", "comparison operators cannot be chained", "<"},
        Refused{"a == b != c", "comparison operators cannot be chained", "!"},
        Refused{"if a { 1 } else", "unexpected end of input, expected one of: if, curly braces",
                ""},
        Refused{"match x { _ => 1 2 }", "expected one of: as, `,`", "2"},
        Refused{"{ a b }", "expected one of: `::`, as, `;`", "b"},
        Refused{"|| -> u8 1", "expected one of: `::`, curly braces", "1"},
        Refused{"'a: 1", "expected one of: loop, while, for, curly braces", "1"},
        // Where a block follows, `S {` begins the block.
        Refused{"if S { a: 1 } {}", "expected one of: `::`, as, `;`", ":"}));

// A struct literal's base and a struct pattern's rest follow a comma unless they stand alone:
// without one the fields end, and the error is at the first `.`.
TEST(RefusedExpr, ABaseOrRestWithoutACommaIsAnErrorAtItsFirstDot) {
  for (std::string_view text : {"S { a ..b }", "match x { S { ref a .. } => 1 }"}) {
    auto result = parse<Expr>(lex_text(text));
    ASSERT_TRUE(holds_alternative<ParseError>(result)) << text;
    const ParseError& error = get<ParseError>(result);
    EXPECT_EQ(error.message(), "unexpected token") << text;
    const auto at = static_cast<std::uint32_t>(text.find(".."));
    EXPECT_EQ(error.span(), Span::outside(at, at + 1)) << text;
  }
}

// `stream` with every `$` followed by brackets made the invisible group the compiler hands a
// derive for a macro's fragment, holding what the brackets held.
TokenStream with_fragments(TokenStream stream) {
  TokenStream out;
  for (std::size_t i = 0; i < stream.trees.size(); ++i) {
    tokens::TokenTree& tree = stream.trees[i];
    if (auto* group = tree.group()) group->stream = with_fragments(std::move(group->stream));
    const bool dollar = tree.punct() != nullptr && tree.punct()->ch == '$';
    tokens::TokenTree* next = i + 1 < stream.trees.size() ? &stream.trees[i + 1] : nullptr;
    if (dollar && next != nullptr && next->group() != nullptr &&
        next->group()->delimiter == Delimiter::Bracket) {
      tokens::Group fragment = std::move(*next->group());
      fragment.delimiter = Delimiter::None;
      fragment.stream = with_fragments(std::move(fragment.stream));
      out.push_back(std::move(fragment));
      ++i;
      continue;
    }
    out.push_back(std::move(tree));
  }
  return out;
}

class Fragments : public ::testing::TestWithParam<std::string_view> {};

// Each `$[...]` stands for a fragment of the kind the grammar takes there.
TEST_P(Fragments, AreTakenWhereWhatTheyStandForIsAndPrintBack) {
  const TokenStream input = with_fragments(lex_text(GetParam()));
  auto result = parse<DeriveInput>(input);
  ASSERT_TRUE(holds_alternative<DeriveInput>(result))
      << GetParam() << ": " << get<ParseError>(result).message();
  TokenStream printed;
  to_tokens(get<DeriveInput>(result), printed);
  EXPECT_EQ(printed, input) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(
    EveryKind, Fragments,
    ::testing::Values(
        // A literal, a block or an expression as a const argument or default.
        "struct S<const N: usize = $[3], const M: i8 = -$[4], const B: usize = $[{ 1 }]>;",
        "struct S(Sz<$[3]>, Sz<$[{ 2 + 1 }]>, Sz<-$[1]>, Sz<$[1 + 2]>, Sz<$[if a { 1 } else { 2 }]>);",
        // A type, or a path read as one, as a generic argument.
        "struct S(Option<$[u8]>, Sz<$[N]>, [$[u8]; $[3]]);",
        // A path where the grammar takes a path alone.
        "pub(in $[self]) struct S;", "pub(in $[crate::m]) struct S;",
        "struct S<T>(T) where <u8 as $[Tr]>::A: Copy, T: $[Tr];",
        "struct S([u8; <$[u8] as Tr>::A]);",
        // Expressions, blocks and patterns inside a discriminant.
        "enum E { A = $[1 + 2] * 3, B = $[{ 4 }], C = $[C].f() }",
        "enum E { A = { let x = P { a: 1 }; match x { $[P] { a } => a, $[Q](..) => 0, "
        "$[1]..=$[5] => 2, -$[1] => 3, $[_] | $[Some(_)] => 4 } } }",
        // A visibility, an identifier and a lifetime.
        "$[pub] struct S<$['a], T>($[pub] &$['a] T, $[pub(crate)] u8);"));

// How deep input may nest: as deep as the limit in every kind, and one level more is the error
// "nesting too deep" at the token inside one construct too many. The levels are made one by
// one, since the lexer reads no deeper than its own limit, which counts every group of a text.
TokenStream scaffold(std::string_view text) {
  return lex_text(text, tokens::SpanMode::CallSite);
}
TokenStream in_group(Delimiter delimiter, TokenStream inner) {
  return testing::nest_in_groups(std::move(inner), delimiter, 1);
}
TokenStream cat(TokenStream a, TokenStream b, const TokenStream& c = {}) {
  return testing::splice(std::move(a), std::move(b), c);
}

struct Nesting {
  std::string_view name;
  // The innermost text, lexed alone at offset 0: the error points at it.
  std::string_view innermost;
  // One level around what is inside it.
  TokenStream (*level)(TokenStream inner);
  // Where the outermost level stands in an item.
  TokenStream (*item)(TokenStream nested);
  // Levels the item's own constructs add around the outermost: a pattern stands in a `match`.
  std::size_t context = 0;
  // Whether the innermost text is the first token one level too deep; else the error is at a
  // token of the level itself (the condition of the `if` one level too deep).
  bool error_at_innermost = true;
};

void PrintTo(const Nesting& nesting, std::ostream* out) {
  *out << nesting.name;
}

TokenStream as_field(TokenStream type) {
  return cat(scaffold("struct S"), in_group(Delimiter::Parenthesis, std::move(type)),
             scaffold(";"));
}
TokenStream as_discriminant(TokenStream expr) {
  return cat(scaffold("enum E"), in_group(Delimiter::Brace, cat(scaffold("A ="), std::move(expr))));
}
TokenStream as_pattern(TokenStream pat) {
  return as_discriminant(
      cat(scaffold("match 0"), in_group(Delimiter::Brace, cat(std::move(pat), scaffold("=> 1")))));
}

TokenStream nested_item(const Nesting& nesting, std::size_t count) {
  TokenStream inner = lex_text(nesting.innermost);
  for (std::size_t i = 0; i < count; ++i)
    inner = nesting.level(std::move(inner));
  return nesting.item(std::move(inner));
}

const Nesting nested_items[] = {
    {"tuple type", "u8",
     [](TokenStream t) { return in_group(Delimiter::Parenthesis, cat(std::move(t), scaffold(","))); },
     as_field},
    {"array type", "u8",
     [](TokenStream t) { return in_group(Delimiter::Bracket, cat(std::move(t), scaffold("; 1"))); },
     as_field},
    {"slice type", "u8", [](TokenStream t) { return in_group(Delimiter::Bracket, std::move(t)); },
     as_field},
    {"generic type", "u8",
     [](TokenStream t) { return cat(scaffold("Option<"), std::move(t), scaffold(">")); }, as_field},
    {"reference type", "u8", [](TokenStream t) { return cat(scaffold("&"), std::move(t)); },
     as_field},
    {"parentheses", "1", [](TokenStream e) { return in_group(Delimiter::Parenthesis, std::move(e)); },
     as_discriminant},
    {"block", "1", [](TokenStream e) { return in_group(Delimiter::Brace, std::move(e)); },
     as_discriminant},
    {"array expression", "1",
     [](TokenStream e) { return in_group(Delimiter::Bracket, std::move(e)); }, as_discriminant},
    {"call", "1",
     [](TokenStream e) { return cat(scaffold("f"), in_group(Delimiter::Parenthesis, std::move(e))); },
     as_discriminant},
    {"negation", "1",
     [](TokenStream e) { return cat(scaffold("-"), in_group(Delimiter::Parenthesis, std::move(e))); },
     as_discriminant},
    {"assignment", "1", [](TokenStream e) { return cat(scaffold("a ="), std::move(e)); },
     as_discriminant},
    {"closure", "1", [](TokenStream e) { return cat(scaffold("||"), std::move(e)); },
     as_discriminant},
    {"if", "1",
     [](TokenStream e) {
       return cat(scaffold("if a"), in_group(Delimiter::Brace, std::move(e)), scaffold("else { 2 }"));
     },
     as_discriminant, 0, false},
    {"match arm", "1",
     [](TokenStream e) {
       return cat(scaffold("match a"), in_group(Delimiter::Brace, cat(scaffold("_ =>"), std::move(e))));
     },
     as_discriminant, 0, false},
    {"tuple pattern", "_",
     [](TokenStream p) { return in_group(Delimiter::Parenthesis, cat(std::move(p), scaffold(","))); },
     as_pattern, 1},
    {"reference pattern", "_", [](TokenStream p) { return cat(scaffold("&"), std::move(p)); },
     as_pattern, 1},
};

class NestingLimit : public ::testing::TestWithParam<Nesting> {};

TEST_P(NestingLimit, TheLimitExpandsAndOneMoreIsAnErrorAtTheInnermostToken) {
  const Nesting& nesting = GetParam();
  const std::size_t limit = Parser::max_depth - nesting.context;
  auto deepest = parse<DeriveInput>(nested_item(nesting, limit));
  ASSERT_TRUE(holds_alternative<DeriveInput>(deepest))
      << get<ParseError>(deepest).message();

  auto deeper = parse<DeriveInput>(nested_item(nesting, limit + 1));
  ASSERT_TRUE(holds_alternative<ParseError>(deeper));
  const ParseError& error = get<ParseError>(deeper);
  EXPECT_EQ(error.message(), "nesting too deep");
  if (nesting.error_at_innermost)
    EXPECT_EQ(error.span(), Span::outside(0, nesting.innermost.size()));
  else
    EXPECT_EQ(error.span(), Span::call_site());
}

INSTANTIATE_TEST_SUITE_P(EveryKind, NestingLimit, ::testing::ValuesIn(nested_items));

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif
#else
constexpr bool sanitized = false;
#endif

// Runs `work` on a thread with a stack of `bytes` and answers how much of it the work used: the
// stack is painted first, and the lowest byte the work changed tells. Under a sanitizer, which
// keeps stacks of its own, the thread only gets a stack of that size, and 0 is answered.
std::size_t stack_used(std::size_t bytes, const std::function<void()>& work) {
  std::vector<unsigned char> stack;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  if (sanitized) {
    pthread_attr_setstacksize(&attr, bytes);
  } else {
    stack.assign(bytes, 0xA5);
    pthread_attr_setstack(&attr, stack.data(), stack.size());
  }
  pthread_t thread;
  auto run = [](void* argument) -> void* {
    (*static_cast<const std::function<void()>*>(argument))();
    return nullptr;
  };
  EXPECT_EQ(pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&work)), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  std::size_t untouched = 0;
  while (untouched < stack.size() && stack[untouched] == 0xA5)
    ++untouched;
  return stack.size() - untouched;
}

#ifdef __OPTIMIZE__
constexpr bool optimized = true;
#else
constexpr bool optimized = false;
#endif

// A parse that printed and destroyed the deepest items of every kind, and the longest chain,
// on a small stack: a regression that costs much more stack per level crashes this test. An
// optimized build, as the derive is built, gets 1.5 MiB of the 8 MiB a host gives a macro's
// thread; an unoptimized one keeps every temporary in a slot of its own, and sanitizers add
// their own bytes to every frame, so those get more.
TEST(NestingLimit, TheDeepestItemsRunOnASmallStack) {
  const std::size_t stack = sanitized ? 32 << 20 : optimized ? 3 << 19 : 6 << 20;
  std::vector<TokenStream> items;
  for (const Nesting& nesting : nested_items)
    items.push_back(nested_item(nesting, Parser::max_depth - nesting.context));
  std::string chain = "enum E { A = 1";
  for (int i = 0; i < 4000; ++i)
    chain += " + 1";
  items.push_back(lex_text(chain + ".f().g() }"));
  std::vector<bool> parsed;
  const std::size_t used = stack_used(stack, [&] {
    for (TokenStream& item : items) {
      TokenStream printed;
      auto result = parse<DeriveInput>(std::move(item));
      parsed.push_back(holds_alternative<DeriveInput>(result));
      if (parsed.back()) to_tokens(get<DeriveInput>(result), printed);
    }
  });
  EXPECT_EQ(parsed, std::vector<bool>(items.size(), true));
  EXPECT_LT(used, stack);
}

// The stack one level of each kind costs, printed for the record: the deepest item against one
// half as deep.
TEST(NestingLimit, StackPerLevel) {
  if (sanitized) GTEST_SKIP() << "frames under a sanitizer are not the build's";
  for (const Nesting& nesting : nested_items) {
    const std::size_t levels = Parser::max_depth - nesting.context;
    auto cost = [&](std::size_t count) {
      TokenStream tokens = nested_item(nesting, count);
      return stack_used(8 << 20, [&] {
        auto result = parse<DeriveInput>(std::move(tokens));
        EXPECT_TRUE(holds_alternative<DeriveInput>(result));
      });
    };
    const std::size_t full = cost(levels);
    const std::size_t half = cost(levels / 2);
    std::cout << "[ stack    ] " << nesting.name << ": " << (full - half) / (levels / 2)
              << " bytes per level, " << full << " bytes at " << levels << " levels\n";
  }
}

} // namespace
} // namespace velk::syntax
