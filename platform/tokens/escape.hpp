#pragma once

#include <string>
#include <string_view>

namespace velk::tokens {

enum class SingleQuote : bool { Escape, Keep };

// The body of a string literal (without quotes) whose value is `utf8`, written the way rustc
// writes the literal of a doc comment: `\t` `\r` `\n` `\0` `\\` `\"` `\'`, `\u{...}` for
// grapheme extenders and every character that is not printable, the rest as it is. The compiler's
// string-literal constructor writes `'` as it is: SingleQuote::Keep.
// Precondition: `utf8` is well-formed UTF-8.
std::string escape_debug(std::string_view utf8, SingleQuote single_quote = SingleQuote::Escape);

} // namespace velk::tokens
