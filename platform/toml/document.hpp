#pragma once

#include "platform/toml/datetime.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace velk::toml {

// Every kind of item a document holds. A table made by a header, by dotted keys or implied by a
// sub-table's header is Kind::Table (TableOrigin tells which); the elements of an array of
// tables are tables too.
enum class Kind : std::uint8_t {
  Table,
  InlineTable,
  Array,
  ArrayOfTables,
  String,
  Integer,
  Float,
  Boolean,
  OffsetDateTime,
  LocalDateTime,
  LocalDate,
  LocalTime,
};

std::string_view to_string(Kind kind);

// How a table of Kind::Table came to be. Implied is a table that only a deeper header named,
// such as `a` for `[a.b]`; a later `[a]` makes it Header.
enum class TableOrigin : std::uint8_t { Header, DottedKeys, Implied };

struct Item;

namespace detail {
class Parser;
struct Storage;
} // namespace detail

struct Entry {
  std::string_view key; // the key's value: quotes removed, escapes decoded
  const Item* item = nullptr;
};

// Keys to items. Small tables are searched in order; a table grows a hash index once it holds
// more than a few keys, so look-ups and duplicate checks stay constant-time in huge tables.
struct Table {
public:
  // Nullptr when absent. Keys compare as exact texts: quoted and bare forms of one key are one
  // key; case and '-' against '_' make different keys.
  const Item* get(std::string_view key) const;
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  // In the order in which the keys were first written.
  std::span<const Entry> entries() const { return entries_; }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

  explicit Table(std::pmr::memory_resource* memory) : entries_(memory), index_(memory) {}

private:
  friend class detail::Parser;
  Item* find(std::string_view key) const;
  void insert(std::string_view key, Item* item); // the key is absent
  void rebuild_index(std::size_t capacity);

  std::pmr::vector<Entry> entries_;
  std::pmr::vector<std::uint32_t>
      index_; // entry position + 1, 0 for a free slot; empty while small
};

// The elements of an array or an array of tables.
struct Array {
public:
  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  const Item& operator[](std::size_t position) const { return *items_[position]; }
  std::span<const Item* const> items() const { return items_; }

  explicit Array(std::pmr::memory_resource* memory) : items_(memory) {}

private:
  friend class detail::Parser;
  std::pmr::vector<const Item*> items_;
};

// One value of the document. Each reader answers for its own kind only: a pointer or a value
// for an item of that kind, null or nothing for any other.
struct Item {
public:
  Kind kind() const { return kind_; }
  // Meaningful for Kind::Table only.
  TableOrigin table_origin() const { return origin_; }
  bool is_table() const { return kind_ == Kind::Table || kind_ == Kind::InlineTable; }
  bool is_array() const { return kind_ == Kind::Array || kind_ == Kind::ArrayOfTables; }

  // The item under `key` for a table or an inline table; nullptr for any other kind.
  const Item* get(std::string_view key) const;

  const Table* as_table() const { return std::get_if<Table>(&value_); }
  const Array* as_array() const { return std::get_if<Array>(&value_); }

  std::optional<std::string_view> as_string() const { return read<std::string_view>(); }
  std::optional<std::int64_t> as_integer() const { return read<std::int64_t>(); }
  std::optional<double> as_float() const { return read<double>(); }
  std::optional<bool> as_boolean() const { return read<bool>(); }
  std::optional<OffsetDateTime> as_offset_date_time() const { return read<OffsetDateTime>(); }
  std::optional<LocalDateTime> as_local_date_time() const { return read<LocalDateTime>(); }
  std::optional<LocalDate> as_local_date() const { return read<LocalDate>(); }
  std::optional<LocalTime> as_local_time() const { return read<LocalTime>(); }

private:
  friend class detail::Parser;
  using Value = std::variant<std::monostate, std::string_view, std::int64_t, double, bool,
                             OffsetDateTime, LocalDateTime, LocalDate, LocalTime, Table, Array>;

  template <typename T>
  std::optional<T> read() const {
    const T* value = std::get_if<T>(&value_);
    return value ? std::optional<T>(*value) : std::nullopt;
  }

  Kind kind_ = Kind::Boolean;
  TableOrigin origin_ = TableOrigin::Header;
  std::uint16_t depth_ = 0; // levels below the root, bounded by the parser's nesting limit
  Value value_;
};

// A parsed, read-only document. It owns the source text and everything parsed from it; moving
// it moves one pointer, so items, tables and string views stay where they are.
class Document {
public:
  Document(); // an empty document: a root table without keys
  Document(Document&&) noexcept;
  Document& operator=(Document&&) noexcept;
  ~Document();

  const Table& root() const;
  // The whole text the document was parsed from, exactly as it was handed over.
  std::string_view text() const;

private:
  friend class detail::Parser;
  std::unique_ptr<detail::Storage> storage_;
};

// A refusal: what is wrong and where, 1-based; the column counts characters, not bytes.
struct Error {
  std::string message;
  std::size_t line = 0;
  std::size_t column = 0;
};

// "line L, column C: message"
std::string to_string(const Error& error);

// Reads a whole TOML 1.1.0 text. The text is taken over and kept, unchanged, by the document.
std::variant<Document, Error> parse(std::string text);

} // namespace velk::toml
