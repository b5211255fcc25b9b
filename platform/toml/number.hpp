#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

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

struct NumberFault {
  std::size_t offset = 0; // from the start of the text given to the recogniser
  const char* message = "";
};

// Reads the number at the start of `rest` (which starts with a sign, a digit, 'i' or 'n').
// Only the layout is judged here: digits, underscores between digits, leading zeros, prefixes,
// the decimal point and the exponent. What follows the number is the caller's business.
std::variant<NumberText, NumberFault> recognise_number(std::string_view rest);

// The value of a recognised integer; nothing when it does not fit in 64 signed bits.
std::optional<std::int64_t> evaluate_integer(std::string_view text, NumberForm form);

// The value of a recognised float; nothing when its magnitude is beyond the largest double
// (a value too small to represent reads as zero of its sign). `scratch` is reused storage.
std::optional<double> evaluate_float(std::string_view text, NumberForm form, std::string& scratch);

} // namespace velk::toml::detail
