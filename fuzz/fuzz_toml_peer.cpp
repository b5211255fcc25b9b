// The TOML reader against a peer, libtomlplusplus (a TOML 1.0 reader), on arbitrary bytes.
//
// TOML 1.1.0 keeps every 1.0 document valid with the same meaning, so a text that the peer
// accepts must be accepted here too, with the same tables, keys and values; a refusal is
// excused only by this reader's own nesting limit and one reading of the text it settles
// otherwise (below). The other way round proves nothing: 1.1
// accepts more, and the peer is lenient in places.
//
// A difference is a lead, not a verdict: the peer has faults of its own. Each one found is
// checked against the TOML text before it is kept as a regression.

#include "fuzz/fuzz_support.hpp"
#include "platform/toml/toml.hpp"

#define TOML_HEADER_ONLY 1
#define TOML_EXCEPTIONS 1
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <toml++/toml.h>
#include <variant>

namespace {

using velk::fuzz::check;
namespace ours = velk::toml;

std::string where(std::string_view path) {
  return "at: " + std::string(path);
}

void compare(const ours::Item& item, const toml::node& peer, const std::string& path);

void compare_tables(const ours::Table& table, const toml::table& peer, const std::string& path) {
  check(table.size() == peer.size(), "a table holds another number of keys than the peer's",
        where(path));
  for (const ours::Entry& entry : table) {
    const toml::node* other = peer.get(entry.key);
    check(other != nullptr, "a key that the peer does not have",
          where(path + "." + std::string(entry.key)));
    compare(*entry.item, *other, path + "." + std::string(entry.key));
  }
}

void compare_date(const ours::LocalDate& date, const toml::date& peer, const std::string& path) {
  check(date.year == peer.year && date.month == peer.month && date.day == peer.day,
        "a date differs from the peer's", where(path));
}

void compare_time(const ours::LocalTime& time, const toml::time& peer, const std::string& path) {
  check(time.hour == peer.hour && time.minute == peer.minute && time.second == peer.second &&
            time.nanosecond == peer.nanosecond,
        "a time differs from the peer's", where(path));
}

void compare(const ours::Item& item, const toml::node& peer, const std::string& path) {
  switch (item.kind()) {
  case ours::Kind::Table:
  case ours::Kind::InlineTable:
    check(peer.is_table(), "a table where the peer has another kind", where(path));
    compare_tables(*item.as_table(), *peer.as_table(), path);
    break;
  case ours::Kind::Array:
  case ours::Kind::ArrayOfTables: {
    check(peer.is_array(), "an array where the peer has another kind", where(path));
    const ours::Array& array = *item.as_array();
    const toml::array& other = *peer.as_array();
    check(array.size() == other.size(), "an array of another length than the peer's", where(path));
    for (std::size_t i = 0; i < array.size(); ++i)
      compare(array[i], *other.get(i), path + "[" + std::to_string(i) + "]");
    break;
  }
  case ours::Kind::String:
    check(peer.is_string() && peer.as_string()->get() == item.as_string(),
          "a string differs from the peer's", where(path));
    break;
  case ours::Kind::Integer:
    check(peer.is_integer() && peer.as_integer()->get() == item.as_integer(),
          "an integer differs from the peer's", where(path));
    break;
  case ours::Kind::Float: {
    check(peer.is_floating_point(), "a float where the peer has another kind", where(path));
    const double value = item.as_float().value();
    const double other = peer.as_floating_point()->get();
    check((std::isnan(value) && std::isnan(other)) || value == other,
          "a float differs from the peer's",
          where(path) + ": " + std::to_string(value) + " against " + std::to_string(other));
    break;
  }
  case ours::Kind::Boolean:
    check(peer.is_boolean() && peer.as_boolean()->get() == item.as_boolean(),
          "a boolean differs from the peer's", where(path));
    break;
  case ours::Kind::LocalDate:
    check(peer.is_date(), "a date where the peer has another kind", where(path));
    compare_date(item.as_local_date().value(), peer.as_date()->get(), path);
    break;
  case ours::Kind::LocalTime:
    check(peer.is_time(), "a time where the peer has another kind", where(path));
    compare_time(item.as_local_time().value(), peer.as_time()->get(), path);
    break;
  case ours::Kind::LocalDateTime: {
    check(peer.is_date_time() && !peer.as_date_time()->get().offset,
          "a local date-time where the peer has another kind", where(path));
    const toml::date_time& other = peer.as_date_time()->get();
    compare_date(item.as_local_date_time().value().date, other.date, path);
    compare_time(item.as_local_date_time().value().time, other.time, path);
    break;
  }
  case ours::Kind::OffsetDateTime: {
    check(peer.is_date_time() && peer.as_date_time()->get().offset.has_value(),
          "an offset date-time where the peer has another kind", where(path));
    const toml::date_time& other = peer.as_date_time()->get();
    compare_date(item.as_offset_date_time().value().date, other.date, path);
    compare_time(item.as_offset_date_time().value().time, other.time, path);
    check(item.as_offset_date_time().value().offset_minutes == other.offset->minutes,
          "an offset differs from the peer's", where(path));
    break;
  }
  }
}

// The peer takes the non-ASCII horizontal spaces (U+00A0, U+1680, U+2000 to U+200A, U+202F,
// U+205F, U+3000, U+FEFF) for whitespace, where TOML has only tab and space: for instance it
// trims a U+FEFF after a line-ending backslash in a multi-line string. Texts holding one are
// left out.
bool holds_peer_whitespace(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    const auto third = i + 2 < text.size() ? static_cast<unsigned char>(text[i + 2]) : 0;
    if (byte == 0xC2 && next == 0xA0) return true;                  // U+00A0
    if (byte == 0xE1 && next == 0x9A && third == 0x80) return true; // U+1680
    if (byte == 0xE2 && next == 0x80 && (third <= 0x8A || third == 0xAF)) return true;
    if (byte == 0xE2 && next == 0x81 && third == 0x9F) return true; // U+205F
    if (byte == 0xE3 && next == 0x80 && third == 0x80) return true; // U+3000
    if (byte == 0xEF && next == 0xBB && third == 0xBF) return true; // U+FEFF
  }
  return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (holds_peer_whitespace(text)) return 0;
  toml::table peer;
  try {
    peer = toml::parse(text);
  } catch (const toml::parse_error&) {
    return 0;
  }
  auto result = ours::parse(std::string(text));
  if (const ours::Error* error = std::get_if<ours::Error>(&result)) {
    // Its own limits: nesting depth and key length, each 256.
    if (error->message.find("more than 256") != std::string::npos) return 0;
    // Dotted keys that extend a table only a header implied (`[a.b.c]`, `[a]`, `b.x = 1`): the
    // text leaves it open, the peer accepts, this reader refuses on purpose (tables_test.cpp).
    if (error->message.find("implied by a header") != std::string::npos) return 0;
    velk::fuzz::fail("a text that the peer accepts is refused", ours::to_string(*error));
  }
  compare_tables(std::get<ours::Document>(result).root(), peer, "");
  return 0;
}
