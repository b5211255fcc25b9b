#pragma once

#include "platform/tokens/token_stream.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

// The byte encoding of a token stream between the Rust shim and this library. The shim in
// material_macros/src/lib.rs holds the other half; the two change together.
//
//   stream  := varint(count) tree*count
//   tree    := tag varint(span) payload
//   tag     := one byte, see Tag
//   span    := 0 for the call site, or 1 + the index of an input token's span held by the shim
//   payload := group: stream
//            | ident, raw ident, literal: varint(length) UTF-8 bytes
//            | punct alone, punct joint: one ASCII byte
//   varint  := unsigned LEB128 in its shortest form, at most 64 bits
//
// The bytes carry no real source position: a compiler span is only an index into the shim's
// table for the current call. A span made outside the compiler (by our own lexer in tests and
// tools) has no counterpart in the compiler and is written as the call site.
namespace velk::host {

enum class Tag : std::uint8_t {
  GroupParenthesis = 0,
  GroupBrace = 1,
  GroupBracket = 2,
  GroupNone = 3,
  Ident = 4,
  RawIdent = 5,
  PunctAlone = 6,
  PunctJoint = 7,
  Literal = 8,
};

// Deeper nesting than this is refused on decode, so that hostile bytes cannot exhaust the stack.
// Rust code nests far less; rustc's own parser gives up long before.
inline constexpr std::size_t max_depth = 1024;

std::vector<std::uint8_t> encode(const tokens::TokenStream& stream);

struct DecodeError {
  std::size_t offset = 0; // where in the bytes the fault was found
  std::string what;

  friend bool operator==(const DecodeError&, const DecodeError&) = default;
};

// The whole input must be one stream: trailing bytes are an error.
std::variant<tokens::TokenStream, DecodeError> decode(std::span<const std::uint8_t> bytes);

} // namespace velk::host
