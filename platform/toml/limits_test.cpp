// Deep nesting, long texts and big tables: refused or accepted by the rules, without running out
// of stack or time.

#include "platform/toml/test_support.hpp"

#include <random>

namespace velk::toml {
namespace {

using testing::should_accept;
using testing::should_refuse;

std::string repeat(std::string_view piece, std::size_t count) {
  std::string out;
  out.reserve(piece.size() * count);
  for (std::size_t i = 0; i < count; ++i)
    out += piece;
  return out;
}

std::string nested_arrays(std::size_t depth) {
  return "a = " + repeat("[", depth) + "1" + repeat("]", depth);
}
std::string nested_inline_tables(std::size_t depth) {
  return "a = " + repeat("{b = ", depth) + "1" + repeat("}", depth);
}
std::string dotted_key(std::size_t parts) {
  return repeat("a.", parts - 1) + "a = 1";
}
std::string header(std::size_t parts) {
  return "[" + repeat("a.", parts - 1) + "a]";
}

// No item may lie more than 256 levels below the root table: the key `a` of the root is level 1,
// and the scalar at the bottom counts as a level of its own.
TEST(Limits, NestingUpToTheLimitIsAcceptedAndBeyondItRefused) {
  struct Case {
    std::string (*make)(std::size_t);
    std::size_t deepest_accepted;
  };
  const Case cases[] = {
      {nested_arrays, 255},
      {nested_inline_tables, 255},
      {dotted_key, 256},
      {header, 256},
  };
  for (const Case& c : cases) {
    should_accept(c.make(c.deepest_accepted));
    should_accept(c.make(128));
    const auto error = should_refuse(c.make(c.deepest_accepted + 1));
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->message.find("256"), std::string::npos) << error->message;
  }
  // Depth adds up across a header, dotted keys and values: the header's table is level 100.
  should_accept(header(100) + "\n" + dotted_key(156));
  should_refuse(header(100) + "\n" + dotted_key(157));
  should_accept(header(100) + "\nc = " + repeat("[", 156) + repeat("]", 156));
  should_refuse(header(100) + "\nc = " + repeat("[", 157) + repeat("]", 157));
}

TEST(Limits, VeryDeepInputIsRefusedWithoutExhaustingTheStack) {
  const std::size_t depth = 1'000'000;
  should_refuse(nested_arrays(depth));
  should_refuse(nested_inline_tables(depth));
  should_refuse(dotted_key(depth));
  should_refuse(header(depth));
  should_refuse("a = " + repeat("[", depth)); // and unclosed
}

TEST(Limits, BigTablesAndLongValues) {
  // 200000 keys in one table: duplicate checks go through the hash index.
  const std::size_t count = 200'000;
  std::string text;
  for (std::size_t i = 0; i < count; ++i)
    text += "key" + std::to_string(i) + " = " + std::to_string(i) + "\n";
  const Document document = should_accept(text);
  EXPECT_EQ(document.root().size(), count);
  for (const std::size_t i :
       {std::size_t{0}, std::size_t{12}, std::size_t{13}, count / 2, count - 1}) {
    const Item* item = document.root().get("key" + std::to_string(i));
    ASSERT_NE(item, nullptr) << i;
    EXPECT_EQ(item->as_integer(), static_cast<std::int64_t>(i));
  }
  EXPECT_EQ(document.root().get("key" + std::to_string(count)), nullptr);
  // The same key again at the very end is still found as a duplicate.
  should_refuse(text + "key77777 = 0\n");
  should_refuse(text + "[key5]\n");

  // Many headers, many array-of-tables elements, one long string and one long array.
  std::string many_tables;
  for (std::size_t i = 0; i < 50'000; ++i)
    many_tables += "[t" + std::to_string(i) + ".x]\n[[aot]]\n";
  EXPECT_EQ(should_accept(many_tables).root().get("aot")->as_array()->size(), 50'000u);
  const std::string long_string = repeat("x\\u00e9", 500'000);
  EXPECT_EQ(
      should_accept("s = \"" + long_string + "\"").root().get("s")->as_string().value().size(),
      1'500'000u);
  EXPECT_EQ(
      should_accept("a = [" + repeat("1,", 500'000) + "]").root().get("a")->as_array()->size(),
      500'000u);
}

TEST(Limits, RandomBytesNeverCrash) {
  // Binary input: random bytes, and random mutations of a valid document.
  std::mt19937 random(12345);
  const std::string base =
      "[package]\nname = \"x\"\nversion = \"0.1.0\"\n[dependencies]\n"
      "velk = { version = \"1\", features = [\"a\", 'b'] }\n"
      "t = 1979-05-27T07:32:00Z\nf = [1.5, -inf, 0x1F]\n[[bin]]\nname = \"\"\"m\n\"\"\"\n";
  should_accept(base);
  std::size_t refused = 0;
  for (int round = 0; round < 20'000; ++round) {
    std::string text = base;
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits; ++e)
      text[random() % text.size()] = static_cast<char>(random() % 256);
    if (std::holds_alternative<Error>(parse(text))) ++refused;
    std::string noise(random() % 64, '\0');
    for (char& c : noise)
      c = static_cast<char>(random() % 256);
    if (std::holds_alternative<Error>(parse(noise))) ++refused;
  }
  EXPECT_GT(refused, 0u);
}

} // namespace
} // namespace velk::toml
