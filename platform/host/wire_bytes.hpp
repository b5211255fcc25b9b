#pragma once

#include "platform/base/utf8.hpp"
#include "platform/host/wire.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The byte-level pieces of the wire format that this library's half (wire.cpp) and the shim's
// half, which the tests keep as an oracle (wire_test_support.cpp), both use: tags, varints,
// texts and the reader that turns a fault in the bytes into Malformed.
namespace velk::host::wire_bytes {

using tokens::Delimiter;
using tokens::Ident;
using tokens::Literal;
using tokens::Punct;
using tokens::Spacing;
using tokens::Span;
using tokens::TokenStream;

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t tag(Tag t) {
  return static_cast<std::uint8_t>(t);
}

static_assert(tag(Tag::OpenParenthesis) == static_cast<std::uint8_t>(Delimiter::Parenthesis) &&
              tag(Tag::OpenBrace) == static_cast<std::uint8_t>(Delimiter::Brace) &&
              tag(Tag::OpenBracket) == static_cast<std::uint8_t>(Delimiter::Bracket) &&
              tag(Tag::OpenNone) == static_cast<std::uint8_t>(Delimiter::None));

inline std::uint8_t open_tag(Delimiter delimiter) {
  return static_cast<std::uint8_t>(delimiter);
}

inline void put_varint(Bytes& out, std::uint64_t value) {
  while (value >= 0x80) {
    out.push_back(static_cast<std::uint8_t>(value | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<std::uint8_t>(value));
}

inline void put(Bytes& out, std::string_view text) {
  const std::size_t size = out.size();
  out.resize(size + text.size());
  if (!text.empty()) std::memcpy(out.data() + size, text.data(), text.size());
}

inline void put_ident_text(Bytes& out, const Ident& ident) {
  if (ident.raw) put(out, "r#");
  put(out, ident.text);
}

inline std::uint8_t punct_tag(const Punct& punct) {
  return tag(punct.spacing == Spacing::Joint ? Tag::PunctJoint : Tag::PunctAlone);
}

// A fault in the bytes. Thrown inside the decoders only and turned into DecodeError at their edge.
struct Malformed {
  std::size_t offset;
  const char* what;
};

struct Reader {
  std::span<const std::uint8_t> bytes;
  std::size_t at = 0;

  [[noreturn]] void fail(const char* what) const { throw Malformed{at, what}; }

  bool done() const { return at == bytes.size(); }

  std::uint8_t byte() {
    if (at >= bytes.size()) fail("unexpected end of input");
    return bytes[at++];
  }

  std::uint64_t varint() {
    std::uint64_t value = 0;
    for (int shift = 0;; shift += 7) {
      const std::uint8_t b = byte();
      // The tenth byte may hold only the top bit of a 64-bit value.
      if (shift == 63 && b > 1) fail("varint overflows 64 bits");
      // A zero final byte after the first is a longer form of a shorter varint; refusing it
      // keeps the encoding canonical.
      if (b == 0 && shift > 0) fail("varint not in its shortest form");
      value |= std::uint64_t{b & 0x7Fu} << shift;
      if ((b & 0x80) == 0) return value;
    }
  }

  // An input text: up to END, which it consumes.
  std::string_view ended() {
    if (done()) fail("text without its end");
    const auto* begin = bytes.data() + at;
    const auto* end =
        static_cast<const std::uint8_t*>(std::memchr(begin, end_of_text, bytes.size() - at));
    if (end == nullptr) fail("text without its end");
    return checked(static_cast<std::size_t>(end - begin), 1);
  }

  // An answer text: its length, then the bytes.
  std::string_view sized() {
    const std::uint64_t length = varint();
    if (length > bytes.size() - at) fail("text runs past the end of input");
    return checked(static_cast<std::size_t>(length), 0);
  }

  std::string_view checked(std::size_t length, std::size_t after) {
    const std::string_view result(reinterpret_cast<const char*>(bytes.data() + at), length);
    if (!base::is_valid_utf8(result)) fail("text is not UTF-8");
    at += length + after;
    return result;
  }

  char punct() {
    const char ch = static_cast<char>(byte());
    if (ch == '\0' || !tokens::is_punct_char(ch)) {
      --at;
      fail("not a punct");
    }
    return ch;
  }

  Ident ident(std::string_view text, Span span) {
    const bool raw = text.starts_with("r#");
    if (raw) text.remove_prefix(2);
    if (text.empty()) fail("empty identifier");
    return Ident{std::string(text), raw, span};
  }

  Literal literal(std::string_view text, Span span) {
    if (text.empty()) fail("empty literal");
    return Literal{std::string(text), span};
  }
};

inline bool is_open(std::uint8_t t) {
  return t <= tag(Tag::OpenNone);
}

// The streams of the groups that are open while a decoder reads, innermost last.
struct OpenGroup {
  TokenStream stream;
  Delimiter delimiter;
  Span span;
  std::uint32_t number; // decode_input: the group's number
};

} // namespace velk::host::wire_bytes
