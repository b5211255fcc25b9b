#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>

namespace velk::tokens {

// Where a token comes from. Three kinds:
// - CallSite: the expansion's call site; every token the library makes itself.
// - Compiler: an opaque handle to the span of an input token, held by the compiler side for the
//   length of one call. Two of these never join.
// - Outside: a byte range [begin, end) of a text lexed by our own lexer (tests, tools). Two of
//   these join into the range that covers both.
enum class SpanKind : std::uint8_t { CallSite, Compiler, Outside };

struct Span {
  SpanKind kind = SpanKind::CallSite;
  std::uint32_t handle = 0; // Compiler only
  std::uint32_t begin = 0;  // Outside only
  std::uint32_t end = 0;    // Outside only

  static constexpr Span call_site() { return {}; }
  static constexpr Span compiler(std::uint32_t handle) {
    return {.kind = SpanKind::Compiler, .handle = handle};
  }
  static constexpr Span outside(std::uint32_t begin, std::uint32_t end) {
    return {.kind = SpanKind::Outside, .begin = begin, .end = end};
  }

  constexpr bool is_call_site() const { return kind == SpanKind::CallSite; }

  friend constexpr bool operator==(const Span&, const Span&) = default;
};

// The span covering both, where the two can be joined: only two spans made outside the compiler.
constexpr std::optional<Span> join(Span first, Span last) {
  if (first.kind != SpanKind::Outside || last.kind != SpanKind::Outside) return std::nullopt;
  return Span::outside(first.begin < last.begin ? first.begin : last.begin,
                       first.end > last.end ? first.end : last.end);
}

// "call site", "compiler span #3" or "bytes 4..9" (printer.cpp).
std::ostream& operator<<(std::ostream& out, const Span& span);

} // namespace velk::tokens
