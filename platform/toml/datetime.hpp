#pragma once

#include "platform/toml/fault.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

namespace velk::toml {

// The four date-time kinds of TOML 1.1.0 as plain values. Fractions of a second are kept to the
// nanosecond; further digits are truncated, never rounded. A time written without seconds reads
// as ":00".
struct LocalDate {
  std::uint16_t year = 0;
  std::uint8_t month = 1;
  std::uint8_t day = 1;

  friend bool operator==(const LocalDate&, const LocalDate&) = default;
};

struct LocalTime {
  std::uint8_t hour = 0;
  std::uint8_t minute = 0;
  std::uint8_t second = 0; // 60 is a leap second, as RFC 3339 allows
  std::uint32_t nanosecond = 0;

  friend bool operator==(const LocalTime&, const LocalTime&) = default;
};

struct LocalDateTime {
  LocalDate date;
  LocalTime time;

  friend bool operator==(const LocalDateTime&, const LocalDateTime&) = default;
};

struct OffsetDateTime {
  LocalDate date;
  LocalTime time;
  std::int16_t offset_minutes = 0; // east of UTC; "Z" is 0

  friend bool operator==(const OffsetDateTime&, const OffsetDateTime&) = default;
};

namespace detail {

// The shape of a date-time as written, fields still unchecked. Recognising only looks at the
// fixed-width layout; evaluate_datetime checks the ranges (months, days of the month with leap
// years, hours, minutes, seconds, offsets).
struct DateTimeText {
  std::size_t length = 0;
  bool has_date = false;
  bool has_time = false;
  bool has_offset = false;
  unsigned year = 0, month = 0, day = 0;
  unsigned hour = 0, minute = 0, second = 0;
  std::uint32_t nanosecond = 0;
  int offset_sign = 0; // 0 for "Z"
  unsigned offset_hour = 0, offset_minute = 0;
};

// True when `rest` starts the way only a date or a time can: four digits and '-', or two
// digits and ':'.
bool looks_like_datetime(std::string_view rest);

// Reads the longest date-time at the start of `rest`. The caller has checked
// looks_like_datetime.
Outcome<DateTimeText> recognise_datetime(std::string_view rest);

using DateTimeValue = std::variant<OffsetDateTime, LocalDateTime, LocalDate, LocalTime>;

// Range checks; the fault's offset is relative to the date-time's first character.
Outcome<DateTimeValue> evaluate_datetime(const DateTimeText& text);

bool is_leap_year(unsigned year);
unsigned days_in_month(unsigned year, unsigned month);

} // namespace detail
} // namespace velk::toml
