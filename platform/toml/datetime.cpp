/*
 * Reads TOML dates and times in two steps. recognise_datetime checks the written form and collects
 * the numbers and the length of the text; evaluate_datetime then checks their ranges and builds
 * one of four value types. Faults carry an offset from the start of the value, which the second
 * step works out from the fixed width of the fields.
 */
#include "platform/toml/datetime.hpp"

#include "platform/toml/characters.hpp"

namespace velk::toml::detail {
namespace {

// Reads `count` digits at `at`, or returns false without moving.
bool read_digits(std::string_view rest, std::size_t& at, std::size_t count, unsigned& value) {
  if (at + count > rest.size()) return false;
  unsigned result = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const char c = rest[at + i];
    // On failure both `at` and `value` are as they were, because they are assigned only after the
    // last digit.
    if (!is_digit(c)) return false;
    result = result * 10 + static_cast<unsigned>(c - '0');
  }
  value = result;
  at += count;
  return true;
}

bool has(std::string_view rest, std::size_t at, char c) {
  return at < rest.size() && rest[at] == c;
}

// Two digits, ':' and two digits at `at`, as an hour and a minute are written.
bool read_hours_minutes(std::string_view rest, std::size_t& at, unsigned& hours,
                        unsigned& minutes) {
  // If the hour is read but no ':' follows, `at` stays behind the hour, and the caller's fault
  // points there.
  if (!read_digits(rest, at, 2, hours) || !has(rest, at, ':')) return false;
  ++at;
  return read_digits(rest, at, 2, minutes);
}

} // namespace

bool looks_like_datetime(std::string_view rest) {
  const auto digits = [&](std::size_t count) {
    // Asks for one character more than the digits, so the look at rest[4] or rest[2] below stays
    // in bounds. "2024" alone is therefore no date, but "2024-" is taken for one.
    if (rest.size() <= count) return false;
    for (std::size_t i = 0; i < count; ++i)
      if (!is_digit(rest[i])) return false;
    return true;
  };
  return (digits(4) && rest[4] == '-') || (digits(2) && rest[2] == ':');
}

Outcome<DateTimeText> recognise_datetime(std::string_view rest) {
  DateTimeText text;
  std::size_t at = 0;
  // Captures `at` by reference, so a fault reports how far reading had come when it was raised.
  const auto fault = [&](const char* message) { return Fault{at, message}; };

  if (rest.size() > 4 && rest[4] == '-') {
    if (!read_digits(rest, at, 4, text.year) || !has(rest, at, '-')) return fault("malformed date");
    ++at;
    if (!read_digits(rest, at, 2, text.month) || !has(rest, at, '-'))
      return fault("a date is written YYYY-MM-DD");
    ++at;
    if (!read_digits(rest, at, 2, text.day)) return fault("a date is written YYYY-MM-DD");
    text.has_date = true;
    // 'T', 't' or one space joins a time; after a space anything but a time means the date
    // stands alone (what follows is then judged by the caller).
    if (has(rest, at, 'T') || has(rest, at, 't')) {
      // After a 'T' there is no looking ahead: a time must follow or the text is a fault.
      ++at;
    } else if (has(rest, at, ' ') && at + 2 < rest.size() && is_digit(rest[at + 1]) &&
               is_digit(rest[at + 2])) {
      // Two digits after the space are enough to expect a time, as in "1979-05-27 07:32".
      ++at;
    } else {
      // The space is not counted: "1979-05-27 # note" gives length 10.
      text.length = at;
      return text;
    }
  }

  if (!read_hours_minutes(rest, at, text.hour, text.minute))
    return fault("a time is written HH:MM[:SS[.fraction]]");
  text.has_time = true;
  if (has(rest, at, ':')) {
    ++at;
    if (!read_digits(rest, at, 2, text.second)) return fault("seconds need two digits");
    if (has(rest, at, '.')) {
      ++at;
      if (at >= rest.size() || !is_digit(rest[at]))
        return fault("a decimal point in the seconds needs digits after it");
      // The first digit is worth 100,000,000 ns, so ".25" adds 200,000,000 and 50,000,000. After
      // nine digits the scale is 0, and further digits are still consumed.
      std::uint32_t scale = 100'000'000;
      while (at < rest.size() && is_digit(rest[at])) {
        text.nanosecond += static_cast<std::uint32_t>(rest[at] - '0') * scale;
        scale /= 10; // digits past the nanosecond add 0: truncation
        ++at;
      }
    }
  }

  // Only a time with a date can have an offset; after a lone time, a 'Z' or sign is left unread
  // for the caller.
  if (text.has_date) {
    if (has(rest, at, 'Z') || has(rest, at, 'z')) {
      ++at;
      text.has_offset = true;
    } else if (has(rest, at, '+') || has(rest, at, '-')) {
      // The sign is kept apart from the hour, as -00:30 would otherwise lose it.
      text.offset_sign = rest[at] == '+' ? 1 : -1;
      ++at;
      if (!read_hours_minutes(rest, at, text.offset_hour, text.offset_minute))
        return fault("an offset is written +HH:MM or -HH:MM");
      text.has_offset = true;
    }
  }
  text.length = at;
  return text;
}

bool is_leap_year(unsigned year) {
  // 2024 and 2000 are leap years, 1900 is not.
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// `month` must be 1 to 12, as it indexes the table; evaluate_datetime checks it before calling.
unsigned days_in_month(unsigned year, unsigned month) {
  constexpr unsigned days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && is_leap_year(year)) return 29;
  return days[month - 1];
}

Outcome<DateTimeValue> evaluate_datetime(const DateTimeText& text) {
  LocalDate date;
  LocalTime time;
  if (text.has_date) {
    // In YYYY-MM-DD the month starts at offset 5 and the day at 8, which gives the fault
    // positions.
    if (text.month < 1 || text.month > 12) return Fault{5, "month out of range"};
    if (text.day < 1 || text.day > days_in_month(text.year, text.month))
      return Fault{8, "day out of range for its month"};
    date = {static_cast<std::uint16_t>(text.year), static_cast<std::uint8_t>(text.month),
            static_cast<std::uint8_t>(text.day)};
  }
  if (text.has_time) {
    // A date and its separator take 11 characters, so the hour starts there, the minute 3 later
    // and the second 6 later.
    const std::size_t base = text.has_date ? 11 : 0;
    if (text.hour > 23) return Fault{base, "hour out of range"};
    if (text.minute > 59) return Fault{base + 3, "minute out of range"};
    // 60 is accepted, which leaves room for a leap second.
    if (text.second > 60) return Fault{base + 6, "second out of range"};
    time = {static_cast<std::uint8_t>(text.hour), static_cast<std::uint8_t>(text.minute),
            static_cast<std::uint8_t>(text.second), text.nanosecond};
  }
  if (text.has_offset) {
    // An offset such as +25:00 is the last six characters of the text, hence the position length -
    // 6.
    if (text.offset_hour > 23 || text.offset_minute > 59)
      return Fault{text.length - 6, "offset out of range"};
    // -07:30 becomes 7 * 60 + 30 = 450 and then -450. The limit is 1439 either way, which fits 16
    // bits.
    const int minutes = static_cast<int>(text.offset_hour * 60 + text.offset_minute);
    return DateTimeValue{
        OffsetDateTime{date, time, static_cast<std::int16_t>(text.offset_sign * minutes)}};
  }
  // The combined case must come before the date alone, or a time that was read would be dropped.
  if (text.has_date && text.has_time) return DateTimeValue{LocalDateTime{date, time}};
  if (text.has_date) return DateTimeValue{date};
  return DateTimeValue{time};
}

} // namespace velk::toml::detail
