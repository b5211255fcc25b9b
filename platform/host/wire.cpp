/*
 * Turns token streams into bytes and back. Encoding walks the stream recursively, put_stream and
 * put_tree calling each other and appending to one vector. Decoding mirrors that walk with a
 * Reader, whose position moves forward through the input while every count, length, handle, tag
 * and text is checked. A fault at any depth is thrown as Malformed, and decode turns it into a
 * DecodeError. The put functions and the Reader methods must agree on the order of fields: tag,
 * span, payload.
 */
#include "platform/host/wire.hpp"

#include <string_view>

namespace velk::host {

namespace {

using tokens::Delimiter;
using tokens::Group;
using tokens::Ident;
using tokens::Literal;
using tokens::Punct;
using tokens::Spacing;
using tokens::Span;
using tokens::SpanKind;
using tokens::TokenStream;
using tokens::TokenTree;

// The characters the compiler accepts as a Punct.
constexpr std::string_view punct_chars = "=<>!~+-*/%^&|@.,;:#$?'";

// Writes seven bits per byte, lowest first, with the top bit set while more follow. 201 gives 201
// (its low bits 73 plus 128) and then 1; zero still gives one byte.
void put_varint(std::vector<std::uint8_t>& out, std::uint64_t value) {
  while (value >= 0x80) {
    out.push_back(static_cast<std::uint8_t>(value | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<std::uint8_t>(value));
}

void put_text(std::vector<std::uint8_t>& out, std::string_view text) {
  put_varint(out, text.size());
  out.insert(out.end(), text.begin(), text.end());
}

void put_span(std::vector<std::uint8_t>& out, Span span) {
  // Widened before adding 1: in 32 bits the handle UINT32_MAX would wrap to 0 and read back as the
  // call site.
  put_varint(out, span.kind == SpanKind::Compiler ? std::uint64_t{span.handle} + 1 : 0);
}

Tag group_tag(Delimiter delimiter) {
  switch (delimiter) {
  case Delimiter::Parenthesis:
    return Tag::GroupParenthesis;
  case Delimiter::Brace:
    return Tag::GroupBrace;
  case Delimiter::Bracket:
    return Tag::GroupBracket;
  case Delimiter::None:
    break;
  }
  return Tag::GroupNone;
}

// Declared ahead because groups make put_tree and put_stream mutually recursive.
void put_stream(std::vector<std::uint8_t>& out, const TokenStream& stream);

void put_tree(std::vector<std::uint8_t>& out, const TokenTree& tree) {
  auto head = [&](Tag tag, Span span) {
    out.push_back(static_cast<std::uint8_t>(tag));
    put_span(out, span);
  };
  if (const Group* group = tree.group()) {
    head(group_tag(group->delimiter), group->span);
    put_stream(out, group->stream);
  } else if (const Ident* ident = tree.ident()) {
    head(ident->raw ? Tag::RawIdent : Tag::Ident, ident->span);
    put_text(out, ident->text);
  } else if (const Punct* punct = tree.punct()) {
    head(punct->spacing == Spacing::Joint ? Tag::PunctJoint : Tag::PunctAlone, punct->span);
    out.push_back(static_cast<std::uint8_t>(punct->ch));
  } else if (const Literal* literal = tree.literal()) {
    head(Tag::Literal, literal->span);
    put_text(out, literal->text);
  }
}

void put_stream(std::vector<std::uint8_t>& out, const TokenStream& stream) {
  put_varint(out, stream.size());
  for (const TokenTree& tree : stream)
    put_tree(out, tree);
}

// Checks each sequence for its length, its continuation bytes and the range of the resulting code
// point. Empty text passes; callers that need a name or literal test for that themselves.
bool valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    // The smallest code point that needs this length. C0 AF yields 0x2F, below the two-byte
    // minimum 0x80, and is refused as overlong.
    char32_t min = 0;
    char32_t code = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2, min = 0x80, code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, min = 0x800, code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, min = 0x10000, code = lead & 0x07;
    } else {
      return false;
    }
    // Must come before the loop below, which reads length - 1 bytes past the lead.
    if (text.size() - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

// A fault in the bytes. Thrown inside the decoder only and turned into DecodeError at its edge.
struct Malformed {
  std::size_t offset;
  // Points at a string literal in every call of fail, so it stays valid while the exception
  // unwinds the Reader.
  const char* what;
};

// A cursor over bytes it does not own. at never exceeds bytes.size(), which the subtractions below
// rely on to avoid wrapping; text is copied out, so the finished stream does not refer to the
// input.
struct Reader {
  std::span<const std::uint8_t> bytes;
  std::size_t at = 0;

  [[noreturn]] void fail(const char* what) const { throw Malformed{at, what}; }

  std::uint8_t byte() {
    if (at >= bytes.size()) fail("unexpected end of input");
    return bytes[at++];
  }

  // The overflow check also ends the loop: a tenth byte with its continuation bit set is greater
  // than 1. Faults found here are reported one past the offending byte, since byte() has already
  // advanced.
  std::uint64_t varint() {
    std::uint64_t value = 0;
    for (int shift = 0;; shift += 7) {
      const std::uint8_t b = byte();
      // The tenth byte may hold only the top bit of a 64-bit value.
      if (shift == 63 && b > 1) fail("varint overflows 64 bits");
      // A zero final byte after the first is a longer form of a shorter varint; refusing it
      // keeps the encoding canonical, so decode and encode are inverse on every valid input.
      if (b == 0 && shift > 0) fail("varint not in its shortest form");
      value |= std::uint64_t{b & 0x7Fu} << shift;
      if ((b & 0x80) == 0) return value;
    }
  }

  std::string text() {
    const std::uint64_t length = varint();
    // Compared with what is left rather than as at + length, which a huge length could wrap
    // around.
    if (length > bytes.size() - at) fail("text runs past the end of input");
    std::string result(reinterpret_cast<const char*>(bytes.data() + at), length);
    if (!valid_utf8(result)) fail("text is not UTF-8");
    // Moved only after the text is accepted, so a fault in it is reported at its first byte.
    at += length;
    return result;
  }

  Span span() {
    const std::uint64_t value = varint();
    if (value == 0) return Span::call_site();
    if (value - 1 > UINT32_MAX) fail("span handle out of range");
    return Span::compiler(static_cast<std::uint32_t>(value - 1));
  }

  // The outermost stream has depth 0 and each group adds one. The depth is tested on entry, before
  // any further recursion.
  TokenStream stream(std::size_t depth) {
    if (depth > max_depth) fail("groups nest too deeply");
    const std::uint64_t count = varint();
    TokenStream result;
    // Every tree takes at least two bytes, so a count beyond that is a lie; refusing it here
    // keeps a forged count from reserving memory the input could never fill.
    if (count > (bytes.size() - at) / 2) fail("token count runs past the end of input");
    result.trees.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i)
      result.push_back(tree(depth));
    return result;
  }

  TokenTree tree(std::size_t depth) {
    const std::size_t tag_at = at;
    const std::uint8_t tag = byte();
    // Read before the tag is judged, so a broken span after an unknown tag is reported as the
    // span's fault.
    const Span where = span();
    auto group = [&](Delimiter delimiter) {
      return TokenTree(Group{delimiter, stream(depth + 1), where});
    };
    switch (static_cast<Tag>(tag)) {
    case Tag::GroupParenthesis:
      return group(Delimiter::Parenthesis);
    case Tag::GroupBrace:
      return group(Delimiter::Brace);
    case Tag::GroupBracket:
      return group(Delimiter::Bracket);
    case Tag::GroupNone:
      return group(Delimiter::None);
    case Tag::Ident:
    case Tag::RawIdent: {
      std::string name = text();
      if (name.empty()) fail("empty identifier");
      return Ident{std::move(name), tag == static_cast<std::uint8_t>(Tag::RawIdent), where};
    }
    case Tag::PunctAlone:
    case Tag::PunctJoint: {
      const char ch = static_cast<char>(byte());
      if (ch == '\0' || punct_chars.find(ch) == std::string_view::npos) fail("not a punct");
      return Punct{
          ch, tag == static_cast<std::uint8_t>(Tag::PunctJoint) ? Spacing::Joint : Spacing::Alone,
          where};
    }
    case Tag::Literal: {
      std::string literal = text();
      if (literal.empty()) fail("empty literal");
      return Literal{std::move(literal), where};
    }
    }
    // Steps back so that the error names the tag and not the byte after its span.
    at = tag_at;
    fail("unknown tag");
  }
};

} // namespace

std::vector<std::uint8_t> encode(const tokens::TokenStream& stream) {
  std::vector<std::uint8_t> out;
  put_stream(out, stream);
  return out;
}

// Catches Malformed only; a failed allocation passes through to the caller, which in serve makes
// it a panic.
std::variant<tokens::TokenStream, DecodeError> decode(std::span<const std::uint8_t> bytes) {
  Reader reader{bytes};
  try {
    TokenStream stream = reader.stream(0);
    if (reader.at != bytes.size()) reader.fail("trailing bytes after the stream");
    return stream;
  } catch (const Malformed& malformed) {
    return DecodeError{malformed.offset, malformed.what};
  }
}

} // namespace velk::host
