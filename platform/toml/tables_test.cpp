// Keys, dotted keys, table headers and arrays of tables: which texts define which tables, and
// which ones define something twice.

#include "platform/toml/test_support.hpp"

namespace velk::toml {
namespace {

using testing::Accepted;
using testing::check_accepted;
using testing::should_accept;
using testing::should_refuse;

TEST(Keys, BareQuotedAndDotted) {
  // A dot outside quotes separates keys even between digits, so 3.14159 is key 14159 in table 3,
  // while "google.com" stays one key. Dotted keys may return to a table after others came between,
  // as apple and orange do; the expected text lists keys in order of first appearance.
  const Accepted cases[] = {
      {"key = 1\nbare_key = 2\nbare-key = 3\n1234 = 4\nA-z_0 = 5",
       R"({"key": 1, "bare_key": 2, "bare-key": 3, "1234": 4, "A-z_0": 5})"},
      {"name = \"Orange\"\nphysical.color = \"orange\"\nphysical.shape = \"round\"\n"
       "site.\"google.com\" = true",
       R"({"name": "Orange", "physical": {"color": "orange", "shape": "round"}, "site": {"google.com": true}})"},
      {"fruit.name = 1\nfruit. color = 2\nfruit . flavor = 3\n\t  fruit\t.\tsize = 4",
       R"({"fruit": {"name": 1, "color": 2, "flavor": 3, "size": 4}})"},
      {"3.14159 = \"pi\"", R"({"3": {"14159": "pi"}})"},
      {"fruit.apple.smooth = true\nfruit.orange = 2",
       R"({"fruit": {"apple": {"smooth": true}, "orange": 2}})"},
      {"apple.type = 1\norange.type = 2\napple.skin = 3\norange.skin = 4",
       R"({"apple": {"type": 1, "skin": 3}, "orange": {"type": 2, "skin": 4}})"},
      {"a.\"b.c\".'d' = 1", R"({"a": {"b.c": {"d": 1}}})"},
      {"\"a\".b = 1\na.\"c\" = 2", R"({"a": {"b": 1, "c": 2}})"},
      {"key=1", R"({"key": 1})"},
  };
  for (const Accepted& c : cases)
    check_accepted(c);
}

TEST(Keys, Refused) {
  // Duplicates are judged by the decoded key, so spelling and "spelling" collide. A value and a
  // table cannot share a name in either order, hence both a.b before a and a before a.b. Key,
  // equals sign and the start of the value must share a line.
  const std::string_view texts[] = {
      "= \"no key name\"",
      "key = # no value",
      "key =",
      "key",
      "key\n= 1",
      "key =\n1",
      "first = \"Tom\" last = \"Preston-Werner\"",
      "name = \"Tom\"\nname = \"Pradyun\"",
      "spelling = \"favorite\"\n\"spelling\" = \"favourite\"",
      "fruit.apple = 1\nfruit.apple.smooth = true",
      "a.b = 1\na = 2",
      "a = 1\na.b = 2",
      "a. = 1",
      ".a = 1",
      "a..b = 1",
      "a.b. = 1",
      "k\xC3\xA9y = 1", // bare keys are ASCII only
      "a b = 1",
      "a$ = 1",
      "a = 1 = 2",
      "a == 1",
      "a : 1",
  };
  for (const std::string_view text : texts)
    should_refuse(text);
}

TEST(Tables, Headers) {
  // A table that exists only because a longer header passed through it may still get its own
  // header later, once: [x.y.z.w] creates x, y and z, then [x.y] and [x] fill them. In that case z
  // precedes a because it was created first. A header may also add a new sub-table below a table
  // made by dotted keys, as [fruit.apple.texture] does.
  const Accepted cases[] = {
      {"[table]", R"({"table": {}})"},
      {"[table-1]\nkey1 = \"some string\"\nkey2 = 123\n\n[table-2]\nkey1 = \"another\"\nkey2 = 456",
       R"({"table-1": {"key1": "some string", "key2": 123}, "table-2": {"key1": "another", "key2": 456}})"},
      {"[dog.\"tater.man\"]\ntype.name = \"pug\"",
       R"({"dog": {"tater.man": {"type": {"name": "pug"}}}})"},
      {"[a.b.c]\n[ d.e.f ]\n[ g .  h  . i ]\n[ j . \"\xCA\x9E\" . 'l' ]",
       "{\"a\": {\"b\": {\"c\": {}}}, \"d\": {\"e\": {\"f\": {}}}, \"g\": {\"h\": {\"i\": {}}}, "
       "\"j\": {\"\xCA\x9E\": {\"l\": {}}}}"},
      {"[x.y.z.w]\n[x]", R"({"x": {"y": {"z": {"w": {}}}}})"},
      {"[x.y.z.w]\n[x.y]\na = 1\n[x]\nb = 2", R"({"x": {"y": {"z": {"w": {}}, "a": 1}, "b": 2}})"},
      {"[fruit.apple]\n[animal]\n[fruit.orange]",
       R"({"fruit": {"apple": {}, "orange": {}}, "animal": {}})"},
      {"name = \"Fido\"\n[owner]\nname = \"Regina\"",
       R"({"name": "Fido", "owner": {"name": "Regina"}})"},
      {"[fruit]\napple.color = \"red\"\napple.taste.sweet = true\n[fruit.apple.texture]\nsmooth = "
       "true",
       R"({"fruit": {"apple": {"color": "red", "taste": {"sweet": true}, "texture": {"smooth": true}}}})"},
      {"fruit.apple.color = \"red\"\n[fruit.apple.texture]\nsmooth = true",
       R"({"fruit": {"apple": {"color": "red", "texture": {"smooth": true}}}})"},
      {"[a]\nb.c = 1\nb.d = 2", R"({"a": {"b": {"c": 1, "d": 2}}})"},
      {"\t[a]  # comment\n  [\"\"]\n", R"({"a": {}, "": {}})"},
  };
  for (const Accepted& c : cases)
    check_accepted(c);
}

TEST(Tables, DefiningATableTwiceOrRedefiningIt) {
  // In the case [a.b], [a], [a], the first [a] defines the implied table and only the second is an
  // error. An implied table is open to a header but not to dotted keys from another section: after
  // [a.b.c], [a.b] would be fine, yet b.x = 1 under [a] is refused.
  const std::string_view texts[] = {
      "[fruit]\napple = \"red\"\n[fruit]\norange = \"orange\"",
      "[fruit]\napple = \"red\"\n[fruit.apple]\ntexture = \"smooth\"",
      "[a]\n[a]",
      "[a.b]\n[a]\n[a]",
      "[a]\n[\"a\"]",
      // Dotted keys define their tables; a header may not define them again.
      "[fruit]\napple.color = \"red\"\n[fruit.apple]",
      "[fruit]\napple.taste.sweet = true\n[fruit.apple.taste]",
      "a.b.c = 1\n[a]",
      "a.b.c = 1\n[a.b]",
      // Dotted keys may not reach into tables that headers define, explicitly or implicitly.
      "[a.b.c]\nz = 9\n[a]\nb.c.t = 1",
      "[a.b.c.d]\nz = 9\n[a]\nb.c.d.k.t = 1",
      "[a.b]\n[a]\nb.x = 1",
      "[a.b.c]\n[a]\nb.x = 1",
      "[a]\nx = 1\n[a.b]\n[a]\n",
      // A header that passes through a value.
      "a = 1\n[a.b]",
      "a = \"s\"\n[a]",
      "[a]\nb = 1\n[a.b.c]",
      "[a]\nb = 1\n[a.b]",
      // Header syntax.
      "[]",
      "[a",
      "[a.]",
      "[.a]",
      "[a..b]",
      "[a] b = 1",
      "[a]]",
      "[a] [b]",
      "[\"\"\"a\"\"\"]",
      "[a\n]",
      "[\na]",
  };
  for (const std::string_view text : texts)
    should_refuse(text);
}

TEST(Tables, OriginsOfTables) {
  // The items live in storage that the document owns, so it is kept in a local variable for as
  // long as the pointers below are used.
  const Document document = should_accept("a.b = 1\n[c.d]\n[e]\n[[f]]\n[f.g]\n");
  const Table& root = document.root();
  struct Case {
    const Item* item;
    TableOrigin origin;
  };
  // The header [c.d] defines d and merely implies c. For f, get returns the array, so its element
  // has to be picked first; g is found inside element 0 because [f.g] extends the latest element.
  const Case cases[] = {
      {root.get("a"), TableOrigin::DottedKeys},
      {root.get("c"), TableOrigin::Implied},
      {root.get("c")->get("d"), TableOrigin::Header},
      {root.get("e"), TableOrigin::Header},
      {&(*root.get("f")->as_array())[0], TableOrigin::Header},
      {(*root.get("f")->as_array())[0].get("g"), TableOrigin::Header},
  };
  for (const Case& c : cases) {
    // A failed ASSERT leaves the test at once, which keeps the following lines from dereferencing
    // null.
    ASSERT_NE(c.item, nullptr);
    EXPECT_EQ(c.item->kind(), Kind::Table);
    EXPECT_EQ(c.item->table_origin(), c.origin);
  }
  // The array itself is not of kind Table, so it is checked apart from the loop.
  EXPECT_EQ(root.get("f")->kind(), Kind::ArrayOfTables);
}

TEST(ArraysOfTables, ElementsInOrderAndSubTablesOfTheLatest) {
  // A header path that meets an array of tables continues in its latest element. The second
  // [[fruits]] therefore makes [[fruits.varieties]] start a new array under banana, and [a.b] may
  // recur after each [[a]]. A blank line does not end a table, so color belongs to Nail.
  const Accepted cases[] = {
      {"[[product]]\nname = \"Hammer\"\nsku = 738594937\n\n[[product]]\n\n[[product]]\n"
       "name = \"Nail\"\nsku = 284758393\n\ncolor = \"gray\"",
       R"({"product": [{"name": "Hammer", "sku": 738594937}, {}, {"name": "Nail", "sku": 284758393, "color": "gray"}]})"},
      {"[[fruits]]\nname = \"apple\"\n[fruits.physical]\ncolor = \"red\"\n"
       "[[fruits.varieties]]\nname = \"red delicious\"\n[[fruits.varieties]]\nname = \"granny "
       "smith\"\n"
       "[[fruits]]\nname = \"banana\"\n[[fruits.varieties]]\nname = \"plantain\"",
       R"({"fruits": [{"name": "apple", "physical": {"color": "red"}, "varieties": [{"name": "red delicious"}, {"name": "granny smith"}]}, {"name": "banana", "varieties": [{"name": "plantain"}]}]})"},
      {"[[a.b]]\nx = 1\n[a]\ny = 2\n[[a.b]]\nx = 3",
       R"({"a": {"b": [{"x": 1}, {"x": 3}], "y": 2}})"},
      {"[[a]]\nb.c = 1\n[[a]]\nb.c = 2", R"({"a": [{"b": {"c": 1}}, {"b": {"c": 2}}]})"},
      {"[[a]]\n[a.b]\n[[a]]\n[a.b]", R"({"a": [{"b": {}}, {"b": {}}]})"},
  };
  for (const Accepted& c : cases)
    check_accepted(c);
}

TEST(ArraysOfTables, Conflicts) {
  // A name is either a table or an array of tables, and the first use decides: [fruit.physical]
  // already implies a table fruit, so [[fruit]] is refused. An array written as a value is closed,
  // even when empty or holding tables, so headers can neither append to it nor enter its elements.
  // The double brackets must be adjacent.
  const std::string_view texts[] = {
      "[fruit.physical]\ncolor = \"red\"\n[[fruit]]\nname = \"apple\"",
      "fruits = []\n[[fruits]]",
      "fruits = [{}]\n[[fruits]]",
      "[[fruits]]\n[[fruits.varieties]]\n[fruits.varieties]",
      "[[fruits]]\n[fruits.physical]\n[[fruits.physical]]",
      "[[a]]\n[a]",
      "[a]\n[[a]]",
      "a.b = 1\n[[a]]",
      "a = {}\n[[a]]",
      "a = 1\n[[a]]",
      "[[a]]\nb = 1\n[[a.b]]",
      "[ [a] ]",
      "[[a] ]",
      "[[a]",
      "[[]]",
      "[[a]] b = 1",
      "a = [1]\n[a.b]",
      "a = [{b = 1}]\n[a.c]",
  };
  for (const std::string_view text : texts)
    should_refuse(text);
}

} // namespace
} // namespace velk::toml
