#pragma once

#include "platform/tokens/token_stream.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

// The byte encodings between the Rust shim and this library. The shim in
// material_macros/src/lib.rs holds the other half; the two change together.
//
// The input, shim to library: the compiler's trees in order.
//
//   input   := tree*
//   tree    := open tree* CLOSE | IDENT text | LITERAL text | PUNCT_ALONE ch | PUNCT_JOINT ch
//   open    := OPEN_PARENTHESIS | OPEN_BRACE | OPEN_BRACKET | OPEN_NONE
//   text    := UTF-8 bytes, then END (0xFF, a byte that no UTF-8 text holds)
//
// An identifier's text is as the compiler prints it, `r#` before a raw one. No tree carries its
// span: the n-th tree of the input, counting a group at its opening tag, is input tree n, and its
// span is Span::compiler(n). The shim keeps every tree it sent, by that number, for the call.
//
// The answer, library to shim:
//
//   answer  := op*
//   op      := TEXT sized                 tokens at the call site, as source text that the
//                                         compiler lexes back into exactly those tokens
//            | COPY varint(n)             input tree n, as the compiler gave it
//            | MOVE varint(n)             the same, at the last use of input group n
//            | open span op* CLOSE        a group made here
//            | IDENT span sized | LITERAL span sized | PUNCT_ALONE span ch | PUNCT_JOINT span ch
//   span    := varint: 0 for the call site, 1 + n for the span of input tree n
//   sized   := varint(length) UTF-8 bytes
//   varint  := unsigned LEB128 in its shortest form, at most 64 bits
//
// Each side writes texts the way that is cheap for it and the other reads them the way that is
// cheap for it: the shim streams a token's printed form and ends it, this library knows every
// length before it writes.
//
// A tree of the answer that equals the input tree whose span it has (a group: the same delimiter
// and the same trees, each again the one the compiler gave) goes back by number, so that the
// compiler gets the very tree it handed over: an invisible group around a macro fragment is one
// unit only as that tree. A span made outside the compiler (by our own lexer in tests and tools)
// has no counterpart there and is written as the call site. A printed run (tokens::Printed)
// goes into the TEXT run as the text it was printed as, spaced against its neighbours.
namespace velk::host {

enum class Tag : std::uint8_t {
  OpenParenthesis = 0,
  OpenBrace = 1,
  OpenBracket = 2,
  OpenNone = 3,
  Close = 4,
  Ident = 5,
  Literal = 6,
  PunctAlone = 7,
  PunctJoint = 8,
  Text = 9,
  Copy = 10,
  Move = 11,
};

inline constexpr std::uint8_t end_of_text = 0xFF;

// Where each input tree sits in the input bytes, by its number: what a tree of the answer is
// compared with. Valid while the input bytes are.
struct InputTrees {
  struct Entry {
    std::uint32_t begin = 0; // offset of the tree's tag
    std::uint32_t end = 0;   // offset past the tree (past its CLOSE for a group)
    std::uint32_t next = 0;  // the number of the tree after this one and everything inside it
  };
  std::span<const std::uint8_t> bytes;
  std::vector<Entry> trees;
};

struct DecodeError {
  std::size_t offset = 0; // where in the bytes the fault was found
  std::string what;

  friend bool operator==(const DecodeError&, const DecodeError&) = default;
};

struct DecodedInput {
  tokens::TokenStream stream;
  InputTrees trees;
};

// Groups nest as deep as the bytes say: neither direction recurses. The shim's half, encoding
// the input and decoding the answer, is in material_macros/src/lib.rs, and again in C++ for the
// tests in wire_test_support.hpp.
std::variant<DecodedInput, DecodeError> decode_input(std::span<const std::uint8_t> bytes);

std::vector<std::uint8_t> encode_answer(const tokens::TokenStream& answer, const InputTrees& input);

} // namespace velk::host
