// The lexer on arbitrary bytes, in both span modes.
//
// Checks: both modes give the same verdict, the same tokens and the same error message; every
// span made outside the compiler lies within the text, every call-site token is at the call
// site; a text that lexes prints (tokens::to_string) to a text that lexes back into the same
// tokens, as the printer promises.

#include "fuzz/fuzz_support.hpp"
#include "platform/tokens/lexer.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace {

using namespace velk::tokens;
using velk::fuzz::check;

void check_outside_spans(const TokenStream& stream, std::size_t size) {
  for (const TokenTree& tree : stream) {
    const Span span = tree.span();
    check(span.kind == SpanKind::Outside, "a token lexed with outside spans has another kind");
    check(span.begin < span.end && span.end <= size, "a token's span is empty or past the text");
    if (const Group* group = tree.group()) {
      for (const TokenTree& inner : group->stream) {
        check(inner.span().begin >= span.begin && inner.span().end <= span.end,
              "a token's span lies outside its group's span");
      }
      check_outside_spans(group->stream, size);
    }
  }
}

void check_call_site_spans(const TokenStream& stream) {
  for (const TokenTree& tree : stream) {
    check(tree.span().is_call_site(), "a token lexed at the call site has another span");
    if (const Group* group = tree.group()) check_call_site_spans(group->stream);
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const LexResult outside = lex(text, {.spans = SpanMode::Outside});
  const LexResult call_site = lex(text, {.spans = SpanMode::CallSite});
  check(outside.index() == call_site.index(), "the span modes disagree on whether the text lexes");

  if (const LexError* error = std::get_if<LexError>(&outside)) {
    const LexError& other = std::get<LexError>(call_site);
    check(!error->message.empty(), "a lex error without a message");
    check(error->message == other.message, "the span modes report different errors",
          error->message + "\n" + other.message);
    check(error->span.kind == SpanKind::Outside && error->span.begin <= error->span.end &&
              error->span.end <= size,
          "a lex error's span lies outside the text", error->message);
    check(other.span.is_call_site(), "a call-site lex error has another span");
    return 0;
  }

  const TokenStream& tokens = std::get<TokenStream>(outside);
  check_outside_spans(tokens, size);
  check_call_site_spans(std::get<TokenStream>(call_site));
  const TokenStream bare = velk::fuzz::without_spans(tokens);
  check(bare == std::get<TokenStream>(call_site), "the span modes give different tokens");

  const std::string printed = velk::tokens::to_string(tokens);
  const LexResult again = lex(printed, {.spans = SpanMode::CallSite});
  if (const LexError* error = std::get_if<LexError>(&again)) {
    velk::fuzz::fail("printed tokens do not lex", error->message + "\nprinted: " + printed);
  }
  check(std::get<TokenStream>(again) == bare, "printed tokens lex into other tokens",
        "printed: " + printed +
            "\nreprinted: " + velk::tokens::to_string(std::get<TokenStream>(again)));
  return 0;
}
