/*
 * Implements key look-up in tables and the ownership behind a document. A table appends its
 * entries in order and scans them while it is small; past a threshold it also keeps an
 * open-addressing index of entry positions, which insertion extends or rebuilds. Nothing here
 * removes an entry, and look-up relies on that: the first free slot in a probe proves the key
 * absent.
 */
#include "platform/toml/document.hpp"

#include "platform/toml/storage.hpp"

#include <cstring>

namespace velk::toml {
namespace {

// Below this many keys a linear scan beats hashing.
constexpr std::size_t index_threshold = 12;

// Slots are taken from the low bits, so the final shift folds high bits into them. The cast keeps
// bytes above 0x7F from being sign-extended.
std::uint64_t hash_key(std::string_view key) {
  std::uint64_t hash = 0xcbf29ce484222325ull; // FNV-1a
  for (const char c : key) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ull;
  }
  return hash ^ (hash >> 29);
}

bool same_key(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace

std::string_view to_string(Kind kind) {
  // Indexed by the enumerator's value, so the order must match Kind exactly.
  constexpr std::string_view names[] = {
      "table",      "inline table", "array",   "array of tables",  "string",
      "integer",    "float",        "boolean", "offset date-time", "local date-time",
      "local date", "local time",
  };
  return names[static_cast<std::size_t>(kind)];
}

const Item* Table::get(std::string_view key) const {
  return find(key);
}

Item* Table::find(std::string_view key) const {
  if (index_.empty()) {
    for (const Entry& entry : entries_)
      if (same_key(entry.key, key)) return const_cast<Item*>(entry.item);
    return nullptr;
  }
  const std::size_t mask = index_.size() - 1;
  // Linear probing ends because at least half of the slots are free.
  for (std::size_t slot = hash_key(key) & mask;; slot = (slot + 1) & mask) {
    const std::uint32_t position = index_[slot];
    if (position == 0) return nullptr;
    const Entry& entry = entries_[position - 1];
    if (same_key(entry.key, key)) return const_cast<Item*>(entry.item);
  }
}

// Does not look for duplicates, so the caller must have found the key absent. The entry is
// appended first because a rebuild indexes whatever entries_ holds.
void Table::insert(std::string_view key, Item* item) {
  entries_.push_back(Entry{key, item});
  const std::size_t count = entries_.size();
  if (index_.empty()) {
    // The 13th key creates the index with 64 slots; the 33rd doubles it to 128.
    if (count > index_threshold) rebuild_index(64);
    return;
  }
  // Keep the load at most one half so that probes stay short.
  if (count * 2 > index_.size()) {
    rebuild_index(index_.size() * 2);
    return;
  }
  const std::size_t mask = index_.size() - 1;
  std::size_t slot = hash_key(key) & mask;
  while (index_[slot] != 0)
    slot = (slot + 1) & mask;
  index_[slot] = static_cast<std::uint32_t>(count);
}

// The capacity must be a power of two, since the mask replaces a modulo, and must exceed the
// number of entries, or probing would not end.
void Table::rebuild_index(std::size_t capacity) {
  index_.assign(capacity, 0);
  const std::size_t mask = capacity - 1;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    std::size_t slot = hash_key(entries_[i].key) & mask;
    while (index_[slot] != 0)
      slot = (slot + 1) & mask;
    index_[slot] = static_cast<std::uint32_t>(i + 1);
  }
}

const Item* Item::get(std::string_view key) const {
  const Table* table = as_table();
  return table ? table->get(key) : nullptr;
}

Document::Document() : storage_(std::make_unique<detail::Storage>(std::string())) {}
// Defaulted here, where Storage is complete, because unique_ptr needs the full type to delete it.
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;
Document::~Document() = default;

const Table& Document::root() const {
  // Only a moved-from document has no storage; it reads as empty rather than crashing.
  static const detail::Storage empty{std::string()};
  return storage_ ? storage_->root : empty.root;
}

std::string_view Document::text() const {
  return storage_ ? storage_->text : std::string_view();
}

std::string to_string(const Error& error) {
  return "line " + std::to_string(error.line) + ", column " + std::to_string(error.column) + ": " +
         error.message;
}

} // namespace velk::toml
