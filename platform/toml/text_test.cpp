// The text as a whole: UTF-8, the byte-order mark, newlines, whitespace and comments.

#include "platform/toml/test_support.hpp"

namespace velk::toml {
namespace {

using namespace std::literals;
using testing::Accepted;
using testing::check_accepted;
using testing::should_accept;
using testing::should_refuse;

TEST(Text, WhitespaceNewlinesAndComments) {
  // Rows that expect {} also rest on the failure raised inside should_accept, since a refused text
  // comes back as an empty document too.
  const Accepted cases[] = {
      {"", "{}"},
      {"\n\n\n", "{}"},
      {"   \t  ", "{}"},
      {"# only a comment", "{}"},
      {"# This is a full-line comment\nkey = \"value\"  # at the end of a line\n"
       "another = \"# This is not a comment\"",
       R"({"key": "value", "another": "# This is not a comment"})"},
      {"a = 1\r\nb = 2\r\n", R"({"a": 1, "b": 2})"},
      {"a = 1 # comment\r\n[t] # comment\r\n", R"({"a": 1, "t": {}})"},
      {"\t a \t = \t 1 \t ", R"({"a": 1})"},
      {"#\ta comment with a tab and \xC3\xA9 \xF0\x9F\x98\x80 \x7E\na = 1", R"({"a": 1})"},
      {"a = 1#no space", R"({"a": 1})"},
      {"a = 1", R"({"a": 1})"}, // no newline at the end
      {"#", "{}"},
  };
  for (const Accepted& c : cases)
    check_accepted(c);
}

TEST(Text, LeadingByteOrderMarkIsSkippedAndKept) {
  // The literal needs no split here because k is not a hex digit; before a or b the rows below
  // break the string, or the \xBF escape would swallow the letter.
  const std::string text = "\xEF\xBB\xBFkey = 1\n";
  const Document document = should_accept(text);
  // Finding the entry under plain "key" shows that the mark did not become part of the first key.
  EXPECT_EQ(document.root().get("key")->as_integer(), 1);
  EXPECT_EQ(document.text(), text);
  should_accept("\xEF\xBB\xBF");
  // Only at the very start.
  should_refuse("a = 1\n\xEF\xBB\xBF"
                "b = 2");
  // Only one mark is skipped; a second one counts as content and is refused.
  should_refuse("\xEF\xBB\xBF\xEF\xBB\xBF"
                "a = 1");
  should_refuse(" \xEF\xBB\xBF"
                "a = 1");
}

TEST(Text, ControlCharactersAndLoneCarriageReturns) {
  // Rows holding a NUL need the sv suffix: built from a plain pointer, the view would end at the
  // NUL, and "\0" would turn into the empty text, which is accepted.
  const std::string_view texts[] = {
      "a = 1\rb = 2",
      "a = 1\r",
      "\r",
      "# comment\r",
      "# comment\rb = 1",
      "# bell \x07\n",
      "# escape \x1B\n",
      "# delete \x7F\n",
      "# vertical tab \x0B\n",
      "# nul \0\n"sv,
      "a = 1 \0"sv,
      "\0"sv,
      "a = 1\x0C",
      "\x0B"
      "a = 1",
      "a\x01 = 1",
  };
  for (const std::string_view text : texts)
    should_refuse(text);
}

TEST(Text, OnlyWellFormedUtf8) {
  // Each ill-formed sequence is tried in a comment, a basic string, a literal string and both
  // multi-line strings.
  const std::string_view sequences[] = {
      "\x80", // a continuation byte alone
      "\xBF",
      "\xC0\xAF", // overlong forms
      "\xC1\xBF",
      "\xE0\x80\xAF",
      "\xE0\x9F\xBF",
      "\xF0\x80\x80\xAF",
      "\xF0\x8F\xBF\xBF",
      "\xED\xA0\x80", // surrogates
      "\xED\xBF\xBF",
      "\xF4\x90\x80\x80", // above U+10FFFF
      "\xF5\x80\x80\x80",
      "\xF8\x88\x80\x80\x80",
      "\xFE",
      "\xFF",
      "\xC3", // cut short
      "\xE2\x82",
      "\xF0\x9F\x98",
      "\xC3\x28", // a continuation byte missing
      "\xE2\x28\xA1",
  };
  // What follows a cut-short sequence varies: in "# " + s the text ends, so utf8_sequence_length
  // reads the absent byte as 0, while inside quotes E2 82 is followed by 0x22, which is outside
  // 80..BF.
  for (const std::string_view sequence : sequences) {
    const std::string s(sequence);
    should_refuse("# " + s + "\n");
    should_refuse("# " + s);
    should_refuse("a = \"" + s + "\"");
    should_refuse("a = '" + s + "'");
    should_refuse("a = \"\"\"" + s + "\"\"\"");
    should_refuse("a = '''" + s + "'''");
    should_refuse("\"" + s + "\" = 1");
    should_refuse(s + " = 1");
  }
  // The boundaries that are well formed.
  const std::string_view valid[] = {
      "\xC2\x80",     "\xDF\xBF",     "\xE0\xA0\x80",     "\xED\x9F\xBF",
      "\xEE\x80\x80", "\xEF\xBF\xBF", "\xF0\x90\x80\x80", "\xF4\x8F\xBF\xBF",
  };
  // These are the first and last code points around each change of length and around the surrogate
  // gap, such as DF BF for U+07FF, E0 A0 80 for U+0800 and ED 9F BF for U+D7FF.
  for (const std::string_view sequence : valid) {
    const std::string s(sequence);
    const Document document = should_accept("a = \"" + s + "\" # " + s + "\nb = '" + s + "'");
    EXPECT_EQ(document.root().get("a")->as_string(), s);
    EXPECT_EQ(document.root().get("b")->as_string(), s);
  }
}

TEST(Text, ErrorsCarryLineAndColumn) {
  struct Case {
    std::string_view text;
    std::size_t line;
    std::size_t column;
  };
  // Both numbers start at 1. In the \q row the quote is column 5 and the two accented letters are
  // 6 and 7, so the backslash is 8; counting bytes would give 10.
  const Case cases[] = {
      {"a = 1\nb = 2\na = 3\n", 3, 1},
      {"a = 1\nb = 01\n", 2, 6},
      {"a = 1\r\nb = ?\r\n", 2, 5},
      {"a = \"\xC3\xA9\xC3\xA9\\q\"", 1, 8}, // columns count characters
      {"[t]\n[t]\n", 2, 2},
  };
  for (const Case& c : cases) {
    const auto error = should_refuse(c.text);
    // Stops the whole test, because the lines below dereference the optional.
    ASSERT_TRUE(error.has_value()) << c.text;
    EXPECT_EQ(error->line, c.line) << c.text;
    EXPECT_EQ(error->column, c.column) << c.text;
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(to_string(*error).rfind("line " + std::to_string(c.line) + ", column ", 0), 0u);
  }
}

} // namespace
} // namespace velk::toml
