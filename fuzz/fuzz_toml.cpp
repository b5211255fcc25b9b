// The TOML reader on arbitrary bytes.
//
// Checks: a refusal has a message and a 1-based line and column; an accepted text is valid
// UTF-8 and the document keeps it unchanged; every table finds each of its entries under the
// entry's own key (so no key is held twice) and every key and string is valid UTF-8; dates and
// times lie in their ranges; a moved document keeps its items where they were.

#include "fuzz/fuzz_support.hpp"
#include "platform/toml/toml.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace {

using namespace velk::toml;
using velk::fuzz::check;

// Written apart from platform/base's validator on purpose, by decoding and range checks rather
// than lead-byte tables: checked against itself, the reader's validator could not be caught out.
bool valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    char32_t code_point = 0;
    if (byte < 0x80) {
      ++i;
      continue;
    } else if ((byte & 0xE0) == 0xC0) {
      length = 2;
      code_point = byte & 0x1F;
    } else if ((byte & 0xF0) == 0xE0) {
      length = 3;
      code_point = byte & 0x0F;
    } else if ((byte & 0xF8) == 0xF0) {
      length = 4;
      code_point = byte & 0x07;
    } else {
      // A continuation byte (80 to BF) where a lead byte belongs, or a byte from F8 up.
      return false;
    }
    // A sequence cut short by the end is refused here, before the loop below would read past the
    // view.
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code_point = (code_point << 6) | (next & 0x3F);
    }
    // Indexed by sequence length; the first two entries are padding. The minimum refuses overlong
    // forms: C0 80 has length 2 and decodes to 0, below 0x80. The maximum refuses F4 90 80 80,
    // which decodes to 0x110000.
    static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code_point < smallest[length] || code_point > 0x10FFFF ||
        (code_point >= 0xD800 && code_point <= 0xDFFF)) {
      return false;
    }
    i += length;
  }
  return true;
}

void check_date(const LocalDate& date) {
  check(date.month >= 1 && date.month <= 12 && date.day >= 1 && date.day <= 31,
        "a date out of range");
}
void check_time(const LocalTime& time) {
  check(time.hour < 24 && time.minute < 60 && time.second <= 60 && time.nanosecond < 1'000'000'000,
        "a time out of range");
}

void walk(const Item& item);

// `owner` is the item that holds the table, or null for a document's root, which is a bare table.
// Recursion between the two overloads follows the nesting of the document.
void walk(const Table& table, const Item* owner) {
  for (const Entry& entry : table) {
    check(entry.item != nullptr, "a table entry without an item");
    check(valid_utf8(entry.key), "a key that is not valid UTF-8");
    // Compares addresses, not values: with two entries under one key, the look-up could match the
    // item of only one of them.
    check(table.get(entry.key) == entry.item, "a table does not find an entry under its key",
          entry.key);
    if (owner != nullptr) {
      check(owner->get(entry.key) == entry.item, "an item's look-up differs from its table's");
    }
    walk(*entry.item);
  }
}

void walk(const Item& item) {
  switch (item.kind()) {
  case Kind::Table:
  case Kind::InlineTable:
    check(item.is_table() && item.as_table() != nullptr, "a table item holds no table");
    walk(*item.as_table(), &item);
    break;
  case Kind::Array:
  case Kind::ArrayOfTables:
    check(item.is_array() && item.as_array() != nullptr, "an array item holds no array");
    for (const Item* element : item.as_array()->items()) {
      check(element != nullptr, "an array element is null");
      if (item.kind() == Kind::ArrayOfTables) {
        check(element->kind() == Kind::Table, "an element of an array of tables is no table");
      }
      walk(*element);
    }
    break;
  case Kind::String:
    check(item.as_string().has_value(), "a string item that reads as no string");
    check(valid_utf8(*item.as_string()), "a string value that is not valid UTF-8");
    break;
  case Kind::LocalDate:
    check_date(item.as_local_date().value());
    break;
  case Kind::LocalTime:
    check_time(item.as_local_time().value());
    break;
  case Kind::LocalDateTime:
    check_date(item.as_local_date_time().value().date);
    check_time(item.as_local_date_time().value().time);
    break;
  case Kind::OffsetDateTime:
    check_date(item.as_offset_date_time().value().date);
    check_time(item.as_offset_date_time().value().time);
    break;
  case Kind::Integer:
  case Kind::Float:
  case Kind::Boolean:
    break;
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  auto result = parse(text);
  if (const Error* error = std::get_if<Error>(&result)) {
    check(!error->message.empty(), "a refusal without a message");
    check(error->line >= 1 && error->column >= 1, "a refusal at line or column 0",
          to_string(*error));
    // `rfind` from position 0 can match only at the start, so this is a prefix test.
    check(to_string(*error).rfind("line ", 0) == 0, "a refusal prints in another form",
          to_string(*error));
    return 0;
  }
  Document document = std::get<Document>(std::move(result));
  check(document.text() == text, "the document does not keep its text unchanged");
  check(valid_utf8(text), "a text that is not valid UTF-8 was accepted");
  walk(document.root(), nullptr);

  // The address is taken before the move, since `document` must not be read afterwards. The second
  // walk goes through every entry again from the new owner, to catch a pointer or view the move
  // left behind.
  const Table* root = &document.root();
  Document moved = std::move(document);
  check(&moved.root() == root, "moving a document moved its root table");
  walk(moved.root(), nullptr);
  return 0;
}
