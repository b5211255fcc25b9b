#include "platform/tokens/lexer.hpp"

#include "platform/base/utf8.hpp"
#include "platform/tokens/escape.hpp"
#include "platform/tokens/unicode.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <limits>
#include <optional>
#include <vector>

namespace velk::tokens {

using base::decode_utf8;
using base::Decoded;

namespace {

// What a byte can start, for the dispatch of the main loop.
enum class ByteClass : std::uint8_t {
  Other,       // starts no token
  Space,       // ASCII whitespace
  IdentStart,  // ASCII letter or `_`
  Digit,       // a number literal
  Punct,       // a punctuation character other than `/` and `'`
  Slash,       // `/`: a comment, a doc comment or a punct
  Quote,       // `'`: a character literal or a lifetime
  DoubleQuote, // `"`: a string literal
  Open,        // `(` `[` `{`
  Close,       // `)` `]` `}`
  NonAscii,    // the lead byte of a multi-byte character
};

// Bytes that no line below assigns keep the zero value, so Other has to stay the first enumerator.
// They include NUL, the backslash, the backtick and 0x7F.
constexpr std::array<ByteClass, 256> make_byte_classes() {
  std::array<ByteClass, 256> classes{};
  // The string_view stops before the terminating NUL; a loop over the array itself would class NUL
  // as a space.
  for (char c : std::string_view(" \t\n\v\f\r"))
    classes[static_cast<unsigned char>(c)] = ByteClass::Space;
  for (int c = 'a'; c <= 'z'; ++c)
    classes[c] = ByteClass::IdentStart;
  for (int c = 'A'; c <= 'Z'; ++c)
    classes[c] = ByteClass::IdentStart;
  classes['_'] = ByteClass::IdentStart;
  for (int c = '0'; c <= '9'; ++c)
    classes[c] = ByteClass::Digit;
  // `/` and `'` are punctuation too, but start comments, literals and lifetimes: their own
  // classes, set after.
  for (char c : punct_chars)
    classes[static_cast<unsigned char>(c)] = ByteClass::Punct;
  classes['/'] = ByteClass::Slash;
  classes['\''] = ByteClass::Quote;
  classes['"'] = ByteClass::DoubleQuote;
  classes['('] = classes['['] = classes['{'] = ByteClass::Open;
  classes[')'] = classes[']'] = classes['}'] = ByteClass::Close;
  for (int c = 0x80; c < 0x100; ++c)
    classes[c] = ByteClass::NonAscii;
  return classes;
}

constexpr std::array<ByteClass, 256> byte_classes = make_byte_classes();

// Takes an int so that the -1 of peek can be passed in; the range test has to come before the
// table is indexed.
constexpr bool is_ascii_continue(int c) {
  return c >= 0 && c < 0x80 &&
         (byte_classes[c] == ByteClass::IdentStart || byte_classes[c] == ByteClass::Digit);
}

// Gives -1 for anything that is not a hex digit, the -1 of peek included, so callers need no
// separate test for the end of the text.
constexpr int hex_value(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The escapes a quoted literal allows.
enum class Escapes : std::uint8_t {
  Unicode, // character and string literals: \x up to 7F, \u{...}
  Byte,    // byte and byte string literals: \x up to FF, no \u
  C,       // C string literals: \x up to FF and \u{...}, but never a NUL
};

// The lexer works in two passes. The first reads the text into Flat tokens: offsets and kinds,
// no strings, a group as an Open and a Close, with the number of trees directly inside it noted
// on its Open. The second builds the trees, each group's vector reserved at its exact size, so
// that no tree is ever moved or reallocated.
enum class FlatKind : std::uint8_t { Ident, Punct, Literal, Open, Close, Doc };

// Offsets fit in 32 bits because lex refuses longer texts. Span and text of an Ident differ when
// it has a prefix: `r#let` at offset 0 has the span 0 to 5 and the text 2 to 5. A Close carries
// nothing but its kind, as the whole span of the group is kept on the Open.
struct Flat {
  std::uint32_t span_begin;
  std::uint32_t span_end;
  std::uint32_t text_begin; // Ident: its text; Doc: its content
  std::uint32_t text_end;
  std::uint32_t trees = 0; // Open: the trees directly inside the group
  FlatKind kind;
  char ch = 0;       // Punct: the character; Open: the opening delimiter
  bool flag = false; // Ident: raw; Punct: joint; Literal: holds CR LF; Doc: inner
};

// One group still waiting for its closing delimiter. It names its Open by index and not by
// pointer, since adding tokens can reallocate `flat`.
struct Frame {
  char close;
  std::size_t open;       // offset of the opening delimiter
  std::size_t flat_index; // of its Open
  std::uint32_t trees = 0;
};

// One run of the lexer over one text. Every scanner takes the offset where it starts and returns
// the offset after what it read. A fault is thrown as the LexError that lex() answers, as the
// syntax layer's grammar functions throw their ParseError: no caller of a scanner tests for one,
// and none can forget to.
struct Lexer {
  std::string_view text;
  SpanMode mode;
  std::vector<Frame> stack; // the groups open, innermost last
  std::vector<Flat>& flat;  // empty on entry
  std::uint32_t top_level_trees = 0;
  bool saw_crlf = false; // the literal being scanned holds a CR LF pair

  // In CallSite mode the offsets are dropped, for errors as well as for tokens, because fail takes
  // its span from here.
  Span span(std::size_t begin, std::size_t end) const {
    if (mode == SpanMode::CallSite) return Span::call_site();
    return Span::outside(static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(end));
  }

  [[noreturn]] void fail(std::string message, std::size_t begin, std::size_t end) const {
    if (end > text.size()) end = text.size();
    throw LexError{std::move(message), span(begin, end)};
  }

  // The byte at `at`, or -1 past the end.
  int peek(std::size_t at) const {
    // The cast keeps bytes from 0x80 up positive; as a signed char, 0xFF would look like the end
    // of the text.
    return at < text.size() ? static_cast<unsigned char>(text[at]) : -1;
  }

  // `at` must be on the first byte of a character, since a byte from 0x80 up is decoded from
  // there. The result is 0 only at the end of the text.
  std::size_t char_length(std::size_t at) const {
    const int c = peek(at);
    if (c < 0) return 0;
    return c < 0x80 ? 1 : decode_utf8(text, at).length;
  }

  // The length of the character at `at` if it may start an identifier, else 0.
  std::size_t ident_start_length(std::size_t at) const {
    const int c = peek(at);
    if (c < 0) return 0;
    if (c < 0x80) return byte_classes[c] == ByteClass::IdentStart ? 1 : 0;
    const Decoded decoded = decode_utf8(text, at);
    return is_xid_start(decoded.code_point) ? decoded.length : 0;
  }

  std::size_t ident_continue_length(std::size_t at) const {
    const int c = peek(at);
    if (c < 0) return 0;
    if (c < 0x80) return is_ascii_continue(c) ? 1 : 0;
    const Decoded decoded = decode_utf8(text, at);
    return is_xid_continue(decoded.code_point) ? decoded.length : 0;
  }

  // From a character that continues identifiers, to the end of the word.
  std::size_t scan_word(std::size_t at) const {
    // ASCII is handled here without a decode. The end of the text takes the slow path, where
    // ident_continue_length returns 0 and stops the scan, so the loop needs no bounds test of its
    // own.
    for (;;) {
      const int c = peek(at);
      if (c >= 0 && c < 0x80) {
        if (!is_ascii_continue(c)) return at;
        ++at;
        continue;
      }
      const std::size_t length = ident_continue_length(at);
      if (length == 0) return at;
      at += length;
    }
  }

  void count_trees(std::uint32_t trees) {
    (stack.empty() ? top_level_trees : stack.back().trees) += trees;
  }

  // `trees` is the number of trees build will make from this one token. It must match exactly, as
  // the vectors are reserved from these counts.
  void add(Flat token, std::uint32_t trees = 1) {
    flat.push_back(token);
    count_trees(trees);
  }

  // The text always runs to the end of the span, because what is left out is a prefix: `r#`, or
  // the quote of a lifetime.
  void add_ident(std::size_t span_begin, std::size_t span_end, std::size_t text_begin, bool raw) {
    add({.span_begin = static_cast<std::uint32_t>(span_begin),
         .span_end = static_cast<std::uint32_t>(span_end),
         .text_begin = static_cast<std::uint32_t>(text_begin),
         .text_end = static_cast<std::uint32_t>(span_end),
         .kind = FlatKind::Ident,
         .flag = raw});
  }

  void add_punct(char ch, bool joint, std::size_t span_begin, std::size_t span_end) {
    add({.span_begin = static_cast<std::uint32_t>(span_begin),
         .span_end = static_cast<std::uint32_t>(span_end),
         .kind = FlatKind::Punct,
         .ch = ch,
         .flag = joint});
  }

  // Both tokens of a lifetime carry its whole span, as rustc gives them.
  void add_lifetime(std::size_t begin, std::size_t end, std::size_t name_begin, bool raw) {
    add_punct('\'', true, begin, end);
    add_ident(begin, end, name_begin, raw);
  }

  // A word after `'` that a quote closes is a character literal of more than one character.
  void refuse_closing_quote(std::size_t begin, std::size_t end) const {
    if (peek(end) == '\'') fail("character literal may only contain one codepoint", begin, end + 1);
  }

  // One more group, opening at [begin, end), may not go past the nesting limit.
  void check_depth(std::size_t begin, std::size_t end) const {
    if (stack.size() >= base::max_group_depth) {
      fail("groups nested deeper than " + std::to_string(base::max_group_depth), begin, end);
    }
  }

  // No text range is stored, since the text of a literal is its whole span, prefix and suffix
  // included. Clearing saw_crlf here keeps one literal's line breaks from marking the next one.
  void push_literal(std::size_t begin, std::size_t end) {
    add({.span_begin = static_cast<std::uint32_t>(begin),
         .span_end = static_cast<std::uint32_t>(end),
         .kind = FlatKind::Literal,
         .flag = saw_crlf});
    saw_crlf = false;
  }

  TokenStream build() const;
  LexResult run();
  std::size_t lex_word(std::size_t begin);
  std::size_t lex_raw_string(std::size_t begin, std::size_t hashes_at, Escapes escapes);
  std::size_t lex_quoted_string(std::size_t begin, std::size_t quote_at, Escapes escapes);
  std::size_t lex_char(std::size_t begin, std::size_t quote_at, Escapes escapes);
  std::size_t lex_quote(std::size_t begin);
  std::size_t lex_number(std::size_t begin);
  std::size_t lex_slash(std::size_t begin);
  std::size_t lex_punct(std::size_t at);
  std::size_t lex_non_ascii(std::size_t at);
  std::size_t scan_escape(std::size_t backslash, Escapes escapes, bool in_string);
  std::size_t scan_suffix(std::size_t at);
  std::size_t scan_exponent(std::size_t e_at);
  std::size_t emit_doc(bool inner, std::size_t begin, std::size_t end, std::size_t content_begin,
                       std::size_t content_end);
  std::size_t open_group(std::size_t at);
  std::size_t close_group(std::size_t at);
};

// Quotes one character for an error message. Escaping keeps control characters readable, so a NUL
// shows as `\0`. `at` must be inside the text.
std::string describe_char(std::string_view text, std::size_t at) {
  std::string out = "`";
  out += escape_debug(text.substr(at, decode_utf8(text, at).length));
  out += '`';
  return out;
}

LexResult Lexer::run() {
  stack.reserve(16);
  // Dense code has a token every two or three bytes.
  flat.reserve(text.size() / 2 + 16);
  const std::size_t size = text.size();
  std::size_t at = 0;
  while (at < size) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    switch (byte_classes[c]) {
    case ByteClass::Space:
      ++at;
      continue;
    case ByteClass::IdentStart:
      at = lex_word(at);
      break;
    case ByteClass::Digit:
      at = lex_number(at);
      break;
    case ByteClass::Punct:
      at = lex_punct(at);
      break;
    case ByteClass::Slash:
      at = lex_slash(at);
      break;
    case ByteClass::Quote:
      at = lex_quote(at);
      break;
    case ByteClass::DoubleQuote:
      at = lex_quoted_string(at, at, Escapes::Unicode);
      break;
    case ByteClass::Open:
      at = open_group(at);
      break;
    case ByteClass::Close:
      at = close_group(at);
      break;
    case ByteClass::NonAscii:
      at = lex_non_ascii(at);
      break;
    case ByteClass::Other:
      fail("unknown start of token: " + describe_char(text, at), at, at + 1);
    }
  }
  if (!stack.empty()) {
    const Frame& unclosed = stack.back();
    fail(std::string("unclosed delimiter: `") + text[unclosed.open] + "`", unclosed.open,
         unclosed.open + 1);
  }
  return build();
}

std::size_t Lexer::open_group(std::size_t at) {
  check_depth(at, at + 1);
  const char c = text[at];
  const char close = c == '(' ? ')' : c == '[' ? ']' : '}';
  count_trees(1);
  stack.push_back(Frame{close, at, flat.size()});
  flat.push_back({.span_begin = static_cast<std::uint32_t>(at), .kind = FlatKind::Open, .ch = c});
  return at + 1;
}

std::size_t Lexer::close_group(std::size_t at) {
  const char c = text[at];
  if (stack.empty()) {
    fail(std::string("unexpected closing delimiter: `") + c + "`", at, at + 1);
  }
  const Frame& frame = stack.back();
  if (frame.close != c) {
    fail(std::string("mismatched closing delimiter: `") + c + "`", at, at + 1);
  }
  Flat& open = flat[frame.flat_index];
  open.span_end = static_cast<std::uint32_t>(at + 1);
  open.trees = frame.trees;
  stack.pop_back();
  flat.push_back({.kind = FlatKind::Close});
  return at + 1;
}

// A punct is joint when another punctuation character follows with nothing between: in `-> x` the
// `-` is joint and the `>` alone. A following `'` is of class Quote, so the `&` of `&'a` is alone.
// lex_slash also sends a plain `/` through here.
std::size_t Lexer::lex_punct(std::size_t at) {
  const int next = peek(at + 1);
  bool joint = next >= 0 && next < 0x80 &&
               (byte_classes[next] == ByteClass::Punct || byte_classes[next] == ByteClass::Slash);
  if (next == '/') {
    // `+//` and `+/*` put a comment after the `+`, not a punct.
    const int after = peek(at + 2);
    if (after == '/' || after == '*') joint = false;
  }
  add_punct(text[at], joint, at, at + 1);
  return at + 1;
}

std::size_t Lexer::lex_non_ascii(std::size_t at) {
  const Decoded decoded = decode_utf8(text, at);
  switch (decoded.code_point) {
  case 0x85:   // next line
  case 0x200E: // left-to-right mark
  case 0x200F: // right-to-left mark
  case 0x2028: // line separator
  case 0x2029: // paragraph separator
    return at + decoded.length;
  default:
    break;
  }
  if (is_xid_start(decoded.code_point)) return lex_word(at);
  fail("unknown start of token: " + describe_char(text, at), at, at + decoded.length);
}

std::size_t Lexer::lex_word(std::size_t begin) {
  const std::size_t end = scan_word(begin + ident_start_length(begin));
  const std::string_view word = text.substr(begin, end - begin);
  const int next = peek(end);
  if (next == '#' || next == '"' || next == '\'') {
    if (word == "r" && next == '#' && ident_start_length(end + 1) > 0) {
      const std::size_t name_end = scan_word(end + 1 + ident_start_length(end + 1));
      const std::string_view name = text.substr(end + 1, name_end - end - 1);
      if (!can_be_raw(name)) {
        fail("`" + std::string(name) + "` cannot be a raw identifier", begin, name_end);
      }
      // After a raw identifier `#`, `"` and `'` are tokens of their own (`r#let#foo`).
      add_ident(begin, name_end, end + 1, true);
      return name_end;
    }
    if (next != '\'') {
      if (word == "r") return lex_raw_string(begin, end, Escapes::Unicode);
      if (word == "br") return lex_raw_string(begin, end, Escapes::Byte);
      if (word == "cr") return lex_raw_string(begin, end, Escapes::C);
    }
    if (next == '"' && word == "b") return lex_quoted_string(begin, end, Escapes::Byte);
    if (next == '"' && word == "c") return lex_quoted_string(begin, end, Escapes::C);
    if (next == '\'' && word == "b") return lex_char(begin, end, Escapes::Byte);
    fail("prefix `" + std::string(word) + "` is unknown", begin, end);
  }
  add_ident(begin, end, begin, false);
  return end;
}

std::size_t Lexer::lex_raw_string(std::size_t begin, std::size_t hashes_at, Escapes escapes) {
  std::size_t at = hashes_at;
  while (peek(at) == '#')
    ++at;
  const std::size_t hashes = at - hashes_at;
  if (hashes > 255) {
    fail("too many `#` symbols: raw strings may be delimited by up to 255 `#` symbols", begin, at);
  }
  if (peek(at) != '"') {
    if (peek(at) < 0) fail("unterminated raw string", begin, at);
    fail("found invalid character; only `#` is allowed in raw string delimitation: " +
             describe_char(text, at),
         at, at + char_length(at));
  }
  const std::size_t body = at + 1;
  std::size_t close = body;
  for (;;) {
    close = text.find('"', close);
    if (close == std::string_view::npos) fail("unterminated raw string", begin, body);
    std::size_t after = close + 1;
    while (after - close - 1 < hashes && peek(after) == '#')
      ++after;
    if (after - close - 1 == hashes) break;
    close = after;
  }
  for (std::size_t i = body; i < close; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\r') {
      if (peek(i + 1) != '\n') fail("bare CR not allowed in raw string", i, i + 1);
      saw_crlf = true;
    } else if (c >= 0x80 && escapes == Escapes::Byte) {
      fail("non-ASCII character in raw byte string literal", i, i + char_length(i));
    } else if (c == 0 && escapes == Escapes::C) {
      fail("null characters in C string literals are not supported", i, i + 1);
    }
  }
  const std::size_t end = scan_suffix(close + 1 + hashes);
  push_literal(begin, end);
  return end;
}

std::size_t Lexer::lex_quoted_string(std::size_t begin, std::size_t quote_at, Escapes escapes) {
  const std::size_t size = text.size();
  std::size_t at = quote_at + 1;
  for (;;) {
    if (at >= size) {
      fail(escapes == Escapes::Byte ? "unterminated double quote byte string"
           : escapes == Escapes::C  ? "unterminated C string"
                                    : "unterminated double quote string",
           begin, quote_at + 1);
    }
    const unsigned char c = static_cast<unsigned char>(text[at]);
    if (c == '"') break;
    if (c == '\\') {
      at = scan_escape(at, escapes, true);
      continue;
    }
    if (c == '\r') {
      if (peek(at + 1) != '\n') {
        fail("bare CR not allowed in string, use \\r instead", at, at + 1);
      }
      saw_crlf = true;
    } else if (c >= 0x80 && escapes == Escapes::Byte) {
      fail("non-ASCII character in byte string literal", at, at + char_length(at));
    } else if (c == 0 && escapes == Escapes::C) {
      fail("null characters in C string literals are not supported", at, at + 1);
    }
    ++at;
  }
  const std::size_t end = scan_suffix(at + 1);
  push_literal(begin, end);
  return end;
}

std::size_t Lexer::scan_escape(std::size_t backslash, Escapes escapes, bool in_string) {
  const int e = peek(backslash + 1);
  switch (e) {
  case 'n':
  case 'r':
  case 't':
  case '\\':
  case '\'':
  case '"':
    return backslash + 2;
  case '0':
    if (escapes == Escapes::C) {
      fail("null characters in C string literals are not supported", backslash, backslash + 2);
    }
    return backslash + 2;
  case 'x': {
    const int high = hex_value(peek(backslash + 2));
    const int low = high < 0 ? -1 : hex_value(peek(backslash + 3));
    if (low < 0) {
      fail("numeric character escape is too short", backslash, backslash + (high < 0 ? 2 : 3));
    }
    const int value = high * 16 + low;
    if (escapes == Escapes::Unicode && value > 0x7F) {
      fail("out of range hex escape", backslash, backslash + 4);
    }
    if (escapes == Escapes::C && value == 0) {
      fail("null characters in C string literals are not supported", backslash, backslash + 4);
    }
    return backslash + 4;
  }
  case 'u': {
    if (escapes == Escapes::Byte) {
      fail("unicode escape in byte string", backslash, backslash + 2);
    }
    if (peek(backslash + 2) != '{') {
      fail("incorrect unicode escape sequence", backslash, backslash + 2);
    }
    std::size_t at = backslash + 3;
    if (peek(at) == '_') fail("invalid start of unicode escape: `_`", at, at + 1);
    std::uint32_t value = 0;
    int digits = 0;
    for (;; ++at) {
      const int c = peek(at);
      if (c == '}') break;
      if (c == '_') continue;
      const int digit = hex_value(c);
      if (digit < 0) {
        if (c < 0 || c == '"' || c == '\'' || c == '\n') {
          fail("unterminated unicode escape", backslash, at);
        }
        fail("invalid character in unicode escape: " + describe_char(text, at), at,
             at + char_length(at));
      }
      if (++digits > 6) fail("overlong unicode escape", backslash, at + 1);
      value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    const std::size_t end = at + 1;
    if (digits == 0) fail("empty unicode escape", backslash, end);
    if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
      fail("invalid unicode character escape", backslash, end);
    }
    if (escapes == Escapes::C && value == 0) {
      fail("null characters in C string literals are not supported", backslash, end);
    }
    return end;
  }
  case '\n':
    if (in_string) return backslash + 2; // a string continuation
    break;
  case '\r':
    if (in_string && peek(backslash + 2) == '\n') {
      saw_crlf = true;
      return backslash + 3;
    }
    break;
  case -1:
    return backslash + 1; // the caller reports the literal unterminated
  default:
    break;
  }
  fail("unknown character escape: " + describe_char(text, backslash + 1), backslash + 1,
       backslash + 1 + char_length(backslash + 1));
}

std::size_t Lexer::scan_suffix(std::size_t at) {
  const int c = peek(at);
  if (c == '_') {
    if (ident_continue_length(at + 1) == 0) {
      fail("underscore literal suffix is not allowed", at, at + 1);
    }
    return scan_word(at + 1);
  }
  const std::size_t start = ident_start_length(at);
  return start == 0 ? at : scan_word(at + start);
}

std::size_t Lexer::lex_char(std::size_t begin, std::size_t quote_at, Escapes escapes) {
  const bool byte = escapes == Escapes::Byte;
  std::size_t at = quote_at + 1;
  const int c = peek(at);
  switch (c) {
  case -1:
    fail(byte ? "unterminated byte constant" : "unterminated character literal", begin, at);
  case '\\':
    at = scan_escape(at, escapes, false);
    break;
  case '\n':
    fail("character constant must be escaped: `\\n`", at, at + 1);
  case '\r':
    fail("character constant must be escaped: `\\r`", at, at + 1);
  case '\t':
    fail("character constant must be escaped: `\\t`", at, at + 1);
  case '\'':
    if (peek(at + 1) == '\'') fail("character constant must be escaped: `'`", at, at + 1);
    fail(byte ? "empty byte literal" : "empty character literal", begin, at + 1);
  default:
    if (byte && c >= 0x80) {
      fail("non-ASCII character in byte literal", at, at + char_length(at));
    }
    at += char_length(at);
  }
  if (peek(at) != '\'') {
    fail(byte ? "unterminated byte constant" : "unterminated character literal", begin, at);
  }
  const std::size_t end = scan_suffix(at + 1);
  push_literal(begin, end);
  return end;
}

std::size_t Lexer::lex_quote(std::size_t begin) {
  const std::size_t first = begin + 1;
  const int c = peek(first);
  if (c == '\\' || c == '\'') return lex_char(begin, begin, Escapes::Unicode);
  if (c < 0) fail("unterminated character literal", begin, first);
  const std::size_t length = char_length(first);
  // One character and a quote: a character literal, whatever the character.
  if (peek(first + length) == '\'') return lex_char(begin, begin, Escapes::Unicode);

  if (c == 'r' && peek(first + 1) == '#' && ident_start_length(first + 2) > 0) {
    const std::size_t name_begin = first + 2;
    const std::size_t end = scan_word(name_begin + ident_start_length(name_begin));
    const std::string_view name = text.substr(name_begin, end - name_begin);
    refuse_closing_quote(begin, end);
    if (!can_be_raw(name)) {
      fail("`" + std::string(name) + "` cannot be a raw lifetime", begin, end);
    }
    add_lifetime(begin, end, name_begin, true);
    return end;
  }
  const std::size_t start = ident_start_length(first);
  if (start > 0) {
    const std::size_t end = scan_word(first + start);
    refuse_closing_quote(begin, end);
    if (peek(end) == '#') {
      fail("prefix `" + std::string(text.substr(begin, end - begin)) + "` is unknown", begin, end);
    }
    add_lifetime(begin, end, first, false);
    return end;
  }
  if (ident_continue_length(first) > 0) {
    const std::size_t end = scan_word(first);
    refuse_closing_quote(begin, end);
    fail("lifetimes cannot start with a number", begin, end);
  }
  fail("unterminated character literal", begin, first + length);
}

std::size_t Lexer::scan_exponent(std::size_t e_at) {
  std::size_t at = e_at + 1;
  if (peek(at) == '+' || peek(at) == '-') ++at;
  while (peek(at) == '_')
    ++at;
  const int c = peek(at);
  if (c < '0' || c > '9') fail("expected at least one digit in exponent", e_at, at);
  while ((peek(at) >= '0' && peek(at) <= '9') || peek(at) == '_')
    ++at;
  return at;
}

std::size_t Lexer::lex_number(std::size_t begin) {
  const auto is_decimal = [](int c) { return c >= '0' && c <= '9'; };
  // `1.` is a float unless the `.` begins `..`, a field or a method: `1..2`, `1._x`, `1.foo`.
  const auto dot_makes_float = [&](std::size_t dot) {
    const int after = peek(dot + 1);
    return after != '.' && after != '_' && ident_start_length(dot + 1) == 0;
  };
  std::size_t at = begin;
  const int second = peek(begin + 1);
  if (text[begin] == '0' && (second == 'b' || second == 'o' || second == 'x')) {
    const int base = second == 'b' ? 2 : second == 'o' ? 8 : 16;
    const char* name = base == 2 ? "binary" : base == 8 ? "octal" : "hexadecimal";
    at = begin + 2;
    std::size_t digits = 0;
    for (;; ++at) {
      const int c = peek(at);
      if (c == '_') continue;
      if (base == 16 ? hex_value(c) < 0 : !is_decimal(c)) break;
      if (c - '0' >= base && base != 16) {
        fail("invalid digit for a base " + std::to_string(base) + " literal", at, at + 1);
      }
      ++digits;
    }
    if (digits == 0) fail("no valid digits found for number", begin, at);
    if (base != 16 && (peek(at) == 'e' || peek(at) == 'E')) {
      fail(std::string(name) + " float literal is not supported", begin, at + 1);
    }
    if (peek(at) == '.' && dot_makes_float(at)) {
      fail(std::string(name) + " float literal is not supported", begin, at + 1);
    }
  } else {
    while (is_decimal(peek(at)) || peek(at) == '_')
      ++at;
    if (peek(at) == '.' && dot_makes_float(at)) {
      ++at;
      if (!is_decimal(peek(at))) {
        // `1.` takes no exponent and no suffix.
        push_literal(begin, at);
        return at;
      }
      while (is_decimal(peek(at)) || peek(at) == '_')
        ++at;
    }
    if (peek(at) == 'e' || peek(at) == 'E') {
      at = scan_exponent(at);
    }
  }
  at = scan_suffix(at);
  push_literal(begin, at);
  return at;
}

std::size_t Lexer::lex_slash(std::size_t begin) {
  const int second = peek(begin + 1);
  if (second == '/') {
    std::size_t end = text.find('\n', begin);
    if (end == std::string_view::npos) end = text.size();
    if (end > begin + 2 && text[end - 1] == '\r' && end < text.size()) --end; // a CR LF line end
    const int third = peek(begin + 2);
    if (third == '!') return emit_doc(true, begin, end, begin + 3, end);
    if (third == '/' && peek(begin + 3) != '/') return emit_doc(false, begin, end, begin + 3, end);
    return end;
  }
  if (second == '*') {
    const int third = peek(begin + 2);
    const bool inner = third == '!';
    const bool outer = third == '*' && peek(begin + 3) != '*' && peek(begin + 3) != '/';
    std::size_t depth = 1;
    std::size_t at = begin + 2;
    const std::size_t size = text.size();
    while (depth > 0) {
      // Only `/` and `*` matter inside a comment.
      while (at < size && text[at] != '/' && text[at] != '*')
        ++at;
      if (at + 1 >= size) fail("unterminated block comment", begin, begin + 2);
      if (text[at] == '/' && text[at + 1] == '*') {
        ++depth;
        at += 2;
      } else if (text[at] == '*' && text[at + 1] == '/') {
        --depth;
        at += 2;
      } else {
        ++at;
      }
    }
    if (inner || outer) return emit_doc(inner, begin, at, begin + 3, at - 2);
    return at;
  }
  return lex_punct(begin);
}

std::size_t Lexer::emit_doc(bool inner, std::size_t begin, std::size_t end,
                            std::size_t content_begin, std::size_t content_end) {
  check_depth(begin, end); // a doc comment's brackets are a group too
  for (std::size_t i = content_begin; i < content_end; ++i) {
    // A CR LF pair is a line break, read as LF; a CR alone is refused, as rustc refuses it.
    if (text[i] == '\r' && peek(i + 1) != '\n') {
      fail("bare CR not allowed in doc-comment", i, i + 1);
    }
  }
  // `#`, `!` for an inner one, and the bracket group.
  add({.span_begin = static_cast<std::uint32_t>(begin),
       .span_end = static_cast<std::uint32_t>(end),
       .text_begin = static_cast<std::uint32_t>(content_begin),
       .text_end = static_cast<std::uint32_t>(content_end),
       .kind = FlatKind::Doc,
       .flag = inner},
      inner ? 3 : 2);
  return end;
}

// With `crlf` set, drops each CR that stands before an LF: the four bytes `a`, CR, LF, `b` become
// three. Escapes written as `\r` are not touched, being a backslash and a letter in the source.
std::string literal_text(std::string_view text, bool crlf) {
  if (!crlf) return std::string(text);
  // rustc reads the file with every CR LF pair as LF.
  std::string normalised;
  normalised.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    normalised += text[i];
  }
  return normalised;
}

TokenStream Lexer::build() const {
  TokenStream top;
  top.trees.reserve(top_level_trees);
  // Each vector was reserved at its exact size, so the pointers stay valid while it fills.
  std::vector<std::vector<TokenTree>*> open;
  open.reserve(16);
  std::vector<TokenTree>* trees = &top.trees;
  for (const Flat& token : flat) {
    const Span token_span = span(token.span_begin, token.span_end);
    switch (token.kind) {
    case FlatKind::Ident: {
      // The text goes in once the tree is in place: a string moved into the tree would be
      // copied a second time.
      Ident& ident = base::get<Ident>(trees->emplace_back(Ident{{}, token.flag, token_span}).value);
      ident.text.assign(text.data() + token.text_begin, token.text_end - token.text_begin);
      break;
    }
    case FlatKind::Punct:
      trees->emplace_back(
          Punct{token.ch, token.flag ? Spacing::Joint : Spacing::Alone, token_span});
      break;
    case FlatKind::Literal: {
      Literal& literal = base::get<Literal>(trees->emplace_back(Literal{{}, token_span}).value);
      const std::string_view source =
          text.substr(token.span_begin, token.span_end - token.span_begin);
      if (token.flag) {
        literal.text = literal_text(source, true);
      } else {
        literal.text.assign(source.data(), source.size());
      }
      break;
    }
    case FlatKind::Open: {
      const Delimiter delimiter = token.ch == '('   ? Delimiter::Parenthesis
                                  : token.ch == '[' ? Delimiter::Bracket
                                                    : Delimiter::Brace;
      Group& group = base::get<Group>(trees->emplace_back(Group{delimiter, {}, token_span}).value);
      group.stream.trees.reserve(token.trees);
      open.push_back(trees);
      trees = &group.stream.trees;
      break;
    }
    case FlatKind::Close:
      trees = open.back();
      open.pop_back();
      break;
    case FlatKind::Doc: {
      trees->emplace_back(Punct{'#', Spacing::Alone, token_span});
      if (token.flag) trees->emplace_back(Punct{'!', Spacing::Alone, token_span});
      const std::string content =
          literal_text(text.substr(token.text_begin, token.text_end - token.text_begin), true);
      std::string literal;
      literal.reserve(content.size() + 2);
      literal += '"';
      literal += escape_debug(content);
      literal += '"';
      TokenStream attribute;
      attribute.trees.reserve(3);
      attribute.trees.emplace_back(Ident{"doc", false, token_span});
      attribute.trees.emplace_back(Punct{'=', Spacing::Alone, token_span});
      attribute.trees.emplace_back(Literal{std::move(literal), token_span});
      trees->emplace_back(Group{Delimiter::Bracket, std::move(attribute), token_span});
      break;
    }
    }
  }
  return top;
}

} // namespace

LexResult lex(std::string_view source, LexOptions options) {
  if (source.size() > std::numeric_limits<std::uint32_t>::max()) {
    return LexError{"the text is longer than 4 GiB", Span::call_site()};
  }
  // The flat tokens of one call are scratch: one buffer per thread serves every call, so that
  // repeated lexing does not fault in fresh pages each time. A buffer grown past a million
  // tokens (24 MiB, for texts of 2 MiB and more) is given back rather than held.
  thread_local std::vector<Flat> scratch;
  struct Release {
    std::vector<Flat>& flat;
    ~Release() {
      flat.clear();
      if (flat.capacity() > (std::size_t{1} << 20)) std::vector<Flat>().swap(flat);
    }
  } release{scratch};
  Lexer lexer{.text = source, .mode = options.spans, .flat = scratch};
  try {
    if (const std::optional<std::size_t> bad = base::find_invalid_utf8(source)) {
      lexer.fail("invalid UTF-8", *bad, *bad + 1);
    }
    return lexer.run();
  } catch (LexError& fault) {
    return std::move(fault);
  }
}

} // namespace velk::tokens
