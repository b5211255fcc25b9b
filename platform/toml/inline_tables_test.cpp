// Inline tables, with the newlines and trailing commas of TOML 1.1.0, and the rule that nothing
// outside the braces can add to them.

#include "platform/toml/test_support.hpp"

namespace velk::toml {
namespace {

using testing::Accepted;
using testing::check_accepted;
using testing::should_accept;
using testing::should_refuse;

// Each case pairs a TOML text with the expected rendering of the whole document, so nesting, key
// names and values are checked together.
TEST(InlineTables, FormsAndNesting) {
  const Accepted cases[] = {
      {"a = {}", R"({"a": {}})"},
      {"a = { }", R"({"a": {}})"},
      {"name = { first = \"Tom\", last = \"Preston-Werner\" }",
       R"({"name": {"first": "Tom", "last": "Preston-Werner"}})"},
      {"point = {x=1, y=2}", R"({"point": {"x": 1, "y": 2}})"},
      {"animal = { type.name = \"pug\" }", R"({"animal": {"type": {"name": "pug"}}})"},
      {"a = { b.c = 1, b.d = 2, e = { f = [1, {g = 3}] } }",
       R"({"a": {"b": {"c": 1, "d": 2}, "e": {"f": [1, {"g": 3}]}}})"},
      {"contact = {\n    personal = {\n        name = \"Donald Duck\",\n        email = "
       "\"d@d.com\",\n"
       "    },\n    work = {\n        name = \"Coin cleaner\",\n    },\n}",
       R"({"contact": {"personal": {"name": "Donald Duck", "email": "d@d.com"}, "work": {"name": "Coin cleaner"}}})"},
      {"a = { b = 1, }", R"({"a": {"b": 1}})"},
      {"a = {\n  # comment\n  b = 1 # comment\n  , c = 2\n}", R"({"a": {"b": 1, "c": 2}})"},
      {"a = {\r\n b = 1,\r\n}", R"({"a": {"b": 1}})"},
      {"a = {\n}", R"({"a": {}})"},
      {"a.b = { c = 1 }\na.d = 2", R"({"a": {"b": {"c": 1}, "d": 2}})"},
      {"[t]\na = { \"quoted key\" = 1, 'lit' = 2 }",
       R"({"t": {"a": {"quoted key": 1, "lit": 2}}})"},
  };
  for (const Accepted& c : cases)
    check_accepted(c);
  // The rendering draws inline tables and other tables alike, as `a` and `b` of `a.b = { c = 1 }`
  // show, so the kind needs a check of its own.
  EXPECT_EQ(should_accept("a = {}").root().get("a")->kind(), Kind::InlineTable);
}

// Newlines may stand between pairs but not inside one: around the key and the `=` the parser skips
// only spaces and tabs, so `b\n= 1` stops at the newline. After `{` or a comma it wants a key or
// `}`, which rules out `{ , }` and `1,, c`.
TEST(InlineTables, SyntaxRefused) {
  const std::string_view texts[] = {
      "a = {",
      "a = { b = 1",
      "a = { b = 1,",
      "a = { , }",
      "a = { , b = 1 }",
      "a = { b = 1,, c = 2 }",
      "a = { b = 1 c = 2 }",
      "a = { b = 1 }}",
      "a = { b }",
      "a = { b = }",
      "a = { b\n= 1 }",
      "a = { b =\n1 }",
      "a = { b = 1 } c = 2",
      "a = { b = 1; c = 2 }",
      "a = { b = 1, b = 2 }",
      "a = { b.c = 1, b = 2 }",
      "a = { b = 1, b.c = 2 }",
      "a = { b = {c = 1}, b.d = 2 }",
      "a = { b = 1 \r }",
  };
  for (const std::string_view text : texts)
    should_refuse(text);
}

// In `a = { b.c = 1 }` the inner `b` is a dotted-key table, which by itself would take more keys.
// The refusal of `a.b.d = 2` therefore has to come from `a`, whose inline kind stops the walk
// first. The reverse order, `type.name` and then `type = {...}`, fails as a key defined twice
// instead of merging.
TEST(InlineTables, NothingOutsideTheBracesAddsToThem) {
  const std::string_view texts[] = {
      "[product]\ntype = { name = \"Nail\" }\ntype.edible = false",
      "[product]\ntype.name = \"Nail\"\ntype = { edible = false }",
      "a = { b = 1 }\n[a]",
      "a = { b = 1 }\n[a.c]",
      "a = { b = { c = 1 } }\n[a.b.d]",
      "a = { b.c = 1 }\n[a.b.d]",
      "a = { b.c = 1 }\na.b.d = 2",
      "a = {}\na.b = 1",
      "a = { b = 1 }\n[[a.c]]",
      "[t]\na = {}\n[t.a]",
      "a = [{ b = 1 }]\n[a.c]",
  };
  for (const std::string_view text : texts)
    should_refuse(text);
}

} // namespace
} // namespace velk::toml
