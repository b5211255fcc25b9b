/*
 * Checks the wire format from both sides: streams that must survive a round trip, bytes that are
 * pinned exactly, and bytes that must be refused. One stream built by every_kind feeds the
 * round-trip, truncation and corruption tests, so a token form added there is covered by all
 * three. The refusal tests use handwritten bytes, because encode does not produce such input.
 */
#include "platform/host/wire.hpp"

#include <cstdint>
#include <gtest/gtest.h>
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

using Bytes = std::vector<std::uint8_t>;

TokenStream stream_of(std::initializer_list<tokens::TokenTree> trees) {
  TokenStream stream;
  for (const auto& tree : trees)
    stream.push_back(tree);
  return stream;
}

// Records a failure on a decode error but lets the test go on. The empty stream it then returns
// cannot hide the error, even where an empty stream is expected.
TokenStream decoded(const Bytes& bytes) {
  auto result = decode(bytes);
  if (auto* error = std::get_if<DecodeError>(&result)) {
    ADD_FAILURE() << error->what << " at " << error->offset;
    return {};
  }
  return std::get<TokenStream>(std::move(result));
}

// Every kind of tree, spacing, delimiter and span handle, with handles on both sides of each
// varint length boundary.
TokenStream every_kind() {
  // Handles travel as handle + 1: 126 becomes 127 in one byte, 127 becomes 128 in two, 16383
  // becomes 16384 in three, and UINT32_MAX becomes 2^32 in five. Spans made outside the compiler
  // are left out, as they would not come back the same.
  const Span h0 = Span::compiler(0);
  return stream_of({
      Punct{'#', Spacing::Alone, h0},
      Group{Delimiter::Bracket, stream_of({Ident{"doc", false, Span::compiler(1)}}),
            Span::compiler(2)},
      Ident{"pub", false, Span::compiler(126)},
      Ident{"type", true, Span::compiler(127)},
      Ident{"S\xc3\xa9", false, Span::compiler(128)},
      Punct{'<', Spacing::Alone, Span::compiler(16383)},
      Punct{'\'', Spacing::Joint, Span::compiler(16384)},
      Ident{"a", false, Span::compiler(UINT32_MAX)},
      Punct{'>', Spacing::Alone},
      Group{Delimiter::Brace,
            stream_of({
                Ident{"x"},
                Punct{':', Spacing::Alone},
                Group{Delimiter::Bracket,
                      stream_of({Ident{"u8"}, Punct{';', Spacing::Alone},
                                 Literal{"0x1f_u64", Span::compiler(3)}}),
                      Span::call_site()},
                Punct{'-', Spacing::Joint},
                Punct{'>', Spacing::Alone},
                Literal{"-1", h0},
                Literal{"r#\"raw \"\" caf\xc3\xa9\"#"},
                Literal{"b'\\n'"},
                Group{Delimiter::None, stream_of({Literal{"1.5e3f32"}}), h0},
                Group{Delimiter::Parenthesis, {}, Span::compiler(9)},
                Group{Delimiter::None, {}},
            }),
            Span::compiler(4)},
  });
}

TEST(Wire, EveryTokenKindSpacingDelimiterAndHandleSurvivesARoundTrip) {
  // The empty stream, the full one, and the full one again a level deeper inside a group.
  const TokenStream cases[] = {{}, every_kind(), stream_of({Group{Delimiter::None, every_kind()}})};
  for (const TokenStream& stream : cases) {
    EXPECT_EQ(decoded(encode(stream)), stream);
  }
}

// The shim decodes these bytes with its own code; this pins the layout both sides agree on.
TEST(Wire, LayoutIsTheOneTheShimReads) {
  const TokenStream stream = stream_of({
      Ident{"r", true, Span::compiler(200)},
      Group{Delimiter::None, stream_of({Punct{'\'', Spacing::Joint}}), Span::call_site()},
      Literal{"1", Span::compiler(0)},
  });
  const Bytes expected = {
      3,                      // three trees
      5, 201, 1,    1,   'r', // raw ident, handle 200 as varint 201, text "r"
      3, 0,   1,              // none-delimited group at the call site, one tree
      7, 0,   '\'',           // joint punct
      8, 1,   1,    '1',      // literal, handle 0, text "1"
  };
  // Comparing bytes catches a change made to encode and decode alike, which a round trip would
  // miss.
  EXPECT_EQ(encode(stream), expected);
}

// The one case where a round trip changes the stream: the line and offset-like numbers given here
// are dropped and a 0 is written for each span.
TEST(Wire, SpansMadeOutsideTheCompilerTravelAsTheCallSite) {
  const TokenStream outside = stream_of(
      {Ident{"x", false, Span::outside(3, 4)}, Group{Delimiter::Brace, {}, Span::outside(0, 9)}});
  const TokenStream call_site = stream_of({Ident{"x"}, Group{Delimiter::Brace, {}}});
  EXPECT_EQ(decoded(encode(outside)), call_site);
}

TEST(Wire, MalformedBytesAreAnErrorAtTheFaultyByte) {
  struct Case {
    const char* name;
    Bytes bytes;
    // Where the reader stood when it gave up. That is one past a refused punct or varint byte, the
    // first byte of a refused text, and the tag itself for an unknown tag. In "text past the end"
    // the count, tag, span and length take bytes 0 to 3, so the fault is at 4.
    std::size_t offset;
  };
  const Case cases[] = {
      {"empty input", {}, 0},
      {"count without trees", {1}, 1},
      {"unknown tag", {1, 9, 0}, 1},
      {"tag past every kind", {1, 255, 0}, 1},
      {"punct that the compiler refuses", {1, 6, 0, 'a'}, 4},
      {"nul punct", {1, 7, 0, 0}, 4},
      {"empty identifier", {1, 4, 0, 0}, 4},
      {"empty literal", {1, 8, 0, 0}, 4},
      {"text past the end", {1, 4, 0, 5, 'a', 'b'}, 4},
      {"identifier not UTF-8", {1, 4, 0, 2, 0xC3, 0x28}, 4},
      {"overlong UTF-8", {1, 8, 0, 2, 0xC0, 0xAF}, 4},
      {"surrogate in UTF-8", {1, 8, 0, 3, 0xED, 0xA0, 0x80}, 4},
      {"varint past 64 bits",
       {1, 4, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02},
       12},
      {"unterminated varint", {1, 4, 0x80}, 3},
      {"handle past 32 bits", {1, 4, 0x81, 0x80, 0x80, 0x80, 0x10, 1, 'a'}, 7},
      {"count larger than the input", {0xFF, 0xFF, 0x03, 6, 0, '+'}, 3},
      {"trailing bytes", {0, 0}, 1},
      {"group missing its stream", {1, 0, 0}, 3},
  };
  for (const Case& c : cases) {
    auto result = decode(c.bytes);
    const auto* error = std::get_if<DecodeError>(&result);
    // Stops the test here, since the checks below dereference error.
    ASSERT_NE(error, nullptr) << c.name;
    EXPECT_FALSE(error->what.empty()) << c.name;
    EXPECT_EQ(error->offset, c.offset) << c.name << ": " << error->what;
  }
}

// Counts and lengths are written ahead of what they cover, so any cut leaves less than was
// announced. The loop stops short of the full length, which is valid.
TEST(Wire, EveryTruncationOfAValidEncodingIsAnError) {
  const Bytes bytes = encode(every_kind());
  for (std::size_t length = 0; length < bytes.size(); ++length) {
    const Bytes prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
    EXPECT_TRUE(std::holds_alternative<DecodeError>(decode(prefix))) << length;
  }
}

// Corrupted bytes may happen to decode, but never crash (the sanitizer builds watch this) and a
// stream that does decode encodes back to the very same bytes.
TEST(Wire, CorruptedBytesDecodeToAStreamOrAnErrorNeverACrash) {
  const Bytes original = encode(every_kind());
  for (std::size_t at = 0; at < original.size(); ++at) {
    // Zero and small values hit tags, counts and call-site spans; 0x7F and 0x80 lie on either side
    // of the varint continuation bit.
    for (std::uint8_t value : {0x00, 0x01, 0x03, 0x7F, 0x80, 0xFF}) {
      Bytes bytes = original;
      bytes[at] = value;
      auto result = decode(bytes);
      if (auto* stream = std::get_if<TokenStream>(&result)) {
        // Holds only while decode refuses longer forms of a varint: if it took 0x80 0x00 for 0,
        // encode would write one byte where two were read.
        EXPECT_EQ(encode(*stream), bytes) << at << " " << int{value};
      }
    }
  }
}

TEST(Wire, NestingIsBoundedOnDecode) {
  // Each level is one tree, an undelimited group at the call site; the last 0 is the empty stream
  // inside the innermost group. Depth 2 gives 1 3 0 1 3 0 0.
  auto nested = [](std::size_t depth) {
    Bytes bytes;
    for (std::size_t i = 0; i < depth; ++i)
      bytes.insert(bytes.end(), {1, 3, 0});
    bytes.push_back(0);
    return bytes;
  };
  // The innermost stream is read at a depth equal to the number of groups, so exactly max_depth
  // groups are accepted and one more is not. With a million groups the reader still stops at
  // max_depth + 1, long before the recursion could follow them all.
  EXPECT_TRUE(std::holds_alternative<TokenStream>(decode(nested(max_depth))));
  EXPECT_TRUE(std::holds_alternative<DecodeError>(decode(nested(max_depth + 1))));
  EXPECT_TRUE(std::holds_alternative<DecodeError>(decode(nested(1'000'000))));
}

} // namespace
} // namespace velk::host
