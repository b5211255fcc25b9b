#pragma once

// Helpers for the reader's tests: accept or refuse a text, and write an item in one canonical
// form so that tables of cases can say what must come out.

#include "platform/toml/toml.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <string_view>

namespace velk::toml::testing {

// The document of a text that must parse; a failed expectation (with the reader's error) and an
// empty document otherwise.
inline Document should_accept(std::string_view text) {
  auto result = parse(std::string(text));
  if (auto* error = std::get_if<Error>(&result)) {
    ADD_FAILURE() << "refused: " << to_string(*error) << "\n--- text ---\n" << text;
    return Document();
  }
  return std::move(std::get<Document>(result));
}

// The error of a text that must be refused.
inline std::optional<Error> should_refuse(std::string_view text) {
  auto result = parse(std::string(text));
  if (auto* error = std::get_if<Error>(&result)) {
    EXPECT_GE(error->line, 1u);
    EXPECT_GE(error->column, 1u);
    EXPECT_FALSE(error->message.empty());
    return *error;
  }
  ADD_FAILURE() << "accepted, but must be refused:\n--- text ---\n" << text;
  return std::nullopt;
}

inline std::string two_digits(unsigned value) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02u", value);
  return buffer;
}

inline std::string write_date(const LocalDate& date) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04u-%02u-%02u", unsigned{date.year}, unsigned{date.month},
                unsigned{date.day});
  return buffer;
}

inline std::string write_time(const LocalTime& time) {
  std::string out =
      two_digits(time.hour) + ":" + two_digits(time.minute) + ":" + two_digits(time.second);
  if (time.nanosecond != 0) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, ".%09u", unsigned{time.nanosecond});
    std::string fraction = buffer;
    while (fraction.back() == '0')
      fraction.pop_back();
    out += fraction;
  }
  return out;
}

inline std::string write_string(std::string_view value) {
  std::string out = "\"";
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\x%02X", unsigned{byte});
      out += buffer;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// {"k": v, ...} for both kinds of table, [v, ...] for both kinds of array, strings quoted with
// \xHH for control characters, floats always with a '.' or an exponent (or inf / nan), and
// date-times tagged by kind: odt(...), ldt(...), ld(...), lt(...).
inline std::string write(const Item& item) {
  switch (item.kind()) {
  case Kind::Table:
  case Kind::InlineTable: {
    std::string out = "{";
    bool first = true;
    for (const Entry& entry : *item.as_table()) {
      if (!first) out += ", ";
      first = false;
      out += write_string(entry.key) + ": " + write(*entry.item);
    }
    return out + "}";
  }
  case Kind::Array:
  case Kind::ArrayOfTables: {
    std::string out = "[";
    bool first = true;
    for (const Item* element : item.as_array()->items()) {
      if (!first) out += ", ";
      first = false;
      out += write(*element);
    }
    return out + "]";
  }
  case Kind::String:
    return write_string(item.as_string().value());
  case Kind::Integer:
    return std::to_string(item.as_integer().value());
  case Kind::Float: {
    const double value = item.as_float().value();
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    // The shortest text that reads back as the same double.
    char buffer[40];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string out(buffer, written.ptr);
    if (out.find_first_of(".e") == std::string::npos) out += ".0";
    return out;
  }
  case Kind::Boolean:
    return item.as_boolean().value() ? "true" : "false";
  case Kind::OffsetDateTime: {
    const OffsetDateTime value = item.as_offset_date_time().value();
    std::string offset = "Z";
    if (value.offset_minutes != 0) {
      const int minutes = value.offset_minutes < 0 ? -value.offset_minutes : value.offset_minutes;
      offset = (value.offset_minutes < 0 ? "-" : "+") + two_digits(unsigned(minutes / 60)) + ":" +
               two_digits(unsigned(minutes % 60));
    }
    return "odt(" + write_date(value.date) + "T" + write_time(value.time) + offset + ")";
  }
  case Kind::LocalDateTime: {
    const LocalDateTime value = item.as_local_date_time().value();
    return "ldt(" + write_date(value.date) + "T" + write_time(value.time) + ")";
  }
  case Kind::LocalDate:
    return "ld(" + write_date(item.as_local_date().value()) + ")";
  case Kind::LocalTime:
    return "lt(" + write_time(item.as_local_time().value()) + ")";
  }
  return "?";
}

// The whole document in the canonical form.
inline std::string write(const Document& document) {
  std::string out = "{";
  bool first = true;
  for (const Entry& entry : document.root()) {
    if (!first) out += ", ";
    first = false;
    out += write_string(entry.key) + ": " + write(*entry.item);
  }
  return out + "}";
}

// One row of a table of cases: a text and the canonical form of the document it must give.
struct Accepted {
  std::string_view text;
  std::string_view document;
};

inline void check_accepted(const Accepted& c) {
  SCOPED_TRACE(std::string("text: ") + std::string(c.text));
  const Document document = should_accept(c.text);
  EXPECT_EQ(write(document), c.document);
}

} // namespace velk::toml::testing
