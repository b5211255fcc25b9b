// The look-ups the manifest reader relies on: a key in a table, a key in an item, and the kinds of
// item that hold keys.

#include "platform/toml/test_support.hpp"

namespace velk::toml {
namespace {

using testing::should_accept;

// Looks two levels down. The result is null when the table is absent, when it lacks the key, or
// when the item under that name is not a table; otherwise it points into the document, which must
// outlive it.
const Item* dependency(const Document& document, std::string_view table, std::string_view key) {
  const Item* item = document.root().get(table);
  return item ? item->get(key) : nullptr;
}

TEST(Lookup, EveryWayOfWritingATableHoldsItsKeys) {
  struct Case {
    std::string_view text;
    Kind kind;
    TableOrigin origin;
  };
  // The origin belongs to the outer table, not to velk: in the seventh row dotted keys make velk,
  // yet dependencies itself has a header. In the last row [dependencies.velk] first implies the
  // table and the later [dependencies] turns it into Header.
  const Case cases[] = {
      {"[dependencies]\nvelk = \"1\"\n", Kind::Table, TableOrigin::Header},
      {"dependencies.velk = \"1\"\n", Kind::Table, TableOrigin::DottedKeys},
      {"dependencies = { velk = \"1\" }\n", Kind::InlineTable, TableOrigin::Header},
      {"[dependencies.velk]\nversion = \"1\"\n", Kind::Table, TableOrigin::Implied},
      {"[dependencies]\n\"velk\" = { path = \"../velk\" }\n", Kind::Table, TableOrigin::Header},
      {"[dependencies]\n'velk' = {}\n", Kind::Table, TableOrigin::Header},
      {"[\"dependencies\"]\nvelk.workspace = true\n", Kind::Table, TableOrigin::Header},
      {"dependencies = {\n  velk = \"1\",\n}\n", Kind::InlineTable, TableOrigin::Header},
      {"[package]\nname = \"x\"\n[dependencies.velk]\n[dependencies]\nother = \"2\"\n", Kind::Table,
       TableOrigin::Header},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Document document = should_accept(c.text);
    const Item* table = document.root().get("dependencies");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->kind(), c.kind);
    // An inline table's origin carries no meaning, so the Header in those rows is only a filler
    // and is not compared.
    if (c.kind == Kind::Table) {
      EXPECT_EQ(table->table_origin(), c.origin);
    }
    EXPECT_NE(table->get("velk"), nullptr);
    EXPECT_NE(table->as_table(), nullptr);
    // velk is a prefix of this name, so a comparison that stopped at the shorter length would
    // wrongly find it.
    EXPECT_EQ(table->get("velk_material"), nullptr);
  }
}

// Asking such an item for a key must give null. The rows with arrays show that look-up does not
// reach into elements, even when the array's single element is a table that holds velk.
TEST(Lookup, ItemsThatAreNoTablesHoldNoKeys) {
  const std::string_view texts[] = {
      "dependencies = \"velk\"\n",        "dependencies = 1\n",
      "dependencies = [\"velk\"]\n",      "dependencies = [{ velk = \"1\" }]\n",
      "[[dependencies]]\nvelk = \"1\"\n", "dependencies = true\n",
      "dependencies = 1979-05-27\n",
  };
  for (const std::string_view text : texts) {
    SCOPED_TRACE(text);
    const Document document = should_accept(text);
    const Item* item = document.root().get("dependencies");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->get("velk"), nullptr);
    EXPECT_EQ(item->as_table(), nullptr);
  }
}

// Every reader answers for its own kind and for no other: a zero, an empty string or a
// default date is a value a document may hold, never a stand-in for "another kind".
TEST(Lookup, EachReaderAnswersForItsOwnKindOnly) {
  // Nearly every value here is zero, false or empty, so a reader that confused such a value with
  // absence would fail on its own row.
  const Document document = should_accept("s = ''\n"
                                          "i = 0\n"
                                          "f = 0.0\n"
                                          "b = false\n"
                                          "odt = 1979-05-27T07:32:00Z\n"
                                          "ldt = 1979-05-27T07:32:00\n"
                                          "ld = 1979-05-27\n"
                                          "lt = 07:32:00\n"
                                          "a = []\n"
                                          "t = {}\n");
  // The order is shared with answers below: position n in both stands for the same kind, so a new
  // reader has to be added at the same place in each.
  const std::string_view keys[] = {"s", "i", "f", "b", "odt", "ldt", "ld", "lt", "a", "t"};
  for (const std::string_view key : keys) {
    SCOPED_TRACE(key);
    const Item* item = document.root().get(key);
    ASSERT_NE(item, nullptr);
    // Which of the readers, in the order of `keys`, answered.
    const bool answers[] = {
        item->as_string().has_value(),
        item->as_integer().has_value(),
        item->as_float().has_value(),
        item->as_boolean().has_value(),
        item->as_offset_date_time().has_value(),
        item->as_local_date_time().has_value(),
        item->as_local_date().has_value(),
        item->as_local_time().has_value(),
        item->as_array() != nullptr,
        item->as_table() != nullptr,
    };
    // Across the outer loop this checks a ten by ten grid in which only the diagonal may be true.
    // For the key i, only answers[1], the integer reader, may have answered.
    for (std::size_t reader = 0; reader < std::size(keys); ++reader)
      EXPECT_EQ(answers[reader], keys[reader] == key) << "the reader for " << keys[reader];
  }
  // An empty optional never equals a plain value, so these lines also prove that the reader
  // answered, not just that the value is zero or empty.
  EXPECT_EQ(document.root().get("s")->as_string(), "");
  EXPECT_EQ(document.root().get("i")->as_integer(), 0);
  EXPECT_EQ(document.root().get("b")->as_boolean(), false);
}

TEST(Lookup, KeysCompareAsExactTexts) {
  // The doubled backslash leaves the escape for the TOML reader to decode, so the stored key is
  // escaped. Looking up the undecoded spelling must therefore find nothing.
  const Document document = should_accept("[dependencies]\n"
                                          "\"velk_material\" = \"1\"\n"
                                          "'Velk' = \"1\"\n"
                                          "my-crate = \"1\"\n"
                                          "\"esc\\u0061ped\" = \"1\"\n");
  struct Case {
    std::string_view key;
    bool present;
  };
  const Case cases[] = {
      {"velk_material", true}, {"velk-material", false}, {"Velk", true},
      {"velk", false},         {"my-crate", true},       {"my_crate", false},
      {"escaped", true},       {"esc\\u0061ped", false}, {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dependency(document, "dependencies", c.key) != nullptr, c.present) << c.key;
  }
}

TEST(Lookup, QuotedAndBareFormsOfOneKeyAreOneKey) {
  const std::string_view duplicates[] = {
      "velk = 1\n\"velk\" = 2\n",           "velk = 1\n'velk' = 2\n",
      "\"velk\" = 1\n\"\\u0076elk\" = 2\n", "[dependencies]\n[\"dependencies\"]\n",
      "a.\"b\" = 1\n'a'.b = 2\n",
  };
  for (const std::string_view text : duplicates)
    testing::should_refuse(text);
}

// An empty text is a valid document whose root has no keys. In the second text a dependencies
// table does exist, but under target, and a look-up at the root does not search deeper levels.
// Names that merely end in dependencies do not match either.
TEST(Lookup, AbsentTablesAndTheEmptyDocument) {
  const Document empty = should_accept("");
  EXPECT_TRUE(empty.root().empty());
  EXPECT_EQ(empty.root().get("dependencies"), nullptr);

  const Document other = should_accept("[build-dependencies]\nvelk = \"1\"\n"
                                       "[target.'cfg(unix)'.dependencies]\nvelk = \"1\"\n");
  EXPECT_EQ(other.root().get("dependencies"), nullptr);
  EXPECT_EQ(other.root().get("dev-dependencies"), nullptr);
  EXPECT_NE(dependency(other, "build-dependencies", "velk"), nullptr);
}

TEST(Lookup, ValuesStayReadableAfterTheDocumentMoves) {
  auto result = parse("[dependencies]\nvelk = { version = \"1.2\", features = [\"x\"] }\n"
                      "\"k\\tey\" = 'v'\n");
  // std::get throws when the variant holds the other alternative, so a refusal has to stop the
  // test here.
  ASSERT_TRUE(std::holds_alternative<Document>(result));
  Document first = std::move(std::get<Document>(result));
  // Taken before two further moves, one by construction and one by assignment over a document that
  // already owns storage. Only the owning pointer changes hands, so the address must still be the
  // same afterwards.
  const Item* before = dependency(first, "dependencies", "velk");
  ASSERT_NE(before, nullptr);
  Document second = std::move(first);
  Document third;
  third = std::move(second);
  const Item* velk = dependency(third, "dependencies", "velk");
  EXPECT_EQ(velk, before);
  EXPECT_EQ(velk->get("version")->as_string(), "1.2");
  EXPECT_EQ(velk->get("features")->as_array()->size(), 1u);
  // The key holds a real tab here while the source text spells it as an escape, so the decoded
  // characters must survive the moves as well as the text.
  EXPECT_EQ(dependency(third, "dependencies", "k\tey")->as_string(), "v");
  // The document keeps the text it was handed, byte for byte.
  EXPECT_TRUE(third.text().starts_with("[dependencies]\nvelk"));
}

} // namespace
} // namespace velk::toml
