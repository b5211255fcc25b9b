/*
 * Reads numbers in two stages. Recognition finds how far a number reaches and which form it has,
 * without computing anything; the evaluators then take exactly that stretch of text with its form
 * and produce the value. They lean on the recogniser for the syntax and refuse only a form that is
 * not theirs or a value out of range. Recognition faults point at the offending character,
 * evaluation faults at offset 0.
 */
#include "platform/toml/number.hpp"

#include "platform/toml/characters.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace velk::toml::detail {
namespace {

bool is_hex_digit(char c) {
  return hex_digit_value(c) >= 0;
}
bool is_octal_digit(char c) {
  return c >= '0' && c <= '7';
}
bool is_binary_digit(char c) {
  return c == '0' || c == '1';
}

struct Cursor {
  std::string_view rest;
  std::size_t at = 0;

  // Past the end this gives a NUL, which belongs to no digit class, so callers can look ahead
  // without checking bounds.
  char peek(std::size_t ahead = 0) const {
    return at + ahead < rest.size() ? rest[at + ahead] : '\0';
  }
};

// digit (_? digit)*: one or more digits of a class, single underscores only between two digits.
// Returns a fault message or nullptr.
template <typename DigitClass>
const char* read_digit_run(Cursor& cursor, DigitClass is_member, const char* none_message) {
  // The first digit is required separately, so an empty run and a leading underscore both get the
  // caller's message.
  if (!is_member(cursor.peek())) return none_message;
  ++cursor.at;
  for (;;) {
    const char c = cursor.peek();
    if (is_member(c)) {
      ++cursor.at;
    } else if (c == '_') {
      // The cursor steps over the underscore before the fault, so the offset names the character
      // that should have been a digit: in 1__2 that is offset 2.
      if (!is_member(cursor.peek(1))) {
        ++cursor.at;
        return "an underscore must stand between two digits";
      }
      cursor.at += 2;
    } else {
      return nullptr;
    }
  }
}

} // namespace

Outcome<NumberText> recognise_number(std::string_view rest) {
  Cursor cursor{rest};
  const auto fault = [&](const char* message) { return Fault{cursor.at, message}; };
  const bool signed_number = cursor.peek() == '+' || cursor.peek() == '-';
  if (signed_number) ++cursor.at;

  // The length includes the sign, so -inf gives 4. Whatever follows is left to the caller, here
  // and in the other forms.
  if (cursor.rest.substr(cursor.at, 3) == "inf")
    return NumberText{NumberForm::Infinity, cursor.at + 3};
  if (cursor.rest.substr(cursor.at, 3) == "nan")
    return NumberText{NumberForm::NotANumber, cursor.at + 3};

  // Prefixed forms take no sign: +0x1 is recognised only as the decimal +0, with length 2, and the
  // x is left over.
  if (cursor.peek() == '0' && !signed_number) {
    const char prefix = cursor.peek(1);
    struct Prefixed {
      char letter;
      NumberForm form;
      bool (*is_member)(char);
    };
    constexpr Prefixed prefixes[] = {{'x', NumberForm::Hexadecimal, is_hex_digit},
                                     {'o', NumberForm::Octal, is_octal_digit},
                                     {'b', NumberForm::Binary, is_binary_digit}};
    for (const Prefixed& p : prefixes) {
      if (prefix != p.letter) continue;
      cursor.at += 2;
      if (const char* message =
              read_digit_run(cursor, p.is_member, "expected digits after the prefix"))
        return fault(message);
      return NumberText{p.form, cursor.at};
    }
  }

  if (!is_digit(cursor.peek())) return fault("expected a digit");
  // A zero must be the whole integer part: 0, 0.5 and 0e3 pass, while 07 and 0_7 are refused at
  // offset 1. Exponents go through read_digit_run instead, so 1e05 is fine.
  if (cursor.peek() == '0') {
    ++cursor.at;
    if (is_digit(cursor.peek()) || cursor.peek() == '_')
      return fault("leading zeros are not allowed");
  } else if (const char* message = read_digit_run(cursor, is_digit, "expected a digit")) {
    return fault(message);
  }

  NumberForm form = NumberForm::Decimal;
  if (cursor.peek() == '.') {
    ++cursor.at;
    if (const char* message =
            read_digit_run(cursor, is_digit, "a decimal point needs digits after it"))
      return fault(message);
    form = NumberForm::Float;
  }
  if (cursor.peek() == 'e' || cursor.peek() == 'E') {
    ++cursor.at;
    if (cursor.peek() == '+' || cursor.peek() == '-') ++cursor.at;
    if (const char* message = read_digit_run(cursor, is_digit, "an exponent needs digits"))
      return fault(message);
    form = NumberForm::Float;
  }
  return NumberText{form, cursor.at};
}

// Expects the exact text and form from recognise_number; the prefix is skipped by position and not
// checked again.
Outcome<std::int64_t> evaluate_integer(std::string_view text, NumberForm form) {
  constexpr Fault too_large{0, "integer does not fit in 64 signed bits"};
  bool negative = false;
  unsigned base = 10;
  std::size_t at = 0;
  switch (form) {
  case NumberForm::Decimal:
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
      negative = text[0] == '-';
      at = 1;
    }
    break;
  case NumberForm::Hexadecimal:
    base = 16, at = 2;
    break;
  case NumberForm::Octal:
    base = 8, at = 2;
    break;
  case NumberForm::Binary:
    base = 2, at = 2;
    break;
  default:
    return Fault{0, "not an integer"};
  }
  // The magnitude may reach 2^63 only for a negative decimal.
  const std::uint64_t limit =
      static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
  // Testing the limit after each digit means that 0xFFFFFFFFFFFFFFFF is refused rather than
  // wrapping round to -1.
  std::uint64_t value = 0;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '_') continue;
    // The recogniser let through only digits of the base.
    const auto digit = static_cast<unsigned>(hex_digit_value(c));
    // Checked multiply-add: no division per digit.
    if (__builtin_mul_overflow(value, std::uint64_t{base}, &value) ||
        __builtin_add_overflow(value, std::uint64_t{digit}, &value) || value > limit)
      return too_large;
  }
  // A magnitude of 5 becomes 2^64 - 5, which converts to -5; 2^63 maps to itself and converts to
  // the smallest integer.
  if (negative) {
    // -2^63 has no positive counterpart: negate in unsigned arithmetic.
    return static_cast<std::int64_t>(~value + 1);
  }
  return static_cast<std::int64_t>(value);
}

// The sign is split off first, because from_chars rejects a leading plus, and is multiplied back
// at the end, which keeps -0.0 negative. The scratch buffer is overwritten on each call that gets
// as far as parsing digits, so a caller can reuse its memory.
Outcome<double> evaluate_float(std::string_view text, NumberForm form, std::string& scratch) {
  constexpr Fault too_large{0, "float is beyond the range of a 64-bit float"};
  const bool negative = !text.empty() && text[0] == '-';
  const std::size_t start = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
  const double sign = negative ? -1.0 : 1.0;
  if (form == NumberForm::Infinity) return sign * std::numeric_limits<double>::infinity();
  if (form == NumberForm::NotANumber)
    return std::copysign(std::numeric_limits<double>::quiet_NaN(), sign);
  if (form != NumberForm::Float) return Fault{0, "not a float"};

  scratch.clear();
  for (std::size_t i = start; i < text.size(); ++i)
    if (text[i] != '_') scratch.push_back(text[i]);
  double value = 0;
  const auto [end, error] = std::from_chars(scratch.data(), scratch.data() + scratch.size(), value);
  // from_chars reports both directions with this one code and leaves value untouched, so the
  // digits themselves must show which it was.
  if (error == std::errc::result_out_of_range) {
    // Out of range is either too large (refused) or too small (zero of its sign). The decimal
    // order of the number tells which: thresholds are near 10^308 and 10^-308, so its sign is
    // enough.
    const std::size_t exponent_at = scratch.find_first_of("eE");
    const std::string_view mantissa = std::string_view(scratch).substr(0, exponent_at);
    const std::size_t point = mantissa.find('.');
    const std::string_view integer_part = mantissa.substr(0, point);
    const std::size_t first_significant = integer_part.find_first_not_of('0');
    long order = 0;
    // The order counts integer digits from the first non-zero one, or else minus the zeros that
    // follow the point: 12.5 gives 2 and 0.001 gives -2.
    if (first_significant != std::string_view::npos) {
      order = static_cast<long>(integer_part.size() - first_significant);
    } else if (point != std::string_view::npos) {
      const std::string_view fraction = mantissa.substr(point + 1);
      order = -static_cast<long>(std::min(fraction.find_first_not_of('0'), fraction.size()));
    }
    if (exponent_at != std::string::npos) {
      std::size_t j = exponent_at + 1;
      const bool exponent_negative = scratch[j] == '-';
      if (scratch[j] == '+' || scratch[j] == '-') ++j;
      long exponent = 0;
      // Only the exponent's order matters; clamp so that many digits cannot overflow.
      for (; j < scratch.size(); ++j)
        exponent = std::min(exponent * 10 + (scratch[j] - '0'), 100'000L);
      order += exponent_negative ? -exponent : exponent;
    }
    // With the exponent added, 1e400 has order 401 and is refused, while -1e-400 has order -399
    // and becomes -0.0.
    if (order > 0) return too_large;
    return sign * 0.0;
  }
  if (error != std::errc() || end != scratch.data() + scratch.size()) return too_large;
  return sign * value;
}

} // namespace velk::toml::detail
