// The reader proper: one pass over the text, building items as it goes.
//
// The text is a std::string, so a '\0' always follows its last byte. The scanners lean on that
// sentinel instead of checking bounds in their inner loops: '\0' is in no character class, and
// wherever it turns up the code asks at_end() whether it is the sentinel or a (refused) NUL byte
// of the text.

#include "platform/base/limits.hpp"
#include "platform/base/utf8.hpp"
#include "platform/toml/characters.hpp"
#include "platform/toml/datetime.hpp"
#include "platform/toml/document.hpp"
#include "platform/toml/number.hpp"
#include "platform/toml/storage.hpp"

#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace velk::toml::detail {
namespace {

// The messages of the nesting limit name it as a literal, which keeps building them out of the
// scanners' code.
static_assert(base::max_toml_depth == 256);

// Thrown by fail() and caught only in Parser::run. It holds just a pointer into the text; line and
// column are worked out once, when the error is made.
struct Failure {
  const char* at;
  std::string message;
};

std::string describe(const Item& item);

} // namespace

// Outside the anonymous namespace, as Parser is, which holds one: g++ warns of a field of
// internal linkage in a class of external linkage wherever this file is included (a unity build).
struct KeyPart {
  std::string_view name;
  const char* at;
};

class Parser {
public:
  static std::variant<Document, Error> run(std::string text);

private:
  // The parser keeps raw pointers into storage.text and to storage.root, so the Storage must stay
  // at its address and its text unchanged for as long as the parser lives.
  explicit Parser(Storage& storage)
      : storage_(storage), begin_(storage.text.data()), p_(begin_),
        end_(begin_ + storage.text.size()), current_(&storage.root) {}

  void parse_document();

  // Lines and blanks.
  bool at_end() const { return p_ == end_; }
  // Stops at a newline, which is significant in most places; skip_blanks_comments_and_newlines is
  // for the inside of arrays and inline tables.
  void skip_whitespace() {
    while (*p_ == ' ' || *p_ == '\t')
      ++p_;
  }
  void skip_comment();
  void expect_line_end();
  void skip_blanks_comments_and_newlines();
  void skip_utf8();

  // Keys, headers and key/value pairs.
  void parse_key();
  std::string_view parse_simple_key();
  void parse_header();
  void parse_keyval(Table& base, std::uint32_t base_depth);

  // Values.
  Item* parse_value(std::uint32_t depth);
  Item* parse_array(std::uint32_t depth);
  Item* parse_inline_table(std::uint32_t depth);
  Item* parse_number_or_datetime(std::uint32_t depth);
  std::string_view parse_basic_string();
  std::string_view parse_multiline_basic_string();
  std::string_view parse_literal_string();
  std::string_view parse_multiline_literal_string();
  void parse_escape();
  void open_multiline_string();
  bool at_multiline_close(char quote, const char* too_many);

  // The string scanners keep a view of the text while nothing needs changing, and switch to
  // decoding into scratch_ at the first escape or CR LF: `segment` is the start of the text not
  // yet copied there.
  struct StringValue {
    const char* segment;
    bool decoding = false;
  };
  // Copies the text up to p_ into scratch_; what comes next is decoded by the caller.
  void gather(StringValue& value) {
    if (!value.decoding) scratch_.clear(), value.decoding = true;
    scratch_.append(value.segment, p_);
  }
  // The value, ending at p_.
  std::string_view finish(StringValue& value) {
    const std::string_view rest(value.segment, static_cast<std::size_t>(p_ - value.segment));
    if (!value.decoding) return rest;
    scratch_.append(rest);
    return keep(scratch_);
  }
  // At a CR LF pair inside a multi-line string, which reads as LF.
  void gather_line_break(StringValue& value) {
    gather(value);
    scratch_.push_back('\n');
    p_ += 2;
    value.segment = p_;
  }
  // The value of a multi-line string, with p_ on its closing quotes; p_ then goes past them.
  std::string_view finish_multiline(StringValue& value) {
    const std::string_view result = finish(value);
    p_ += 3;
    return result;
  }

  // Storage.
  Item* new_item(Kind kind, std::uint32_t depth, const char* at);
  Item* new_table(Kind kind, TableOrigin origin, std::uint32_t depth, const char* at);
  // Dereferences without a check, as array_of does: callers must know from the kind that the item
  // holds this alternative, or they dereference null.
  static Table& table_of(Item& item) { return *std::get_if<Table>(&item.value_); }
  static Array& array_of(Item& item) { return *std::get_if<Array>(&item.value_); }
  std::string_view keep(std::string_view decoded);

  [[noreturn]] void fail(const char* at, std::string message) {
    throw Failure{at, std::move(message)};
  }
  // The value read at p_, or the failure at its fault.
  template <typename T>
  T take(Outcome<T>&& outcome) {
    if (const Fault* fault = std::get_if<Fault>(&outcome)) fail(p_ + fault->offset, fault->message);
    return std::move(*std::get_if<T>(&outcome));
  }
  Error make_error(const Failure& failure) const;

  Storage& storage_;
  const char* begin_;
  const char* p_;
  const char* end_;
  Table* current_; // the table that key/value lines go into
  std::uint32_t current_depth_ = 0;
  // A nested inline table overwrites this while the outer pair is still being read, so nothing in
  // it may be used after parse_value.
  std::vector<KeyPart> key_;   // the key being read, reused from line to line
  std::string scratch_;        // decoded text of a string with escapes, reused
  std::string number_scratch_; // a float's digits without underscores, reused
};

std::variant<Document, Error> Parser::run(std::string text) {
  // On the heap, so that handing it to the Document moves only the pointer. Views of the text and
  // pointers between items then stay valid.
  auto storage = std::make_unique<Storage>(std::move(text));
  Parser parser(*storage);
  try {
    parser.parse_document();
  } catch (const Failure& failure) {
    // The failure points into the text, so the position must be computed here, while the storage
    // is still alive. The half-built items are dropped with it.
    return parser.make_error(failure);
  }
  Document document;
  document.storage_ = std::move(storage);
  return document;
}

// Lines and columns count from 1, and columns count characters, not bytes. In `a = "é" x` the
// stray `x` has eight characters before it and is reported at column 9, although `é` takes two
// bytes.
Error Parser::make_error(const Failure& failure) const {
  std::size_t line = 1;
  const char* line_start = begin_;
  for (const char* c = begin_; c < failure.at; ++c) {
    if (*c == '\n') {
      ++line;
      line_start = c + 1;
    }
  }
  std::size_t column = 1;
  for (const char* c = line_start; c < failure.at; ++c)
    if ((static_cast<unsigned char>(*c) & 0xC0) != 0x80) ++column; // count characters
  return Error{failure.message, line, column};
}

void Parser::parse_document() {
  // A byte order mark is skipped only at the very start; anywhere else outside strings and
  // comments it is refused as an unexpected character.
  if (storage_.text.starts_with("\xEF\xBB\xBF")) p_ += 3;
  for (;;) {
    skip_whitespace();
    if (at_end()) return;
    const char c = *p_;
    // Blank and comment-only lines go through the same check as the end of any other line, which
    // also catches a lone carriage return.
    if (c == '\n' || c == '\r' || c == '#') {
      expect_line_end();
    } else if (c == '[') {
      parse_header();
      expect_line_end();
    } else {
      parse_keyval(*current_, current_depth_);
      expect_line_end();
    }
  }
}

// ---- Lines and blanks ----------------------------------------------------------------------

void Parser::skip_comment() {
  ++p_; // '#'
  for (;;) {
    const char c = *p_;
    if (in_class(c, CharClass::CommentPlain)) {
      ++p_;
    } else if (static_cast<unsigned char>(c) >= 0x80) {
      skip_utf8();
    } else if (c == '\n' || c == '\r' || at_end()) {
      return; // the newline, CR included, is the caller's to judge
    } else {
      fail(p_, "control characters other than tab are not allowed in a comment");
    }
  }
}

// Called after each header and each top-level pair, so leftovers of a value, such as the `x` of
// `1x`, are refused here. The end of the text counts as the end of a line.
void Parser::expect_line_end() {
  skip_whitespace();
  if (*p_ == '#') skip_comment();
  if (*p_ == '\n') {
    ++p_;
  } else if (*p_ == '\r') {
    // Looking one byte ahead is fine even at the last character: it then reads the sentinel.
    if (p_[1] != '\n') fail(p_, "a carriage return must be followed by a line feed");
    p_ += 2;
  } else if (!at_end()) {
    fail(p_, "expected the end of the line");
  }
}

void Parser::skip_blanks_comments_and_newlines() {
  for (;;) {
    const char c = *p_;
    if (c == ' ' || c == '\t' || c == '\n') {
      ++p_;
    } else if (c == '\r') {
      if (p_[1] != '\n') fail(p_, "a carriage return must be followed by a line feed");
      p_ += 2;
    } else if (c == '#') {
      skip_comment();
    } else {
      return;
    }
  }
}

void Parser::skip_utf8() {
  const base::Utf8Sequence sequence =
      base::utf8_sequence({p_, static_cast<std::size_t>(end_ - p_)});
  if (!sequence.well_formed) fail(p_, "invalid UTF-8");
  p_ += sequence.length;
}

// ---- Keys, headers and key/value pairs -----------------------------------------------------

std::string_view Parser::parse_simple_key() {
  const char* start = p_;
  if (*p_ == '"') {
    if (p_[1] == '"' && p_[2] == '"') fail(p_, "a multi-line string cannot be a key");
    return parse_basic_string();
  }
  if (*p_ == '\'') {
    if (p_[1] == '\'' && p_[2] == '\'') fail(p_, "a multi-line string cannot be a key");
    return parse_literal_string();
  }
  while (in_class(*p_, CharClass::BareKey))
    ++p_;
  if (p_ == start) fail(p_, "expected a key");
  return {start, static_cast<std::size_t>(p_ - start)};
}

void Parser::parse_key() {
  key_.clear();
  for (;;) {
    const char* at = p_;
    key_.push_back({parse_simple_key(), at});
    if (key_.size() > base::max_toml_depth) fail(at, "a key of more than 256 parts");
    skip_whitespace();
    if (*p_ != '.') return;
    ++p_;
    skip_whitespace();
  }
}

void Parser::parse_header() {
  // The two brackets must touch: `[ [a]]` is taken as a plain header and then fails for want of a
  // key.
  const bool array_of_tables = p_[1] == '[';
  p_ += array_of_tables ? 2 : 1;
  skip_whitespace();
  parse_key();
  if (*p_ != ']') fail(p_, "expected ']' to close the table header");
  ++p_;
  if (array_of_tables) {
    if (*p_ != ']') fail(p_, "expected ']]' to close the array-of-tables header");
    ++p_;
  }

  // Every part but the last names a table to pass through: an existing table of any origin, the
  // latest element of an array of tables, or a new implied table.
  Table* table = &storage_.root;
  std::uint32_t depth = 0;
  for (std::size_t i = 0; i + 1 < key_.size(); ++i) {
    const KeyPart& part = key_[i];
    Item* item = table->find(part.name);
    if (!item) {
      item = new_table(Kind::Table, TableOrigin::Implied, depth + 1, part.at);
      table->insert(part.name, item);
    } else if (item->kind_ == Kind::ArrayOfTables) {
      // The array is never empty here: the header that creates it adds its first element in the
      // same call.
      item = const_cast<Item*>(array_of(*item).items_.back());
    } else if (item->kind_ != Kind::Table) {
      fail(part.at, "cannot define a table inside `" + std::string(part.name) + "`: it is " +
                        describe(*item));
    }
    table = &table_of(*item);
    // Taken from the item and not counted up, because passing through an array of tables goes down
    // two levels, array and element.
    depth = item->depth_;
  }

  const KeyPart& last = key_.back();
  Item* item = table->find(last.name);
  if (!array_of_tables) {
    if (!item) {
      item = new_table(Kind::Table, TableOrigin::Header, depth + 1, last.at);
      table->insert(last.name, item);
    } else if (item->kind_ == Kind::Table && item->origin_ == TableOrigin::Implied) {
      // Happens once per table: `[a.b]` then `[a]` is accepted, and a second `[a]` finds Header
      // and fails. The keys `b` already there are kept.
      item->origin_ = TableOrigin::Header; // a super-table defined after its sub-tables
    } else {
      fail(last.at, "cannot define table `" + std::string(last.name) + "`: it is already " +
                        describe(*item));
    }
  } else {
    if (!item) {
      item = new_item(Kind::ArrayOfTables, depth + 1, last.at);
      item->value_.emplace<Array>(&storage_.memory);
      table->insert(last.name, item);
    } else if (item->kind_ != Kind::ArrayOfTables) {
      fail(last.at, "cannot append to `" + std::string(last.name) +
                        "` as an array of tables: it is " + describe(*item));
    }
    // Each `[[x]]` adds a fresh table, so later pairs and `[x.y]` headers go to the newest
    // element.
    Item* element = new_table(Kind::Table, TableOrigin::Header, item->depth_ + 1, last.at);
    array_of(*item).items_.push_back(element);
    item = element;
  }
  // Pairs on the following lines go into this table until the next header. The item's own depth is
  // carried along, so that limits add up: a header at level 100 leaves room for 156 more.
  current_ = &table_of(*item);
  current_depth_ = item->depth_;
}

// Serves both top-level lines, where `base` is the current table, and inline tables, where it is
// the table being read. It stops right after the value; what may follow is the caller's to check.
void Parser::parse_keyval(Table& base, std::uint32_t base_depth) {
  parse_key();
  if (*p_ != '=') fail(p_, "expected '=' after the key");
  ++p_;
  skip_whitespace();

  // Dotted keys pass through tables that dotted keys made, in this same table, and make new
  // ones; a table from a header, an inline table or any value is closed to them.
  Table* table = &base;
  std::uint32_t depth = base_depth;
  for (std::size_t i = 0; i + 1 < key_.size(); ++i) {
    const KeyPart& part = key_[i];
    Item* item = table->find(part.name);
    if (!item) {
      item = new_table(Kind::Table, TableOrigin::DottedKeys, depth + 1, part.at);
      table->insert(part.name, item);
    } else if (item->kind_ != Kind::Table || item->origin_ != TableOrigin::DottedKeys) {
      fail(part.at,
           "cannot add keys to `" + std::string(part.name) + "` here: it is " + describe(*item));
    }
    table = &table_of(*item);
    depth = item->depth_;
  }
  // key_ is reused by nested inline tables: keep the last part before reading the value.
  const KeyPart last = key_.back();
  // Checked before the value is read, so a duplicate is reported at its key even when its value is
  // faulty as well.
  if (Item* existing = table->find(last.name))
    fail(last.at,
         "key `" + std::string(last.name) + "` defined twice (it is " + describe(*existing) + ")");
  Item* value = parse_value(depth + 1);
  // Inserted only now, when the value is complete. `table` is still valid, since a nested value
  // fills tables of its own and items do not move.
  table->insert(last.name, value);
}

// ---- Values --------------------------------------------------------------------------------

Item* Parser::parse_value(std::uint32_t depth) {
  // Kept because scanning moves p_: a nesting error found after a string was read should still
  // point at the start of the value.
  const char* start = p_;
  const auto string_item = [&](std::string_view value) {
    Item* item = new_item(Kind::String, depth, start);
    item->value_ = value;
    return item;
  };
  const auto boolean_item = [&](std::string_view word, bool value) -> Item* {
    // strncmp stops at the sentinel, so a text ending in `tru` is compared without reading past
    // it. What follows the word is left to the caller.
    if (std::strncmp(p_, word.data(), word.size()) != 0) fail(p_, "expected a value");
    p_ += word.size();
    Item* item = new_item(Kind::Boolean, depth, start);
    item->value_ = value;
    return item;
  };
  switch (*p_) {
  case '"':
    return string_item(p_[1] == '"' && p_[2] == '"' ? parse_multiline_basic_string()
                                                    : parse_basic_string());
  case '\'':
    return string_item(p_[1] == '\'' && p_[2] == '\'' ? parse_multiline_literal_string()
                                                      : parse_literal_string());
  case 't':
    return boolean_item("true", true);
  case 'f':
    return boolean_item("false", false);
  case '[':
    return parse_array(depth);
  case '{':
    return parse_inline_table(depth);
  case '+':
  case '-':
  case 'i':
  case 'n':
    return parse_number_or_datetime(depth);
  default:
    if (is_digit(*p_)) return parse_number_or_datetime(depth);
    fail(p_, "expected a value");
  }
}

Item* Parser::parse_array(std::uint32_t depth) {
  // Made before any element is read, so the depth check in new_item fires ahead of the recursion.
  // With `a` at level 1, 255 nested arrays put the scalar at level 256, the last one allowed.
  Item* item = new_item(Kind::Array, depth, p_);
  Array& array = item->value_.emplace<Array>(&storage_.memory);
  ++p_; // '['
  for (;;) {
    skip_blanks_comments_and_newlines();
    // Tested before each element, which allows both an empty array and a trailing comma. A doubled
    // comma reaches parse_value and fails there.
    if (*p_ == ']') break;
    array.items_.push_back(parse_value(depth + 1));
    skip_blanks_comments_and_newlines();
    if (*p_ == ',') {
      ++p_;
    } else if (*p_ != ']') {
      fail(p_, "expected ',' or ']' after an array element");
    }
  }
  ++p_; // ']'
  return item;
}

Item* Parser::parse_inline_table(std::uint32_t depth) {
  Item* item = new_table(Kind::InlineTable, TableOrigin::Header, depth, p_);
  Table& table = table_of(*item);
  ++p_; // '{'
  skip_blanks_comments_and_newlines();
  while (*p_ != '}') {
    // Uses the same rules as a top-level line, so `b.c = 1, b.d = 2` builds one table `b`, and
    // newlines are not allowed within the pair. The key in key_ now belongs to this table, not to
    // the enclosing pair.
    parse_keyval(table, depth);
    skip_blanks_comments_and_newlines();
    if (*p_ == ',') {
      ++p_;
      skip_blanks_comments_and_newlines(); // a trailing comma may precede the '}'
    } else if (*p_ != '}') {
      fail(p_, "expected ',' or '}' after a key/value pair of an inline table");
    }
  }
  ++p_; // '}'
  return item;
}

Item* Parser::parse_number_or_datetime(std::uint32_t depth) {
  const std::string_view rest(p_, static_cast<std::size_t>(end_ - p_));
  if (is_digit(*p_) && looks_like_datetime(rest)) {
    const DateTimeText text = take(recognise_datetime(rest));
    const DateTimeValue value = take(evaluate_datetime(text));
    constexpr Kind datetime_kinds[] = {Kind::OffsetDateTime, Kind::LocalDateTime, Kind::LocalDate,
                                       Kind::LocalTime};
    Item* item = new_item(datetime_kinds[value.index()], depth, p_);
    std::visit([&](const auto& v) { item->value_ = v; }, value);
    p_ += text.length;
    return item;
  }

  const NumberText number = take(recognise_number(rest));
  const std::string_view text = rest.substr(0, number.length);
  Item* item;
  switch (number.form) {
  case NumberForm::Decimal:
  case NumberForm::Hexadecimal:
  case NumberForm::Octal:
  case NumberForm::Binary: {
    const std::int64_t value = take(evaluate_integer(text, number.form));
    item = new_item(Kind::Integer, depth, p_);
    item->value_ = value;
    break;
  }
  default: {
    const double value = take(evaluate_float(text, number.form, number_scratch_));
    item = new_item(Kind::Float, depth, p_);
    item->value_ = value;
    break;
  }
  }
  p_ += number.length;
  return item;
}

std::string_view Parser::parse_basic_string() {
  const char* open = p_++;
  StringValue value{p_};
  for (;;) {
    const char c = *p_;
    if (in_class(c, CharClass::BasicPlain)) {
      ++p_;
    } else if (c == '"') {
      break;
    } else if (c == '\\') {
      gather(value);
      parse_escape();
      value.segment = p_;
    } else if (static_cast<unsigned char>(c) >= 0x80) {
      skip_utf8();
    } else if (c == '\n' || c == '\r' || at_end()) {
      fail(open, "unterminated string");
    } else {
      fail(p_, "control characters other than tab must be escaped in a string");
    }
  }
  const std::string_view result = finish(value);
  ++p_; // '"'
  return result;
}

// The opening quotes, and a newline right after them, which is trimmed.
void Parser::open_multiline_string() {
  p_ += 3;
  if (*p_ == '\n')
    ++p_;
  else if (*p_ == '\r' && p_[1] == '\n')
    p_ += 2;
}

// At a run of `quote`s inside a multi-line string: true, with p_ on the closing three, when they
// close it (up to two may stand just inside them); false, with p_ past them, when they do not.
bool Parser::at_multiline_close(char quote, const char* too_many) {
  std::size_t quotes = 1;
  while (p_[quotes] == quote)
    ++quotes;
  if (quotes < 3) {
    p_ += quotes;
    return false;
  }
  if (quotes > 5) fail(p_ + 5, too_many);
  p_ += quotes - 3;
  return true;
}

std::string_view Parser::parse_multiline_basic_string() {
  const char* open = p_;
  open_multiline_string();
  StringValue value{p_};
  for (;;) {
    const char c = *p_;
    if (in_class(c, CharClass::BasicPlain) || c == '\n') {
      ++p_;
    } else if (c == '"') {
      if (!at_multiline_close('"', "three quotation marks in a row must be escaped")) continue;
      return finish_multiline(value);
    } else if (c == '\\') {
      gather(value);
      const char next = p_[1];
      if (next == ' ' || next == '\t' || next == '\n' || next == '\r') {
        // A line-ending backslash: trims the whitespace and newlines that follow.
        const char* backslash = p_++;
        skip_whitespace();
        if (*p_ != '\n' && !(*p_ == '\r' && p_[1] == '\n'))
          fail(backslash, "a backslash followed by whitespace must end its line");
        for (;;) {
          if (*p_ == ' ' || *p_ == '\t' || *p_ == '\n')
            ++p_;
          else if (*p_ == '\r' && p_[1] == '\n')
            p_ += 2;
          else
            break;
        }
      } else {
        parse_escape();
      }
      value.segment = p_;
    } else if (c == '\r' && p_[1] == '\n') {
      gather_line_break(value);
    } else if (static_cast<unsigned char>(c) >= 0x80) {
      skip_utf8();
    } else if (at_end()) {
      fail(open, "unterminated multi-line string");
    } else {
      fail(p_, "control characters other than tab and newlines must be escaped in a string");
    }
  }
}

void Parser::parse_escape() {
  const char* backslash = p_;
  const char letter = p_[1];
  p_ += 2;
  char simple = 0;
  std::size_t hex_digits = 0;
  switch (letter) {
  case 'b':
    simple = '\b';
    break;
  case 't':
    simple = '\t';
    break;
  case 'n':
    simple = '\n';
    break;
  case 'f':
    simple = '\f';
    break;
  case 'r':
    simple = '\r';
    break;
  case 'e':
    simple = '\x1B';
    break;
  case '"':
    simple = '"';
    break;
  case '\\':
    simple = '\\';
    break;
  case 'x':
    hex_digits = 2;
    break;
  case 'u':
    hex_digits = 4;
    break;
  case 'U':
    hex_digits = 8;
    break;
  default:
    fail(backslash, "invalid escape sequence");
  }
  if (hex_digits == 0) {
    scratch_.push_back(simple);
    return;
  }
  char32_t code_point = 0;
  for (std::size_t i = 0; i < hex_digits; ++i) {
    const int digit = hex_digit_value(*p_);
    if (digit < 0) {
      fail(backslash, "\\" + std::string(1, letter) + " needs " + std::to_string(hex_digits) +
                          " hexadecimal digits");
    }
    code_point = code_point * 16 + static_cast<char32_t>(digit);
    ++p_;
  }
  if (!base::is_scalar_value(code_point))
    fail(backslash, "escape is not a Unicode scalar value (a surrogate or above U+10FFFF)");
  base::append_utf8(scratch_, code_point);
}

std::string_view Parser::parse_literal_string() {
  const char* open = p_++;
  const char* start = p_;
  for (;;) {
    const char c = *p_;
    if (in_class(c, CharClass::LiteralPlain)) {
      ++p_;
    } else if (c == '\'') {
      break;
    } else if (static_cast<unsigned char>(c) >= 0x80) {
      skip_utf8();
    } else if (c == '\n' || c == '\r' || at_end()) {
      fail(open, "unterminated literal string");
    } else {
      fail(p_, "control characters other than tab are not allowed in a literal string");
    }
  }
  const std::string_view value(start, static_cast<std::size_t>(p_ - start));
  ++p_; // '\''
  return value;
}

std::string_view Parser::parse_multiline_literal_string() {
  const char* open = p_;
  open_multiline_string();
  StringValue value{p_};
  for (;;) {
    const char c = *p_;
    if (in_class(c, CharClass::LiteralPlain) || c == '\n') {
      ++p_;
    } else if (c == '\'') {
      if (!at_multiline_close('\'', "three apostrophes in a row cannot be in a literal string"))
        continue;
      return finish_multiline(value);
    } else if (c == '\r' && p_[1] == '\n') {
      gather_line_break(value);
    } else if (static_cast<unsigned char>(c) >= 0x80) {
      skip_utf8();
    } else if (at_end()) {
      fail(open, "unterminated multi-line literal string");
    } else {
      fail(p_,
           "control characters other than tab and newlines are not allowed in a literal string");
    }
  }
}

// ---- Storage -------------------------------------------------------------------------------

Item* Parser::new_item(Kind kind, std::uint32_t depth, const char* at) {
  // The parser recurses only into arrays and inline tables, so this bounds its stack use too.
  if (depth > base::max_toml_depth) fail(at, "nested more than 256 levels deep");
  void* place = storage_.memory.allocate(sizeof(Item), alignof(Item));
  Item* item = new (place) Item();
  item->kind_ = kind;
  item->depth_ = static_cast<std::uint16_t>(depth);
  return item;
}

// A table gets the storage's memory resource, so its entries are allocated along with the items
// and not apart from them.
Item* Parser::new_table(Kind kind, TableOrigin origin, std::uint32_t depth, const char* at) {
  Item* item = new_item(kind, depth, at);
  item->origin_ = origin;
  item->value_.emplace<Table>(&storage_.memory);
  return item;
}

std::string_view Parser::keep(std::string_view decoded) {
  // An empty string needs no memory, so none is requested.
  if (decoded.empty()) return {};
  char* place = static_cast<char*>(storage_.memory.allocate(decoded.size(), 1));
  std::memcpy(place, decoded.data(), decoded.size());
  return {place, decoded.size()};
}

namespace {

// Worded to follow "it is" in the messages. Tables are described by origin, because that decides
// what may still be added to them.
std::string describe(const Item& item) {
  if (item.kind() == Kind::Table) {
    switch (item.table_origin()) {
    case TableOrigin::Header:
      return "a table defined by a header";
    case TableOrigin::DottedKeys:
      return "a table defined by dotted keys";
    case TableOrigin::Implied:
      return "a table implied by a header";
    }
  }
  switch (item.kind()) {
  case Kind::InlineTable:
    return "an inline table, which is complete where it is written";
  case Kind::Array:
    return "a static array";
  case Kind::ArrayOfTables:
    return "an array of tables";
  default: {
    const std::string_view kind = to_string(item.kind());
    return (kind[0] == 'i' || kind[0] == 'o' ? "an " : "a ") + std::string(kind) + " value";
  }
  }
}

} // namespace
} // namespace velk::toml::detail

namespace velk::toml {

// Takes the text by value because the document keeps it: passing an rvalue avoids a copy, and the
// views in the items never depend on the caller's string.
std::variant<Document, Error> parse(std::string text) {
  return detail::Parser::run(std::move(text));
}

} // namespace velk::toml
