/*
 * Checks that a struct, enum or union, lexed into tokens, parses into a DeriveInput that prints
 * back the same tokens, and that malformed text gives a ParseError with the expected place and
 * wording. Two parameterised suites run over tables of good and bad items, and both cover a
 * borrowed stream as well as one given away. Further tests build streams by hand for what text
 * cannot express: invisible groups, compiler spans and very deep nesting. The rest look at the
 * generics split, the where clause and the span of a whole item.
 */
#include "platform/syntax/derive_input.hpp"
#include "platform/syntax/test_support.hpp"

#include <gtest/gtest.h>
#include <string>

namespace velk::syntax {
namespace {

using testing::dump;
using testing::lex_text;
using tokens::Span;
using tokens::TokenStream;

// Items the stable compiler accepts as a struct, an enum or a union, each stressing one corner
// of the grammar. Every one must parse and print back exactly its own tokens, spans included.
constexpr std::string_view valid_items[] = {
    "struct S;",
    "struct S {}",
    "struct S();",
    "struct S(u8, pub String,);",
    "pub struct S { pub a: u8, pub(crate) b: u8, pub(self) c: u8, pub(super) d: u8, pub(in "
    "crate::m) e: u8 }",
    "#[derive(Clone)] /// docs\n#[repr(C)] pub(crate) struct S { #[doc = \"x\"] a: u8 }",
    "struct S(pub (u8, u16), pub(crate) u32);",
    "struct S<'a, 'b: 'a + 'static, T: ?Sized + Clone + 'a = u8, const N: usize = 3> { a: &'a "
    "T }",
    "struct S<#[cfg(x)] 'a, #[cfg(y)] T, #[cfg(z)] const N: u8> (&'a [T; N]);",
    "struct S<> {}",
    "struct S<T,>(T) where T: Clone,;",
    "struct S<T> where T: Clone { a: T }",
    "struct S<T> where { a: T }",
    "struct S<T> where T: ;",
    "struct S<'a, T> where 'a: 'static, for<'b> &'b T: Into<u8> + 'a, T::Item: Copy, <T as "
    "Iterator>::Item: Send, Vec<T>: Default, { a: &'a T }",
    "struct S<const N: bool = true, const M: i32 = -1, const K: usize = { 1 + 2 }, const L: u8 "
    "= N>;",
    "struct S { a: Vec<Vec<u8>>, b: HashMap<String, Box<dyn Fn(u8) -> u8 + Send + 'static>>, c: "
    "[u8; 4 * size_of::<u64>()] }",
    "struct S { a: *const u8, b: *mut &'static mut u8, c: &&u8, d: [u8], e: (), f: (u8,), g: (u8, "
    "u16), h: (u8) }",
    "struct S { a: fn(), b: unsafe extern \"C\" fn(x: i32, ...) -> i32, c: for<'a> fn(&'a u8) -> "
    "&'a u8, d: extern fn(_: u8), e: fn(#[cfg(x)] u8) }",
    "struct S { a: impl Trait, b: Box<dyn for<'a> Fn(&'a u8) + Send>, c: Box<dyn Trait>, d: "
    "Box<Trait + Send>, e: Box<(dyn Trait)>, f: Box<dyn (Trait) + ?Sized> }",
    "struct S { a: !, b: _, c: m!(x y z), d: std::m![], e: Self, f: Option<Self>, g: <Self as "
    "Tr>::A, h: <u8>::X, i: ::core::X }",
    "struct S<I: Iterator<Item = u8>, J: IntoIterator<Item: Clone, IntoIter = I>, K: "
    "Tr<A<'a> = &'a u8, 3, {N}, -4, true>> (I, J, K);",
    "struct S<T: for<'a> Fn(&'a T) -> &'a T, U: (?Sized) + (for<'a> Tr<'a>)>(T, U);",
    "struct S<T: Into<u8> + use<'a, T>> { a: Box<impl Tr + use<>> }",
    "struct S { a: [u8; N + 1 << 2 & !0 | 3 ^ 4 % 5 / 6 - -7 * 8], b: [u8; (N as usize) == 3] }",
    "struct S { a: [u8; f(1, 2).g::<u8>(3).h[0].0.i?], b: [u8; [1, 2].len()], c: [u8; [0; "
    "3].len() + (1, 2).1], d: [u8; unsafe { f() }], e: [u8; <T as Tr>::N], f: [u8; m!(1)] }",
    "struct S { a: [u8; x && y || z != w && a <= b], b: [u8; *&x & &mut y], c: [u8; 'a' as u8 + "
    "b\"x\"[0] + 1.5e3 as u8] }",
    "struct r#struct { r#type: r#fn }",
    "enum E {}",
    "enum E { A, B(u8), C { a: u8 }, }",
    "#[repr(u8)] pub enum E<T> where T: Copy { #[default] A = 1, B = 1 << 3, C(T) = N::X as u8, "
    "D { a: T } = { 4 } }",
    "union U { a: u8, b: ::core::mem::ManuallyDrop<String> }",
    "pub union U<'a, T: Copy> where T: 'a { a: &'a T, b: u64 }",
    "struct union;",
    "union union { union: u8 }",
    "struct S<T: 'static + ?Sized + ::std::fmt::Debug,> where for<'a, 'b: 'a> T: Tr<'a, 'b> {}",
    "struct S { a: super::T, b: self::T, c: crate::T, d: Self::Item }",
};

// The parameter is a view into a string literal, which lives for the whole run, so no copy of the
// text is needed.
class ValidItem : public ::testing::TestWithParam<std::string_view> {};

TEST_P(ValidItem, ParsesAndPrintsItsOwnTokens) {
  // Kept as a named stream: parse borrows it here, and the same object is the expected value once
  // the tree has been printed.
  TokenStream input = lex_text(GetParam());
  auto result = parse<DeriveInput>(input);
  // ASSERT and not EXPECT, because the get<DeriveInput> below needs this alternative to be
  // present. The get<ParseError> calls in the message run only when the assertion fails.
  ASSERT_TRUE(holds_alternative<DeriveInput>(result))
      << GetParam() << "\n"
      << get<ParseError>(result).message() << " at "
      << get<ParseError>(result).span().begin;
  TokenStream printed;
  to_tokens(get<DeriveInput>(result), printed);
  EXPECT_EQ(printed, input) << "printed: " << dump(printed) << "\n  input: " << dump(input);
}

// A stream given away is parsed by moving the tokens the tree keeps instead of copying them: the
// tree is the same, so it prints the same tokens, spans included.
TEST_P(ValidItem, ParsesTheSameFromAStreamGivenAway) {
  const TokenStream input = lex_text(GetParam());
  // The copy is what gets moved from. `input` stays whole as the expected value, since nothing can
  // be assumed about what `given` holds after the move.
  TokenStream given = input;
  auto result = parse<DeriveInput>(std::move(given));
  ASSERT_TRUE(holds_alternative<DeriveInput>(result))
      << GetParam() << "\n"
      << get<ParseError>(result).message();
  TokenStream printed;
  to_tokens(get<DeriveInput>(result), printed);
  EXPECT_EQ(printed, input) << "printed: " << dump(printed) << "\n  input: " << dump(input);
}

// Each entry is run through both TEST_P bodies and is named by its index in the table, so an entry
// inserted in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Items, ValidItem, ::testing::ValuesIn(valid_items));

// One rejected item and the place its error must point at. The place is given as text and looked
// up, so no byte offsets have to be counted by hand.
struct Malformed {
  std::string_view text;
  // The token the error points at: its text and which occurrence (0 = the first); an empty
  // text means the end of the input.
  std::string_view at;
  // In `struct S; struct T;` the text `struct` with occurrence 1 means offset 10, the second
  // keyword. Occurrences are counted as substrings, so a match inside a longer word counts too.
  int occurrence = 0;
};

class MalformedItem : public ::testing::TestWithParam<Malformed> {};

TEST_P(MalformedItem, IsAParseErrorAtTheOffendingToken) {
  const Malformed& item = GetParam();
  // The lexed stream is a temporary, so this test parses a stream given away; the next one
  // compares that form with the borrowing one.
  auto result = parse<DeriveInput>(lex_text(item.text));
  ASSERT_TRUE(holds_alternative<ParseError>(result)) << item.text;
  const ParseError& error = get<ParseError>(result);
  // Running out at the top level leaves no token to point at, hence the call-site span: `struct
  // S(u8)` ends where its `;` is due. Running out inside a group is different: `struct S { a }` is
  // reported at the closing brace and has `}` in the table.
  if (item.at.empty()) {
    EXPECT_TRUE(error.span().is_call_site()) << item.text << ": " << error.message();
    // rfind with position 0 can match only at index 0, which makes this a test of how the message
    // starts; the alternatives listed after it are left open.
    EXPECT_EQ(error.message().rfind("unexpected end of input", 0), 0u) << error.message();
    return;
  }
  std::size_t at = item.text.find(item.at);
  // Every round searches from one past the previous match. For `struct S<T: > > {}` and `>` with
  // occurrence 1, the first find gives 12 and the round after it 14.
  for (int i = 0; i < item.occurrence; ++i)
    at = item.text.find(item.at, at + 1);
  // Catches a table entry whose text does not contain its own token, before npos is compared with
  // a span.
  ASSERT_NE(at, std::string_view::npos);
  EXPECT_EQ(error.span().begin, at) << item.text << ": " << error.message();
}

// Tokens moved into the tree before the fault keep nothing from being reported as the borrowing
// parse reports it.
TEST_P(MalformedItem, IsTheSameErrorFromAStreamGivenAway) {
  // Both parses start from this one lexed stream, so a difference in message or span can come only
  // from the way the stream was handed over.
  const TokenStream input = lex_text(GetParam().text);
  auto borrowed = parse<DeriveInput>(input);
  TokenStream given = input;
  auto consumed = parse<DeriveInput>(std::move(given));
  ASSERT_TRUE(holds_alternative<ParseError>(borrowed)) << GetParam().text;
  ASSERT_TRUE(holds_alternative<ParseError>(consumed)) << GetParam().text;
  EXPECT_EQ(get<ParseError>(consumed).message(), get<ParseError>(borrowed).message());
  EXPECT_EQ(get<ParseError>(consumed).span(), get<ParseError>(borrowed).span());
}

// A group is pointed at by its opening delimiter, so `struct S(u8) {}` expects the offset of `{}`.
// Where something is missing at the end of a group, as in `[u8; ]`, the expected place is the
// closing delimiter.
INSTANTIATE_TEST_SUITE_P(
    Items, MalformedItem,
    ::testing::Values(
        Malformed{"fn f() {}", "fn"}, Malformed{"struct S; struct T;", "struct", 1},
        Malformed{"struct S {} x", "x"}, Malformed{"struct", ""}, Malformed{"struct S", ""},
        Malformed{"struct S<T", ""}, Malformed{"struct S<T U> {}", "U"},
        Malformed{"struct S<,> {}", ","}, Malformed{"struct S<T: > > {}", ">", 1},
        Malformed{"struct S { a }", "}"}, Malformed{"struct S { a: }", "}"},
        Malformed{"struct S(u8)", ""}, Malformed{"struct S(u8) {}", "{}"},
        Malformed{"struct S<T> where T: Tr [u8];", "[u8]"},
        Malformed{"struct S { a: u8 b: u8 }", "b"}, Malformed{"enum E { A B }", "B"},
        Malformed{"enum E;", ";"}, Malformed{"union U;", ";"},
        Malformed{"struct S { a: [u8; ] }", "]"}, Malformed{"struct S { a: [u8; 1 +] }", "]"},
        Malformed{"struct S { a: [u8; a < b < c] }", "<", 1},
        Malformed{"struct S { a: *u8 }", "u8"}, Malformed{"struct S { a: &'a }", "}"},
        Malformed{"struct S { a: Vec<u8 }", "}"}, Malformed{"#[a] #![b] struct S;", "#", 1},
        Malformed{"pub(crate) pub struct S;", "pub", 1}, Malformed{"struct fn;", "fn"},
        Malformed{"enum E { A = }", "}"}, Malformed{"struct S { a: impl }", "}"},
        Malformed{"struct S { a: : }", ":", 1}));

// `pub` is read as the visibility before the failure, so the alternatives are those tried at `fn`,
// and nothing from the earlier position shows up in the list.
TEST(ParseError, NamesWhatWasExpected) {
  auto result = parse<DeriveInput>(lex_text("pub fn f() {}"));
  ASSERT_TRUE(holds_alternative<ParseError>(result));
  EXPECT_EQ(get<ParseError>(result).message(), "expected one of: struct, enum, union");
}

// Where a token fits none of the alternatives the grammar tried there, the message names each
// of them once, in the order the grammar tried them.
TEST(ParseError, NamesEveryAlternativeTriedAtTheToken) {
  struct Case {
    std::string_view item;
    std::string_view message;
  };
  // What has been read narrows the list: `struct S x` could still take generics, `struct S<T> x`
  // has had them, and `struct S(u8) x` is left with `where` or `;`. A single alternative is worded
  // without `one of`, as the `a u8` case shows.
  for (const Case& item : {
           Case{"struct S x", "expected one of: `<`, parentheses, where, curly braces, `;`"},
           Case{"struct S<T> x", "expected one of: parentheses, where, curly braces, `;`"},
           Case{"struct S(u8) x", "expected one of: where, `;`"},
           Case{"struct S where T: Clone x", "expected one of: `::`, `+`, `,`, curly braces, `;`"},
           Case{"enum E x", "expected one of: `<`, where, curly braces"},
           Case{"union U x", "expected one of: `<`, where, curly braces"},
           Case{"struct S { a u8 }", "expected `:`"},
           Case{"struct S<T x>;", "expected one of: `:`, `=`, `,`, `>`"},
       }) {
    auto result = parse<DeriveInput>(lex_text(item.item));
    ASSERT_TRUE(holds_alternative<ParseError>(result)) << item.item;
    EXPECT_EQ(get<ParseError>(result).message(), item.message) << item.item;
  }
}

TEST(ParseError, NestingBeyondTheLimitIsAnErrorNotACrash) {
  // `u8` inside one level more than the limit allows, then inside as many as it allows.
  const unsigned over = Parser::max_depth + 1;
  // Each `&` wraps one more reference type around `u8`, so the text goes `over` levels deep for
  // the parser while it stays flat for the lexer.
  std::string deep = "struct S { a: ";
  for (unsigned i = 0; i < over; ++i)
    deep += "&";
  deep += "u8 }";
  EXPECT_TRUE(holds_alternative<ParseError>(parse<DeriveInput>(lex_text(deep))));

  // Deeper than the lexer reads: the groups are made one by one.
  TokenStream fields = testing::splice(
      lex_text("a:"), testing::nest_in_groups(lex_text("u8"), tokens::Delimiter::Parenthesis, over),
      {});
  // The result is a struct with one named field `a`, whose type is `u8` inside `over` nested
  // parentheses.
  TokenStream groups = testing::splice(
      lex_text("struct S"),
      testing::nest_in_groups(std::move(fields), tokens::Delimiter::Brace, 1), {});
  EXPECT_TRUE(holds_alternative<ParseError>(parse<DeriveInput>(groups)));

  // The same limit from its other side: exactly max_depth references must still parse. If a
  // reference type came to cost more than one level, this is the check that would fail.
  std::string shallow = "struct S { a: ";
  for (unsigned i = 0; i < Parser::max_depth; ++i)
    shallow += "&";
  shallow += "u8 }";
  EXPECT_TRUE(holds_alternative<DeriveInput>(parse<DeriveInput>(lex_text(shallow))));
}

TEST(ParseError, CompileErrorPutsEveryTokenAtTheMessageSpan) {
  // The combined error keeps two messages, each with its own span, and each becomes a
  // compile_error! invocation of its own.
  ParseError error(Span::outside(3, 7), "expected `;`");
  error.combine(ParseError(Span::outside(9, 10), "second"));
  TokenStream tokens = error.to_compile_error();
  EXPECT_EQ(dump(tokens),
            ":: core :: compile_error ! ( \"expected `;`\" ) ; :: core :: compile_error ! ( "
            "\"second\" ) ;");
  // One invocation is ten tokens: four colons, `core`, `compile_error`, `!`, the group, the
  // literal inside it and `;`. Indices 0 to 9 therefore carry the first span, 10 to 19 the second.
  std::size_t index = 0;
  testing::for_each_token(tokens, [&](const tokens::TokenTree& tree) {
    EXPECT_EQ(tree.span(), index < 10 ? Span::outside(3, 7) : Span::outside(9, 10)) << index;
    ++index;
  });
  EXPECT_EQ(index, 20u);
  EXPECT_EQ(debug_string(error), "[Error(\"expected `;`\"), Error(\"second\")]");
}

// Invisible groups are what the compiler hands a derive for a macro's `$t:ty`, `$e:expr` and
// `$v:vis` fragments.
TEST(DeriveInput, AcceptsInvisibleGroupsWhereATypeOrAnExpressionStands) {
  // Source text has no way to write an invisible group, so lex_text makes the contents and the
  // group is put around them by hand.
  auto none_group = [](std::string_view text) {
    return tokens::TokenTree(tokens::Group{tokens::Delimiter::None, lex_text(text), {}});
  };
  TokenStream fields;
  fields.push_back(tokens::Ident{"a"});
  fields.push_back(tokens::Punct{':'});
  fields.push_back(none_group("Vec<u8>"));
  TokenStream input = lex_text("struct S");
  // The visibility fragment goes before `struct`, the place where the parser looks for `pub`.
  input.trees.insert(input.trees.begin(), none_group("pub(crate)"));
  input.push_back(tokens::Group{tokens::Delimiter::Brace, std::move(fields), {}});
  auto result = parse<DeriveInput>(input);
  ASSERT_TRUE(holds_alternative<DeriveInput>(result))
      << get<ParseError>(result).message();
  TokenStream printed;
  to_tokens(get<DeriveInput>(result), printed);
  EXPECT_EQ(printed, input);

  // `enum E { A = }` alone is refused for its missing value. back() is the brace group, so the
  // fragment is pushed right behind the `=` and supplies that value.
  TokenStream discriminant = lex_text("enum E { A = }");
  discriminant.trees.back().group()->stream.trees.push_back(none_group("1 + 2"));
  EXPECT_TRUE(holds_alternative<DeriveInput>(parse<DeriveInput>(discriminant)));
}

// `stream` with every identifier `LT` made the invisible group the compiler hands a derive for a
// macro's `$l:lifetime` fragment holding `'a`, and every `BOUND` the one for a `$b:path`
// fragment holding `Clone`; each group has the span of the identifier it stands for.
TokenStream with_fragments(TokenStream stream) {
  for (auto& tree : stream.trees) {
    // The tokens in `(&LT u8)` belong to the group's own stream and not to the list being walked,
    // so they are replaced by recursion.
    if (auto* group = tree.group()) group->stream = with_fragments(std::move(group->stream));
    const auto* ident = tree.ident();
    if (ident == nullptr || (ident->text != "LT" && ident->text != "BOUND")) continue;
    // Copied out first, because assigning to `tree` destroys the identifier that the span is read
    // from.
    const Span span = ident->span;
    tree = tokens::TokenTree(tokens::Group{tokens::Delimiter::None,
                                           lex_text(ident->text == "LT" ? "'a" : "Clone"), span});
  }
  return stream;
}

TEST(DeriveInput, AcceptsLifetimeAndBoundFragmentsInInvisibleGroups) {
  for (std::string_view text : {
           "struct S<LT>(&LT u8);",
           "struct S<LT: 'static, 'b: LT + 'static>(&LT &'b u8);",
           "struct S(&LT mut u8);",
           "struct S<T>(T) where T: LT;",
           "struct S<'a>(&'a u8) where LT: 'a;",
           "struct S<'a>(Cow<LT, str>);",
           "struct S<T: BOUND>(T) where T: BOUND;",
           "struct S<T: ?Sized + BOUND + LT>(Box<dyn BOUND + LT>) where for<'b> &'b T: BOUND;",
           "struct S<LT, T: BOUND + LT>(&LT T) where T: BOUND, LT: 'static;",
       }) {
    const TokenStream input = with_fragments(lex_text(text));
    auto result = parse<DeriveInput>(input);
    ASSERT_TRUE(holds_alternative<DeriveInput>(result))
        << text << ": " << get<ParseError>(result).message();
    TokenStream printed;
    to_tokens(get<DeriveInput>(result), printed);
    EXPECT_EQ(printed, input) << text << "\nprinted: " << dump(printed);
    // A stream given away yields the same tree.
    auto consumed = parse<DeriveInput>(TokenStream(input));
    ASSERT_TRUE(holds_alternative<DeriveInput>(consumed)) << text;
    TokenStream printed_consumed;
    to_tokens(get<DeriveInput>(consumed), printed_consumed);
    EXPECT_EQ(printed_consumed, input) << text;
  }
}

TEST(DeriveInput, ALifetimeFragmentNamesItsLifetimeInTheImplementationHeader) {
  auto input = get<DeriveInput>(
      parse<DeriveInput>(with_fragments(lex_text("struct S<LT: 'static, T: BOUND>(&LT T);"))));
  const SplitGenerics split = split_for_impl(input.generics);
  TokenStream impl_generics;
  to_tokens(split.impl_generics, impl_generics);
  // dump shows an invisible group as `⟦ ⟧`. The impl header keeps the bounds while the type header
  // has the names alone, and in both the lifetime keeps the group it came in.
  EXPECT_EQ(dump(impl_generics), "< ⟦ 'a ⟧ : 'static , T : ⟦ Clone ⟧ >");
  TokenStream type_generics;
  to_tokens(split.type_generics, type_generics);
  EXPECT_EQ(dump(type_generics), "< ⟦ 'a ⟧ , T >");
}

// A predicate added through make_where_clause() lands in the item's own clause, whose `where`
// and commas are the item's where it wrote them (a comma before `;` was lexed joint); the
// split's where clause view is that clause.
TEST(Generics, MakeWhereClauseAnswersTheItemsOwnClauseCreatingItWhenAbsent) {
  const WherePredicate predicate =
      get<WherePredicate>(parse<WherePredicate>(lex_text("T: Copy")));
  struct Case {
    std::string_view item;
    std::string_view where_clause;
  };
  // In the third case the written comma is joint with the `;` after it, which dump shows as `,T`,
  // and no second comma is added. In the fourth the clause exists but is empty, so the predicate
  // needs no comma before it.
  for (const Case& item : {Case{"struct S<T>(T);", "where T : Copy"},
                           Case{"struct S<T>(T) where T: Clone;", "where T : Clone , T : Copy"},
                           Case{"struct S<T>(T) where T: Clone,;", "where T : Clone ,T : Copy"},
                           Case{"struct S<T>(T) where;", "where T : Copy"}}) {
    auto input = get<DeriveInput>(parse<DeriveInput>(lex_text(item.item)));
    // Read before make_where_clause runs, since afterwards a clause exists in every case. A clause
    // it had to create is expected to carry the call-site span.
    const Span item_where = input.generics.where_clause
                                ? input.generics.where_clause->where_token.span
                                : Span::call_site();
    WhereClause& clause = make_where_clause(input.generics);
    append_predicate(clause, predicate);
    ASSERT_TRUE(input.generics.where_clause.has_value()) << item.item;
    // The addresses are compared, not the contents: the reference must lead into the item's own
    // generics, or appending through it would leave the item unchanged.
    EXPECT_EQ(&clause, &*input.generics.where_clause) << item.item;
    EXPECT_EQ(clause.where_token.span, item_where) << item.item;
    const SplitGenerics split = split_for_impl(input.generics);
    ASSERT_EQ(split.where_clause, &clause) << item.item;
    TokenStream printed;
    to_tokens(*split.where_clause, printed);
    EXPECT_EQ(dump(printed), item.where_clause) << item.item;
  }
}

// An invisible group is a lifetime only when it holds one lifetime and nothing else.
TEST(DeriveInput, RejectsAnInvisibleGroupThatIsMoreThanALifetime) {
  // The first three begin with a whole lifetime and are refused for what follows it; `a` is a
  // single token but has no quote.
  for (std::string_view inside : {"'a 'b", "'a +", "'a, T", "a"}) {
    TokenStream input = lex_text("struct S<>;");
    auto& params = input.trees;
    // Index 3 is behind `struct`, `S` and `<`, so the group stands where the first generic
    // parameter is read.
    params.insert(params.begin() + 3,
                  tokens::TokenTree(tokens::Group{tokens::Delimiter::None, lex_text(inside), {}}));
    EXPECT_TRUE(holds_alternative<ParseError>(parse<DeriveInput>(input))) << inside;
  }
}

TEST(DeriveInput, SpanJoinsFirstAndLastTokenWhereTheyCanBeJoined) {
  struct Case {
    std::string_view text;
    std::string_view first; // the item span starts at this token
  };
  for (const Case& item :
       {Case{"  #[a] pub struct S { a: u8 }", "#"}, Case{" pub(crate) enum E { A }", "pub"},
        Case{"union U { a: u8 }  ", "union"}, Case{"struct S(u8) where u8: Copy;", "struct"}}) {
    auto input = get<DeriveInput>(parse<DeriveInput>(lex_text(item.text)));
    // Span ends are exclusive, so this is one past the last character that is no space. In `union
    // U { a: u8 }  ` the brace is at 16 and the end is 17.
    const auto end = item.text.find_last_not_of(' ') + 1;
    EXPECT_EQ(span_of(input), Span::outside(static_cast<std::uint32_t>(item.text.find(item.first)),
                                            static_cast<std::uint32_t>(end)))
        << item.text;
  }
  // Spans the compiler made never join: the item span is the first token's.
  TokenStream tokens = lex_text("#[a] struct S;");
  // Every top-level token gets a handle of its own, beginning with 0 for the `#`, so the expected
  // span can come from no other of them.
  std::uint32_t handle = 0;
  for (auto& tree : tokens.trees)
    tree.set_span(Span::compiler(handle++));
  EXPECT_EQ(span_of(get<DeriveInput>(parse<DeriveInput>(tokens))), Span::compiler(0));
}

} // namespace
} // namespace velk::syntax
