#include "platform/tokens/token_stream.hpp"

#include <charconv>

namespace velk::tokens {

namespace {

void append_hex_escape(std::string& out, char32_t code_point) {
  static constexpr char digits[] = "0123456789abcdef";
  char buffer[8];
  int length = 0;
  do {
    buffer[length++] = digits[code_point & 0xF];
    code_point >>= 4;
  } while (code_point != 0);
  out += "\\u{";
  while (length > 0) out += buffer[--length];
  out += '}';
}

} // namespace

Literal Literal::string(std::string_view value, Span span) {
  // Quotes, backslashes and the ASCII controls are escaped; every other character, including
  // multi-byte UTF-8, stands as it is, which is what a Rust string literal holds unchanged.
  std::string text;
  text.reserve(value.size() + 2);
  text += '"';
  for (char c : value) {
    switch (c) {
    case '"': text += "\\\""; break;
    case '\\': text += "\\\\"; break;
    case '\n': text += "\\n"; break;
    case '\r': text += "\\r"; break;
    case '\t': text += "\\t"; break;
    case '\0': text += "\\0"; break;
    default:
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
        append_hex_escape(text, static_cast<unsigned char>(c));
      } else {
        text += c;
      }
    }
  }
  text += '"';
  return {std::move(text), span};
}

Literal Literal::integer(std::int64_t value, Span span) {
  char buffer[24];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return {std::string(buffer, end), span};
}

Literal Literal::unsigned_integer(std::uint64_t value, Span span) {
  char buffer[24];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return {std::string(buffer, end), span};
}

bool TokenTree::is_ident(std::string_view text) const {
  const Ident* id = ident();
  return id != nullptr && id->text == text;
}

bool TokenTree::is_punct(char ch) const {
  const Punct* p = punct();
  return p != nullptr && p->ch == ch;
}

Span TokenTree::span() const {
  return std::visit([](const auto& token) { return token.span; }, value);
}

void TokenTree::set_span(Span span) {
  std::visit([span](auto& token) { token.span = span; }, value);
}

} // namespace velk::tokens
