/*
 * Turns a string's value into the body of a literal in one pass: plain ASCII is copied at once,
 * and everything else is decoded, then given a short escape, a hex escape or its own bytes.
 */
#include "platform/tokens/escape.hpp"

#include "platform/base/utf8.hpp"
#include "platform/tokens/unicode.hpp"

namespace velk::tokens {

using base::decode_utf8;
using base::Decoded;

namespace {

void append_unicode_escape(std::string& out, char32_t code_point) {
  static constexpr char digits[] = "0123456789abcdef";
  char buffer[8];
  int length = 0;
  do {
    buffer[length++] = digits[code_point & 0xF];
    code_point >>= 4;
  } while (code_point != 0);
  out += "\\u{";
  while (length > 0)
    out += buffer[--length];
  out += '}';
}

} // namespace

std::string escape_debug(std::string_view utf8, SingleQuote single_quote) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t at = 0;
  while (at < utf8.size()) {
    const unsigned char byte = static_cast<unsigned char>(utf8[at]);
    if (byte >= 0x20 && byte < 0x7F && byte != '\\' && byte != '"' && byte != '\'') {
      out += static_cast<char>(byte); // printable ASCII, the common case
      ++at;
      continue;
    }
    const Decoded decoded = decode_utf8(utf8, at);
    const std::string_view character = utf8.substr(at, decoded.length);
    // Advanced before the switch, since its cases continue the outer loop directly.
    at += decoded.length;
    switch (decoded.code_point) {
    case '\t':
      out += "\\t";
      continue;
    case '\r':
      out += "\\r";
      continue;
    case '\n':
      out += "\\n";
      continue;
    case '\0':
      out += "\\0";
      continue;
    case '\\':
      out += "\\\\";
      continue;
    case '"':
      out += "\\\"";
      continue;
    case '\'':
      out += single_quote == SingleQuote::Escape ? "\\'" : "'";
      continue;
    default:
      break;
    }
    // An extender is escaped even if printable, as it would otherwise combine with the character
    // before it.
    if (is_grapheme_extend(decoded.code_point) || !is_printable(decoded.code_point)) {
      append_unicode_escape(out, decoded.code_point);
    } else {
      out += character;
    }
  }
  return out;
}

} // namespace velk::tokens
