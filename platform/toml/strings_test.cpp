// Basic, multi-line basic, literal and multi-line literal strings.

#include "platform/toml/test_support.hpp"

namespace velk::toml {
namespace {

using testing::Accepted;
using testing::check_accepted;
using testing::should_refuse;
using namespace std::literals;

// In a raw literal the parser itself sees \t as an escape; in an ordinary literal C++ has already
// made it a tab byte. The expected text writes control characters in the form \x09.
TEST(Strings, BasicStringsAndEveryEscape) {
  // An \x escape names a code point, not a byte: \xE9 becomes U+00E9, stored as C3 A9. U+D7FF and
  // U+E000 enclose the surrogates, and U+10FFFF is the highest code point. The expected text of
  // the \U case is split before A because C++ would otherwise read \xBFA as one hex escape.
  const Accepted cases[] = {
      {R"(s = "")", R"({"s": ""})"},
      {R"(s = "plain text # not a comment")", R"({"s": "plain text # not a comment"})"},
      {"s = \"tab\tinside\"", R"({"s": "tab\x09inside"})"},
      {R"(s = "\b\t\n\f\r\e")", R"({"s": "\x08\x09\x0A\x0C\x0D\x1B"})"},
      {R"(s = "\"quoted\" \\ back")", R"({"s": "\"quoted\" \\ back"})"},
      {R"(s = "Jos\xE9")", "{\"s\": \"Jos\xC3\xA9\"}"},
      {R"(s = "\x00\x7f\xFF")", "{\"s\": \"\\x00\\x7F\xC3\xBF\"}"},
      {R"(s = "\u00e9\u20AC\uD7FF\uE000")",
       "{\"s\": \"\xC3\xA9\xE2\x82\xAC\xED\x9F\xBF\xEE\x80\x80\"}"},
      {R"(s = "\U0001F600\U0010FFFF\U00000041")", "{\"s\": \"\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF"
                                                  "A\"}"},
      {"s = \"caf\xC3\xA9 \xE2\x9C\x93 \xF0\x9F\x98\x80\"",
       "{\"s\": \"caf\xC3\xA9 \xE2\x9C\x93 \xF0\x9F\x98\x80\"}"},
  };
  for (const Accepted& c : cases)
    check_accepted(c);
}

TEST(Strings, BasicStringsRefused) {
  const std::string_view texts[] = {
      R"(s = "unterminated)",
      "s = \"line\nbreak\"",
      "s = \"cr\r\"",
      R"(s = "\a")", // reserved escapes
      R"(s = "\0")",
      R"(s = "\ ")",  // a line-ending backslash is only for multi-line strings
      R"(s = "\x4")", // too few hex digits
      R"(s = "\xG0")",
      R"(s = "\u12")",
      R"(s = "\U0000004")",
      R"(s = "\uD800")", // surrogates are no scalar values
      R"(s = "\uDFFF")",
      R"(s = "\U00110000")",
      R"(s = "\UFFFFFFFF")",
      "s = \"\x01\"",
      "s = \"\x1F\"",
      "s = \"\x7F\"",
      std::string_view("s = \"\0\"", 7),
      R"(s = "a" "b")",
      R"(s = 'a' "b")",
  };
  for (const std::string_view text : texts)
    should_refuse(text);
}

TEST(Strings, MultiLineBasicStrings) {
  // Up to two quotes may touch the closing delimiter: in the run of five after x, the first two
  // are content and the last three close the string. CRLF inside the text becomes a single \x0A. A
  // backslash ending a line swallows the newline, blank lines and indentation after it, so the
  // space in "brown fox" is the one before the backslash.
  const Accepted cases[] = {
      {"s = \"\"\"\"\"\"", R"({"s": ""})"},
      {"s = \"\"\"\nRoses are red\nViolets are blue\"\"\"",
       R"({"s": "Roses are red\x0AViolets are blue"})"},
      // Only the newline right after the opening quotes is trimmed.
      {"s = \"\"\"\n\nx\"\"\"", R"({"s": "\x0Ax"})"},
      {"s = \"\"\"\r\nx\r\ny\"\"\"", R"({"s": "x\x0Ay"})"},
      {"s = \"\"\"The quick brown \\\n\n\n  fox jumps over \\\n    the lazy dog.\"\"\"",
       R"({"s": "The quick brown fox jumps over the lazy dog."})"},
      {"s = \"\"\"\\\n       The quick \\\r\n       fox.\\\n       \"\"\"",
       R"({"s": "The quick fox."})"},
      // Whitespace between the backslash and the end of its line is trimmed too.
      {"s = \"\"\"a \\  \t\n   b\"\"\"", R"({"s": "a b"})"},
      {"s = \"\"\"Here are two quotation marks: \"\". Simple enough.\"\"\"",
       R"({"s": "Here are two quotation marks: \"\". Simple enough."})"},
      {"s = \"\"\"Here are three quotation marks: \"\"\\\".\"\"\"",
       R"({"s": "Here are three quotation marks: \"\"\"."})"},
      {"s = \"\"\"\"This,\" she said, \"is just a pointless statement.\"\"\"\"",
       R"({"s": "\"This,\" she said, \"is just a pointless statement.\""})"},
      {"s = \"\"\"\"\"x\"\"\"\"\"", R"({"s": "\"\"x\"\""})"},
      {"s = \"\"\"tab\there \\u00e9 \\x41 \\e\"\"\"", "{\"s\": \"tab\\x09here \xC3\xA9 A \\x1B\"}"},
      {"s = \"\"\"a\"\"\" # comment", R"({"s": "a"})"},
  };
  for (const Accepted& c : cases)
    check_accepted(c);
}

TEST(Strings, MultiLineBasicStringsRefused) {
  const std::string_view texts[] = {
      "s = \"\"\"unterminated",
      "s = \"\"\"unterminated\"\"",
      "s = \"\"\"three: \"\"\".\"\"\"", // three quotes end the string, the rest is left over
      "s = \"\"\"x\"\"\"\"\"\"",        // six quotes: one too many
      "s = \"\"\"a \\ b\"\"\"",         // a backslash and blanks that do not end the line
      "s = \"\"\"\\q\"\"\"",
      "s = \"\"\"lone\rcr\"\"\"",
      "s = \"\"\"\x0B\"\"\"",
      "s = \"\"\"\x0C\"\"\"",
      "s = \"\"\"\x7F\"\"\"",
      "s = \"\"\"\\uD83D\\uDE00\"\"\"",
      "\"\"\"key\"\"\" = 1",
  };
  for (const std::string_view text : texts)
    should_refuse(text);
}

TEST(Strings, LiteralStrings) {
  // Nothing is unescaped here: the backslash before the closing quote of the ServerX path is
  // content, and the expected text doubles it only as its own notation. The multi-line form still
  // turns CRLF into \x0A.
  const Accepted cases[] = {
      {R"(s = '')", R"({"s": ""})"},
      {R"(winpath = 'C:\Users\nodejs\templates')",
       R"({"winpath": "C:\\Users\\nodejs\\templates"})"},
      {R"(s = '\\ServerX\admin$\system32\')", R"({"s": "\\\\ServerX\\admin$\\system32\\"})"},
      {R"(s = 'Tom "Dubs" Preston-Werner')", R"({"s": "Tom \"Dubs\" Preston-Werner"})"},
      {"s = 'tab\there \\u00e9'", R"({"s": "tab\x09here \\u00e9"})"},
      {"s = '''I [dw]on't need \\d{2} apples'''", R"({"s": "I [dw]on't need \\d{2} apples"})"},
      {"s = '''\nThe first newline is\ntrimmed.\n   Kept.\n'''",
       R"({"s": "The first newline is\x0Atrimmed.\x0A   Kept.\x0A"})"},
      {"s = '''\r\na\r\nb'''", R"({"s": "a\x0Ab"})"},
      {"s = ''''That,' she said, 'is still pointless.''''",
       R"({"s": "'That,' she said, 'is still pointless.'"})"},
      {"s = '''''x'''''", R"({"s": "''x''"})"},
      {"s = '''quot15 = \"\"\"\"\"\"\"\"\"\"\"\"\"\"\"'''",
       R"({"s": "quot15 = \"\"\"\"\"\"\"\"\"\"\"\"\"\"\""})"},
  };
  for (const Accepted& c : cases)
    check_accepted(c);
}

TEST(Strings, LiteralStringsRefused) {
  // The sv suffix keeps the NUL and the quotes after it in the view. In 'it's' the second quote
  // already ends the string, since a backslash could not protect it, and the rest is left over.
  const std::string_view texts[] = {
      "s = 'unterminated",  "s = 'line\nbreak'",
      "s = 'it's'",         "s = '\x01'",
      "s = '\x7F'",         "s = '''unterminated''",
      "s = '''a''''''",     "s = '''apos15 = ''''''''''''''''''",
      "s = '''\0'''"sv,     "s = '''\x1F'''",
      "s = '''lone\rcr'''", "'''key''' = 1",
  };
  for (const std::string_view text : texts)
    should_refuse(text);
}

TEST(Strings, QuotedKeysFollowTheStringRules) {
  const Accepted cases[] = {
      {R"("127.0.0.1" = "value")", R"({"127.0.0.1": "value"})"},
      {R"("character encoding" = 1)", R"({"character encoding": 1})"},
      {"\"\xCA\x8E\xC7\x9D\xCA\x9E\" = 1", "{\"\xCA\x8E\xC7\x9D\xCA\x9E\": 1}"},
      {R"('quoted "value"' = 1)", R"({"quoted \"value\"": 1})"},
      {R"("" = 1)", R"({"": 1})"},
      {R"('' = 1)", R"({"": 1})"},
      {R"("a\tb\u0041" = 1)", R"({"a\x09bA": 1})"},
      {R"('a\tb' = 1)", R"({"a\\tb": 1})"},
  };
  for (const Accepted& c : cases)
    check_accepted(c);
  const std::string_view refused[] = {R"("a\qb" = 1)", "\"a\nb\" = 1", "'a\x01' = 1",
                                      R"("\uD800" = 1)"};
  for (const std::string_view text : refused)
    should_refuse(text);
}

} // namespace
} // namespace velk::toml
