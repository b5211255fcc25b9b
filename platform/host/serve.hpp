#pragma once

#include "platform/host/abi.hpp"
#include "platform/tokens/token_stream.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace velk::host {

// A derive entry point as the host layer calls it.
using Entry = tokens::TokenStream (*)(tokens::TokenStream);

// The outcome of one call: the encoded output stream, or a panic's message.
struct Answer {
  velk_host_status status = velk_host_tokens;
  std::vector<std::uint8_t> bytes;
};

// The message of an exception that is neither a velk::Panic nor a std::exception.
inline constexpr std::string_view unknown_exception_message =
    "velk: the C++ library threw an exception of unknown type";

// Decodes the input, runs the entry on it and encodes its result. This is the one place that
// catches: a velk::Panic becomes its message unchanged, another std::exception its what(), and
// anything else unknown_exception_message. Bytes that do not decode answer with a panic that
// says so; they never reach the entry.
Answer serve(std::span<const std::uint8_t> input, Entry entry) noexcept;

// serve() for an extern "C" function: the answer is copied into a buffer that the caller
// releases with velk_host_free. If that allocation fails the buffer is empty and the status is
// velk_host_out_of_memory.
velk_host_status serve_c(const std::uint8_t* input, std::size_t size, Entry entry,
                         velk_host_buffer* out) noexcept;

} // namespace velk::host
