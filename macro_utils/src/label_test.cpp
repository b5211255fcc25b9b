/*
 * Derives labels from small items written as text and compares the resulting tokens with expected
 * Rust text. The parameterized cases leave spans out of that comparison, then derive again with
 * printed runs and require the same stream once these are spelled out, spans included. The other
 * tests look at what the text cannot show: which span each token carries, in implementations and
 * in union errors, and how the trait path goes through. The text helpers mirror the generated
 * block, so a change to its template needs the same change here.
 */
#include "macro_utils/src/label.hpp"
#include "platform/syntax/test_support.hpp"
#include "platform/tokens/quote.hpp"

#include <gtest/gtest.h>
#include <string>

namespace velk {
namespace {

using syntax::testing::dump;
using syntax::testing::lex_text;
using syntax::testing::without_spans;
using tokens::Span;
using tokens::TokenStream;

// One path starts at a crate name and the other with `::`, so both forms of a trait path go
// through the derive.
constexpr std::string_view shader = "velk_material::labels::ShaderLabel";
constexpr std::string_view draw = "::velk::material::labels::DrawFunctionLabel";
// Streams are compared in order, so the traits must stand here in the order in which the derive
// writes them, and without a trailing comma.
constexpr std::string_view bound =
    "Self: 'static + ::core::marker::Send + ::core::marker::Sync + ::core::clone::Clone + "
    "::core::cmp::Eq + ::core::fmt::Debug + ::core::hash::Hash";

// The fixed shape of the output around its header `impl ... for ... where ...`.
std::string implementation(std::string_view header, std::string_view trait_path) {
  // The trait path stands twice in the output, once inside `header` and once in the return type,
  // so a caller has to use the same path for both arguments.
  return "const _: () = { extern crate alloc; " + std::string(header) +
         " { fn dyn_clone(&self) -> alloc::boxed::Box<dyn " + std::string(trait_path) +
         "> { alloc::boxed::Box::new(::core::clone::Clone::clone(self)) } } };";
}

// Lexes with the default span mode, whose offsets into `text` let the span tests tell the item's
// tokens from generated ones. A parse failure is reported with the item's text before the value is
// taken.
syntax::DeriveInput parse_item(std::string_view text) {
  auto result = syntax::parse<syntax::DeriveInput>(lex_text(text));
  if (auto* error = get_if<syntax::ParseError>(&result))
    ADD_FAILURE() << text << ": " << error->message();
  return get<syntax::DeriveInput>(std::move(result));
}

// Lexed at the call site, so that in the span tests the path's tokens are not mistaken for tokens
// of the item.
syntax::Path trait_path_of(std::string_view text) {
  return get<syntax::Path>(
      syntax::parse<syntax::Path>(lex_text(text, tokens::SpanMode::CallSite)));
}

struct LabelCase {
  std::string_view item;
  std::string_view trait_name;
  std::string_view trait_path;
  // Owned, since most of these texts are concatenated when the suite is registered; the views
  // above refer to literals and constants.
  std::string expected;
};

class DeriveLabel : public ::testing::TestWithParam<LabelCase> {};

TEST_P(DeriveLabel, WritesTheExpectedTokens) {
  const LabelCase& c = GetParam();
  TokenStream output = derive_label(parse_item(c.item), c.trait_name, trait_path_of(c.trait_path));
  TokenStream expected = lex_text(c.expected);
  // The expected text has offsets of its own, so spans are dropped on both sides.
  EXPECT_EQ(without_spans(output), without_spans(expected))
      << "item:     " << c.item << "\noutput:   " << dump(output)
      << "\nexpected: " << dump(expected);
  // The answer for the compiler is the same stream, spans included, its fixed runs printed.
  const TokenStream printed = derive_label(parse_item(c.item), c.trait_name,
                                           trait_path_of(c.trait_path), FixedRuns::Printed);
  EXPECT_EQ(tokens::spelled_out(printed), output) << c.item;
  // An implementation's runs are printed, a union's compile error has none.
  if (parse_item(c.item).is_union()) {
    EXPECT_EQ(printed, output) << c.item;
  } else {
    // The size counts top-level trees only. Without runs there are seven (`const`, `_`, `:`, `()`,
    // `=`, the block and `;`), so a smaller count shows that some of these were joined into a run.
    EXPECT_LT(printed.size(), output.size()) << c.item;
  }
}

// Fills in the placeholders: `impl TRAIT for S where BOUND` becomes the header for `shader` with
// the full bound. It knows no other trait path, so the case for `draw` puts its header together by
// hand.
std::string header(std::string_view text) {
  std::string out(text);
  for (auto [from, to] :
       {std::pair<std::string_view, std::string_view>{"TRAIT", shader}, {"BOUND", bound}}) {
    // Each search starts again from the front, so the loop ends only because neither replacement
    // contains its own placeholder.
    for (auto at = out.find(from); at != std::string::npos; at = out.find(from))
      out.replace(at, from.size(), to);
  }
  return out;
}

// The generics cases drop defaults and keep bounds in the `impl` list only: `S<T: Clone + Default
// = u8>` gives `impl<T: Clone + Default>` but `S<T>`. The where cases cover each way of joining
// the bound: `where T: Copy` and `where T: Copy,` both give one comma before it, while a missing
// or empty clause gives `where BOUND` with none.
INSTANTIATE_TEST_SUITE_P(
    Items, DeriveLabel,
    ::testing::Values(
        LabelCase{"struct S;", "ShaderLabel", shader,
                  implementation(header("impl TRAIT for S where BOUND"), shader)},
        LabelCase{"pub struct S { a: u8, #[x] b: u16 }", "ShaderLabel", shader,
                  implementation(header("impl TRAIT for S where BOUND"), shader)},
        LabelCase{"struct S(u8, u16);", "DrawFunctionLabel", draw,
                  implementation("impl " + std::string(draw) + " for S where " + std::string(bound),
                                 draw)},
        LabelCase{"enum E { A, B(u8), C { c: u8 } = 3 }", "ShaderLabel", shader,
                  implementation(header("impl TRAIT for E where BOUND"), shader)},
        LabelCase{"struct S<T = u8> { a: T }", "ShaderLabel", shader,
                  implementation(header("impl<T> TRAIT for S<T> where BOUND"), shader)},
        LabelCase{"struct S<T: Clone + Default = u8, U = T>(T, U);", "ShaderLabel", shader,
                  implementation(
                      header("impl<T: Clone + Default, U> TRAIT for S<T, U> where BOUND"), shader)},
        LabelCase{"struct S<const N: usize = 3, #[cfg(x)] const M: bool = { true }> {}",
                  "ShaderLabel", shader,
                  implementation(header("impl<const N: usize, #[cfg(x)] const M: bool> TRAIT for "
                                        "S<N, M> where BOUND"),
                                 shader)},
        LabelCase{"struct S<'a, 'b: 'a, T: 'b> { a: &'a T, b: &'b T }", "ShaderLabel", shader,
                  implementation(header("impl<'a, 'b: 'a, T: 'b> TRAIT for S<'a, 'b, T> where "
                                        "BOUND"),
                                 shader)},
        // Lifetimes come first, with a call-site comma after the last one; every parameter
        // keeps its own comma.
        LabelCase{"struct S<T, 'a> (&'a T);", "ShaderLabel", shader,
                  implementation(header("impl<'a, T, > TRAIT for S<'a, T, > where BOUND"), shader)},
        // A bare colon is dropped from the header for lifetimes as for types.
        LabelCase{"struct S<'a:, T:>(&'a T);", "ShaderLabel", shader,
                  implementation(header("impl<'a, T> TRAIT for S<'a, T> where BOUND"), shader)},
        LabelCase{"struct S<> {}", "ShaderLabel", shader,
                  implementation(header("impl TRAIT for S where BOUND"), shader)},
        LabelCase{"struct S<T> where T: Copy { a: T }", "ShaderLabel", shader,
                  implementation(header("impl<T> TRAIT for S<T> where T: Copy, BOUND"), shader)},
        LabelCase{"struct S<T>(T) where T: Copy, ;", "ShaderLabel", shader,
                  implementation(header("impl<T> TRAIT for S<T> where T: Copy, BOUND"), shader)},
        LabelCase{
            "struct S<T> where T: Copy, Vec<T>: Clone, ;", "ShaderLabel", shader,
            implementation(header("impl<T> TRAIT for S<T> where T: Copy, Vec<T>: Clone, BOUND"),
                           shader)},
        LabelCase{"enum E<T> where { A(T) }", "ShaderLabel", shader,
                  implementation(header("impl<T> TRAIT for E<T> where BOUND"), shader)},
        LabelCase{"union U { a: u8 }", "ShaderLabel", shader,
                  "::core::compile_error!(\"Cannot derive ShaderLabel for unions.\");"},
        LabelCase{"#[repr(C)] pub union U<T: Copy> where T: Clone { a: T }", "DrawFunctionLabel",
                  draw,
                  "::core::compile_error!(\"Cannot derive DrawFunctionLabel for unions.\");"}));

// Where each token of the output comes from, by its span.
TEST(DeriveLabelSpans, ItemTokensKeepTheirSpansAndEverythingElseIsAtTheCallSite) {
  // The default `= u8` is there to be left out, and the clause's own trailing comma means the
  // derive has none to insert.
  constexpr std::string_view item = "struct Item<'a, T: 'a = u8> where T: Copy, { a: &'a T }";
  TokenStream output = derive_label(parse_item(item), "ShaderLabel", trait_path_of(shader));
  std::vector<std::string> from_item;
  syntax::testing::for_each_token(output, [&](const tokens::TokenTree& tree) {
    const Span span = tree.span();
    if (span.is_call_site()) return;
    ASSERT_EQ(span.kind, tokens::SpanKind::Outside);
    // An outside span holds offsets into the lexed text, so the token's source can be cut out
    // again: `Item` runs from 7 to 11.
    from_item.push_back(std::string(item.substr(span.begin, span.end - span.begin)));
  });
  // The header's parameters (no default), the identifier, the arguments and the item's own
  // where clause, in output order; nothing else.
  EXPECT_EQ(from_item, (std::vector<std::string>{"<",  "'a", "'a",    ",", "T",  ":",    "'a",
                                                 "'a", ">",  "Item",  "<", "'a", "'a",   ",",
                                                 "T",  ">",  "where", "T", ":",  "Copy", ","}));
}

TEST(DeriveLabelSpans, ANewWhereClauseAndAnInsertedCommaAreAtTheCallSite) {
  TokenStream output = derive_label(parse_item("struct S<T>(T) where T: Copy;"), "ShaderLabel",
                                    trait_path_of(shader));
  // Inside the block: `where`, `T`, `:`, `Copy`, then the comma the append inserted.
  const auto& block = output.trees[5].group()->stream;
  // The block is tree 5, after `const`, `_`, `:`, `()` and `=`. The search needs `where` to stand
  // directly in the block, not in a nested group, since the loop has no other end.
  std::size_t where_at = 0;
  while (!block.trees[where_at].is_ident("where"))
    ++where_at;
  // The item has a clause already, so its own `where` is reused and keeps its span.
  EXPECT_FALSE(block.trees[where_at].span().is_call_site());
  EXPECT_TRUE(block.trees[where_at + 4].is_punct(','));
  EXPECT_TRUE(block.trees[where_at + 4].span().is_call_site());

  // Without a clause in the item the derive writes `where` itself, which leaves `S` as the only
  // token taken from the input.
  TokenStream bare = derive_label(parse_item("struct S;"), "ShaderLabel", trait_path_of(shader));
  syntax::testing::for_each_token(bare, [](const tokens::TokenTree& tree) {
    if (!tree.is_ident("S")) {
      EXPECT_TRUE(tree.span().is_call_site()) << dump(TokenStream{{tree}});
    }
  });
}

TEST(DeriveLabelSpans, TheUnionErrorIsAtTheItemSpanWithItsMessageAtTheCallSite) {
  struct Case {
    std::string_view item;
    std::string_view first; // the item span starts at this token
  };
  // The items begin with an attribute, a visibility and the bare keyword. The first token is at
  // offset 0 in all three, so the expected span runs from 0 to the length of the text.
  for (const Case& c : {Case{"#[repr(C)] #[x] pub union U { a: u8 }", "#"},
                        Case{"pub(crate) union U { a: u8 }", "pub"},
                        Case{"union U<T> where T: Copy { a: T }", "union"}}) {
    TokenStream output = derive_label(parse_item(c.item), "ShaderLabel", trait_path_of(shader));
    // With spans made outside the compiler, the item span covers the whole item.
    const Span item_span = Span::outside(static_cast<std::uint32_t>(c.item.find(c.first)),
                                         static_cast<std::uint32_t>(c.item.size()));
    syntax::testing::for_each_token(output, [&](const tokens::TokenTree& tree) {
      // The message is a value bound into the template and keeps its own call-site span; the
      // item's span goes to the tokens the template itself spells.
      if (tree.literal() != nullptr) {
        EXPECT_TRUE(tree.span().is_call_site());
      } else {
        EXPECT_EQ(tree.span(), item_span) << c.item << ": " << dump(TokenStream{{tree}});
      }
    });
  }

  // Within a compilation the spans never join: every token is at the first token's span.
  TokenStream tokens = lex_text("#[a] union U { a: u8 }");
  // Each top-level tree gets a different handle (`#` 10, `[a]` 11, `union` 12), so the checks
  // below can tell the first token's span from the others.
  std::uint32_t handle = 10;
  for (auto& tree : tokens.trees)
    tree.set_span(Span::compiler(handle++));
  auto input = get<syntax::DeriveInput>(syntax::parse<syntax::DeriveInput>(tokens));
  TokenStream output = derive_label(std::move(input), "DrawFunctionLabel", trait_path_of(draw));
  EXPECT_EQ(output.trees[0].span(), Span::compiler(10));
  // Tree 8 is the closing `;`, after two colons, `core`, two colons, `compile_error`, `!` and the
  // argument group, so both ends of the invocation are checked.
  EXPECT_EQ(output.trees[8].span(), Span::compiler(10));
}

TEST(DeriveLabel, LeavesTheTraitPathAsWritten) {
  syntax::Path path = trait_path_of(draw);
  TokenStream before = tokens::tokens_of(path);
  TokenStream output = derive_label(parse_item("struct S;"), "DrawFunctionLabel", path);
  EXPECT_EQ(tokens::tokens_of(path), before);
  // Written twice: in the header and in the return type; the trait's bare name nowhere else.
  std::size_t names = 0;
  // Adds 1 for each match. Both places lie inside the constant's block, so the walk has to enter
  // groups to find them.
  syntax::testing::for_each_token(
      output, [&](const tokens::TokenTree& tree) { names += tree.is_ident("DrawFunctionLabel"); });
  EXPECT_EQ(names, 2u);
}

} // namespace
} // namespace velk
