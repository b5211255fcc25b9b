#pragma once

#include "platform/toml/fault.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velk::toml::detail {

enum class NumberForm : std::uint8_t {
  Decimal,     // [+-] 0 | [1-9] (_? digit)*
  Hexadecimal, // 0x, no sign
  Octal,       // 0o, no sign
  Binary,      // 0b, no sign
  Float,       // decimal integer part, then a fraction and/or an exponent
  Infinity,    // [+-] inf
  NotANumber,  // [+-] nan
};

struct NumberText {
  NumberForm form = NumberForm::Decimal;
  std::size_t length = 0;
};

// Reads the number at the start of `rest` (which starts with a sign, a digit, 'i' or 'n').
// Only the layout is judged here: digits, underscores between digits, leading zeros, prefixes,
// the decimal point and the exponent. What follows the number is the caller's business.
Outcome<NumberText> recognise_number(std::string_view rest);

// The value of a recognised integer; a fault when it does not fit in 64 signed bits.
Outcome<std::int64_t> evaluate_integer(std::string_view text, NumberForm form);

// The value of a recognised float; a fault when its magnitude is beyond the largest double (a
// value too small to represent reads as zero of its sign). `scratch` is reused storage.
Outcome<double> evaluate_float(std::string_view text, NumberForm form, std::string& scratch);

} // namespace velk::toml::detail
