/*
 * Tests how Rust token streams are built: by append functions that add single tokens, by values
 * that write themselves through to_tokens, by templates with `#name` places, and by print_run,
 * which turns tokens into text. Many expected streams come from lexing Rust text, so those
 * comparisons rest on the lexer as well. Token equality includes spans, so expected text is lexed
 * at the call site where the built tokens belong there, and with byte ranges where a test must see
 * that a span survives.
 */
#include "platform/tokens/lexer.hpp"
#include "platform/tokens/printer.hpp"
#include "platform/tokens/quote.hpp"

#include <gtest/gtest.h>
#include <stdexcept>

namespace velk::tokens {
namespace {

// Gives every token the call-site span, which the append functions use by default. std::get throws
// if lex returned its other alternative, so a source text that does not lex fails the test.
TokenStream at_call_site(std::string_view source) {
  return std::get<TokenStream>(lex(source, {.spans = SpanMode::CallSite}));
}

// The default mode gives byte ranges, as bytes 5..6 for `c` in "b :: c". Such a span marks a token
// as coming from outside, so a test can tell it from one the template made.
TokenStream outside(std::string_view source) {
  return std::get<TokenStream>(lex(source));
}

TEST(Quote, PrimitivesMakeTokensAtTheCallSiteOrTheGivenSpan) {
  // The handle is an arbitrary number: the test only compares it.
  const Span given = Span::compiler(3);
  TokenStream out;
  append_ident(out, "labels");
  append_path_separator(out);
  append_lifetime(out, "'static");
  append_punct(out, '+', Spacing::Alone);
  append_string(out, "a \"b\"");
  TokenStream inner;
  append_ident(inner, "x", given);
  append_group(out, Delimiter::Parenthesis, std::move(inner), given);
  append_punct(out, '-', Spacing::Alone, given);
  append_lifetime(out, "'r#fn", given);

  // The same tokens as the Rust text, spans aside.
  TokenStream expected = at_call_site(R"(labels :: 'static + "a \"b\"" (x) -'r#fn)");
  ASSERT_EQ(out.size(), expected.size());
  // There are eleven trees, as `::` is two puncts and a lifetime is a `'` and an identifier. Trees
  // 0 to 6 were appended without a span, trees 7 to 10 with `given`.
  for (std::size_t i = 0; i < out.size(); ++i) {
    TokenTree tree = out.trees[i];
    EXPECT_EQ(tree.span().is_call_site(), i < 7) << i;
    // Spans were checked just above, so they are levelled here to let the comparison below look at
    // text, spacing and structure alone.
    tree.set_span(Span::call_site());
    if (const Group* group = out.trees[i].group()) {
      // set_span on a group changes the group's own span and not those of the trees inside. The
      // inner `x` is therefore checked separately, and the group is rebuilt with a call-site `x`
      // before it is compared.
      EXPECT_EQ(group->stream.trees[0].span(), given);
      tree = Group{group->delimiter, at_call_site("x"), Span::call_site()};
    }
    EXPECT_EQ(tree, expected.trees[i]) << i;
  }
  EXPECT_EQ(out.trees[9].span(), given); // both tokens of the given lifetime
  EXPECT_EQ(out.trees[10].span(), given);
}

TEST(Quote, FormatIdentMakesARawIdentifierOnlyFromRHash) {
  struct Case {
    std::string_view text;
    std::string_view ident;
    bool raw;
  };
  // Only the exact prefix `r#` counts: `r` and `rmatch` are plain names, and `r#match` keeps the
  // text `match` with the raw flag set. Names outside ASCII follow the same rule.
  const Case cases[] = {
      {"labels", "labels", false}, {"ShaderLabel", "ShaderLabel", false},
      {"r#match", "match", true},  {"r", "r", false},
      {"_", "_", false},           {"Москва", "Москва", false},
      {"r#é", "é", true},          {"rmatch", "rmatch", false},
  };
  for (const Case& c : cases) {
    const Ident ident = format_ident(c.text);
    EXPECT_EQ(ident.text, c.ident) << c.text;
    EXPECT_EQ(ident.raw, c.raw) << c.text;
    EXPECT_TRUE(ident.span.is_call_site());
  }
  EXPECT_EQ(format_ident("x", Span::compiler(9)).span, Span::compiler(9));
}

// The quasi-quoter refuses a raw name exactly where the lexer refuses it, identifier and
// lifetime alike.
TEST(Quote, RawNamesAreThoseTheLexerAccepts) {
  const struct {
    std::string_view name;
    bool can_be_raw;
  } cases[] = {
      {"_", false},    {"crate", false}, {"self", false}, {"super", false}, {"Self", false},
      {"Self_", true}, {"selfie", true}, {"fn", true},    {"match", true},  {"r", true},
  };
  // Four parties must agree on each name: can_be_raw, the lexer, format_ident and append_lifetime.
  // `Self_` and `selfie` show that the whole name is compared, not its beginning.
  for (const auto& c : cases) {
    const std::string raw = "r#" + std::string(c.name);
    EXPECT_EQ(can_be_raw(c.name), c.can_be_raw) << c.name;
    EXPECT_EQ(std::holds_alternative<TokenStream>(lex(raw)), c.can_be_raw) << raw;
    EXPECT_EQ(std::holds_alternative<TokenStream>(lex("'" + raw)), c.can_be_raw) << raw;
    if (c.can_be_raw) {
      EXPECT_TRUE(format_ident(raw).raw) << raw;
      TokenStream out;
      append_lifetime(out, "'" + raw);
      // Tree 0 is the `'`, so the name and its raw flag are in tree 1.
      EXPECT_TRUE(out.trees[1].ident()->raw) << raw;
    } else {
      EXPECT_THROW(format_ident(raw), std::invalid_argument) << raw;
      TokenStream out;
      EXPECT_THROW(append_lifetime(out, "'" + raw), std::invalid_argument) << raw;
    }
  }
}

TEST(Quote, InvalidTextsAreRefused) {
  // "r#" leaves an empty name after the prefix, while "r#crate" and "r#_" leave names that cannot
  // be raw. "::a" and "'a" are more than one token, and an identifier is exactly one.
  for (std::string_view text : {"", "1a", "a-b", "a b", "r#", "r#crate", "r#_", "::a", "'a"}) {
    EXPECT_THROW(format_ident(text), std::invalid_argument) << text;
  }
  TokenStream out;
  EXPECT_THROW(append_lifetime(out, "static"), std::invalid_argument);
  EXPECT_THROW(append_lifetime(out, "'1"), std::invalid_argument);
  EXPECT_THROW(append_punct(out, '(', Spacing::Alone), std::invalid_argument);
  EXPECT_THROW(append_punct(out, 'a', Spacing::Alone), std::invalid_argument);
  // The four refused calls shared this stream, so each must check its input before it pushes
  // anything. A lifetime that pushed its `'` first would leave half a token behind.
  EXPECT_TRUE(out.empty());
}

TEST(Quote, AppendingAStreamAddsItsTreesLoose) {
  TokenStream out = outside("a +");
  // A copy, since the append below changes `out` and the first two trees must still equal these.
  const TokenStream before = out;
  append(out, outside("b :: c"));
  // Two trees from "a +" and four from "b :: c", as `::` counts twice.
  ASSERT_EQ(out.size(), 6u);
  EXPECT_EQ(std::vector(out.trees.begin(), out.trees.begin() + 2), before.trees);
  for (const TokenTree& tree : out)
    EXPECT_EQ(tree.group(), nullptr);
  EXPECT_TRUE(out.trees[5].is_ident("c"));
  EXPECT_EQ(out.trees[5].span(), Span::outside(5, 6)); // kept, not reset
}

// A value of the library's own, written through ADL.
struct Pair {
  std::string_view left;
  std::string_view right;
};
// Found by argument-dependent lookup, so it must stay in the namespace of Pair. The tokens take
// the default call-site span.
void to_tokens(const Pair& pair, TokenStream& out) {
  append_ident(out, pair.left);
  append_punct(out, ',', Spacing::Alone);
  append_ident(out, pair.right);
}
static_assert(ToTokens<Pair> && ToTokens<Ident> && ToTokens<TokenStream>);
// A plain int has no way to write itself, so it is refused at compile time; a number goes in as a
// Literal.
static_assert(!ToTokens<int>);

TEST(Quote, ValuesThatWriteThemselves) {
  TokenStream out;
  append(out, Pair{"a", "b"});
  append(out, format_ident("c"));
  EXPECT_EQ(out, at_call_site("a, b c"));
  // tokens_of collects the value's tokens in a stream of its own, where append adds to an existing
  // one.
  EXPECT_EQ(tokens_of(Pair{"x", "y"}), at_call_site("x, y"));
}

TEST(Quote, TemplateInterpolatesAtAnyDepth) {
  static const Template impl_template{
      "const _: () = { extern crate alloc; impl #params #trait_path for #ident #args "
      "#where_clause { fn dyn_clone(&self) -> alloc::boxed::Box<dyn #trait_path> { "
      "alloc::boxed::Box::new(#clone(self)) } } };"};
  // The values land at different depths: `#params` is inside one group, `#clone` inside four.
  // `#trait_path` is named twice and must be filled in both times. Each value is a stream of
  // several trees or one, and goes in without a group around it.
  const TokenStream code = impl_template.expand({
      {"params", at_call_site("<T: Clone>")},
      {"trait_path", at_call_site("labels::ShaderLabel")},
      {"ident", at_call_site("Foo")},
      {"args", at_call_site("<T>")},
      {"where_clause", at_call_site("where T: 'static")},
      {"clone", at_call_site("::core::clone::Clone::clone")},
  });
  EXPECT_EQ(code, at_call_site("const _: () = { extern crate alloc; impl <T: Clone> "
                               "labels::ShaderLabel for Foo <T> where T: 'static { fn "
                               "dyn_clone(&self) -> alloc::boxed::Box<dyn labels::ShaderLabel> { "
                               "alloc::boxed::Box::new(::core::clone::Clone::clone(self)) } } };"));
}

TEST(Quote, TemplateTokensTakeTheSpanAndInterpolatedTokensKeepTheirs) {
  static const Template call{"f(#arg)"};
  const Span given = Span::compiler(5);
  // The span argument is for the template's own tokens, here `f` and the parentheses. The `x` was
  // lexed from a one-byte text and must keep bytes 0..1.
  const TokenStream code = call.expand({{"arg", outside("x")}}, given);
  ASSERT_EQ(code.size(), 2u);
  EXPECT_EQ(code.trees[0].span(), given);
  EXPECT_EQ(code.trees[1].span(), given);
  EXPECT_EQ(code.trees[1].group()->stream.trees[0].span(), Span::outside(0, 1));
  EXPECT_TRUE(call.expand({{"arg", outside("x")}}).trees[0].span().is_call_site());
}

TEST(Quote, TemplateKeepsEveryOtherHash) {
  // The newline ends the doc comment; without it, `##name` would be comment text and nothing would
  // be interpolated.
  static const Template attributes{"#[derive(Debug)] #![doc = \"d\"] /// doc\n##name #r#x"};
  // A value that the template does not name is ignored, whereas a name without a value is an
  // error.
  const TokenStream code = attributes.expand({{"name", at_call_site("value")}, {"unused", {}}});
  // Of `##name` the first `#` stays as written (Joint); `#name` gives way to the value. A raw
  // identifier after `#` is not an interpolation.
  TokenStream expected = at_call_site("#[derive(Debug)] #![doc = \"d\"] /// doc\n#");
  // In the template another `#` follows directly, which the text lexed above does not show, so the
  // Joint spacing is set by hand.
  expected.trees.back() = Punct{'#', Spacing::Joint};
  expected.extend(at_call_site("value #r#x"));
  EXPECT_EQ(code, expected);
}

// Any value that writes itself can be interpolated, not only a token stream; it writes itself
// wherever it is named, with its own spans.
TEST(Quote, TemplateValuesWriteThemselvesWhereverTheyAreNamed) {
  static const Template call{"#pair (#name, #text) #pair"};
  const Span given = Span::compiler(2);
  const TokenStream code = call.expand({
      {"pair", Pair{"a", "b"}},
      {"name", format_ident("x", given)},
      {"text", Literal::string("t")},
  });
  // Each `#pair` writes three trees, so the parenthesised group is tree 3 and its first tree is
  // the `x`.
  EXPECT_EQ(code.trees[3].group()->stream.trees[0].span(), given);
  TokenStream expected = at_call_site(R"(a, b (x, "t") a, b)");
  // The expected text was lexed at the call site, so the one token with a span of its own has to
  // be given it here.
  expected.trees[3].group()->stream.trees[0].set_span(given);
  EXPECT_EQ(code, expected);
}

// A printed run's text lexes back into its very tokens, with a space only where two tokens would
// otherwise run together; what text cannot carry is no printed run.
TEST(Quote, PrintedRunsAreTheShortestTextOfTheirTokens) {
  struct Case {
    std::string_view source;
    std::string_view text;
    TextEnd end;
  };
  // The spaces that remain each keep two tokens apart. In "'static+ ::core" the Alone `+` would
  // join the `:` after it, while `static` and `+` cannot be misread and touch. In "x= 1" a literal
  // gets a space even after a punct. A closing delimiter ends a run with Nothing, so whatever
  // follows needs no space.
  const Case cases[] = {
      {"const _: () = { extern crate alloc; }", "const _:()={extern crate alloc;}", TextEnd::Nothing},
      {"Self: 'static + ::core::marker::Send", "Self: 'static+ ::core::marker::Send", TextEnd::Word},
      {"fn f(&self) -> Box<dyn r#type", "fn f(&self)->Box<dyn r#type", TextEnd::Word},
      {"r \"x\" b 'c' 1 .x # \"s\" a #[y]", "r \"x\" b 'c' 1 .x # \"s\" a #[y]", TextEnd::Nothing},
      {"x = 1", "x= 1", TextEnd::Literal},
      {"a + / * -", "a+ / * -", TextEnd::Punct},
  };
  for (const Case& c : cases) {
    const std::optional<PrintedRun> run = print_run(at_call_site(c.source));
    // Stops the test here, since the lines below dereference the optional.
    ASSERT_TRUE(run.has_value()) << c.source;
    EXPECT_EQ(run->text, c.text);
    EXPECT_EQ(run->end, c.end) << c.source;
    EXPECT_EQ(at_call_site(run->text), at_call_site(c.source)) << run->text;
    EXPECT_EQ(run->tokens, at_call_site(c.source));
  }
  // Builds a stream tree by tree, which allows spacings and literals that lexing a text would not
  // give.
  auto stream = [](std::initializer_list<TokenTree> trees) {
    TokenStream out;
    for (const TokenTree& tree : trees)
      out.push_back(tree);
    return out;
  };
  // The first entry is the empty stream: a run has at least one token, as space_before looks at
  // its first. The last one shows that the check goes into groups, where an invisible group has no
  // text of its own.
  const TokenStream refused[] = {
      {},
      outside("a"),                                        // not at the call site
      stream({Literal{"-1"}}),                             // a literal with a sign
      stream({Punct{'\'', Spacing::Alone}, Ident{"a"}}),   // a `'` that starts no lifetime
      stream({Punct{'\'', Spacing::Joint}, Ident{"a", true}}),
      stream({Punct{'+', Spacing::Joint}}),                // joins nothing after it
      stream({Punct{'&', Spacing::Joint}, Ident{"x"}}),
      stream({Punct{'/', Spacing::Joint}, Punct{'*', Spacing::Alone}}), // would open a comment
      stream({Group{Delimiter::Parenthesis, stream({Group{Delimiter::None, at_call_site("1")}})}}),
  };
  for (const TokenStream& tokens : refused)
    EXPECT_FALSE(print_run(tokens).has_value()) << tokens;
}

// Printed, a template's fixed runs are one tree each, the values as they are; spelled out, the
// expansion is the one expand() makes.
TEST(Quote, ExpandPrintedIsExpandWithItsFixedRunsPrinted) {
  // A printed tree only points at its run, which the template keeps, so the template must outlive
  // the streams made from it.
  static const Template impl_template{
      "const _: () = { impl #params L for #ident { fn f(&self) -> &#ident { #clone(self) } } }; "
      "&#ident"};
  const TokenStream params = at_call_site("<T>");
  // Byte-range spans make `Foo` a value that could not be printed, so it must come through as a
  // tree with its span.
  const TokenStream ident = outside("Foo");
  const TokenStream clone = at_call_site("::core::clone::Clone::clone");
  const TokenStream printed =
      impl_template.expand_printed({{"params", params}, {"ident", ident}, {"clone", clone}});
  const TokenStream expanded =
      impl_template.expand({{"params", params}, {"ident", ident}, {"clone", clone}});
  // spelled_out puts each run's tokens back in place of the run, which makes the two results
  // comparable.
  EXPECT_EQ(spelled_out(printed), expanded);
  // `const _: () =` printed, the block, then `; &` as trees: text cannot carry the `&` Joint
  // before a value.
  ASSERT_EQ(printed.size(), 5u);
  // Asserted rather than expected, because the next line dereferences the pointer.
  ASSERT_NE(printed.trees[0].printed(), nullptr);
  EXPECT_EQ(printed.trees[0].printed()->run->text, "const _:()=");
  const TokenStream& block = printed.trees[1].group()->stream;
  ASSERT_NE(block.trees[0].printed(), nullptr);
  EXPECT_EQ(block.trees[0].printed()->run->text, "impl");
  // The values follow their run as ordinary trees: `<` is the first of the three in `<T>`.
  EXPECT_EQ(block.trees[1], params.trees[0]);
  EXPECT_EQ(printed.trees[2], (TokenTree{Punct{';', Spacing::Alone}}));
  EXPECT_EQ(printed.trees[3], (TokenTree{Punct{'&', Spacing::Joint}}));
  EXPECT_EQ(printed.trees[4], ident.trees[0]);
  // The printer writes a printed run's tokens; its span is the call site, and stays so.
  EXPECT_EQ(to_string(printed), to_string(expanded));
  TokenTree run = printed.trees[0];
  EXPECT_TRUE(run.span().is_call_site());
  // Setting the span it already has is accepted and changes nothing; only a different one throws.
  run.set_span(Span::call_site());
  EXPECT_THROW(run.set_span(Span::compiler(1)), std::logic_error);
}

TEST(Quote, TemplateFaultsAreLogicErrors) {
  // The text is lexed on construction, so an unclosed group throws before any expansion.
  EXPECT_THROW(Template{"a ( b"}, std::logic_error);
  // `a#` reads as a reserved prefix, so a word and an interpolation need a space between them.
  EXPECT_THROW(Template{"a#b"}, std::logic_error);
  static const Template needs_two{"#a + #b"};
  // A name without a value is found on expansion, and the nested case below shows that this holds
  // inside groups too.
  EXPECT_THROW(needs_two.expand({{"a", at_call_site("1")}}), std::logic_error);
  static const Template nested{"{ (#deep) }"};
  EXPECT_THROW(nested.expand({}), std::logic_error);
}

} // namespace
} // namespace velk::tokens
