#include "platform/host/wire.hpp"
#include "platform/host/wire_bytes.hpp"
#include "platform/host/wire_test_support.hpp"

#include "platform/tokens/lexer.hpp"
#include "platform/tokens/quote.hpp"

#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace velk::host {
namespace {

using tokens::Delimiter;
using tokens::Group;
using tokens::Ident;
using tokens::Literal;
using tokens::Punct;
using tokens::Spacing;
using tokens::Span;
using tokens::TokenStream;
using tokens::TokenTree;

using wire_bytes::Bytes;
using wire_bytes::tag;

TokenStream stream_of(std::initializer_list<TokenTree> trees) {
  TokenStream stream;
  for (const auto& tree : trees)
    stream.push_back(tree);
  return stream;
}

Span at(std::uint32_t number) {
  return Span::compiler(number);
}

DecodedInput decoded(const Bytes& bytes) {
  auto result = decode_input(bytes);
  if (auto* error = std::get_if<DecodeError>(&result)) {
    ADD_FAILURE() << error->what << " at " << error->offset;
    return {};
  }
  return std::get<DecodedInput>(std::move(result));
}

TokenStream answer_read(const Bytes& answer, const TokenStream& input) {
  auto result = decode_answer(answer, input);
  if (auto* error = std::get_if<DecodeError>(&result)) {
    ADD_FAILURE() << error->what << " at " << error->offset;
    return {};
  }
  return std::get<TokenStream>(std::move(result));
}

// Lexed with every token at the call site.
TokenStream lexed(std::string_view text) {
  auto result = tokens::lex(text, {.spans = tokens::SpanMode::CallSite});
  if (auto* error = std::get_if<tokens::LexError>(&result)) {
    ADD_FAILURE() << error->message;
    return {};
  }
  return std::get<TokenStream>(std::move(result));
}

// The same stream with the spans the compiler's numbering gives: the n-th tree in pre-order
// has compiler span n. What decode_input makes of encode_input(stream).
TokenStream numbered(TokenStream stream) {
  std::uint32_t next = 0;
  std::vector<std::pair<TokenStream*, std::size_t>> walk{{&stream, 0}};
  while (!walk.empty()) {
    auto& [current, index] = walk.back();
    if (index == current->size()) {
      walk.pop_back();
      continue;
    }
    TokenTree& tree = current->trees[index++];
    tree.set_span(at(next++));
    if (Group* group = tree.group()) walk.emplace_back(&group->stream, 0);
  }
  return stream;
}

// Every kind of tree, spacing and delimiter; enough trees that numbers pass 127.
TokenStream every_kind() {
  TokenStream body = stream_of({
      Ident{"x"},
      Punct{':', Spacing::Alone},
      Group{Delimiter::Bracket,
            stream_of({Ident{"u8"}, Punct{';', Spacing::Alone}, Literal{"0x1f_u64"}})},
      Punct{'-', Spacing::Joint},
      Punct{'>', Spacing::Alone},
      Literal{"-1"},
      Literal{"r#\"raw \"\" caf\xc3\xa9\"#"},
      Literal{"b'\\n'"},
      Group{Delimiter::None, stream_of({Literal{"1.5e3f32"}})},
      Group{Delimiter::Parenthesis, {}},
      Group{Delimiter::None, {}},
  });
  for (int i = 0; i < 130; ++i)
    body.push_back(Punct{',', Spacing::Alone});
  return stream_of({
      Punct{'#', Spacing::Alone},
      Group{Delimiter::Bracket, stream_of({Ident{"doc"}})},
      Ident{"pub"},
      Ident{"type", true},
      Ident{"S\xc3\xa9"},
      Punct{'<', Spacing::Alone},
      Punct{'\'', Spacing::Joint},
      Ident{"a"},
      Punct{'>', Spacing::Alone},
      Group{Delimiter::Brace, std::move(body)},
  });
}

TEST(WireInput, EveryTokenKindSpacingAndDelimiterSurvivesARoundTripNumberedInOrder) {
  const TokenStream cases[] = {{}, every_kind(), stream_of({Group{Delimiter::None, every_kind()}})};
  for (const TokenStream& stream : cases) {
    const Bytes bytes = encode_input(stream);
    const DecodedInput input = decoded(bytes);
    EXPECT_EQ(input.stream, numbered(stream));
    EXPECT_EQ(encode_input(input.stream), bytes);
  }
}

// The shim writes these bytes with its own code; this pins the layout both sides agree on, and
// where the decoder finds each numbered tree.
TEST(WireInput, LayoutIsTheOneTheShimWrites) {
  const Bytes bytes = {
      5,   'r', '#', 'r', 0xFF, // 0: raw ident
      3,                        // 1: none-delimited group
      8,   '\'',                // 2: joint punct
      5,   'a', 0xFF,           // 3: ident
      4,                        //    end of group 1
      6,   '1', 0xFF,           // 4: literal
  };
  const DecodedInput input = decoded(bytes);
  EXPECT_EQ(input.stream,
            stream_of({Ident{"r", true, at(0)},
                       Group{Delimiter::None,
                             stream_of({Punct{'\'', Spacing::Joint, at(2)}, Ident{"a", false, at(3)}}),
                             at(1)},
                       Literal{"1", at(4)}}));
  const std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>> expected = {
      {0, 5, 1}, {5, 12, 4}, {6, 8, 3}, {8, 11, 4}, {12, 15, 5}};
  ASSERT_EQ(input.trees.trees.size(), expected.size());
  for (std::size_t n = 0; n < expected.size(); ++n) {
    const auto& entry = input.trees.trees[n];
    EXPECT_EQ(std::make_tuple(entry.begin, entry.end, entry.next), expected[n]) << n;
  }
  EXPECT_EQ(encode_input(input.stream), bytes);
}

TEST(WireInput, MalformedBytesAreAnErrorAtTheFaultyByte) {
  struct Case {
    const char* name;
    Bytes bytes;
    std::size_t offset;
  };
  const Case cases[] = {
      {"unknown tag", {9}, 0},
      {"tag past every kind", {5, 'a', 0xFF, 255}, 3},
      {"punct that the compiler refuses", {7, 'a'}, 1},
      {"nul punct", {8, 0}, 1},
      {"punct without its character", {7}, 1},
      {"empty identifier", {5, 0xFF}, 2},
      {"raw identifier without a name", {5, 'r', '#', 0xFF}, 4},
      {"empty literal", {6, 0xFF}, 2},
      {"text without its end", {5, 'a', 'b'}, 1},
      {"identifier not UTF-8", {5, 0xC3, 0x28, 0xFF}, 1},
      {"overlong UTF-8", {6, 0xC0, 0xAF, 0xFF}, 1},
      {"surrogate in UTF-8", {6, 0xED, 0xA0, 0x80, 0xFF}, 1},
      {"close of no group", {5, 'a', 0xFF, 4}, 3},
      {"group left open", {0, 1, 4}, 3},
  };
  for (const Case& c : cases) {
    auto result = decode_input(c.bytes);
    const auto* error = std::get_if<DecodeError>(&result);
    ASSERT_NE(error, nullptr) << c.name;
    EXPECT_FALSE(error->what.empty()) << c.name;
    EXPECT_EQ(error->offset, c.offset) << c.name << ": " << error->what;
  }
}

// Cut or corrupted bytes may happen to decode, but never crash (the sanitizer builds watch this)
// and an input that does decode encodes back to the very same bytes.
TEST(WireInput, CutOrCorruptedBytesDecodeToAStreamOrAnErrorNeverACrash) {
  const Bytes original = encode_input(every_kind());
  std::vector<Bytes> variants;
  for (std::size_t length = 0; length < original.size(); ++length)
    variants.emplace_back(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(length));
  for (std::size_t i = 0; i < original.size(); ++i) {
    for (std::uint8_t value : {0x00, 0x01, 0x03, 0x04, 0x09, 0x7F, 0x80, 0xFF}) {
      Bytes bytes = original;
      bytes[i] = value;
      variants.push_back(std::move(bytes));
    }
  }
  for (const Bytes& bytes : variants) {
    auto result = decode_input(bytes);
    if (auto* input = std::get_if<DecodedInput>(&result)) {
      EXPECT_EQ(encode_input(input->stream), bytes);
    }
  }
}

// Neither direction recurses: nesting is as deep as the compiler makes it. The stream is taken
// apart level by level, since destroying it would recurse.
TEST(WireInput, GroupsNestAsDeepAsTheBytesSayWithoutRecursion) {
  constexpr std::size_t depth = 200'000;
  Bytes bytes(depth, tag(Tag::OpenParenthesis));
  bytes.push_back(tag(Tag::Ident));
  bytes.push_back('x');
  bytes.push_back(end_of_text);
  bytes.insert(bytes.end(), depth, tag(Tag::Close));
  auto result = decode_input(bytes);
  ASSERT_TRUE(std::holds_alternative<DecodedInput>(result));
  DecodedInput& input = std::get<DecodedInput>(result);
  EXPECT_EQ(input.trees.trees.size(), depth + 1);
  EXPECT_EQ(input.trees.trees[0].next, depth + 1);
  EXPECT_EQ(encode_input(input.stream), bytes);
  // The whole answer is the input: one COPY of the outermost group, found without recursion.
  EXPECT_EQ(encode_answer(input.stream, input.trees), (Bytes{tag(Tag::Move), 0}));
  TokenStream made;
  TokenStream* innermost = &made;
  for (std::size_t i = 0; i < depth; ++i) {
    innermost->push_back(Group{Delimiter::Bracket, {}});
    innermost = &innermost->trees.back().group()->stream;
  }
  const Bytes answer = encode_answer(made, input.trees);
  EXPECT_EQ(answer.size(), 4 + 2 * depth); // TEXT, 3-byte length, "[" per level, "]" per level
  auto take_apart = [](TokenStream stream) {
    while (!stream.empty()) {
      TokenStream inner;
      if (Group* group = stream.trees.back().group()) inner = std::move(group->stream);
      stream = std::move(inner);
    }
  };
  take_apart(std::move(made));
  take_apart(std::move(input.stream));
}

// ---- the answer ----

// An input to answer against: `#[a(b)] struct S<'x> where T: C { f: [u8; 2] }` with its
// compiler numbering.
DecodedInput sample_input() {
  static const Bytes bytes = encode_input(lexed("#[a(b)] struct S<'x> where T: C { f: [u8; 2] }"));
  return decoded(bytes);
}

// The n-th input tree.
TokenTree input_tree(const DecodedInput& input, std::uint32_t number) {
  std::vector<const TokenTree*> order;
  std::vector<std::pair<const TokenStream*, std::size_t>> walk{{&input.stream, 0}};
  while (!walk.empty()) {
    auto& [current, index] = walk.back();
    if (index == current->size()) {
      walk.pop_back();
      continue;
    }
    const TokenTree& tree = current->trees[index++];
    order.push_back(&tree);
    if (const Group* group = tree.group()) walk.emplace_back(&group->stream, 0);
  }
  return *order.at(number);
}

TokenStream concat(std::initializer_list<TokenStream> parts) {
  TokenStream out;
  for (const TokenStream& part : parts)
    out.extend(part);
  return out;
}

// Numbers of sample_input(): 0 `#`, 1 `[a(b)]`, 2 `a`, 3 `(b)`, 4 `b`, 5 `struct`, 6 `S`, 7 `<`,
// 8 `'`, 9 `x`, 10 `>`, 11 `where`, 12 `T`, 13 `:`, 14 `C`, 15 `{...}`, 16 `f`, 17 `:`,
// 18 `[u8; 2]`, 19 `u8`, 20 `;`, 21 `2`.
TEST(WireAnswer, LayoutTakesInputTreesByNumberAndCallSiteRunsAsText) {
  const DecodedInput input = sample_input();
  const TokenStream answer = concat({
      lexed("impl<"),
      stream_of({input_tree(input, 8), input_tree(input, 9)}),
      lexed("> ::m::L for"),
      stream_of({input_tree(input, 6), input_tree(input, 18), input_tree(input, 18)}),
      stream_of({Punct{':', Spacing::Joint, at(13)}, Literal{"-1"},
                 Group{Delimiter::Brace, stream_of({input_tree(input, 16)}), at(15)}}),
  });
  const Bytes expected = {
      9,  5,  'i', 'm', 'p', 'l', '<', // TEXT "impl<": Alone before a tree of the input
      10, 8,  10,  9,                  // COPY 8 (`'`), COPY 9 (`x`)
      9,  12, '>', ' ', ':', ':', 'm', ':', ':', 'L', ' ', 'f', 'o', 'r',
      10, 6,                           // COPY 6 (`S`)
      10, 18, 11, 18,                  // the group `[u8; 2]` twice: COPY, then MOVE at its last use
      8,  14, ':',                     // `:` with the span of input tree 13, no longer Alone
      6,  0,  2,   '-', '1',           // a literal with a sign is two tokens as text: spelled out
      1,  16,                          // `{` with the span of input tree 15, its trees changed
      10, 16,                          // COPY 16 (`f`)
      4,                               // CLOSE
  };
  const Bytes bytes = encode_answer(answer, input.trees);
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(answer_read(bytes, input.stream), answer);
}

// Whatever the answer, the shim's reading of it is the answer itself: the same trees, spacing
// and spans, input trees taken back as they are.
TEST(WireAnswer, ReadsBackAsTheAnswerItself) {
  const DecodedInput input = sample_input();
  const TokenStream generated = lexed(
      "const _: () = { extern crate alloc; impl<T: ::core::clone::Clone> L for S<T> where Self: "
      "'static + Send { fn f(&self) -> Box<dyn L> { a.b(1u8, -2, 'c', \"d\", r#type, ..=, $x, "
      "#![y], @ ~ ? %=) } } };");
  auto with = [](TokenTree tree, Span span) {
    tree.set_span(span);
    return tree;
  };
  const TokenStream cases[] = {
      {},
      input.stream,
      generated,
      // Joint puncts that text cannot carry: at a stream's end, before a group, an identifier, a
      // literal or a `'`; `/` before `/` and `*`; `'` before a raw identifier, and alone.
      stream_of({Punct{':', Spacing::Joint}}),
      stream_of({Punct{'&', Spacing::Joint}, Group{Delimiter::Parenthesis, {}}}),
      stream_of({Punct{'&', Spacing::Joint}, Ident{"x"}, Punct{'-', Spacing::Joint},
                 Literal{"1"}}),
      stream_of({Punct{':', Spacing::Joint}, Punct{'\'', Spacing::Joint}, Ident{"a"}}),
      stream_of({Punct{'/', Spacing::Joint}, Punct{'/', Spacing::Alone}, Punct{'/', Spacing::Joint},
                 Punct{'*', Spacing::Alone}}),
      stream_of({Punct{'\'', Spacing::Joint}, Ident{"r", true}, Punct{'\'', Spacing::Alone},
                 Ident{"a"}}),
      stream_of({Group{Delimiter::Parenthesis, stream_of({Punct{'+', Spacing::Joint}})}}),
      // Chains of Joint puncts: one that ends Alone reads back from text, one that ends before
      // an identifier does not, nor a `'` before an input identifier.
      stream_of({Punct{'<', Spacing::Joint}, Punct{'<', Spacing::Joint}, Punct{'=', Spacing::Alone},
                 Punct{':', Spacing::Joint}, Punct{':', Spacing::Joint}, Ident{"x"},
                 Punct{'.', Spacing::Joint}, Punct{'.', Spacing::Joint}, Punct{'.', Spacing::Alone},
                 Punct{'\'', Spacing::Joint}, input_tree(input, 9), Punct{':', Spacing::Joint},
                 input_tree(input, 13), Punct{'\'', Spacing::Joint}, Ident{"b"}}),
      // Invisible groups made here, empty and not.
      stream_of({Group{Delimiter::None, {}}, Group{Delimiter::None, lexed("1 + 2")}}),
      // Input trees among generated ones, each kind, some twice.
      concat({lexed("x"), stream_of({input_tree(input, 1)}), lexed("::"),
              stream_of({input_tree(input, 15), input_tree(input, 6), input_tree(input, 15),
                         input_tree(input, 6)}),
              lexed("y z")}),
      // Input spans on changed trees: a group of another delimiter or other trees, a leaf of
      // another text or spacing; the unchanged trees inside still go back as they are.
      stream_of({Group{Delimiter::Parenthesis, {}, at(18)},
                 Group{Delimiter::Bracket, stream_of({input_tree(input, 19)}), at(18)},
                 Group{Delimiter::Brace,
                       concat({lexed("g"), stream_of({input_tree(input, 16)})}), at(15)},
                 with(Ident{"T2"}, at(12)), with(Punct{':', Spacing::Joint}, at(13)),
                 with(Ident{"C", true}, at(14)), with(Literal{"3"}, at(21))}),
      // A generated group around input trees, and an input group inside a generated text group.
      stream_of({Group{Delimiter::Brace, concat({lexed("a"), stream_of({input_tree(input, 3)})})},
                 Group{Delimiter::Parenthesis,
                       stream_of({Group{Delimiter::Bracket, stream_of({input_tree(input, 18)})}})}}),
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Bytes bytes = encode_answer(cases[i], input.trees);
    EXPECT_EQ(answer_read(bytes, input.stream), cases[i]) << "case " << i;
  }
}

// A printed run of the tokens of `source`, kept for the test program's life as a template's are.
TokenTree printed(std::string_view source) {
  static std::vector<std::unique_ptr<tokens::PrintedRun>> runs;
  runs.push_back(std::make_unique<tokens::PrintedRun>(*tokens::print_run(lexed(source))));
  return tokens::Printed{runs.back().get()};
}

// A run has a space between two tokens only where the lexer would otherwise read other tokens,
// and reads back as those tokens.
TEST(WireAnswer, TextHasASpaceOnlyWhereTheTokensWouldRunTogether) {
  const DecodedInput input = sample_input();
  struct Case {
    TokenStream run;
    std::string_view text;
  };
  auto alone = [](char ch) { return Punct{ch, Spacing::Alone}; };
  auto joint = [](char ch) { return Punct{ch, Spacing::Joint}; };
  const Case cases[] = {
      // Words and literals run together; a raw identifier is a word.
      {stream_of({Ident{"a"}, Ident{"b"}, Ident{"type", true}, Literal{"1"}, Ident{"c"}}),
       "a b r#type 1 c"},
      // A literal after a word would be its prefix (`r"x"`, `b'x'`), a suffix after a literal.
      {stream_of({Ident{"r"}, Literal{"\"x\""}, Ident{"b"}, Literal{"'x'"}, Literal{"2"},
                  Ident{"u8"}}),
       "r \"x\" b 'x' 2 u8"},
      // `#` or a lifetime after a word would be a reserved prefix; anything after a literal
      // could extend it (`1.`).
      {stream_of({Ident{"k"}, alone('#'), Ident{"w"}, joint('\''), Ident{"a"}, Literal{"1"},
                  alone('.'), Ident{"x"}}),
       "k #w 'a 1 .x"},
      // An Alone punct before another, or before a literal (`#"` opens a guarded string); none
      // before a word or after a Joint one.
      {stream_of({alone('+'), alone('-'), alone('/'), alone('*'), alone('#'), Literal{"\"s\""},
                  alone('&'), Ident{"self"}, joint('-'), alone('>'), alone('<'), joint('\''),
                  Ident{"b"}, alone('>')}),
       "+ - / * # \"s\" &self-> < 'b>"},
      // No space around a delimiter.
      {stream_of({Ident{"f"}, Group{Delimiter::Parenthesis, stream_of({Ident{"x"}})},
                  Group{Delimiter::Brace, {}}, Ident{"y"}, alone(';')}),
       "f(x){}y;"},
      // Printed runs go in as they are, spaced against their first and last tokens.
      {stream_of({Ident{"a"}, printed("b c"), printed("+ d"), Ident{"e"}, printed("#[x]"),
                  Group{Delimiter::Brace, stream_of({printed("1"), printed("2")})}}),
       "a b c+d e #[x]{1 2}"},
  };
  for (const Case& c : cases) {
    const Bytes bytes = encode_answer(c.run, input.trees);
    ASSERT_GT(bytes.size(), 2u) << c.text;
    EXPECT_EQ(bytes[0], tag(Tag::Text)) << c.text;
    EXPECT_EQ(std::string(bytes.begin() + 2, bytes.end()), c.text);
    EXPECT_EQ(answer_read(bytes, input.stream), tokens::spelled_out(c.run)) << c.text;
  }
}

// A printed run is text wherever it stands: between input trees, inside a group of the input,
// or alone, where one identifier or punct is spelled out as any lone token is.
TEST(WireAnswer, PrintedRunsReadBackAsTheirTokens) {
  const DecodedInput input = sample_input();
  const TokenStream answer = stream_of({
      printed("impl"), input_tree(input, 6), printed("for x"),
      Group{Delimiter::Brace, stream_of({input_tree(input, 16), printed(": u8")}), at(15)},
  });
  const Bytes expected = {
      tag(Tag::Ident), 0, 4, 'i', 'm', 'p', 'l', // one word: spelled out
      tag(Tag::Copy), 6,
      tag(Tag::Text), 5, 'f', 'o', 'r', ' ', 'x',
      tag(Tag::OpenBrace), 16, tag(Tag::Copy), 16, tag(Tag::Text), 3, ':', 'u', '8', tag(Tag::Close),
  };
  const Bytes bytes = encode_answer(answer, input.trees);
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(answer_read(bytes, input.stream), tokens::spelled_out(answer));
}

// An input tree goes back by number exactly when the answer holds it unchanged.
TEST(WireAnswer, InputTreesGoBackByNumberExactlyWhenUnchanged) {
  const DecodedInput input = sample_input();
  auto ops = [&](const TokenStream& answer) {
    const Bytes bytes = encode_answer(answer, input.trees);
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
  };
  EXPECT_EQ(ops(stream_of({input_tree(input, 15)})), (Bytes{tag(Tag::Move), 15}));
  EXPECT_EQ(ops(input.stream).size(), 2 * input.stream.size()); // one op and number each
  // The same trees in a group of the input with one tree more or less is a changed group.
  TokenTree more = input_tree(input, 3);
  more.group()->stream.push_back(Ident{"c"});
  EXPECT_EQ(ops(stream_of({more})),
            (Bytes{tag(Tag::OpenParenthesis), 4, tag(Tag::Copy), 4, tag(Tag::Ident), 0, 1, 'c',
                   tag(Tag::Close)}));
  // A run of one identifier or punct is spelled out; two tokens, or a literal, go as text.
  EXPECT_EQ(ops(stream_of({Ident{"a"}, Punct{'+', Spacing::Alone}})),
            (Bytes{tag(Tag::Text), 2, 'a', '+'}));
  EXPECT_EQ(ops(stream_of({Literal{"1"}})), (Bytes{tag(Tag::Text), 1, '1'}));
  TokenTree fewer = input_tree(input, 3);
  fewer.group()->stream = {};
  EXPECT_EQ(ops(stream_of({fewer})), (Bytes{tag(Tag::OpenParenthesis), 4, tag(Tag::Close)}));
  // The right trees in the wrong order.
  TokenTree swapped = input_tree(input, 1); // [a(b)]
  std::swap(swapped.group()->stream.trees[0], swapped.group()->stream.trees[1]);
  EXPECT_EQ(ops(stream_of({swapped})),
            (Bytes{tag(Tag::OpenBracket), 2, tag(Tag::Move), 3, tag(Tag::Copy), 2,
                   tag(Tag::Close)}));
  // A span handle past the input's trees is spelled out with it, for the shim to refuse.
  EXPECT_EQ(ops(stream_of({Ident{"q", false, at(99)}})),
            (Bytes{tag(Tag::Ident), 100, 1, 'q'}));
}

TEST(WireAnswer, MalformedAnswersAreAnErrorAtTheFaultyByte) {
  const DecodedInput input = sample_input();
  struct Case {
    const char* name;
    Bytes bytes;
    std::size_t offset;
  };
  const Case cases[] = {
      {"unknown tag", {12}, 0},
      {"copy of no input tree", {10, 22}, 2},
      {"move of a leaf", {11, 0}, 2},
      {"copy after the move", {11, 1, 10, 1}, 4},
      {"span of no input tree", {5, 23, 1, 'a'}, 2},
      {"text that does not lex", {9, 1, '"'}, 3},
      {"text past the end", {9, 5, 'a'}, 2},
      {"close of no group", {4}, 0},
      {"group left open", {0, 0}, 2},
  };
  for (const Case& c : cases) {
    auto result = decode_answer(c.bytes, input.stream);
    const auto* error = std::get_if<DecodeError>(&result);
    ASSERT_NE(error, nullptr) << c.name;
    EXPECT_EQ(error->offset, c.offset) << c.name << ": " << error->what;
  }
}

} // namespace
} // namespace velk::host
