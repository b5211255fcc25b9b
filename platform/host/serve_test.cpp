/*
 * Exercises the boundary that decodes a token stream, runs an entry on it and encodes the result,
 * first through serve() and then through serve_c() with its raw buffer. The inputs are mostly one
 * small item whose span handles equal the numbers that decoding assigns, so its unchanged trees
 * can go back as references. Failures are told apart by status and message. A counter shared by
 * the tests shows whether the entry ran, and a test that reads it zeroes it first.
 */
#include "platform/host/panic.hpp"
#include "platform/host/serve.hpp"
#include "platform/host/wire.hpp"
#include "platform/host/wire_test_support.hpp"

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

// `struct S { x }` with the spans of the compiler's numbering.
TokenStream item() {
  TokenStream body;
  // Handles count trees in the order they open, so the brace group is 2 and its child 3, although
  // the child is built first. With other handles the encoder would not recognise these trees as
  // the input's own.
  body.push_back(Ident{"x", false, Span::compiler(3)});
  TokenStream stream;
  stream.push_back(Ident{"struct", false, Span::compiler(0)});
  stream.push_back(Ident{"S", false, Span::compiler(1)});
  stream.push_back(Group{Delimiter::Brace, std::move(body), Span::compiler(2)});
  return stream;
}

// Takes the same path as serve() but without its catch, so the entry must not throw. The decoded
// trees only view the encoded bytes, which is why `input` is a named local that outlives them.
std::vector<std::uint8_t> expected_answer(TokenStream (*entry)(TokenStream)) {
  const auto input = encode_input(item());
  const auto decoded = std::get<DecodedInput>(decode_input(input));
  return encode_answer(entry(item()), decoded.trees);
}

std::string text(const std::vector<std::uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

int entry_calls = 0;

// Keeps the input and adds one token of its own, so that the test sees both directions.
TokenStream append_semicolon(TokenStream input) {
  ++entry_calls;
  input.push_back(Punct{';', Spacing::Alone});
  return input;
}

TEST(Serve, DecodesRunsTheEntryAndEncodesItsResult) {
  const Answer answer = serve(encode_input(item()), append_semicolon);
  ASSERT_EQ(answer.status, velk_host_tokens) << text(answer.bytes);
  // The input's trees go back by number, the new token spelled out (alone, it is no text).
  const std::vector<std::uint8_t> expected = {
      static_cast<std::uint8_t>(Tag::Copy), 0, static_cast<std::uint8_t>(Tag::Copy), 1,
      static_cast<std::uint8_t>(Tag::Move), 2, static_cast<std::uint8_t>(Tag::PunctAlone), 0, ';'};
  EXPECT_EQ(answer.bytes, expected);
  // decltype only names the type to compare as; the inner decode_answer call is never run.
  EXPECT_EQ(decode_answer(answer.bytes, item()),
            decltype(decode_answer({}, {}))(append_semicolon(item())));
}

TEST(Serve, EveryExceptionBecomesAPanicMessage) {
  struct Case {
    const char* name;
    Entry entry;
    std::string message;
  };
  // An empty message still has to report a panic, since only the status tells it from an empty
  // answer. The text of bad_alloc varies by standard library, so it is asked for, not spelled out.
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
    const Answer answer = serve(encode_input(item()), c.entry);
    EXPECT_EQ(answer.status, velk_host_panic) << c.name;
    EXPECT_EQ(text(answer.bytes), c.message) << c.name;
  }
}

TEST(Serve, MalformedInputPanicsWithoutCallingTheEntry) {
  entry_calls = 0;
  const std::uint8_t bytes[] = {1, 42, 4};
  const Answer answer = serve(bytes, append_semicolon);
  EXPECT_EQ(answer.status, velk_host_panic);
  EXPECT_NE(text(answer.bytes).find("malformed"), std::string::npos) << text(answer.bytes);
  EXPECT_EQ(entry_calls, 0);
}

TEST(ServeC, HandsOutABufferThatVelkHostFreeReleases) {
  const auto input = encode_input(item());
  velk_host_buffer out{};
  ASSERT_EQ(serve_c(input.data(), input.size(), append_semicolon, &out), velk_host_tokens);
  ASSERT_NE(out.data, nullptr);
  EXPECT_EQ(expected_answer(append_semicolon),
            std::vector<std::uint8_t>(out.data, out.data + out.size));
  velk_host_free(out);

  const Entry panics = [](TokenStream) -> TokenStream { throw Panic("no"); };
  // serve_c overwrites `out` without releasing what it held, hence the free before this reuse.
  ASSERT_EQ(serve_c(input.data(), input.size(), panics, &out), velk_host_panic);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data), out.size), "no");
  velk_host_free(out);
}

TEST(ServeC, AnEmptyPanicMessageIsAnEmptyBufferAndANullInputIsTheEmptyStream) {
  const Entry panics = [](TokenStream) -> TokenStream { throw Panic(""); };
  // A tag, the text and the end byte: this decodes, so the panic comes from the entry and not from
  // a decode error, which would carry a message.
  const std::uint8_t one_ident[] = {static_cast<std::uint8_t>(Tag::Ident), 'a', 0xFF};
  // A non-null start value shows that serve_c resets both fields even when there are no bytes to
  // copy.
  velk_host_buffer out{reinterpret_cast<std::uint8_t*>(1), 1};
  EXPECT_EQ(serve_c(one_ident, sizeof one_ident, panics, &out), velk_host_panic);
  EXPECT_EQ(out.data, nullptr);
  EXPECT_EQ(out.size, 0u);
  velk_host_free(out);
  // A null pointer is an empty input whatever the size: the empty stream, which the entry gets.
  entry_calls = 0;
  EXPECT_EQ(serve_c(nullptr, 5, append_semicolon, &out), velk_host_tokens);
  EXPECT_EQ(entry_calls, 1);
  EXPECT_EQ(std::vector<std::uint8_t>(out.data, out.data + out.size),
            (std::vector<std::uint8_t>{static_cast<std::uint8_t>(Tag::PunctAlone), 0, ';'}));
  velk_host_free(out);
}

} // namespace
} // namespace velk::host
