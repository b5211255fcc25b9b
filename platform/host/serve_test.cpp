/*
 * Runs serve and serve_c on hand-built token streams and checks the status and bytes that come
 * back. Each test encodes a small item, passes it with an entry that appends a token or throws,
 * and compares the answer with a stream, an encoding or a message. The serve_c tests also follow
 * the buffer from the call to velk_host_free.
 */
#include "platform/host/panic.hpp"
#include "platform/host/serve.hpp"
#include "platform/host/wire.hpp"

#include <gtest/gtest.h>
#include <new>
#include <stdexcept>
#include <string>

namespace velk::host {
namespace {

using tokens::Delimiter;
using tokens::Group;
using tokens::Ident;
using tokens::Punct;
using tokens::Spacing;
using tokens::Span;
using tokens::TokenStream;

// Spells `struct S { x }` with a different handle on each token, so an exchanged or dropped span
// changes the encoded bytes.
TokenStream item() {
  TokenStream body;
  body.push_back(Ident{"x", false, Span::compiler(3)});
  TokenStream stream;
  stream.push_back(Ident{"struct", false, Span::compiler(0)});
  stream.push_back(Ident{"S", false, Span::compiler(1)});
  stream.push_back(Group{Delimiter::Brace, std::move(body), Span::compiler(2)});
  return stream;
}

std::string text(const std::vector<std::uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

// Shared by the tests and raised on each run of append_semicolon, so a test that reads it sets it
// to zero first.
int entry_calls = 0;

// Keeps the input and adds one token of its own, so that the test sees both directions.
TokenStream append_semicolon(TokenStream input) {
  ++entry_calls;
  input.push_back(Punct{';', Spacing::Alone});
  return input;
}

TEST(Serve, DecodesRunsTheEntryAndEncodesItsResult) {
  const Answer answer = serve(encode(item()), append_semicolon);
  ASSERT_EQ(answer.status, velk_host_tokens) << text(answer.bytes);
  // The expected stream is wrapped in decode's own variant type, so an answer that fails to decode
  // compares unequal instead of throwing from std::get.
  EXPECT_EQ(decode(answer.bytes), decltype(decode({}))(append_semicolon(item())));
}

TEST(Serve, EveryExceptionBecomesAPanicMessage) {
  struct Case {
    const char* name;
    Entry entry;
    std::string message;
  };
  const Case cases[] = {
      {"velk::Panic",
       [](TokenStream) -> TokenStream { throw Panic("CARGO_MANIFEST_DIR is not defined."); },
       "CARGO_MANIFEST_DIR is not defined."},
      {"empty Panic", [](TokenStream) -> TokenStream { throw Panic(""); }, ""},
      {"std::exception", [](TokenStream) -> TokenStream { throw std::out_of_range("index 7"); },
       "index 7"},
      {"bad_alloc", [](TokenStream) -> TokenStream { throw std::bad_alloc(); },
       std::bad_alloc().what()},
      {"not an exception", [](TokenStream) -> TokenStream { throw 42; },
       std::string(unknown_exception_message)},
  };
  for (const Case& c : cases) {
    const Answer answer = serve(encode(item()), c.entry);
    EXPECT_EQ(answer.status, velk_host_panic) << c.name;
    EXPECT_EQ(text(answer.bytes), c.message) << c.name;
  }
}

TEST(Serve, MalformedInputPanicsWithoutCallingTheEntry) {
  entry_calls = 0;
  // One tree with tag 42 and a call-site span: the count fits the input, and the tag is what gets
  // refused.
  const std::uint8_t bytes[] = {1, 42, 0};
  const Answer answer = serve(bytes, append_semicolon);
  EXPECT_EQ(answer.status, velk_host_panic);
  EXPECT_NE(text(answer.bytes).find("malformed"), std::string::npos) << text(answer.bytes);
  EXPECT_EQ(entry_calls, 0);
}

TEST(ServeC, HandsOutABufferThatVelkHostFreeReleases) {
  const auto input = encode(item());
  velk_host_buffer out{};
  ASSERT_EQ(serve_c(input.data(), input.size(), append_semicolon, &out), velk_host_tokens);
  ASSERT_NE(out.data, nullptr);
  EXPECT_EQ(encode(append_semicolon(item())),
            std::vector<std::uint8_t>(out.data, out.data + out.size));
  // Released before out is used again, because serve_c overwrites *out without looking at what it
  // held.
  velk_host_free(out);

  const Entry panics = [](TokenStream) -> TokenStream { throw Panic("no"); };
  ASSERT_EQ(serve_c(input.data(), input.size(), panics, &out), velk_host_panic);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data), out.size), "no");
  velk_host_free(out);
}

TEST(ServeC, AnEmptyPanicMessageIsAnEmptyBufferAndNoInputIsAnEmptyByteString) {
  const Entry panics = [](TokenStream) -> TokenStream { throw Panic(""); };
  const std::uint8_t empty_stream[] = {0};
  // Starts with junk values, so the null pointer and zero size checked below must have been
  // written by serve_c.
  velk_host_buffer out{reinterpret_cast<std::uint8_t*>(1), 1};
  EXPECT_EQ(serve_c(empty_stream, 1, panics, &out), velk_host_panic);
  EXPECT_EQ(out.data, nullptr);
  EXPECT_EQ(out.size, 0u);
  velk_host_free(out);
  // A null pointer is an empty input, which is no stream at all: a panic, not a crash.
  EXPECT_EQ(serve_c(nullptr, 5, append_semicolon, &out), velk_host_panic);
  // Here the panic has a message, from the failed decode, so there is a real buffer to release.
  velk_host_free(out);
}

} // namespace
} // namespace velk::host
