// Static arrays.

#include "platform/toml/test_support.hpp"

namespace velk::toml {
namespace {

using testing::Accepted;
using testing::check_accepted;
using testing::should_refuse;

// Newlines and comments may stand before and after values and commas, even with a comma on a line
// of its own. A trailing comma adds no element, and elements of different kinds may be mixed.
TEST(Arrays, ElementsCommasNewlinesAndComments) {
  const Accepted cases[] = {
      {"a = []", R"({"a": []})"},
      {"a = [ 1, 2, 3 ]", R"({"a": [1, 2, 3]})"},
      {"a = [ \"red\", 'yellow', \"\"\"green\"\"\", '''blue''' ]",
       R"({"a": ["red", "yellow", "green", "blue"]})"},
      {"a = [ [ 1, 2 ], [3, 4, 5] ]", R"({"a": [[1, 2], [3, 4, 5]]})"},
      {"a = [ 0.1, 2, \"x\", true, 07:32, [] ]", R"({"a": [0.1, 2, "x", true, lt(07:32:00), []]})"},
      {"a = [\n  \"Foo\",\n  { name = \"Baz\", url = \"u\" }\n]",
       R"({"a": ["Foo", {"name": "Baz", "url": "u"}]})"},
      {"a = [\n  1,\n  2, # this is ok\n]", R"({"a": [1, 2]})"},
      {"a = [1,]", R"({"a": [1]})"},
      {"a = [\n# only a comment\n]", R"({"a": []})"},
      {"a = [ # c\n 1 # c\n , # c\n 2 # c\n ] # c", R"({"a": [1, 2]})"},
      {"a = [\r\n1,\r\n2\r\n]", R"({"a": [1, 2]})"},
      {"a = [\t1\t,\t2\t]", R"({"a": [1, 2]})"},
      {"a = [[[]]]", R"({"a": [[[]]]})"},
  };
  for (const Accepted& c : cases)
    check_accepted(c);
}

TEST(Arrays, Refused) {
  // A comma needs a value before it, which rules out [,] and [1,,2]. A carriage return counts as a
  // newline only together with \n, so both texts with a lone \r fail although \r\n is accepted
  // above. The last text puts a control character in a comment, which may hold only tab and
  // printable characters.
  const std::string_view texts[] = {
      "a = [",          "a = [1",        "a = [1,",      "a = [,]",        "a = [,1]",
      "a = [1,,2]",     "a = [1 2]",     "a = [1;2]",    "a = ]",          "a = [1]]",
      "a = [[1]",       "a = [1\r2]",    "a = [1,\r]",   "a = [a]",        "a = [1] 2",
      "a = [\n1\n]\nb", "a = [key = 1]", "a = [{a=1}}]", "a = [# \x01\n]",
  };
  for (const std::string_view text : texts)
    should_refuse(text);
}

} // namespace
} // namespace velk::toml
