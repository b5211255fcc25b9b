#pragma once

#include "platform/host/wire.hpp"

#include <cstdint>
#include <span>
#include <variant>
#include <vector>

// The shim's half of the wire format, written again in C++ as an oracle for the tests of the
// library's half: only the tests build it.
namespace velk::host {

// The input the shim would send for this stream; its spans are ignored, since the input's
// numbering gives them.
std::vector<std::uint8_t> encode_input(const tokens::TokenStream& stream);

// The answer read back as the shim reads it, TEXT lexed by this library's lexer at the call site
// and COPY and MOVE taking the numbered trees of `input` (as decode_input made it, spans
// included).
std::variant<tokens::TokenStream, DecodeError> decode_answer(std::span<const std::uint8_t> bytes,
                                                             const tokens::TokenStream& input);

} // namespace velk::host
